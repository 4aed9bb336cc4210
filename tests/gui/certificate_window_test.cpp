// A server certificate that nobody vouches for, judged the way a session's login judges it: the
// question reaches the session window through its reporter, and each answer leaves the host's
// record and the settings tree as the next login needs them.
#include "core/dialogs/CertificateDialog.h"
#include "core/engine/Reporter.h"
#include "core/engine/ServerCertificate.h"
#include "core/window/MessagePane.h"
#include "core/window/SessionWindow.h"
#include "platform/registry/Registry.h"
#include "shared/GlobalConsts.h"
#include "shared/HostInfo.h"
#include "support/QtPump.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

using namespace tandrel;
using namespace std::chrono_literals;
using testsupport::pumpUntil;

namespace {

// The login host, which is also the key of the host's record in the settings tree.
constexpr const char* kHost = "127.0.0.1";

// A self-signed certificate made by the openssl command, read back as the TLS layer reads it.
ServerCertificate makeSelfSigned(const testsupport::TempDir& dir, const std::string& subject) {
    // The first command writes its errors into `out`, so a failing openssl run shows why; the
    // second prints the fields as name=value lines.
    const std::string d = dir.str();
    std::string out;
    const int rc = testsupport::runCommand(
        "cd '" + d +
            "' && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
            "-keyout key.pem -out cert.pem -days 30 -subj '" +
            subject +
            "' 2>&1 && openssl x509 -in cert.pem -noout -subject -issuer -startdate -enddate "
            "-fingerprint -sha256 -nameopt RFC2253 -dateopt iso_8601",
        &out);
    EXPECT_EQ(rc, 0) << out;
    ServerCertificate cert;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Each line is split at its first '=' only, so an RFC 2253 subject such as
        // "subject=CN=x,O=y" keeps "CN=x,O=y" whole as its value.
        const auto eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq), value = line.substr(eq + 1);
        if (name == "subject")
            cert.subject = value;
        else if (name == "issuer")
            cert.issuer = value;
        else if (name == "notBefore")
            cert.validFrom = value;
        else if (name == "notAfter")
            cert.validUntil = value;
        else if (name == "sha256 Fingerprint")
            cert.sha256 = value;
    }
    // The problem is set by hand, as the TLS layer would report it for a certificate that nobody
    // signed.
    cert.problem = "self-signed certificate";
    return cert;
}

class CertificateQuestion : public ::testing::Test {
protected:
    void SetUp() override {
        temp.seed();
        cert = makeSelfSigned(certDir, "/CN=127.0.0.1/O=Tandrel Test");
        // A SHA-256 fingerprint in openssl's colon form is 32 bytes as 64 hex digits plus 31
        // colons, 95 characters in all; any other size means the parse went wrong.
        ASSERT_EQ(cert.sha256.size(), 95u) << cert.sha256;

        form = std::make_unique<SessionWindow>();
        form->setProcessExit([](int) {});
        // Standard boxes except error, which is recorded so that the tests can check what it said,
        // or that it never appeared.
        MessageBoxes boxes = MessageBoxes::standard();
        boxes.error = [this](QWidget*, const QString& text) { errors << text; };
        form->setMessageBoxes(boxes);
        ThostInfo info;
        info.host = kHost;
        // The window's record starts from what the settings tree holds for the host, as a login's
        // record would.
        getHostInfoFromReg(info);
        form->hostRecord().set(info);
    }

    // Judges `c` on a thread of its own, as the engine does right after the TLS handshake;
    // `answer` acts on the window once it shows. Returns whether the login may go on.
    bool judge(const ServerCertificate& c, const std::function<void(CertificateDialog*)>& answer) {
        // The check blocks its thread until the question is answered, so it runs off the GUI
        // thread while this thread pumps events for the dialog. `answer` runs once, the first time
        // the dialog is visible.
        WindowReporter report(form->windowPort());
        std::atomic<bool> done{false};
        bool result = false;
        std::thread engine([&] {
            result = acceptServerCertificate(c, form->hostRecord(), report);
            done = true;
        });
        CertificateDialog* w = form->parts().certificateWind;
        asked = false;
        const bool ended = pumpUntil(
            [&] {
                if (!asked && w->isVisible()) {
                    asked = true;
                    answer(w);
                }
                return done.load();
            },
            20s);
        // Rejecting the dialog unblocks the thread, so the join below cannot hang.
        if (!ended)
            w->reject(); // releases the thread; the test has failed already
        // After a reject the thread still needs a little pumping to return before it is joined.
        pumpUntil([&] { return done.load(); }, 5s);
        engine.join();
        EXPECT_TRUE(ended);
        return result;
    }

    std::string storedFingerprint() {
        return platform::Registry().readString(hostKey(kHost), "TrustedCertificate");
    }
    QString pane() const { return form->parts().messagePane->toPlainText(); }

    testsupport::TempRegistry temp;
    testsupport::TempDir certDir;
    ServerCertificate cert;
    std::unique_ptr<SessionWindow> form;
    QStringList errors;
    bool asked = false;
};

// Used where the answer is already known: the dialog showing at all fails the test, and rejecting
// it lets the thread finish.
const auto kNoQuestion = [](CertificateDialog* w) {
    ADD_FAILURE() << "asked although the answer was known";
    w->reject();
};

