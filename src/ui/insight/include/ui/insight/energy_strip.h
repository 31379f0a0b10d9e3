#pragma once

#include <QLabel>

namespace orvex {

class EnergyCounter;

// Two lines under the meters of the Measure tab: power now (array, load and
// battery, the battery's direction marked as an estimate) and today's energy;
// yesterday, the running total and today's extremes in its tooltip.
class EnergyStrip : public QLabel {
  Q_OBJECT

 public:
  explicit EnergyStrip(QWidget* parent = nullptr);

  void showCounter(const EnergyCounter& counter);
};

// "12.5 W", "230 W"; "–" for no value.
QString PowerText(const std::optional<double>& watts);
// "850 Wh", "1.25 kWh".
QString EnergyText(double wattHours);

}  // namespace orvex
