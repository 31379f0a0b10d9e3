/*
 * A settings page for MQTT publishing. The constructor builds the fields, fills them from the
 * store, and shows the status of a default MqttStatus until the owner passes a real one.
 * ApplyClick reads the fields through edited and checks them with MqttSettingsProblem. It then
 * either shows the problem and stops, or hides the problem, writes the settings with
 * WriteMqttSettings and emits settingsApplied. load puts the stored values back, dropping any
 * unapplied edits; showStatus only changes the status line.
 */
#include "ui/mqtt/mqtt_settings_panel.h"

#include "settings/settings_store.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvex {
namespace {

// Sets the object name and returns the same pointer, so a widget is made, named and kept in one
// expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

}  // namespace

MqttSettingsPanel::MqttSettingsPanel(SettingsStore& store, QWidget* parent)
    : QWidget(parent), store_(store) {
  setObjectName(QStringLiteral("MqttSettings"));

  enabled_ = Named(new QCheckBox(QStringLiteral("Publish the readings to an MQTT broker"), this),
                   "MqttEnabled");
  host_ = Named(new QLineEdit(this), "MqttHost");
  host_->setPlaceholderText(QStringLiteral("host name or address"));
  port_ = Named(new QSpinBox(this), "MqttPort");
  // A stored port outside 1 .. 65535 is shown clamped into that range.
  port_->setRange(1, 65535);
  tls_ = Named(new QCheckBox(QStringLiteral("TLS (the system's trusted certificates)"), this),
               "MqttTls");
  user_ = Named(new QLineEdit(this), "MqttUser");
  user_->setPlaceholderText(QStringLiteral("none"));
  password_ = Named(new QLineEdit(this), "MqttPassword");
  password_->setEchoMode(QLineEdit::Password);
  password_->setToolTip(
      QStringLiteral("Stored like the other settings of this program, in clear text."));
  topicPrefix_ = Named(new QLineEdit(this), "MqttTopicPrefix");
  discoveryPrefix_ = Named(new QLineEdit(this), "MqttDiscoveryPrefix");
  discoveryPrefix_->setToolTip(QStringLiteral("Where Home Assistant looks for announced sensors."));
  publishEvery_ = Named(new QSpinBox(this), "MqttPublishEvery");
  publishEvery_->setRange(0, MqttSettings::kMaxPublishEverySeconds);
  publishEvery_->setSuffix(QStringLiteral(" s"));
  // At 0 the box shows "every frame"; the upper limit comes from
  // MqttSettings::kMaxPublishEverySeconds.
  publishEvery_->setSpecialValueText(QStringLiteral("every frame"));
  allowControl_ = Named(
      new QCheckBox(QStringLiteral("Allow switching the digital inputs through the broker"), this),
      "MqttAllowControl");
  allowControl_->setToolTip(
      QStringLiteral("Anyone who may publish to the broker can then switch the inputs."));
  apply_ = Named(new QPushButton(QStringLiteral("Apply"), this), "MqttApply");
  problem_ = Named(new QLabel(this), "MqttProblem");
  problem_->setStyleSheet(QStringLiteral("color: #C00000;"));
  problem_->setWordWrap(true);
  // Hidden until Apply finds a problem, so the empty label takes no space in the row.
  problem_->hide();
  status_ = Named(new QLabel(this), "MqttStatus");
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* form = new QFormLayout;
  form->addRow(enabled_);
  form->addRow(QStringLiteral("Broker:"), host_);
  form->addRow(QStringLiteral("Port:"), port_);
  form->addRow(QString(), tls_);
  form->addRow(QStringLiteral("User:"), user_);
  form->addRow(QStringLiteral("Password:"), password_);
  form->addRow(QStringLiteral("Topic prefix:"), topicPrefix_);
  form->addRow(QStringLiteral("Discovery prefix:"), discoveryPrefix_);
  form->addRow(QStringLiteral("Publish every:"), publishEvery_);
  form->addRow(allowControl_);

  auto* buttons = new QHBoxLayout;
  // The problem text takes the spare width to the left of Apply.
  buttons->addWidget(problem_, 1);
  buttons->addStretch();
  buttons->addWidget(apply_);

  auto* statusRow = new QHBoxLayout;
  statusRow->addWidget(new QLabel(QStringLiteral("Broker state:"), this));
  statusRow->addWidget(status_, 1);

  auto* column = new QVBoxLayout(this);
  column->addLayout(form);
  column->addLayout(buttons);
  column->addLayout(statusRow);
  column->addStretch();

  connect(apply_, &QPushButton::clicked, this, &MqttSettingsPanel::ApplyClick);
  // Loading here means the fields show the stored settings as soon as the panel exists.
  load();
  showStatus(MqttStatus{});
}

// Reads through store_.backend(), while ApplyClick writes through store_ itself.
void MqttSettingsPanel::load() { show(ReadMqttSettings(store_.backend())); }

void MqttSettingsPanel::show(const MqttSettings& settings) {
  enabled_->setChecked(settings.enabled);
  host_->setText(settings.host);
  port_->setValue(settings.port);
  tls_->setChecked(settings.tls);
  user_->setText(settings.user);
  password_->setText(settings.password);
  topicPrefix_->setText(settings.topicPrefix);
  discoveryPrefix_->setText(settings.discoveryPrefix);
  publishEvery_->setValue(settings.publishEverySeconds);
  allowControl_->setChecked(settings.allowControl);
}

MqttSettings MqttSettingsPanel::edited() const {
  MqttSettings settings;
  settings.enabled = enabled_->isChecked();
  // Host and both prefixes lose surrounding spaces. User and password are kept exactly as typed,
  // so a space there counts.
  settings.host = host_->text().trimmed();
  settings.port = port_->value();
  settings.tls = tls_->isChecked();
  settings.user = user_->text();
  settings.password = password_->text();
  settings.topicPrefix = topicPrefix_->text().trimmed();
  settings.discoveryPrefix = discoveryPrefix_->text().trimmed();
  settings.publishEverySeconds = publishEvery_->value();
  settings.allowControl = allowControl_->isChecked();
  return settings;
}

void MqttSettingsPanel::ApplyClick() {
  const MqttSettings settings = edited();
  // An empty text means the settings passed. Any other text is shown as is and stops the apply, so
  // nothing is stored or announced.
  const QString problem = MqttSettingsProblem(settings);
  problem_->setText(problem);
  problem_->setVisible(!problem.isEmpty());
  if (!problem.isEmpty()) return;
  WriteMqttSettings(store_, settings);
  // Emitted only after the write, carrying the same trimmed values that were stored.
  Q_EMIT settingsApplied(settings);
}

void MqttSettingsPanel::showStatus(const MqttStatus& status) {
  // The wording comes from MqttStatusText; the panel keeps no status state of its own.
  status_->setText(MqttStatusText(status));
}

}  // namespace orvex
