#pragma once
// The commands' older text form: a four-letter code and an argument whose lists are escaped
// and joined by CommandArgs ("VDOW" + items + ">" + target). Callers that still build text go
// through here; a code nobody knows becomes cmd::Unknown, which the engine reports.

#include "core/engine/SessionCommand.h"

#include <string>

namespace tandrel {

SessionCommand commandFromText(const std::string& text);

} // namespace tandrel