TEST_F(CertificateQuestion, EachAnswerLeavesTheRecordAsTheNextLoginNeedsIt) {
    // goesOn is whether the login may continue; the two flags say where the fingerprint must end
    // up afterwards.
    struct Row {
        const char* button;
        bool goesOn;
        bool storedAlways; // in the record and the settings tree
        bool trustedOnce;  // in the record only
    };
    const Row rows[] = {
        {"TrustOnceButton", true, false, true},
        {"TrustAlwaysButton", true, true, false},
        {"CancelButton", false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        // Every row starts from nothing trusted, both in the settings tree and in the record, so
        // no row sees what an earlier row stored.
        saveTrustedCertificate(kHost, "");
        form->hostRecord().update([](ThostInfo& h) {
            h.trustedCertificate.clear();
            h.trustedOnceCertificate.clear();
        });

        EXPECT_EQ(
            judge(cert,
                  [&](CertificateDialog* w) { w->findChild<QPushButton*>(r.button)->click(); }),
            r.goesOn);
        EXPECT_TRUE(asked);
        EXPECT_FALSE(form->parts().certificateWind->isVisible());
        const ThostInfo now = form->hostRecord().get();
        EXPECT_EQ(now.trustedCertificate, r.storedAlways ? cert.sha256 : "");
        EXPECT_EQ(now.trustedOnceCertificate, r.trustedOnce ? cert.sha256 : "");
        EXPECT_EQ(storedFingerprint(), r.storedAlways ? cert.sha256 : "");

        // A reconnect or a worker of the pool in the same session.
        if (r.goesOn) {
            EXPECT_TRUE(judge(cert, kNoQuestion));
        } else {
            // Asked again; Enter takes the default button, which never trusts.
            EXPECT_FALSE(
                judge(cert, [](CertificateDialog* w) { QTest::keyClick(w, Qt::Key_Return); }));
            EXPECT_TRUE(asked);
            EXPECT_TRUE(pane().contains("Login cancelled"));
        }
        // The next session knows only what was stored.
        ThostInfo next;
        next.host = kHost;
        getHostInfoFromReg(next);
        EXPECT_EQ(next.trustedCertificate, r.storedAlways ? cert.sha256 : "");
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
}

// The subject holds markup; the labels must show it literally. Escape rejects the dialog, so the
// login does not go on.
TEST_F(CertificateQuestion, TheWindowShowsWhatTheServerSentAsText) {
    ServerCertificate hostile = cert;
    hostile.subject = "CN=<b>bank</b>";
    hostile.problem = "unable to get local issuer certificate";
    EXPECT_FALSE(judge(hostile, [&](CertificateDialog* w) {
        EXPECT_EQ(w->windowTitle(), "Unknown certificate");
        EXPECT_EQ(w->subjectLabel()->text(), "CN=<b>bank</b>");
        EXPECT_EQ(w->subjectLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(w->issuerLabel()->text().toStdString(), cert.issuer);
        EXPECT_EQ(w->validFromLabel()->text().toStdString(), cert.validFrom);
        EXPECT_EQ(w->validUntilLabel()->text().toStdString(), cert.validUntil);
        // The fingerprint label may wrap; line breaks are removed before comparing.
        EXPECT_EQ(w->fingerprintLabel()->text().remove('\n').toStdString(), cert.sha256);
        EXPECT_TRUE(QFontInfo(w->fingerprintLabel()->font()).fixedPitch());
        EXPECT_TRUE(w->fingerprintLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(w->problemLabel()->text().contains("unable to get local issuer certificate"));
        EXPECT_TRUE(w->cancelButton()->isDefault());
        QTest::keyClick(w, Qt::Key_Escape);
    }));
    EXPECT_EQ(storedFingerprint(), "");
}

TEST_F(CertificateQuestion, AChangedFingerprintIsRefusedWithoutAQuestion) {
    const ServerCertificate before = makeSelfSigned(certDir, "/CN=127.0.0.1/O=Before");
    ASSERT_NE(before.sha256, cert.sha256);
    saveTrustedCertificate(kHost, before.sha256);
    // The user trusted the new one once earlier in the session: what is stored still counts.
    form->hostRecord().update([&](ThostInfo& h) {
        h.trustedCertificate = before.sha256;
        h.trustedOnceCertificate = cert.sha256;
    });

    EXPECT_FALSE(judge(cert, kNoQuestion));
    EXPECT_FALSE(asked);
    ASSERT_EQ(errors.size(), 1);
    const QString box = QString(errors[0]).remove('\n');
    EXPECT_TRUE(box.contains("has changed")) << box.toStdString();
    EXPECT_TRUE(box.contains(QString::fromStdString(before.sha256)));
    EXPECT_TRUE(box.contains(QString::fromStdString(cert.sha256)));
    EXPECT_TRUE(box.contains("attack"));
    EXPECT_TRUE(box.contains("Connection Options") && box.contains("Forget"));
    EXPECT_TRUE(pane().contains("certificate has changed"));
    EXPECT_EQ(form->hostRecord().get().trustedCertificate, before.sha256);
    EXPECT_EQ(storedFingerprint(), before.sha256);
}

} // namespace
