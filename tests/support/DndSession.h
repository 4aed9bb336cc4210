/*
 * Builds a session window whose message boxes are lambdas: each records its text in questions,
 * infos or errors and returns answerYes or threeWay as they stand at the time of the call, so a
 * test can change the answer between actions. The constructor opens the window with
 * savingLoginFor(server), and the destructor ends it through endSessionWindow with exitCode. Tests
 * wait with ready or idle, then check the pane, the file list and the server's root folder.
 */
#pragma once
// For drag-and-drop and clipboard tests: a session window logged in to a pyftpdlib server on
// 127.0.0.1 whose root holds a.txt, b.txt and docs/inner.txt, with its boxes answered and
// recorded instead of shown.

#include "core/engine/SessionControl.h"
#include "core/window/FileListModel.h"
#include "core/window/FileListView.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QStringList>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace testsupport {

class DndSession {
public:
    DndSession(PyFtpServer& server, const TempRegistry& temp) : server_(server) {
        using namespace std::chrono_literals;
        temp.seed({{"connection_timeout", 5}});
        tandrel::MessageBoxes boxes;
        // The lambdas capture this, so the DndSession must outlive every box the window raises.
        boxes.askYesNo = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return answerYes;
        };
        boxes.askYesNoCancel = [this](QWidget*, const QString& text) {
            questions.push_back(text);
            return threeWay;
        };
        boxes.inform = [this](QWidget*, const QString& text) { infos.push_back(text); };
        boxes.error = [this](QWidget*, const QString& text) { errors.push_back(text); };
        form = openSessionWindow(savingLoginFor(server), exitCode, boxes);
    }
    ~DndSession() { endSessionWindow(form.get(), exitCode); }
    // Logged in, idle, and the list shows `name`.
    bool ready(const char* name = "a.txt") {
        // Logging in is not enough: the listing fills in later, so the pump runs until rowOfName
        // finds the row.
        return loggedInAndIdle(*form) &&
               pumpUntil([&] { return list()->model()->rowOfName(name) >= 0; });
    }
    bool idle() {
        return pumpUntil([&] { return form->engine()->idle(); });
    }
    bool paneHas(const QString& line) const {
        // Matches whole pane lines only, so a line that merely contains `line` does not count.
        return form->parts().messagePane->toPlainText().split('\n').contains(line);
    }
    std::string pane() const { return form->parts().messagePane->toPlainText().toStdString(); }
    tandrel::FileListView* list() const { return form->parts().fileList; }
    bool onServer(const std::filesystem::path& p) const {
        // Looks at the server's root folder on local disk, not through FTP.
        return std::filesystem::exists(server_.root().path() / p);
    }

    // Held by reference, so the server must outlive this session.
    PyFtpServer& server_;
    std::unique_ptr<tandrel::SessionWindow> form;
    std::optional<int> exitCode;
    bool answerYes = true;
    tandrel::MessageBoxes::Answer threeWay = tandrel::MessageBoxes::Answer::No;
    QStringList questions, infos, errors;
};

} // namespace testsupport
