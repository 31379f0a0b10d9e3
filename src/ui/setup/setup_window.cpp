/*
 * Builds the setup window that writes a network name and pass phrase to a device over a serial
 * port. The constructor lays out the two line edits, a show-pass-phrase check box and two buttons,
 * centres the fixed-size window on its screen, and wires both buttons through ConnectGuarded with
 * the prompts. The port settings live in comPort1_: FormCreate loads them from the store, the port
 * dialog edits them in place, and each close stores them again, refusing the close when storing
 * fails.
 */
#include "ui/setup/setup_window.h"

#include "core/guard.h"
#include "provisioning/com_port_settings_storage.h"
#include "provisioning/provisioning_line.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace orvex {
namespace {

QLineEdit* NewEdit(const QString& objectName, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(objectName);
  return edit;
}

QPushButton* NewButton(const QString& objectName, const QString& caption, QWidget* parent) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(objectName);
  button->setMinimumHeight(40);
  return button;
}

QLabel* NewLabel(const QString& caption, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(caption, parent);
  label->setBuddy(buddy);
  return label;
}

}  // namespace

TForm2::TForm2(SettingsStore& store, Prompts& prompts, PortDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      store_(store),
      prompts_(prompts),
      dialogs_(dialogs),
      ssid_(NewEdit(QStringLiteral("ssid"), this)),
      pass_(NewEdit(QStringLiteral("pass"), this)),
      vrShadowButton1_(NewButton(QStringLiteral("VrShadowButton1"),
                                 QStringLiteral("Write network settings"), this)),
      virtualPort_(
          NewButton(QStringLiteral("VirtualPort"), QStringLiteral("Set virtual port"), this)) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("Setup"));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 24, 24, 24);
  layout->addWidget(NewLabel(QStringLiteral("SSID"), ssid_, this));
  layout->addWidget(ssid_);
  layout->addSpacing(12);
  layout->addWidget(NewLabel(QStringLiteral("PASS PHRASE"), pass_, this));
  layout->addWidget(pass_);
  // The pass phrase is hidden while typed unless the user asks to see it; what
  // is written to the device is the text as typed either way.
  showPass_ = new QCheckBox(QStringLiteral("Show pass phrase"), this);
  showPass_->setObjectName(QStringLiteral("ShowPass"));
  pass_->setEchoMode(QLineEdit::Password);
  // Using pass_ as the context object ties the connection's lifetime to the edit.
  connect(showPass_, &QCheckBox::toggled, pass_, [this](bool shown) {
    pass_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
  });
  layout->addWidget(showPass_);
  layout->addStretch(2);
  layout->addWidget(vrShadowButton1_);
  layout->addSpacing(10);
  layout->addWidget(virtualPort_);
  layout->addStretch(1);

  // The size is fixed before centring because alignedRect centres size() within the screen's
  // available area.
  setFixedSize(278, 334);
  // screen() can be null, in which case the window keeps its default position.
  if (const QScreen* desktop = screen()) {
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    desktop->availableGeometry()));
  }

  // Both handlers raise Error, so they go through ConnectGuarded with prompts_ rather than a bare
  // connect.
  ConnectGuarded(vrShadowButton1_, &QPushButton::clicked, this, prompts_,
                 &TForm2::VrShadowButton1Click);
  ConnectGuarded(virtualPort_, &QPushButton::clicked, this, prompts_, &TForm2::VirtualPortClick);
}

// Unlike FormClose, this is not guarded, so an Error reaches the caller of FormCreate.
void TForm2::FormCreate() { ComPortSettingsStorage(store_.backend()).Load(comPort1_.settings()); }

bool TForm2::FormClose() {
  // RunGuarded's false result for a failed store is what closeEvent turns into keeping the window
  // open.
  return RunGuarded(
      prompts_, [this] { ComPortSettingsStorage(store_.backend()).Store(comPort1_.settings()); });
}

void TForm2::closeEvent(QCloseEvent* event) {
  if (FormClose()) {
    event->accept();
  } else {
    // Ignoring the event keeps the window shown, so the settings can be stored on a later close.
    event->ignore();
  }
}

// The dialog edits comPort1_'s settings in place. Its result is not needed because Cancel leaves
// them unchanged.
void TForm2::VirtualPortClick() { dialogs_.ShowSetupDialog(comPort1_.settings(), this); }

void TForm2::VrShadowButton1Click() {
  // The line is built from the pass phrase text as typed, whatever the echo mode, before the port
  // is opened.
  const QByteArray line = ProvisioningLine(ssid_->text(), pass_->text());
  comPort1_.Open();
  comPort1_.WriteStr(line);
  comPort1_.Close();
}

}  // namespace orvex
