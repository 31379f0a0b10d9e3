/*
 * Drives the main window end to end through the fixture. Each test writes settings through a
 * separate store, starts the window, and acts on controls found by object name with real mouse and
 * key events. It then checks three things together: what the controls show, what reached the
 * settings file, and what the shared session, channel settings and recorded prompts now hold.
 * Start() is called more than once where a restart over the same file is needed. A file-size limit
 * makes every write fail so that the error boxes can be checked.
 */
#include "main_window_fixture.h"

#include "device/measurement_frame.h"
#include "support/file_size_limit.h"
#include "support/test_printers.h"
#include "ui/main/io_panel.h"
#include "ui/main/measure_panel.h"
#include "ui/main/timing_spin_edit.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/thermometer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>
#include <limits>

namespace orvex::test {
namespace {

using Kind = FakePrompts::Kind;

// Input state shapes show their state through the palette's Window colour; the tests expect
// 0x008000 for on and 0xFF0000 for off.
QColor ShapeColor(QFrame* shape) { return shape->palette().color(QPalette::Window); }

TEST_F(MainWindowTest, FirstStartWritesDefaultsAndLoadsNothing) {
  TMain& main = Start();
  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_EQ(main.windowTitle(), "Orvex controller v2");
  EXPECT_EQ(main.size(), QSize(1249, 837));
  EXPECT_EQ(Find<QLineEdit>("IpEdit")->text(), "0.0.0.0");
  EXPECT_EQ(session().wifi().host(), "");
  EXPECT_EQ(Find<TimingSpinEdit>("Timing")->text(), "5");
  // The designed Timing text of 5 seconds gives 5000 ms; the timer is set but not started.
  EXPECT_EQ(session().MeasureTimer().interval(), 5000);
  EXPECT_FALSE(session().MeasureTimer().isActive());
  EXPECT_EQ(Find<QTabWidget>("PageControl1")->currentIndex(), 0);
  EXPECT_EQ(Find<QPushButton>("Connect")->text(), "DisConnected");

  // Every channel starts unchecked and shows the idle text for its kind, the same text a disable
  // click restores.
  for (ChannelId channel : kAllChannels) {
    EXPECT_FALSE(main.measurePanel().enableBox(channel)->isChecked());
    EXPECT_EQ(main.measurePanel().readout(channel)->text(), IdleText(KindOf(channel)));
  }
  EXPECT_EQ(Find<AnalogMeter>("Ameter3")->minValue(), -100);
  EXPECT_EQ(Find<AnalogMeter>("Ameter3")->position(), 0);
  EXPECT_EQ(Find<AnalogMeter>("Volt1")->caption(), "Voltage 1");
  EXPECT_EQ(Find<QLabel>("Label2")->text(), "Temp 2");

  // Every default is there for the next start.
  EXPECT_EQ(Stored(RootKey, "First1"), "First time ok");
  EXPECT_EQ(Stored(RootKey, "Interface IP"), "192.168.1.1");
  EXPECT_EQ(Stored(RootKey, "Timing"), "5");
  EXPECT_EQ(Stored(SettingsKey, "Volt 1 AC/DC"), "0");
  EXPECT_EQ(Stored(InstrumentNamesKey, "Temperature 2 name"), "Temp 2");
}

TEST_F(MainWindowTest, SecondStartLoadsStoredValues) {
  FirstStartDone();
  Store(RootKey, "Volt 2 enable", "true");
  // "-1" must load as checked, a stored boolean form the loader accepts besides "true".
  Store(RootKey, "Temperature 1 enable", "-1");
  Store(RootKey, "Digital input 2 enable", "true");
  Store(RootKey, "Interface IP", "10.1.2.3");
  Store(RootKey, "Timing", "7");
  Store(RootKey, "Tmp1", "1,5");
  Store(RootKey, "Input 3 name", "Pump");
  // An empty stored name is applied as is, so Dig1Out ends up blank rather than falling back to
  // its default.
  Store(RootKey, "Output 1 name", "");
  Store(InstrumentNamesKey, "Ampere 4 name", "Load");
  Store(InstrumentNamesKey, "Temperature 1 name", "Roof");

  TMain& main = Start();
  EXPECT_TRUE(prompts_.boxes.empty());
  const MeasurePanel& panel = main.measurePanel();
  EXPECT_FALSE(panel.enableBox(ChannelId::Volt1)->isChecked());
  EXPECT_TRUE(panel.enableBox(ChannelId::Volt2)->isChecked());
  EXPECT_TRUE(panel.enableBox(ChannelId::Temp1)->isChecked());
  // Loading an Enable box runs nothing: the stored text is not written back.
  EXPECT_EQ(Stored(RootKey, "Temperature 1 enable"), "-1");

  EXPECT_EQ(Find<QLineEdit>("IpEdit")->text(), "10.1.2.3");
  // The loaded IP reaches the session's WiFi host as well as the edit.
  EXPECT_EQ(session().wifi().host(), "10.1.2.3");
  EXPECT_EQ(Find<TimingSpinEdit>("Timing")->text(), "7");
  // 7 seconds becomes 7000 ms on the measuring timer.
  EXPECT_EQ(session().MeasureTimer().interval(), 7000);

  EXPECT_TRUE(Find<QCheckBox>("Din2")->isChecked());
  // Checked Din2 paints its shape Din21 green, while unchecked Din1's shape Din11 stays red.
  EXPECT_EQ(ShapeColor(Find<QFrame>("Din21")), QColor(0x00, 0x80, 0x00));
  EXPECT_EQ(ShapeColor(Find<QFrame>("Din11")), QColor(0xFF, 0x00, 0x00));
  // The offset is kept as comma-decimal text, not parsed into a number.
  EXPECT_EQ(Find<QLineEdit>("Tmp1")->text(), "1,5");
  // The channel settings the session and the log tick read follow the controls.
  EXPECT_TRUE(channels_->enabled(ChannelId::Volt2));
  EXPECT_TRUE(channels_->enabled(ChannelId::Temp1));
  EXPECT_FALSE(channels_->enabled(ChannelId::Volt1));
  EXPECT_EQ(channels_->offsetText(ChannelId::Temp1), "1,5");
  // Temp2 had no stored offset set by the test and keeps "0".
  EXPECT_EQ(channels_->offsetText(ChannelId::Temp2), "0");
  EXPECT_EQ(Find<QLabel>("Dig3In")->text(), "Pump");
  // The rename combo's items follow the loaded names; item index 2 is input 3.
  EXPECT_EQ(Find<QComboBox>("RenameInputs")->itemText(2), "Pump");
  EXPECT_EQ(Find<QLabel>("Dig1Out")->text(), "");
  // Names under InstrumentNamesKey rename the meter caption and the thermometer label.
  EXPECT_EQ(Find<AnalogMeter>("Ameter4")->caption(), "Load");
  EXPECT_EQ(Find<QLabel>("Label1")->text(), "Roof");
}

// Loading reads the keys in a fixed order and stops at the first value that fails to parse. Volt
// 1, read before Volt 2, is applied. Volt 3, the IP and Timing come after it and are not applied.
// A single error box reports the empty text.
TEST_F(MainWindowTest, MissingFlagStopsTheLoadThere) {
  FirstStartDone();
  Store(RootKey, "Volt 1 enable", "true");
  Store(RootKey, "Volt 3 enable", "true");
  Store(RootKey, "Timing", "9");
  // Deleting is not offered by the store: an empty text fails the same way.
  Store(RootKey, "Volt 2 enable", "");

  TMain& main = Start();
  ASSERT_EQ(prompts_.boxes.size(), 1u);
  EXPECT_EQ(prompts_.boxes[0].kind, Kind::Error);
  EXPECT_EQ(prompts_.boxes[0].text, "'' is not a valid boolean value.");
  EXPECT_TRUE(main.measurePanel().enableBox(ChannelId::Volt1)->isChecked());
  EXPECT_FALSE(main.measurePanel().enableBox(ChannelId::Volt3)->isChecked());
  EXPECT_EQ(Find<QLineEdit>("IpEdit")->text(), "0.0.0.0");
  EXPECT_EQ(session().wifi().host(), "");
  EXPECT_EQ(Find<TimingSpinEdit>("Timing")->text(), "5");
  // Timing was never loaded, so the timer keeps 1000 ms rather than 5000, while the spin box still
  // shows its designed 5.
  EXPECT_EQ(session().MeasureTimer().interval(), 1000);
}

// Timing loads any integer without clamping, but one step from outside 2..60 lands on the range
// edge. A text that is not an integer stops the load at Timing.
TEST_F(MainWindowTest, TimingLoadsWithoutRangeCheckAndStopsAtNonInteger) {
  FirstStartDone();
  Store(RootKey, "Timing", "100");
  Start();
  auto* timing = Find<TimingSpinEdit>("Timing");
  EXPECT_EQ(timing->text(), "100");
  // 100 s gives 100000 ms.
  EXPECT_EQ(session().MeasureTimer().interval(), 100000);
  // One step up from 100 lands on 60, the top of the range. That clamped value is stored and
  // applied to the timer at once.
  timing->stepBy(1);
  EXPECT_EQ(timing->text(), "60");
  EXPECT_EQ(Stored(RootKey, "Timing"), "60");
  EXPECT_EQ(session().MeasureTimer().interval(), 60000);
  QTest::keyClick(timing, Qt::Key_Down);
  // From 60, Down moves one step, to 59.
  EXPECT_EQ(timing->text(), "59");

  Store(RootKey, "Timing", "2");
  Start();
  // At 2, the bottom of the range, Down changes nothing.
  QTest::keyClick(Find<TimingSpinEdit>("Timing"), Qt::Key_Down);
  EXPECT_EQ(Find<TimingSpinEdit>("Timing")->text(), "2");

  // "5s" is not an integer. Values loaded before Timing (Volt 1, the IP) are applied, and Din1,
  // loaded after it, keeps its default.
  Store(RootKey, "Timing", "5s");
  Store(RootKey, "Volt 1 enable", "true");
  Store(RootKey, "Interface IP", "127.0.0.1");
  // Boxes from earlier starts are cleared so that only this start's error is compared.
  prompts_.clear();
  TMain& third = Start();
  ASSERT_EQ(prompts_.texts(), std::vector<QString>{"'5s' is not a valid integer value."});
  EXPECT_TRUE(third.measurePanel().enableBox(ChannelId::Volt1)->isChecked());
  EXPECT_EQ(Find<QLineEdit>("IpEdit")->text(), "127.0.0.1");
  EXPECT_FALSE(Find<QCheckBox>("Din1")->isChecked());
}

// Where a click on one of the spin box's arrows lands.
QPoint ArrowCentre(QAbstractSpinBox* spin, QStyle::SubControl arrow) {
  // The option is filled the way the spin box would describe itself, so that the style returns the
  // same arrow rectangles it uses for hit testing. Both step directions are marked enabled so the
  // style treats neither arrow as disabled.
  QStyleOptionSpinBox option;
  option.initFrom(spin);
  option.rect = spin->rect();
  option.subControls = QStyle::SC_All;
  option.buttonSymbols = spin->buttonSymbols();
  option.frame = spin->hasFrame();
  option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, spin).center();
}

// Only one-step inputs (the Up and Down keys and the arrow clicks) move Timing. Wheel, page keys
// and typing leave it at 30. Each accepted step is stored and applied to the timer at once.
TEST_F(MainWindowTest, TimingMovesOneStepByArrowsAndUpDownKeysOnly) {
  FirstStartDone();
  Start();
  auto* timing = Find<TimingSpinEdit>("Timing");
  timing->setFocus();

  struct Input {
    const char* what;
    std::function<void()> act;
    const char* expected;
  };
  // QWheelEvent takes angleDelta in eighths of a degree, so 15 degrees becomes 120, one notch, and
  // -45 becomes -360, three notches.
  const auto wheel = [timing](int degrees) {
    QWheelEvent event(QPointF(5, 5), timing->mapToGlobal(QPointF(5, 5)), QPoint(),
                      QPoint(0, degrees * 8), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(timing, &event);
  };
  // Each entry pairs an input with the text expected afterwards, starting from 30: 31 or 29 for a
  // single step, 30 for anything refused.
  const Input inputs[] = {
      {"wheel up", [&] { wheel(15); }, "30"},
      {"wheel down three notches", [&] { wheel(-45); }, "30"},
      {"PageUp", [&] { QTest::keyClick(timing, Qt::Key_PageUp); }, "30"},
      {"PageDown", [&] { QTest::keyClick(timing, Qt::Key_PageDown); }, "30"},
      {"up key", [&] { QTest::keyClick(timing, Qt::Key_Up); }, "31"},
      {"down key", [&] { QTest::keyClick(timing, Qt::Key_Down); }, "29"},
      {"up arrow",
       [&] {
         QTest::mouseClick(timing, Qt::LeftButton, {}, ArrowCentre(timing, QStyle::SC_SpinBoxUp));
       },
       "31"},
      {"down arrow",
       [&] {
         QTest::mouseClick(timing, Qt::LeftButton, {}, ArrowCentre(timing, QStyle::SC_SpinBoxDown));
       },
       "29"},
      {"typing", [&] { QTest::keyClicks(timing, "7"); }, "30"},
  };
  // Text, stored value and timer are reset every round, so a change can only come from this
  // round's input. Without the timer reset, 31000 left from an earlier round could pass for a
  // fresh step.
  for (const Input& input : inputs) {
    // Each input starts from 30, shown and stored.
    timing->setText("30");
    Store(RootKey, "Timing", "30");
    session().MeasureTimer().setInterval(30000);
    input.act();
    const QString expected = QLatin1String(input.expected);
    EXPECT_EQ(timing->text(), expected) << input.what;
    EXPECT_EQ(Stored(RootKey, "Timing"), expected) << input.what;
    // The timer follows the text times 1000; for example 31 gives 31000 ms.
    EXPECT_EQ(session().MeasureTimer().interval(), expected.toInt() * 1000) << input.what;
  }
  EXPECT_TRUE(prompts_.boxes.empty());
}

// Stored Timing texts are shown as they are, but the timer takes at least 1000 ms. Both 0 and -5
// give 1000. 2147483647 gives INT_MAX ms instead of the product times 1000, which would not fit in
// an int.
TEST_F(MainWindowTest, HandEditedTimingOutsideAnyUsefulRangeKeepsTheLogTimerSane) {
  FirstStartDone();
  const std::pair<const char*, int> cases[] = {
      {"0", 1000}, {"-5", 1000}, {"2147483647", std::numeric_limits<int>::max()}};
  for (const auto& [stored, interval] : cases) {
    Store(RootKey, "Timing", stored);
    Start();
    EXPECT_EQ(Find<TimingSpinEdit>("Timing")->text(), stored);
    EXPECT_EQ(session().MeasureTimer().interval(), interval) << stored;
  }
  EXPECT_TRUE(prompts_.boxes.empty());
}

// Checking an Enable box stores "true" and enables the channel. Unchecking stores "false", sets
// the needle to 0 and puts the idle text back in the read-out, replacing anything typed there.
TEST_F(MainWindowTest, EnableClicksStoreFlagsAndShowIdle) {
  TMain& main = Start();
  auto* box = Find<QCheckBox>("EnAmp3");
  auto* meter = Find<AnalogMeter>("Ameter3");
  auto* readout = Find<QLineEdit>("DIgAmeter3");

  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(Stored(RootKey, "Ampere 3 enable"), "true");
  EXPECT_TRUE(channels_->enabled(ChannelId::Ampere3));
  meter->setPosition(42);
  readout->setText("typed");
  EXPECT_EQ(readout->text(), "typed");

  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_EQ(Stored(RootKey, "Ampere 3 enable"), "false");
  EXPECT_FALSE(channels_->enabled(ChannelId::Ampere3));
  EXPECT_EQ(meter->position(), 0);
  // "0,0" is the idle current text in the comma-decimal locale the fixture sets; a temperature
  // read-out idles at "0".
  EXPECT_EQ(readout->text(), "0,0");

  auto* temp = Find<QCheckBox>("EnTemp2");
  temp->setFocus();
  // Space toggles the focused box like a click does and goes through the same storing path.
  QTest::keyClick(temp, Qt::Key_Space);
  EXPECT_EQ(Stored(RootKey, "Temperature 2 enable"), "true");
  Find<ThermoMeter>("Thermo2")->setValue(30);
  QTest::keyClick(temp, Qt::Key_Space);
  EXPECT_EQ(Find<ThermoMeter>("Thermo2")->value(), 0.0);
  EXPECT_EQ(Find<QLineEdit>("Digtemp2")->text(), "0");
  EXPECT_TRUE(prompts_.boxes.empty());
  (void)main;
}

TEST_F(MainWindowTest, InputBoxesStoreStateAndColourShapes) {
  Start();
  // Tab 1 is shown first so that the box is visible and laid out for the click.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  QTest::mouseClick(Find<QCheckBox>("Din2"), Qt::LeftButton);
  EXPECT_EQ(Stored(RootKey, "Digital input 2 enable"), "true");
  EXPECT_EQ(ShapeColor(Find<QFrame>("Din21")), QColor(0x00, 0x80, 0x00));
  QTest::mouseClick(Find<QCheckBox>("Din2"), Qt::LeftButton);
  EXPECT_EQ(Stored(RootKey, "Digital input 2 enable"), "false");
  EXPECT_EQ(ShapeColor(Find<QFrame>("Din21")), QColor(0xFF, 0x00, 0x00));
}

TEST_F(MainWindowTest, RenamingInputsAndOutputs) {
  Start();
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  auto* inputs = Find<QComboBox>("RenameInputs");
  auto* renInputs = Find<QPushButton>("RenInputs");

  // Nothing picked yet: nothing happens.
  inputs->setEditText("Ignored");
  // With no item picked, the edit text is dropped and neither the label nor the stored name
  // changes.
  QTest::mouseClick(renInputs, Qt::LeftButton);
  EXPECT_EQ(Find<QLabel>("Dig1In")->text(), "Digital input 1");
  EXPECT_EQ(Stored(RootKey, "Input 1 name"), "Digital input 1");

  // Index 1 is input 2.
  inputs->setCurrentIndex(1);
  inputs->setEditText("Irrigation pump");
  QTest::mouseClick(renInputs, Qt::LeftButton);
  EXPECT_EQ(Find<QLabel>("Dig2In")->text(), "Irrigation pump");
  EXPECT_EQ(inputs->itemText(1), "Irrigation pump");
  EXPECT_EQ(Stored(RootKey, "Input 2 name"), "Irrigation pump");

  auto* outputs = Find<QComboBox>("RenameOutputs");
  // An empty name is accepted and stored, which blanks Dig3Out.
  outputs->setCurrentIndex(2);
  outputs->setEditText("");
  QTest::mouseClick(Find<QPushButton>("RenOutputs"), Qt::LeftButton);
  EXPECT_EQ(Find<QLabel>("Dig3Out")->text(), "");
  EXPECT_EQ(Stored(RootKey, "Output 3 name"), "");

  // The names come back after a restart.
  Start();
  // The labels sit on tab 1, which a fresh window does not show.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  EXPECT_EQ(Find<QLabel>("Dig2In")->text(), "Irrigation pump");
  EXPECT_EQ(Find<QComboBox>("RenameInputs")->itemText(1), "Irrigation pump");
  EXPECT_EQ(Find<QLabel>("Dig3Out")->text(), "");
}

// Double-clicking the logo reveals Pass, prefilled with 0. Double-clicking Pass reveals the offset
// edits and OK only when Pass holds exactly the expected text. A wrong text gives no box at all.
TEST_F(MainWindowTest, ServiceEntryRevealsAndStoresOffsets) {
  Start();
  auto* logo = Find<QLabel>("Image1");
  auto* pass = Find<QLineEdit>("Pass");
  auto* tmp1 = Find<QLineEdit>("Tmp1");
  auto* tmp2 = Find<QLineEdit>("Tmp2");
  auto* ok = Find<QPushButton>("Button3");
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  EXPECT_FALSE(pass->isVisible());

  QTest::mouseDClick(logo, Qt::LeftButton);
  EXPECT_TRUE(pass->isVisible());
  EXPECT_EQ(pass->text(), "0");

  // The wrong texts include the default 0, the upper-case form and one with a trailing space, so
  // the match is exact and case-sensitive.
  for (const char* wrong : {"0", "TOVK", "tovk "}) {
    pass->setText(wrong);
    QTest::mouseDClick(pass, Qt::LeftButton);
    EXPECT_FALSE(tmp1->isVisible()) << wrong;
  }
  EXPECT_TRUE(prompts_.boxes.empty());

  pass->setText("tovk");
  QTest::mouseDClick(pass, Qt::LeftButton);
  EXPECT_TRUE(tmp1->isVisible());
  EXPECT_TRUE(tmp2->isVisible());
  EXPECT_TRUE(ok->isVisible());

  tmp1->clear();
  QTest::keyClicks(tmp1, "-12,75");
  // Typing stops at four characters, so "-12,75" keeps only "-12,".
  EXPECT_EQ(tmp1->text(), "-12,");
  // Each edit reaches the channel settings at once; OK only stores and hides.
  EXPECT_EQ(channels_->offsetText(ChannelId::Temp1), "-12,") << "in effect before OK";
  tmp2->setText("0,000125");
  // OK stores both texts, then hides Pass, the offset edits and itself.
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_FALSE(tmp1->isVisible());
  EXPECT_FALSE(pass->isVisible());
  EXPECT_EQ(Stored(RootKey, "Tmp1"), "-12,");
  EXPECT_EQ(Stored(RootKey, "Tmp2"), "0,000125");
}

// A stored Tmp1 longer than the limit is shown whole. Typing is refused while the text is at or
// over four characters, and allowed again after deleting.
TEST_F(MainWindowTest, Tmp1LimitsTypingButNotALongerStoredText) {
  FirstStartDone();
  Store(RootKey, "Tmp1", "-12,5");
  Start();
  auto* tmp1 = Find<QLineEdit>("Tmp1");
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  QTest::mouseDClick(Find<QLabel>("Image1"), Qt::LeftButton);
  Find<QLineEdit>("Pass")->setText("tovk");
  QTest::mouseDClick(Find<QLineEdit>("Pass"), Qt::LeftButton);
  ASSERT_TRUE(tmp1->isVisible());
  tmp1->setFocus();
  // The cursor goes to the end without selecting, so keys append instead of replacing.
  tmp1->end(false);

  struct Step {
    const char* what;
    std::function<void()> act;
    const char* expected;
  };
  // Steps run in order on one text. "-12,5" (five characters) refuses 9. Backspace gives "-12,".
  // "75" is refused at four. Two backspaces leave "-1" and 5 makes "-15". Then "43" adds the 4 and
  // refuses the 3.
  const Step steps[] = {
      {"typing onto the longer stored text", [&] { QTest::keyClicks(tmp1, "9"); }, "-12,5"},
      {"deleting from it", [&] { QTest::keyClick(tmp1, Qt::Key_Backspace); }, "-12,"},
      {"typing at the limit", [&] { QTest::keyClicks(tmp1, "75"); }, "-12,"},
      {"deleting two, typing one", [&] { QTest::keyClicks(tmp1, QString(2, QChar(0x08)) + "5"); },
       "-15"},
      {"typing up to the limit and on", [&] { QTest::keyClicks(tmp1, "43"); }, "-154"},
  };
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(tmp1->text(), QLatin1String(step.expected)) << step.what;
  }
  // Tmp2 has no limit.
  auto* tmp2 = Find<QLineEdit>("Tmp2");
  tmp2->clear();
  QTest::keyClicks(tmp2, "-12,3456");
  EXPECT_EQ(tmp2->text(), "-12,3456");
}

// Every write fails, yet each storing action must show exactly one Message box while the control
// and the timer still take the user's change. OK writes two values and reports them in one box,
// with a count.
TEST_F(MainWindowTest, EveryActionThatCannotStoreSaysSoOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no per-process file-size limit (RLIMIT_FSIZE) to make the store unwritable";
#endif
  FirstStartDone();
  Store(RootKey, "Tmp1", "1,5");
  Start();
  auto* timing = Find<TimingSpinEdit>("Timing");
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  QTest::mouseDClick(Find<QLabel>("Image1"), Qt::LeftButton);
  Find<QLineEdit>("Pass")->setText("tovk");
  QTest::mouseDClick(Find<QLineEdit>("Pass"), Qt::LeftButton);
  // Tmp1 now differs from its stored "1,5", so the last check shows that OK's write did not land.
  Find<QLineEdit>("Tmp1")->setText("2,5");
  // Back on tab 0, where Timing and the Enable boxes are visible for the clicks.
  Find<QTabWidget>("PageControl1")->setCurrentIndex(0);
  ASSERT_TRUE(prompts_.boxes.empty());

  // The expected text names the store's root key; every failing write in this test gives it.
  const QString unavailable = QStringLiteral("Error opening/creating key : Orvex controller");
  struct Action {
    const char* what;
    std::function<void()> act;
    QString box;
  };
  const Action actions[] = {
      {"a Timing step", [&] { QTest::keyClick(timing, Qt::Key_Up); }, unavailable},
      {"another Timing step", [&] { QTest::keyClick(timing, Qt::Key_Up); }, unavailable},
      {"an Enable box", [&] { QTest::mouseClick(Find<QCheckBox>("EnVolt1"), Qt::LeftButton); },
       unavailable},
      {"the service OK, writing two values",
       [&] {
         Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
         QTest::mouseClick(Find<QPushButton>("Button3"), Qt::LeftButton);
       },
       unavailable + "\n2 settings could not be read or stored."},
  };
  // Nothing can be written, not even by root; what is stored can still be read.
  test::FileSizeLimit limit(0);
  // Without an active limit the writes would succeed and no box would appear.
  ASSERT_TRUE(limit.active());
  for (const Action& action : actions) {
    prompts_.clear();
    action.act();
    EXPECT_EQ(prompts_.texts(), std::vector<QString>{action.box}) << action.what;
    // A failed write is reported as a Message, not an Error as a failed load is.
    EXPECT_EQ(prompts_.boxes.front().kind, Kind::Message) << action.what;
  }
  // The file still holds the earlier values: 5, false and 1,5.
  EXPECT_EQ(Stored(RootKey, "Timing"), "5");
  EXPECT_EQ(Stored(RootKey, "Volt 1 enable"), "false");
  EXPECT_EQ(Stored(RootKey, "Tmp1"), "1,5");
  // The controls show what the user did; the log interval follows Timing.
  EXPECT_EQ(timing->text(), "7");
  // Two Up steps from 5 gave 7, applied to the timer though never stored.
  EXPECT_EQ(session().MeasureTimer().interval(), 7000);
}

// Each click builds a separate top-level window owned by main, titled Password and with no child
// widgets, so two clicks leave two.
TEST_F(MainWindowTest, Button4OpensANewEmptyPasswordWindowEachClick) {
  TMain& main = Start();
  Find<QTabWidget>("PageControl1")->setCurrentIndex(1);
  auto* button = Find<QPushButton>("Button4");
  QTest::mouseClick(button, Qt::LeftButton);
  QTest::mouseClick(button, Qt::LeftButton);
  const QList<QWidget*> windows = main.findChildren<QWidget*>("PasswordWindow");
  ASSERT_EQ(windows.size(), 2);
  for (QWidget* window : windows) {
    EXPECT_TRUE(window->isWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Password");
    EXPECT_TRUE(window->children().isEmpty());
  }
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(MainWindowTest, ToolbarControlsHaveHintsAndAccessibleNames) {
  Start();
  struct Expected {
    const char* name;
    const char* hint;
  };
  const Expected controls[] = {
      {"Open", "Open log file"},
      {"SaveAs", "Save log file as"},
      {"Save", "Save opened file"},
      {"Print", "Print log file"},
      {"Export", "Export log file to excel"},
      {"Setup", "Set network via USB"},
      {"SpeedButton7", "About "},
      {"Timing", "Log file writing intervals in seconds 2-60 secs"},
      {"IpEdit", "Write here IP address for your local network"},
      {"WriteIP", "Save IP address "},
      {"Connect", "Connect to or disconnect  from device"},
      {"LedConnect", "Network status led, red if disconnected or green if connected"},
      {"Volt2", "Displays analog value for  voltage"},
      {"Ameter1", "Displays analog value for  amperage"},
      {"DIgAmeter2", "Displays digital value for regulator amperage"},
      {"EnVolt3", "Enables or disables Load voltage measurement"},
      {"MeasureSettings", "Shows measurement settings"},
  };
  for (const Expected& control : controls) {
    auto* widget = Find<QWidget>(QLatin1String(control.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->statusTip(), QLatin1String(control.hint)) << control.name;
    // Every listed control also carries a non-empty accessible name.
    EXPECT_FALSE(widget->accessibleName().isEmpty()) << control.name;
  }
  for (QToolButton* button : window_->findChildren<QToolButton*>()) {
    // Every tool button must be reachable by Tab.
    EXPECT_NE(button->focusPolicy() & Qt::TabFocus, 0) << button->objectName().toStdString();
  }
}

}  // namespace
}  // namespace orvex::test
