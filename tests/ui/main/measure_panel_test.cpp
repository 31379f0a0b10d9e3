// The measure panel's read-outs as a frame fills them: a value replaces what
// the user typed, the same text again touches nothing, and a new text repaints
// the read-out alone.
#include "main_window_fixture.h"

#include "device/measurement_frame.h"
#include "ui/main/measure_panel.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/thermometer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace orvex::test {
namespace {

FrameReadings Reading(ChannelId channel, std::int32_t position, const QString& text) {
  FrameReadings readings;
  readings.readings[channel] = ChannelReading{float(position), position, text};
  readings.complete = true;
  return readings;
}

// Counts the paint events of the widgets it watches.
class PaintCount : public QObject {
 public:
  explicit PaintCount(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) widget->installEventFilter(this);
  }
  int of(QObject* widget) const { return counts_.value(widget); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++counts_[watched];
    return false;
  }

 private:
  QHash<QObject*, int> counts_;
};

TEST_F(MainWindowTest, AValueReplacesTypedTextAndTheSameTextAgainChangesNothing) {
  MeasurePanel& panel = Start().measurePanel();
  QLineEdit* readout = panel.readout(ChannelId::Ampere2);
  panel.ShowReadings(Reading(ChannelId::Ampere2, 12, "12,"));
  EXPECT_EQ(readout->text(), "12,");

  // Typed text stays until the next value, even one with the text it replaced.
  readout->setFocus();
  readout->selectAll();
  QTest::keyClicks(readout, "abc");
  EXPECT_EQ(readout->text(), "abc");
  panel.ShowReadings(Reading(ChannelId::Ampere3, 5, "5,0"));
  EXPECT_EQ(readout->text(), "abc");
  panel.ShowReadings(Reading(ChannelId::Ampere2, 12, "12,"));
  EXPECT_EQ(readout->text(), "12,");
  EXPECT_EQ(readout->cursorPosition(), 0);

  // The same text again: not set again, so the cursor the user placed stays.
  readout->setCursorPosition(2);
  QSignalSpy edits(readout, &QLineEdit::textChanged);
  QSignalSpy cursor(readout, &QLineEdit::cursorPositionChanged);
  panel.ShowReadings(Reading(ChannelId::Ampere2, 12, "12,"));
  panel.ShowIdle(ChannelId::Ampere3);
  EXPECT_EQ(edits.count(), 0);
  EXPECT_EQ(cursor.count(), 0);
  EXPECT_EQ(readout->cursorPosition(), 2);

  // A long voltage text shows from its start.
  panel.ShowReadings(Reading(ChannelId::Volt1, 19, "19,669921875"));
  EXPECT_EQ(panel.readout(ChannelId::Volt1)->cursorPosition(), 0);
}

TEST_F(MainWindowTest, ANewReadoutTextRepaintsTheReadoutAloneAndAnUnchangedFrameNothing) {
  MeasurePanel& panel = Start().measurePanel();
  AnalogMeter* meter = panel.meter(ChannelId::Volt2);
  ThermoMeter* thermo = panel.thermometer(ChannelId::Temp1);
  QLineEdit* voltage = panel.readout(ChannelId::Volt2);
  QLineEdit* temperature = panel.readout(ChannelId::Temp1);
  QCoreApplication::processEvents();
  PaintCount paints{meter, thermo, voltage, temperature};

  // Same positions, new texts: only the read-outs repaint.
  FrameReadings readings = Reading(ChannelId::Volt2, 0, "0,44");
  readings.readings[ChannelId::Temp1] = ChannelReading{0.4f, 0, "0,4"};
  panel.ShowReadings(readings);
  QCoreApplication::processEvents();
  EXPECT_GE(paints.of(voltage), 1);
  EXPECT_GE(paints.of(temperature), 1);
  EXPECT_EQ(paints.of(meter), 0);
  EXPECT_EQ(paints.of(thermo), 0);

  // The same frame again paints nothing at all.
  const int voltagePaints = paints.of(voltage);
  const int temperaturePaints = paints.of(temperature);
  panel.ShowReadings(readings);
  QCoreApplication::processEvents();
  EXPECT_EQ(paints.of(voltage), voltagePaints);
  EXPECT_EQ(paints.of(temperature), temperaturePaints);
  EXPECT_EQ(paints.of(meter), 0);
  EXPECT_EQ(paints.of(thermo), 0);

  // A new position moves the needle without repainting the read-out.
  panel.ShowReadings(Reading(ChannelId::Volt2, 60, "0,44"));
  QCoreApplication::processEvents();
  EXPECT_EQ(paints.of(meter), 1);
  EXPECT_EQ(paints.of(voltage), voltagePaints);
}

TEST_F(MainWindowTest, TheTabKeyPassesTheReadoutsAndAClickStillTypesIntoThem) {
  TMain& main = Start();
  MeasurePanel& panel = main.measurePanel();
  QApplication::setActiveWindow(&main);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  panel.enableBox(ChannelId::Volt1)->setFocus();
  QSet<QWidget*> reached;
  for (int i = 0; i < 40; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    reached.insert(QApplication::focusWidget());
  }
  for (ChannelId channel : kAllChannels) {
    EXPECT_FALSE(reached.contains(panel.readout(channel)))
        << Channel(channel).readout.toString().toStdString();
    EXPECT_TRUE(reached.contains(panel.enableBox(channel)))
        << Channel(channel).enableBox.toString().toStdString();
  }
  QLineEdit* readout = panel.readout(ChannelId::Temp2);
  QTest::mouseClick(readout, Qt::LeftButton);
  EXPECT_EQ(QApplication::focusWidget(), readout);
  QTest::keyClicks(readout, "9");
  EXPECT_EQ(readout->text(), "09");
}

TEST_F(MainWindowTest, UnitsShowBesideTheReadoutsAndNeverInTheirText) {
  MeasurePanel& panel = Start().measurePanel();
  for (ChannelId channel : kAllChannels) {
    SCOPED_TRACE(Channel(channel).gauge.toString().toStdString());
    const QString unit = KindOf(channel) == ChannelKind::Voltage   ? "V"
                         : KindOf(channel) == ChannelKind::Current ? "A"
                                                                   : "°C";
    QLabel* label = panel.unitLabel(channel);
    QLineEdit* readout = panel.readout(channel);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), unit);
    EXPECT_TRUE(label->isVisible());
    // Right of its read-out, on the same gauge, clear of the AC/DC label.
    EXPECT_EQ(label->parentWidget(), readout->parentWidget());
    EXPECT_GE(label->x(), readout->geometry().right());
    EXPECT_LT(label->x() - readout->geometry().right(), 8);
    EXPECT_TRUE(label->parentWidget()->rect().contains(label->geometry()));
    if (QLabel* acDc = panel.acDcLabel(channel)) {
      EXPECT_FALSE(acDc->geometry().intersects(label->geometry()));
    }
    const QVariant gaugeUnit = label->parentWidget()->property("Unit");
    EXPECT_EQ(gaugeUnit.toString(), unit);

    panel.ShowReadings(Reading(channel, 3, "3,5"));
    EXPECT_EQ(readout->text(), "3,5");
  }
}

}  // namespace
}  // namespace orvex::test
