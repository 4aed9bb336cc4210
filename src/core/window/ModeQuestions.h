#pragma once
// The questions the engine asks when the server refuses the data connection mode of the host:
// switch from active to passive (PORT refused) or from passive to active (PASV refused). On Yes
// the host's mode changes for the next operation; the one running fails either way.

#include "core/engine/SessionQuestions.h"
#include "qtplatform/windows/MessageBoxes.h"
#include "shared/HostInfo.h"

#include <QString>
#include <string>

class QWidget;

namespace tandrel {

// `reply` is the server's refusal.
QString modeQuestionText(ModeSwitch change, const std::string& reply);
// The notice after Yes.
QString modeSwitchedText(ModeSwitch change);
// The host's `passive` value after Yes.
int modeAfterYes(ModeSwitch change);

// Asks, and on Yes tells the user, stores the mode in the host's key and in `host`. Returns
// the answer.
bool askModeChange(ModeSwitch change, const std::string& reply, HostRecord& host,
                   const MessageBoxes& boxes, QWidget* parent);

} // namespace tandrel
