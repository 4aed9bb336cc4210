/*
 * Edits one server's connection options, kept in the registry key that hostKey(host) names. load()
 * fills both the boxes and the saved* copies from that key, using the caller's fallbacks for
 * values that are missing or unreadable. OK and Apply run saveChanges, which takes saved* from the
 * boxes and writes them only if the key already exists. Cancel puts the boxes back to saved*.
 * Apply is enabled only by a user click and disabled after every save or load. Forget clears the
 * trusted certificate in storage at once, independent of OK or Cancel.
 */
#include "core/dialogs/ServerOptionsDialog.h"

#include "core/engine/ServerCertificate.h"
#include "platform/registry/Registry.h"
#include "qtplatform/windows/DialogKeys.h"
#include "shared/HostInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace tandrel {

namespace {

// Any nonzero stored integer reads as true: 2 gives true, 0 gives false. A missing value, or a
// RegistryError from either call, returns the fallback.
bool storedFlag(platform::Registry& reg, const std::string& key, const char* name, bool fallback) {
    try {
        if (reg.valueExists(key, name))
            return reg.readInt(key, name) != 0;
    } catch (const platform::RegistryError&) {
        // A text where a number belongs: the session's own value stands.
    }
    return fallback;
}

// The three choices in the order of their stored values (Encryption::WhenOffered, Required,
// Off).
std::int32_t storedEncryption(platform::Registry& reg, const std::string& key,
                              std::int32_t fallback) {
    try {
        if (reg.valueExists(key, "Encryption")) {
            const std::int32_t v = reg.readInt(key, "Encryption");
            // Only values in the range WhenOffered to Off are used, and these are also the combo's
            // indexes. A stored 7 or -1 gives the fallback.
            if (v >= Encryption::WhenOffered && v <= Encryption::Off)
                return v;
        }
    } catch (const platform::RegistryError&) {
    }
    return fallback;
}

} // namespace

