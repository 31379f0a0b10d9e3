/*
 * Checks, for an analog meter and a thermometer alike, that turning on the "Stale" property keeps
 * the gauge's value and draws it with no clearly coloured pixel, though still readable, and that
 * turning it off brings the colour back. A shared table of rows builds each gauge and names the
 * property that holds its value, and one loop runs the same checks on each.
 */
#include "rendering.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/thermometer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvex {
namespace {

// A pixel of a clear colour: the aqua scale, the red column.
bool Coloured(const QColor& colour) { return colour.hsvSaturation() > 100 && colour.value() > 100; }

TEST(StaleGauge, KeepsItsValueAndIsDrawnInGreyWhileStale) {
  struct Row {
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    const char* valueProperty;
  };
  // Each row builds a sized gauge with a value already set and names the property to read that
  // value back, so it can be compared before and after going stale.
  const Row rows[] = {
      {"meter",
       [] {
         auto meter = std::make_unique<AnalogMeter>();
         meter->resize(393, 214);
         meter->setPosition(60);
         return std::unique_ptr<QWidget>(std::move(meter));
       },
       "Position"},
      {"thermometer",
       [] {
         auto thermometer = std::make_unique<ThermoMeter>();
         thermometer->resize(190, 416);
         thermometer->setValue(40);
         return std::unique_ptr<QWidget>(std::move(thermometer));
       },
       "Value"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto gauge = row.make();
    // A new gauge starts out not stale.
    EXPECT_EQ(gauge->property("Stale"), QVariant(false));
    const QVariant value = gauge->property(row.valueProperty);
    // Before going stale, more than 200 pixels pass Coloured.
    EXPECT_GT(test::CountPixels(test::Render(*gauge), Coloured), 200);

    // setProperty returns true only for a property the class declares with Q_PROPERTY, so this
    // fails if "Stale" would merely become a dynamic property.
    ASSERT_TRUE(gauge->setProperty("Stale", true));
    EXPECT_EQ(gauge->property(row.valueProperty), value);
    const QImage stale = test::Render(*gauge);
    // While stale, not one pixel may pass Coloured.
    EXPECT_EQ(test::CountPixels(stale, Coloured), 0);
    // Still drawn, not blank: the scale and the value stay readable.
    EXPECT_GT(test::CountPixels(stale, [](const QColor& c) { return c.value() > 120; }), 200);

    // The return value was already checked above; the render that follows must show more than 200
    // coloured pixels again.
    gauge->setProperty("Stale", false);
    EXPECT_GT(test::CountPixels(test::Render(*gauge), Coloured), 200);
  }
}

}  // namespace
}  // namespace orvex
