#pragma once

#include "monitoring/monitoring_settings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QSpinBox;
class QTabWidget;

namespace orvex {

// The "Monitoring" window: edits the values of MonitoringKey. Shown without
// modality, like the program's other secondary windows, and hidden on close.
// Save writes the four values and announces them; Cancel leaves them.
// GUI thread only. Does not take ownership of the store.
class MonitoringWindow : public QDialog {
  Q_OBJECT

 public:
  MonitoringWindow(SettingsStore& store, QWidget* parent = nullptr);

  // Where the recorder keeps its database, shown in the window.
  void setDatabasePath(const QString& path);
  // A line on the recorder's state ("Recording", or why not).
  void setRecorderState(const QString& text);

  // Reads the stored values into the controls and shows the window.
  void showWindow();

  // A page of its own beside the monitoring settings, with its own buttons;
  // the window takes ownership of it.
  void addPage(QWidget* page, const QString& title);
  // Shows the window at `page`, one added by addPage.
  void showPage(QWidget* page);

 Q_SIGNALS:
  void settingsSaved(const orvex::MonitoringSettings& settings);

 private:
  void load();
  void save();

  SettingsStore& store_;
  QTabWidget* pages_;
  QCheckBox* autoReconnect_;
  QSpinBox* staleAfter_;
  QCheckBox* recorder_;
  QSpinBox* keepDays_;
  QLabel* database_;
  QLabel* recorderState_;
};

}  // namespace orvex
