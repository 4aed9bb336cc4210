#pragma once
// "Options..." of one server: passive mode, asking for binary mode at each connection and
// the encryption choice,
// stored in the host's key so that later sessions to the same server start with them; below
// them, read-only, what the connected server offers and which commands the session uses, so a
// user can see why a mode was chosen; last, the fingerprint of the certificate trusted always
// for the server, which "Forget" drops at once (the next connection asks again).

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tandrel {

class ServerOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ServerOptionsDialog(QWidget* parent = nullptr);

    // Sets the boxes for `host` from its key; a value that was never stored reads as the
    // fallback given. Apply starts disabled.
    void load(const std::string& host, bool passiveFallback, bool typeIFallback,
              std::int32_t encryptionFallback = 0);

    // Writes the values into the host's key, when that key exists; never fails.
    void saveChanges();

    bool passive() const;
    bool alwaysTypeI() const;
    // The fingerprint trusted always, as the key holds it now; "" when none.
    const std::string& trustedCertificate() const { return trusted_; }
    // Encryption::WhenOffered, Required or Off; used from the next connection on.
    std::int32_t encryption() const;

    // False for an SFTP session: passive mode, binary mode and the encryption choice are FTP's,
    // so their boxes are disabled and say why. They keep their stored values.
    void setFtpSettingsUsed(bool used);

    // Lines of text, shown as they are; empty says that no server is connected.
    void showCapabilities(const std::string& text);
    QLabel* capabilitiesLabel() const { return capabilities_; }
    QLabel* certificateLabel() const { return certificate_; }
    QPushButton* forgetButton() const { return forget_; }

    QCheckBox* passiveBox() const { return passive_; }
    QCheckBox* typeIBox() const { return typeI_; }
    QComboBox* encryptionBox() const { return encryption_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* applyButton() const { return apply_; }

public Q_SLOTS:
    void accept() override;
    void reject() override;

private:
    std::string host_;
    // What the key holds now, so Cancel can put the boxes back to it.
    bool savedPassive_ = false;
    bool savedTypeI_ = false;
    std::int32_t savedEncryption_ = 0;
    QCheckBox* passive_ = nullptr;
    QCheckBox* typeI_ = nullptr;
    QComboBox* encryption_ = nullptr;
    QLabel* capabilities_ = nullptr;
    void showTrusted();
    std::string trusted_;
    QLabel* certificate_ = nullptr;
    QPushButton* forget_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace tandrel
