#pragma once

#include "insight/alarm_check.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QTableWidget;

namespace orvex {

class SettingsStore;

// The "Alarms" page of the Monitoring window: for each channel and power an
// optional low and high limit, a hysteresis and a delay; the alarms for stale
// data and a lost link; and whether the Measure tab shows power and energy.
// An empty limit is no alarm. "Save" stores them all.
class AlarmsPage : public QWidget {
  Q_OBJECT

 public:
  explicit AlarmsPage(SettingsStore& store, QWidget* parent = nullptr);

  // Fills the page from the store, the instruments' names included.
  void load();
  // Reads the page; raises nothing: a cell that is no number is reported on the
  // page and nothing is stored. True when stored.
  bool save();

  QTableWidget* table() const { return table_; }
  QCheckBox* dataStaleBox() const { return dataStale_; }
  QCheckBox* linkLostBox() const { return linkLost_; }
  QCheckBox* energyStripBox() const { return energyStrip_; }
  QLabel* problemLabel() const { return problem_; }

 Q_SIGNALS:
  void saved(const orvex::AlarmConfig& config);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  SettingsStore& store_;
  QTableWidget* table_ = nullptr;
  QCheckBox* dataStale_ = nullptr;
  QCheckBox* linkLost_ = nullptr;
  QCheckBox* energyStrip_ = nullptr;
  QLabel* problem_ = nullptr;
};

// The name the user sees for a quantity: a channel's stored instrument name (or
// its default), "Array power", "Load power", "Battery power".
QString QuantityName(SettingsStore& store, Quantity quantity);

}  // namespace orvex
