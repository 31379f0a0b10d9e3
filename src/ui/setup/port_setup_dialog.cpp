/*
 * Builds the port settings dialog and reads its choices back. The constructor fills six combo
 * boxes, each starting at the text of the current value. chosenSettings turns each selected text
 * back into a setting on a copy of the settings it was given, so a text that does not parse leaves
 * that setting as it was. PortChoices merges the system's ports with the current port.
 * ModalPortDialogs runs the dialog modally and writes the result back only on OK.
 */
#include "ui/setup/port_setup_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#ifdef Q_OS_WIN
#include "provisioning/win32_serial_port.h"
#else
#include <QSerialPortInfo>
#endif
#include <QVBoxLayout>

#include <algorithm>

namespace orvex {
namespace {

QComboBox* NewList(const QString& objectName, const QStringList& items, const QString& current,
                   QWidget* parent) {
  auto* list = new QComboBox(parent);
  list->setObjectName(objectName);
  list->addItems(items);
  list->setMinimumWidth(140);
  // indexOf gives -1 when `current` is not among the items, which leaves the list with no
  // selection and an empty current text.
  list->setCurrentIndex(items.indexOf(current));
  return list;
}

QPushButton* NewButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  // The caption doubles as the objectName, so the buttons can be found by their text.
  button->setObjectName(text);
  return button;
}

}  // namespace

PortSetupDialog::PortSetupDialog(const ComPortSettings& current, const QStringList& portNames,
                                 QWidget* parent)
    : QDialog(parent), current_(current) {
  setWindowTitle(QStringLiteral("Setup"));
  // With only a title and a close button, together with SetFixedSize below, the dialog cannot be
  // resized or maximised.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  auto* group = new QGroupBox(QStringLiteral(" Settings "), this);
  // The current port is merged in so the list can select it even when the system did not report
  // it.
  const QStringList ports = PortChoices(portNames, current.port);
  port_ = NewList(QStringLiteral("Port"), ports, current.port, group);
  baudRate_ =
      NewList(QStringLiteral("BaudRate"), BaudRateTexts(), BaudRateText(current.baudRate), group);
  dataBits_ =
      NewList(QStringLiteral("DataBits"), DataBitsTexts(), DataBitsText(current.dataBits), group);
  stopBits_ =
      NewList(QStringLiteral("StopBits"), StopBitsTexts(), StopBitsText(current.stopBits), group);
  parity_ = NewList(QStringLiteral("Parity"), ParityTexts(), ParityText(current.parity), group);
  flowControl_ = NewList(QStringLiteral("FlowControl"), FlowControlTexts(),
                         FlowControlText(FlowControlOf(current.flow)), group);

  auto* form = new QFormLayout(group);
  form->addRow(QStringLiteral("Port"), port_);
  form->addRow(QStringLiteral("Baud rate"), baudRate_);
  form->addRow(QStringLiteral("Data bits"), dataBits_);
  form->addRow(QStringLiteral("Stop bits"), stopBits_);
  form->addRow(QStringLiteral("Parity"), parity_);
  form->addRow(QStringLiteral("Flow control"), flowControl_);
  form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

  QPushButton* ok = NewButton(QStringLiteral("OK"), this);
  QPushButton* cancel = NewButton(QStringLiteral("Cancel"), this);
  // As the default button, OK is the one Enter presses.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);
  // SetFixedSize pins the dialog to its layout's size hint.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

ComPortSettings PortSetupDialog::chosenSettings() const {
  // Starting from a copy of current_ keeps every setting whose list yields no usable text.
  ComPortSettings chosen = current_;
  // A list without a selection (no port known at all) keeps its setting.
  if (port_->currentIndex() >= 0) chosen.port = port_->currentText();
  if (const auto rate = BaudRateFromText(baudRate_->currentText())) chosen.baudRate = *rate;
  if (const auto bits = DataBitsFromText(dataBits_->currentText())) chosen.dataBits = *bits;
  if (const auto bits = StopBitsFromText(stopBits_->currentText())) chosen.stopBits = *bits;
  if (const auto parity = ParityFromText(parity_->currentText())) chosen.parity = *parity;
  if (const auto flow = FlowControlFromText(flowControl_->currentText())) {
    // The flow flags are changed in place rather than replaced.
    ApplyFlowControl(*flow, chosen.flow);
  }
  return chosen;
}

QStringList SystemPortNames() {
#ifdef Q_OS_WIN
  return RegisteredSerialPorts();
#else
  QStringList names;
  for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
    // portName() is the short name, not the full system location.
    names.append(info.portName());
  }
  return names;
#endif
}

QStringList PortChoices(QStringList listed, const QString& currentPort) {
  // Appending before the sort lets the unique step drop it when the system already lists it.
  if (!currentPort.isEmpty()) listed.append(currentPort);
  std::sort(listed.begin(), listed.end(), [](const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    // Names equal but for case are ordered case-sensitively so exact duplicates end up adjacent.
    // For example, "com1", "COM1", "COM1" sorts to "COM1", "COM1", "com1", and unique then keeps
    // "COM1" and "com1".
    return order != 0 ? order < 0 : a < b;
  });
  listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
  return listed;
}

bool ModalPortDialogs::ShowSetupDialog(ComPortSettings& settings, QWidget* parent) {
  PortSetupDialog dialog(settings, SystemPortNames(), parent);
  // exec runs a nested event loop. Cancel or closing the dialog returns without touching
  // `settings`.
  if (dialog.exec() != QDialog::Accepted) return false;
  settings = dialog.chosenSettings();
  return true;
}

}  // namespace orvex
