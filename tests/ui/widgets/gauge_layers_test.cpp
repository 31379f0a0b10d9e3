// The gauges keep what does not move in pixmaps and repaint only what a new
// value changes. These tests compare what such a gauge shows with what a
// gauge drawn from scratch in the same state shows: a pixmap kept after a
// change it depends on, or a repaint that misses part of the old needle or
// column, shows up as a difference.
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/rendering.h"
#include "ui/widgets/thermometer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>
#include <ostream>

namespace orvex {
namespace {

using test::Render;

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height() + 1;
  int count = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) ++count;
    }
  }
  return count;
}

// What the window system shows of a top-level widget: its window's pixels as
// they stand after the pending repaints, partial ones included.
QImage OnScreen(QWidget& widget) {
  QCoreApplication::processEvents();
  return widget.screen()
      ->grabWindow(widget.winId())
      .toImage()
      .convertToFormat(QImage::Format_RGB32);
}

// The same widget drawn whole, from scratch.
QImage DrawnWhole(QWidget& widget) {
  return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

struct MeterChange {
  const char* name;
  std::function<void(AnalogMeter&)> apply;
};
void PrintTo(const MeterChange& c, std::ostream* os) { *os << c.name; }

void StartMeter(AnalogMeter& meter) {
  meter.resize(393, 214);
  meter.setScaleColor(QColor(0x00, 0xFF, 0xFF));
  meter.setCaption(QStringLiteral("Voltage 1"));
  meter.setUnit(QStringLiteral("V"));
  meter.setPosition(30);
}

class MeterAfterChange : public ::testing::TestWithParam<MeterChange> {};

TEST_P(MeterAfterChange, LooksLikeAMeterDrawnInItsNewState) {
  AnalogMeter kept;
  StartMeter(kept);
  Render(kept);  // draws and keeps the face
  GetParam().apply(kept);
  AnalogMeter fresh;
  StartMeter(fresh);
  GetParam().apply(fresh);
  EXPECT_EQ(DifferentPixels(Render(kept), Render(fresh)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeterAfterChange,
    ::testing::Values(
        MeterChange{"resized", [](AnalogMeter& m) { m.resize(500, 280); }},
        MeterChange{"maximum", [](AnalogMeter& m) { m.setMaxValue(400); }},
        MeterChange{"minimum", [](AnalogMeter& m) { m.setMinValue(-100); }},
        MeterChange{"caption", [](AnalogMeter& m) { m.setCaption(QStringLiteral("Battery")); }},
        MeterChange{"colour", [](AnalogMeter& m) { m.setScaleColor(QColor(0xFF, 0x80, 0x40)); }},
        MeterChange{"unit", [](AnalogMeter& m) { m.setUnit(QStringLiteral("A")); }},
        MeterChange{"stale", [](AnalogMeter& m) { m.setStale(true); }},
        MeterChange{"stale and fresh again",
                    [](AnalogMeter& m) {
                      m.setStale(true);
                      Render(m);
                      m.setStale(false);
                    }},
        MeterChange{"position", [](AnalogMeter& m) { m.setPosition(85); }}));

struct ThermoChange {
  const char* name;
  std::function<void(ThermoMeter&)> apply;
};
void PrintTo(const ThermoChange& c, std::ostream* os) { *os << c.name; }

void StartThermometer(ThermoMeter& thermo) {
  thermo.resize(190, 416);
  thermo.setUnit(QStringLiteral("°C"));
  thermo.setValue(24);
}

class ThermoAfterChange : public ::testing::TestWithParam<ThermoChange> {};

TEST_P(ThermoAfterChange, LooksLikeAThermometerDrawnInItsNewState) {
  ThermoMeter kept;
  StartThermometer(kept);
  Render(kept);
  GetParam().apply(kept);
  ThermoMeter fresh;
  StartThermometer(fresh);
  GetParam().apply(fresh);
  EXPECT_EQ(DifferentPixels(Render(kept), Render(fresh)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThermoAfterChange,
    ::testing::Values(ThermoChange{"resized", [](ThermoMeter& t) { t.resize(250, 560); }},
                      ThermoChange{"maximum", [](ThermoMeter& t) { t.setScaleMax(150); }},
                      ThermoChange{"minimum", [](ThermoMeter& t) { t.setScaleMin(0); }},
                      ThermoChange{"empty scale", [](ThermoMeter& t) { t.setScaleMin(200); }},
                      ThermoChange{"unit", [](ThermoMeter& t) { t.setUnit(QStringLiteral("°F")); }},
                      ThermoChange{"stale", [](ThermoMeter& t) { t.setStale(true); }},
                      ThermoChange{"value", [](ThermoMeter& t) { t.setValue(71); }}));

// Records the region of every paint event of the widget it watches.
class PaintRegions : public QObject {
 public:
  explicit PaintRegions(QWidget& widget) { widget.installEventFilter(this); }
  QRegion painted;
  int paints = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted += static_cast<QPaintEvent*>(event)->region();
      ++paints;
    }
    return false;
  }
};

int Area(const QRegion& region) {
  int area = 0;
  for (const QRect& rect : region) area += rect.width() * rect.height();
  return area;
}

TEST(GaugeLayers, AMovingNeedleRepaintsOnlyItsPathAndLeavesNothingBehind) {
  AnalogMeter meter;
  StartMeter(meter);
  meter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
  QCoreApplication::processEvents();
  PaintRegions regions(meter);
  // Where the main window lays the read-out and the AC/DC label above it.
  const QRect readoutCorner(393 - 12 - 73, 214 - 10 - 34 - 18, 73, 34 + 18);
  for (int position : {0, 100, 50, 51, 97, 3, 100, 0, 64}) {
    regions.painted = QRegion();
    meter.setPosition(position);
    const QImage shown = OnScreen(meter);
    EXPECT_LT(Area(regions.painted), 393 * 214 / 3) << "at " << position;
    EXPECT_FALSE(regions.painted.intersects(readoutCorner)) << "at " << position;
    EXPECT_EQ(DifferentPixels(shown, DrawnWhole(meter)), 0) << "at " << position;
  }
  // A position that shows no change paints nothing.
  const int paints = regions.paints;
  meter.setPosition(64);
  meter.setPosition(1000);
  meter.setPosition(100);
  QCoreApplication::processEvents();
  EXPECT_EQ(regions.paints, paints + 1);
}

TEST(GaugeLayers, ARisingColumnRepaintsOnlyTheTubeAndLeavesNothingBehind) {
  ThermoMeter thermo;
  StartThermometer(thermo);
  thermo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&thermo));
  QCoreApplication::processEvents();
  PaintRegions regions(thermo);
  for (double value : {-20.0, 100.0, 25.0, 26.0, 4096.0, -300.0, 70.0}) {
    regions.painted = QRegion();
    thermo.setValue(value);
    const QImage shown = OnScreen(thermo);
    EXPECT_LT(regions.painted.boundingRect().width(), 40) << "at " << value;
    EXPECT_EQ(DifferentPixels(shown, DrawnWhole(thermo)), 0) << "at " << value;
  }
  // Beyond the end of the scale the column does not move: nothing to paint.
  const int paints = regions.paints;
  thermo.setValue(100);
  QCoreApplication::processEvents();
  thermo.setValue(250);
  QCoreApplication::processEvents();
  EXPECT_EQ(regions.paints, paints + 1);
}

// On the measure panel the gauges stand on a dark background. A new value
// repaints the gauge alone, never the panel beneath it, and the corners
// around the bezel show the panel's colour.
TEST(GaugeLayers, ANewValueNeverMakesTheParentPaintAndTheCornersShowItsColour) {
  const QColor panelColour(0x20, 0x20, 0x20);
  QWidget panel;
  panel.setAutoFillBackground(true);
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Window, panelColour);
  panel.setPalette(palette);
  panel.resize(393 + 40 + 190, 440);
  auto* meter = new AnalogMeter(&panel);
  StartMeter(*meter);
  meter->move(10, 10);
  auto* thermo = new ThermoMeter(&panel);
  StartThermometer(*thermo);
  thermo->move(393 + 30, 10);
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  QCoreApplication::processEvents();

  const QImage whole = OnScreen(panel);
  for (const QWidget* gauge : {static_cast<QWidget*>(meter), static_cast<QWidget*>(thermo)}) {
    const QPoint corner = gauge->geometry().topLeft();
    EXPECT_EQ(QColor(whole.pixel(corner)), panelColour) << gauge->metaObject()->className();
  }

  PaintRegions panelPaints(panel);
  for (int step = 0; step < 5; ++step) {
    meter->setPosition(20 * step);
    thermo->setValue(10.0 * step);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(panelPaints.paints, 0);
}

TEST(GaugeLayers, StaleGaugesStillRepaintOnlyWhatMoves) {
  AnalogMeter meter;
  StartMeter(meter);
  meter.setStale(true);
  meter.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&meter));
  meter.setPosition(90);
  EXPECT_EQ(DifferentPixels(OnScreen(meter), DrawnWhole(meter)), 0);

  ThermoMeter thermo;
  StartThermometer(thermo);
  thermo.setStale(true);
  thermo.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&thermo));
  thermo.setValue(90);
  EXPECT_EQ(DifferentPixels(OnScreen(thermo), DrawnWhole(thermo)), 0);
}

TEST(GaugeLayers, DrawTheUnitOnTheFace) {
  AnalogMeter meter;
  StartMeter(meter);
  meter.setPosition(0);  // the needle out of the way
  const QImage withUnit = Render(meter);
  meter.setUnit(QString());
  const QImage without = Render(meter);
  // Above the caption, below the top label, in the scale's colour.
  const QRect unitBand(393 / 2 - 30, 50, 60, 40);
  EXPECT_GT(test::CountPixels(withUnit, unitBand, test::Near(QColor(0x00, 0xFF, 0xFF), 60)), 20);
  EXPECT_EQ(test::CountPixels(without, unitBand, test::Near(QColor(0x00, 0xFF, 0xFF), 60)), 0);

  ThermoMeter thermo;
  StartThermometer(thermo);
  const QImage thermoWithUnit = Render(thermo);
  thermo.setUnit(QString());
  EXPECT_GT(DifferentPixels(thermoWithUnit, Render(thermo)), 20);
}

}  // namespace
}  // namespace orvex
