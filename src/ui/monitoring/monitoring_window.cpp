/*
 * A tabbed window whose first page edits the four monitoring settings; other features add further
 * pages. showWindow and showPage reload the controls from the store before showing, so edits that
 * were cancelled are gone at the next showing. Save builds a MonitoringSettings from the controls,
 * writes it with WriteMonitoringSettings, hides the window and emits settingsSaved. Cancel only
 * hides. The database path and recorder state lines are set from outside and are not stored.
 */
#include "ui/monitoring/monitoring_window.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace orvex {

MonitoringWindow::MonitoringWindow(SettingsStore& store, QWidget* parent)
    : QDialog(parent), store_(store) {
  setObjectName(QStringLiteral("Monitoring"));
  setWindowTitle(QStringLiteral("Monitoring"));

  // Controls are made without a parent; installing the layouts on the page and on the window
  // reparents them.
  autoReconnect_ = new QCheckBox(QStringLiteral("Connect again by itself when the link is lost"));
  autoReconnect_->setObjectName(QStringLiteral("AutoReconnect"));
  staleAfter_ = new QSpinBox;
  staleAfter_->setObjectName(QStringLiteral("StaleAfter"));
  // At 0 the box shows "never" instead of "0 s". A stored value outside 0 .. 86400 is clamped by
  // setValue when loaded.
  staleAfter_->setRange(0, 86400);
  staleAfter_->setSuffix(QStringLiteral(" s"));
  staleAfter_->setSpecialValueText(QStringLiteral("never"));
  staleAfter_->setToolTip(QStringLiteral("Values are greyed when no data came for this long"));
  recorder_ = new QCheckBox(QStringLiteral("Record frames, log rows and events in the history"));
  recorder_->setObjectName(QStringLiteral("Recorder"));
  keepDays_ = new QSpinBox;
  keepDays_->setObjectName(QStringLiteral("KeepDays"));
  // At 0 the box shows "for ever"; out-of-range stored values are clamped the same way.
  keepDays_->setRange(0, 36500);
  keepDays_->setSuffix(QStringLiteral(" days"));
  keepDays_->setSpecialValueText(QStringLiteral("for ever"));
  database_ = new QLabel;
  database_->setObjectName(QStringLiteral("DatabasePath"));
  database_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  database_->setWordWrap(true);
  recorderState_ = new QLabel;
  recorderState_->setObjectName(QStringLiteral("RecorderState"));
  recorderState_->setWordWrap(true);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Auto reconnect"), autoReconnect_);
  form->addRow(QStringLiteral("Stale after"), staleAfter_);
  form->addRow(QStringLiteral("Recorder"), recorder_);
  form->addRow(QStringLiteral("Keep days"), keepDays_);
  form->addRow(QStringLiteral("History"), database_);
  form->addRow(QString(), recorderState_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("SaveMonitoring"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelMonitoring"));
  connect(buttons, &QDialogButtonBox::accepted, this, &MonitoringWindow::save);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

  // The monitoring settings are the first page; features beside them add theirs.
  auto* monitoringPage = new QWidget;
  auto* layout = new QVBoxLayout(monitoringPage);
  layout->addLayout(form);
  auto* note =
      new QLabel(QStringLiteral("Turning the recorder on or off takes effect at the next start."));
  note->setWordWrap(true);
  layout->addWidget(note);
  layout->addWidget(buttons);
  pages_ = new QTabWidget;
  pages_->setObjectName(QStringLiteral("MonitoringPages"));
  pages_->addTab(monitoringPage, QStringLiteral("Monitoring"));
  auto* windowLayout = new QVBoxLayout(this);
  windowLayout->addWidget(pages_);
  setMinimumWidth(460);
}

void MonitoringWindow::setDatabasePath(const QString& path) {
  // Shows the path with the platform's separators, such as backslashes on Windows. The label text
  // can be selected with the mouse for copying.
  database_->setText(QDir::toNativeSeparators(path));
}

void MonitoringWindow::setRecorderState(const QString& text) { recorderState_->setText(text); }

// raise and activateWindow bring a window that is already open to the front as well.
void MonitoringWindow::showWindow() {
  load();
  show();
  raise();
  activateWindow();
}

// The tab widget takes the page as a child, so the page lives as long as the window.
void MonitoringWindow::addPage(QWidget* page, const QString& title) { pages_->addTab(page, title); }

void MonitoringWindow::showPage(QWidget* page) {
  // The tab is chosen before showWindow, so the window opens on that page; the monitoring page is
  // reloaded too.
  pages_->setCurrentWidget(page);
  showWindow();
}

void MonitoringWindow::load() {
  const MonitoringSettings settings = ReadMonitoringSettings(store_);
  autoReconnect_->setChecked(settings.autoReconnect);
  staleAfter_->setValue(settings.staleAfterSeconds);
  recorder_->setChecked(settings.recorder);
  keepDays_->setValue(settings.keepDays);
}

void MonitoringWindow::save() {
  const MonitoringSettings settings{autoReconnect_->isChecked(), staleAfter_->value(),
                                    recorder_->isChecked(), keepDays_->value()};
  WriteMonitoringSettings(store_, settings);
  hide();
  // Emitted only after WriteMonitoringSettings has run and the window is hidden.
  Q_EMIT settingsSaved(settings);
}

}  // namespace orvex
