// Activating the application brings the session's open dialogs to the front, in a fixed order
// and only those that are shown, so the question the user must answer ends up on top.
#include "core/dialogs/DeleteProgressWindow.h"
#include "core/dialogs/PasswordPrompt.h"
#include "core/dialogs/ReplaceQuestion.h"
#include "core/dialogs/TransferProgressWindow.h"
#include "core/window/SessionWindow.h"
#include "core/window/TransferWindows.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <map>
#include <vector>

using namespace tandrel;

namespace {

// Records which of the watched windows were raised, by the names the test gave them, in order.
class RaiseRecorder : public QObject {
public:
    explicit RaiseRecorder(std::map<QObject*, std::string> names) : names_(std::move(names)) {
        qApp->installEventFilter(this);
    }
    ~RaiseRecorder() override { qApp->removeEventFilter(this); }
    std::vector<std::string> raised;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange)
            if (auto it = names_.find(object); it != names_.end())
                raised.push_back(it->second);
        return false;
    }

private:
    std::map<QObject*, std::string> names_;
};

TEST(Activation, RaisesTheShownDialogsInTheSessionsOrder) {
    testsupport::TempRegistry temp;
    SessionWindow form;
    form.show();
    TransferWindows* tw = form.parts().transferWindows;
    QWidget* password = form.parts().passwordWind;
    QWidget* copyMove = tw->copyMoveWind();
    QWidget* deletion = tw->deleteWind();
    QWidget* overwrite = tw->overWriteWind();
    const std::map<QObject*, std::string> names{{password, "password"},
                                                {copyMove, "copyMove"},
                                                {deletion, "delete"},
                                                {overwrite, "overwrite"}};

    struct Row {
        std::vector<QWidget*> shown;
        std::vector<std::string> raised;
    };
    const Row rows[] = {
        {{overwrite, deletion, copyMove, password},
         {"password", "copyMove", "delete", "overwrite"}},
        {{deletion, overwrite}, {"delete", "overwrite"}},
        {{copyMove}, {"copyMove"}},
        {{}, {}},
    };
    for (const Row& row : rows) {
        for (QWidget* w : {password, copyMove, deletion, overwrite})
            w->hide();
        for (QWidget* w : row.shown)
            w->show();
        RaiseRecorder recorder(names);
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        EXPECT_EQ(recorder.raised, row.raised);

        // Only becoming active counts.
        recorder.raised.clear();
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
        EXPECT_TRUE(recorder.raised.empty());
    }
    for (QWidget* w : {password, copyMove, deletion, overwrite})
        w->hide();
}

} // namespace