// Stacks three groups (FTP options, what the server offers, the trusted certificate) above OK,
// Cancel and Apply. Every button only triggers member calls or signals.
ServerOptionsDialog::ServerOptionsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ConnectionOptionsForm");
    setWindowTitle("Options...");
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* group = new QGroupBox(" Connection type options ", this);
    group->setObjectName("connectionTypeGroup");
    passive_ = new QCheckBox("Use Passive mode for connections to this server", group);
    passive_->setObjectName("passiveModeCheck");
    typeI_ = new QCheckBox("Ask for BINARY mode for each connection (default = off)", group);
    typeI_->setObjectName("binaryModeCheck");
    encryption_ = new QComboBox(group);
    encryption_->setObjectName("EncryptionBox");
    encryption_->addItems(
        {"Use TLS when the server offers it", "Require TLS", "Plain FTP only (no encryption)"});
    auto* encryptionLabel = new QLabel("&Encryption:", group);
    encryptionLabel->setBuddy(encryption_);
    auto* encryptionRow = new QHBoxLayout;
    encryptionRow->addWidget(encryptionLabel);
    encryptionRow->addWidget(encryption_, 1);
    auto* inGroup = new QVBoxLayout(group);
    inGroup->addWidget(passive_);
    inGroup->addWidget(typeI_);
    inGroup->addLayout(encryptionRow);

    auto* server = new QGroupBox(" This server ", this);
    server->setObjectName("serverGroup");
    capabilities_ = new QLabel(server);
    capabilities_->setObjectName("CapabilitiesLabel");
    capabilities_->setTextFormat(Qt::PlainText); // a server's feature names are not markup
    capabilities_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* inServer = new QVBoxLayout(server);
    inServer->addWidget(capabilities_);

    auto* certificate = new QGroupBox(" Certificate trusted always ", this);
    certificate->setObjectName("certificateGroup");
    certificate_ = new QLabel(certificate);
    certificate_->setObjectName("CertificateLabel");
    certificate_->setTextFormat(Qt::PlainText);
    certificate_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    certificate_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    forget_ = new QPushButton("Forget", certificate);
    forget_->setObjectName("ForgetButton");
    // Without auto-default, Forget does not become the default button when focused, so Enter
    // cannot drop the certificate by accident.
    forget_->setAutoDefault(false);
    connect(forget_, &QPushButton::clicked, this, [this] {
        // An empty fingerprint is written immediately. The cached copy is cleared only when that
        // write reports success, so after a failed write the old fingerprint stays shown and
        // Forget stays enabled.
        if (saveTrustedCertificate(host_, ""))
            trusted_.clear();
        showTrusted();
    });
    auto* inCertificate = new QHBoxLayout(certificate);
    inCertificate->addWidget(certificate_, 1);
    inCertificate->addWidget(forget_, 0, Qt::AlignTop);

    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("okButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    bindDialogKeys(this, ok_, cancel_);
    apply_ = new QPushButton("Apply", this);
    apply_->setObjectName("applyButton");
    apply_->setEnabled(false);

    // A click, not a change of state: load() sets the boxes without enabling Apply.
    connect(passive_, &QCheckBox::clicked, apply_, [this] { apply_->setEnabled(true); });
    connect(typeI_, &QCheckBox::clicked, apply_, [this] { apply_->setEnabled(true); });
    // activated fires only on a user choice. setCurrentIndex from load or reject emits
    // currentIndexChanged instead, so it does not enable Apply.
    connect(encryption_, &QComboBox::activated, apply_, [this] { apply_->setEnabled(true); });
    connect(ok_, &QPushButton::clicked, this, &ServerOptionsDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &ServerOptionsDialog::reject);
    // Apply saves without closing, so a later Cancel returns the boxes to these applied values,
    // not to those seen at load.
    connect(apply_, &QPushButton::clicked, this, [this] {
        saveChanges();
        apply_->setEnabled(false);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(apply_);
    auto* box = new QVBoxLayout(this);
    box->addWidget(group);
    box->addWidget(server);
    box->addWidget(certificate);
    box->addLayout(buttons);
    // The fixed size constraint sizes the dialog to its contents and keeps it from being resized.
    box->setSizeConstraint(QLayout::SetFixedSize);
}

void ServerOptionsDialog::load(const std::string& host, bool passiveFallback, bool typeIFallback,
                               std::int32_t encryptionFallback) {
    // Fallbacks go in first, so if opening the registry throws, saved* and the boxes still show
    // the session's values.
    host_ = host;
    savedPassive_ = passiveFallback;
    savedTypeI_ = typeIFallback;
    savedEncryption_ = encryptionFallback;
    try {
        platform::Registry reg;
        const std::string key = hostKey(host);
        // Each value falls back on its own: a bad "passive" does not affect "Encryption".
        savedPassive_ = storedFlag(reg, key, "passive", passiveFallback);
        savedTypeI_ = storedFlag(reg, key, "alwaysTYPEI", typeIFallback);
        savedEncryption_ = storedEncryption(reg, key, encryptionFallback);
    } catch (const platform::RegistryError&) {
        // No settings store: the boxes show what the session uses.
    }
    passive_->setChecked(savedPassive_);
    typeI_->setChecked(savedTypeI_);
    // The stored encryption value is used directly as the combo index.
    encryption_->setCurrentIndex(savedEncryption_);
    apply_->setEnabled(false);
    // The trusted fingerprint is read apart from the options; an empty result is shown as "None.".
    trusted_ = readTrustedCertificate(host);
    showTrusted();
}

void ServerOptionsDialog::showTrusted() {
    certificate_->setText(trusted_.empty() ? QStringLiteral("None.")
                                           : QString::fromStdString(fingerprintInLines(trusted_)));
    // Forget is usable only while there is a fingerprint to drop.
    forget_->setEnabled(!trusted_.empty());
}

void ServerOptionsDialog::saveChanges() {
    // saved* are updated before any write. If the key is missing or writing fails, a later Cancel
    // still keeps these values for the session.
    savedPassive_ = passive();
    savedTypeI_ = alwaysTypeI();
    savedEncryption_ = encryption();
    try {
        platform::Registry reg;
        const std::string key = hostKey(host_);
        // A host the session never stored (the installer's tree was reset) gets no half key.
        if (!reg.keyExists(key))
            return;
        reg.writeInt(key, "passive", savedPassive_ ? 1 : 0);
        reg.writeInt(key, "alwaysTYPEI", savedTypeI_ ? 1 : 0);
        reg.writeInt(key, "Encryption", savedEncryption_);
    } catch (const platform::RegistryError&) {
        // The options still hold for this session; only later ones won't know them.
    }
}

void ServerOptionsDialog::setFtpSettingsUsed(bool used) {
    // When the settings are used, the tooltip is set to an empty string, which removes the reason
    // left by an earlier call with false. The checked states are untouched either way.
    const QString why = used ? QString() : QStringLiteral("An FTP setting: SFTP sessions do not use it.");
    for (QWidget* w : {static_cast<QWidget*>(passive_), static_cast<QWidget*>(typeI_),
                       static_cast<QWidget*>(encryption_)}) {
        w->setEnabled(used);
        w->setToolTip(why);
    }
}

void ServerOptionsDialog::showCapabilities(const std::string& text) {
    capabilities_->setText(text.empty() ? QStringLiteral("Not connected.")
                                        : QString::fromStdString(text));
}

bool ServerOptionsDialog::passive() const {
    return passive_->isChecked();
}

bool ServerOptionsDialog::alwaysTypeI() const {
    return typeI_->isChecked();
}

std::int32_t ServerOptionsDialog::encryption() const {
    // currentIndex() is -1 when the combo has no current item; the max maps that to 0, the first
    // choice.
    return std::max(0, encryption_->currentIndex());
}

void ServerOptionsDialog::accept() {
    // Saves exactly as Apply does, then closes with an accepted result.
    saveChanges();
    apply_->setEnabled(false);
    QDialog::accept();
}

void ServerOptionsDialog::reject() {
    // Cancel leaves the session as the key has it: what was applied stays, the rest goes.
    passive_->setChecked(savedPassive_);
    typeI_->setChecked(savedTypeI_);
    encryption_->setCurrentIndex(savedEncryption_);
    QDialog::reject();
}

} // namespace tandrel
