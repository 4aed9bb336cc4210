// A session window logging in to vsftpd over TLS with its self-signed certificate: the question
// the user sees, each answer's effect on this login and the next, and a certificate that is
// not the one the user trusted. The server's own log says whether a user name was ever sent.
#include "core/dialogs/CertificateDialog.h"
#include "core/engine/SessionControl.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "support/FtpServers.h"
#include "support/QtPump.h"
#include "support/SessionWindowSupport.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace tandrel;
using namespace std::chrono_literals;
using testsupport::pumpUntil;

namespace {

class TlsSessionWindow : public ::testing::Test {
protected:
    void SetUp() override {
        temp.seed({{"connection_timeout", 5}});
        testsupport::writeFile(server.root().path() / "inside.txt", "over TLS\n");
    }
    void TearDown() override { close(); }

    void close() {
        testsupport::endSessionWindow(form.get(), exitCode);
        form.reset();
        exitCode.reset();
    }

    // Opens a session window on the server; `answer` acts on the certificate window if it
    // shows. Returns once the login completed or the session gave up.
    void login(const std::function<void(CertificateDialog*)>& answer) {
        close();
        boxes.clear();
        asked = false;
        form = std::make_unique<SessionWindow>();
        form->setProcessExit([this](int code) { exitCode = code; });
        form->setMessageBoxes({[this](QWidget*, const QString& t) {
                                   boxes << t;
                                   return false;
                               },
                               [this](QWidget*, const QString& t) { boxes << t; },
                               [this](QWidget*, const QString& t) { boxes << t; },
                               [this](QWidget*, const QString& t) {
                                   boxes << t;
                                   return MessageBoxes::Answer::Cancel;
                               }});
        ThostInfo h = testsupport::loginFor(server, server.homePath());
        h.passive = 1;
        form->beginSession(h, {});
        form->show();
        const bool ended = pumpUntil(
            [&] {
                CertificateDialog* w = form->parts().certificateWind;
                if (!asked && w && w->isVisible()) {
                    asked = true;
                    answer(w);
                }
                return paneHas("Login completed.") || (form->engine() && form->engine()->ended()) ||
                       exitCode.has_value();
            },
            30s);
        ASSERT_TRUE(ended) << pane();
    }

    bool paneHas(const QString& line) const {
        return form->parts().messagePane->toPlainText().split('\n').contains(line);
    }
    std::string pane() const {
        const QString text =
            form->parts().messagePane->toPlainText() + "\nBoxes: " + boxes.join("; ");
        return text.toStdString();
    }
    bool loggedIn() {
        return paneHas("Login completed.") &&
               pumpUntil([&] { return form->engine()->idle(); }, 10s) &&
               !form->engine()->tlsDescription().empty();
    }
    int usersSent() const {
        const std::string log = server.protocolLog();
        int n = 0;
        for (auto at = log.find("\"USER "); at != std::string::npos;
             at = log.find("\"USER ", at + 1))
            ++n;
        return n;
    }
    std::string stored() const { return readTrustedCertificate(server.host()); }

    testsupport::TempRegistry temp;
    testsupport::VsftpdServer server{{.tls = true}};
    std::unique_ptr<SessionWindow> form;
    std::optional<int> exitCode;
    QStringList boxes;
    bool asked = false;
};

const auto kNotAsked = [](CertificateDialog* w) {
    ADD_FAILURE() << "asked although the answer was known";
    w->reject();
};

TEST_F(TlsSessionWindow, EachAnswerToTheCertificateQuestionDecidesThisLoginAndTheNext) {
    ASSERT_FALSE(server.certificateSha256().empty());

    // Cancel: the connection ends before the user name is sent.
    login([](CertificateDialog* w) { w->cancelButton()->click(); });
    EXPECT_TRUE(asked);
    EXPECT_FALSE(paneHas("Login completed.")) << pane();
    EXPECT_EQ(usersSent(), 0) << server.protocolLog();
    EXPECT_EQ(stored(), "");

    // Trust once: this session logs in; the next one is asked again.
    login([](CertificateDialog* w) { w->trustOnceButton()->click(); });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(loggedIn()) << pane();
    EXPECT_EQ(usersSent(), 1) << server.protocolLog(); // the log does show a user name sent
    EXPECT_EQ(stored(), "");

    // Trust always: stored, and the next session goes through without a question.
    login([](CertificateDialog* w) { w->trustAlwaysButton()->click(); });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(loggedIn()) << pane();
    EXPECT_EQ(stored(), server.certificateSha256());
    login(kNotAsked);
    EXPECT_TRUE(loggedIn()) << pane();
    EXPECT_TRUE(boxes.isEmpty()) << pane();
}

TEST_F(TlsSessionWindow, ACertificateOtherThanTheTrustedOneIsRefusedWithoutAQuestion) {
    const std::string other =
        "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:00:11:22:33:44:55:66:77:88:99:AA:BB:"
        "CC:DD:EE:FF";
    ASSERT_TRUE(saveTrustedCertificate(server.host(), other));
    login(kNotAsked);
    EXPECT_FALSE(asked);
    EXPECT_FALSE(paneHas("Login completed.")) << pane();
    EXPECT_EQ(usersSent(), 0) << server.protocolLog();
    ASSERT_EQ(boxes.size(), 1) << pane();
    EXPECT_TRUE(boxes[0].contains("has changed")) << pane();
    EXPECT_TRUE(boxes[0].contains(QString::fromStdString(server.certificateSha256().substr(0, 47))))
        << pane();
    // The stored fingerprint stays as the user left it.
    EXPECT_EQ(stored(), other);
}

} // namespace
