/*
 * Tests the measure settings dialog through DialogTest, where FirstStart seeds the first-run
 * values and Start builds a store, a measure panel and the dialog, whose FormCreate restore runs
 * under RunGuarded so its failures show up in prompts_. Each test then drives the widgets, found
 * by object name, with real clicks and keys and reads the panel's meters and thermometers.
 * MsrSetingsTest adds snapshot helpers that return one entry per instrument in channel order: 0 to
 * 6 are analog meters and 7 and 8 are thermometers. These are compared with the constant tables
 * below, while backend_->writes shows what was stored and when.
 */
#include "dialog_fixture.h"

#include <QApplication>
#include <QSettings>

#include <utility>

namespace orvex::test {
namespace {

// The scale of instrument i in channel order, as (minimum, maximum).
using Scale = std::pair<double, double>;

// Snapshot helpers; each one reads its widgets anew on each call, so a snapshot taken after a
// click or a restart reflects that moment.
class MsrSetingsTest : public DialogTest {
 protected:
  // Instruments 0 to 6 are read from the analog meter's limits, and 7 and 8 from Thermo(0) and
  // Thermo(1); for example ScaleOf(8) reads Thermo(1), the meter of kAllChannels[8].
  Scale ScaleOf(std::size_t instrument) const {
    if (instrument < 7) return {Meter(instrument).minValue(), Meter(instrument).maxValue()};
    const ThermoMeter& thermo = Thermo(instrument - 7);
    return {thermo.scaleMin(), thermo.scaleMax()};
  }
  // Nine entries, in the same order as kRangeGroups and kInitialScales, so one vector comparison
  // covers every instrument.
  std::vector<Scale> Scales() const {
    std::vector<Scale> scales;
    for (std::size_t i = 0; i < 9; ++i) scales.push_back(ScaleOf(i));
    return scales;
  }
  // itemIndex is -1 for a group with no item selected.
  std::vector<int> Indexes() const {
    std::vector<int> indexes;
    for (const char* name : kRangeGroups) indexes.push_back(Group(name)->itemIndex());
    return indexes;
  }
  std::vector<QString> Titles() const {
    std::vector<QString> titles;
    for (const char* name : kRangeGroups) titles.push_back(Group(name)->title());
    return titles;
  }
  // Each box as "AC"/"DC" from its state, and its caption.
  std::vector<std::pair<bool, QString>> AcDcBoxes() const {
    std::vector<std::pair<bool, QString>> boxes;
    for (const char* name : kAcDcBoxes)
      boxes.emplace_back(Box(name)->isChecked(), Box(name)->text());
    return boxes;
  }
  // Only the seven meters have an AC/DC label on the panel, which lets tests show that a box in
  // the dialog leaves the panel label alone.
  std::vector<QString> AcDcLabels() const {
    std::vector<QString> labels;
    for (std::size_t i = 0; i < 7; ++i) labels.push_back(AcDcLabel(i).text());
    return labels;
  }
};

// The scales a new panel shows before any range is applied; A3 (index 5) is signed at -100 to 100,
// and both thermometers start at -20 to 100.
const std::vector<Scale> kInitialScales = {{0, 100},    {0, 100}, {0, 100},   {0, 100},  {0, 100},
                                           {-100, 100}, {0, 100}, {-20, 100}, {-20, 100}};
// -1 in all nine groups: nothing selected anywhere.
const std::vector<int> kNothingSelected(9, -1);
// Unchecked, captioned DC, for all seven boxes.
const std::vector<std::pair<bool, QString>> kAllDc(7, {false, QStringLiteral("DC")});
const std::vector<QString> kDcLabels(7, QStringLiteral("DC"));
// Titles left in place when the restore stops before its end.
const std::vector<QString> kInitialTitles = {
    "Voltage 1 range",  "Voltage 2 range",  "Voltage 3 range",
    "Amperage 1 range", "Amperage 2 range", "Amperage 3 range",
    "Amperage 4 range", "Temp 1 range",     "Temp 2 range"};
// Titles seen after a first run once the restore has run through; tests use the difference from
// kInitialTitles to tell whether the restore reached its end.
const std::vector<QString> kFirstRunTitles = {
    "Voltage 1 range", "Voltage 2 range", "Voltage 3 range", "Ampere 1 range", "Ampere 2 range",
    "Ampere 3 range",  "Ampere 4 range",  "Temp 1 range",    "Temp 2 range"};

// Pins the fixed layout: window name, title, fixed size, title-bar buttons, fonts, geometry of
// each control and the captions of each group, all compared literally.
TEST_F(MsrSetingsTest, TheWindowHasItsFixedDesign) {
  FirstStart();

  EXPECT_EQ(dialog_->objectName(), QStringLiteral("MsrSetings"));
  EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("  Measure settings"));
  EXPECT_TRUE(dialog_->isHidden());
  EXPECT_EQ(dialog_->minimumSize(), QSize(837, 646));
  EXPECT_EQ(dialog_->maximumSize(), QSize(837, 646));
  const Qt::WindowFlags flags = dialog_->windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(dialog_->font().pixelSize(), 16);

  struct Control {
    const char* name;
    QRect geometry;
  };
  const Control controls[] = {
      {"Rename", {24, 8, 585, 193}},       {"V1Range", {24, 221, 169, 177}},
      {"V2Range", {232, 221, 169, 177}},   {"V3Range", {440, 221, 169, 177}},
      {"A1Range", {24, 420, 169, 177}},    {"A2Range", {232, 420, 169, 177}},
      {"A3Range", {440, 420, 169, 177}},   {"A4Range", {648, 420, 169, 177}},
      {"Temp1Range", {648, 24, 169, 177}}, {"Temp2Range", {648, 221, 169, 177}},
      {"AcDcV1", {144, 360, 41, 20}},      {"AcDcV2", {352, 360, 41, 20}},
      {"AcDcV3", {560, 360, 41, 20}},      {"AcDcA1", {144, 552, 41, 20}},
      {"AcDcA2", {352, 552, 41, 20}},      {"AcDcA3", {560, 552, 41, 20}},
      {"AcDcA4", {768, 552, 41, 20}},      {"Ren", {368, 174, 154, 27}},
      {"RenameSet", {528, 175, 81, 26}},   {"MeasureSettings", {24, 603, 793, 36}},
  };
  // Find already flags a missing name; the streamed name says which control has the wrong
  // geometry.
  for (const Control& control : controls) {
    EXPECT_EQ(Find<QWidget>(control.name)->geometry(), control.geometry) << control.name;
  }

  EXPECT_EQ(Find<QPushButton>("RenameSet")->text(), QStringLiteral("Rename"));
  EXPECT_EQ(Find<QPushButton>("MeasureSettings")->text(),
            QStringLiteral("Save  Settings and close"));
  EXPECT_EQ(Find<QPushButton>("MeasureSettings")->font().pixelSize(), 19);
  EXPECT_EQ(Ren()->text(), QString());
  EXPECT_EQ(Group("Rename")->title(), QStringLiteral("Rename"));
  EXPECT_EQ(Group("Rename")->alignment(), Qt::AlignHCenter);

  const QStringList voltage = {"0-50V", "0-100V", "0-200V", "0-400V"};
  const QStringList current = {"0-20A", "0-50V", "0-100A"};
  const QStringList signedCurrent = {"-20A - 20A", "-50A - 50V", "-100 - 100A"};
  const QStringList temperature = {
      QStringLiteral("-50\u00B0C -  50\u00B0C"), QStringLiteral("-20\u00B0C -  100\u00B0C"),
      QStringLiteral("0\u00B0C -- 50\u00B0C"), QStringLiteral("0\u00B0C - 100\u00B0C")};
  const std::pair<const char*, QStringList> groups[] = {
      {"Rename",
       {"Voltage 1", "Voltage 2", "Voltage 3", "Amperage 1", "Amperage 2", "Amperage 3",
        "Amperage 4", "Temp 1", "Temp 2"}},
      {"V1Range", voltage},
      {"V2Range", voltage},
      {"V3Range", voltage},
      {"A1Range", current},
      {"A2Range", current},
      {"A3Range", signedCurrent},
      {"A4Range", current},
      {"Temp1Range", temperature},
      {"Temp2Range", temperature},
  };
  // Each caption is read in turn, so both the order and the count of items must match the table.
  for (const auto& [name, items] : groups) {
    QStringList shown;
    for (int i = 0; i < Group(name)->count(); ++i) shown << Group(name)->itemText(i);
    EXPECT_EQ(shown, items) << name;
  }
}

// Walks the focus chain once around and records the control that owns each tab stop.
TEST_F(MsrSetingsTest, TabOrderFollowsTheDesign) {
  FirstStart();
  Show();

  // The focus chain from the first Rename item, each widget named by its control.
  const auto control = [](QWidget* widget) {
    // A radio item belongs to its RadioGroup, so the item is reported under the group's name.
    if (auto* group = qobject_cast<RadioGroup*>(widget->parentWidget())) return group->objectName();
    return widget->objectName();
  };
  QStringList order;
  // The chain is circular, so starting from the first Rename item and stopping on reaching it
  // again visits each widget once.
  QWidget* first = Group("Rename")->itemButton(0);
  QWidget* widget = first;
  do {
    if (widget->focusPolicy() & Qt::TabFocus) {
      const QString name = control(widget);
      // Consecutive items of one group collapse into a single entry; the nine Rename items give
      // one "Rename". The expected list interleaves the AC/DC boxes with the temperature groups.
      if (order.isEmpty() || order.back() != name) order << name;
    }
    widget = widget->nextInFocusChain();
  } while (widget != first);

  EXPECT_EQ(order,
            QStringList({"Rename",     "V1Range", "V2Range", "V3Range",    "A1Range",
                         "A2Range",    "A3Range", "A4Range", "Temp1Range", "AcDcV1",
                         "Temp2Range", "AcDcV2",  "AcDcV3",  "AcDcA1",     "AcDcA2",
                         "AcDcA3",     "AcDcA4",  "Ren",     "RenameSet",  "MeasureSettings"}));
}

// After a first run the restore succeeds but selects nothing, changes no scale, shows no message
// and writes nothing.
TEST_F(MsrSetingsTest, FirstStartSelectsNothingAndKeepsTheInitialScales) {
  FirstStart();

  EXPECT_EQ(Indexes(), kNothingSelected);
  EXPECT_EQ(Scales(), kInitialScales);
  EXPECT_EQ(AcDcBoxes(), kAllDc);
  EXPECT_EQ(AcDcLabels(), kDcLabels);
  EXPECT_EQ(Titles(), kFirstRunTitles);
  EXPECT_EQ(Group("Rename")->itemIndex(), -1);
  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_TRUE(backend_->writes.empty()) << "the restore writes nothing";
}

// With no first run the file is empty, so the first range read yields "" and fails integer
// conversion. The guard shows one message and the rest of the restore is skipped, yet clicks still
// work: item 2 of V2Range sets 0 to 200.
TEST_F(MsrSetingsTest, AnEmptyStoreStopsTheRestoreAtTheFirstRangeAndTheDialogStillWorks) {
  Start();

  EXPECT_EQ(prompts_.texts(), std::vector<QString>{"'' is not a valid integer value."});
  EXPECT_EQ(Indexes(), kNothingSelected);
  EXPECT_EQ(Scales(), kInitialScales);
  EXPECT_EQ(AcDcBoxes(), kAllDc);
  EXPECT_EQ(Titles(), kInitialTitles);

  Show();
  ClickItem("V2Range", 2);
  EXPECT_EQ(ScaleOf(1), Scale(0, 200));
}

// One row: the instrument in channel order, the text stored for its range, the item index expected
// after the limit, and the expected scale.
struct StoredRange {
  std::size_t instrument;
  const char* text;
  int index;
  Scale scale;
};

// Gives gtest a readable name for each row in failure output.
void PrintTo(const StoredRange& row, std::ostream* os) {
  *os << "instrument " << row.instrument << " stored \"" << row.text << '"';
}

class StoredRangeTest : public MsrSetingsTest, public ::testing::WithParamInterface<StoredRange> {};

// Only the row's instrument may differ from the first-run state; every other group stays at -1
// with its initial scale.
TEST_P(StoredRangeTest, TheRestoreSelectsTheLimitedIndexAndAppliesItsSpan) {
  const StoredRange& row = GetParam();
  RunFirstRun();
  // Written through a separate store, so the dialog's store reads it from the file at Start.
  Store(SettingsKey, RangeValueOf(row.instrument), QString::fromLatin1(row.text));

  Start();

  std::vector<int> indexes = kNothingSelected;
  indexes[row.instrument] = row.index;
  std::vector<Scale> scales = kInitialScales;
  scales[row.instrument] = row.scale;
  EXPECT_EQ(Indexes(), indexes);
  EXPECT_EQ(Scales(), scales);
  EXPECT_EQ(Titles(), kFirstRunTitles) << "the restore ran to its end";
  EXPECT_TRUE(prompts_.boxes.empty());
}

// "7" on a four-item group is limited to 3 (0 to 400), and "-5" to -1, which leaves the scale
// alone. "+1" converts to 1, whose 0-100V span equals the initial scale.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredRangeTest,
    ::testing::Values(StoredRange{0, "7", 3, {0, 400}},    // beyond the last: "0-400V"
                      StoredRange{0, "-5", -1, {0, 100}},  // below -1: none
                      StoredRange{0, "+1", 1, {0, 100}},   //
                      StoredRange{2, "0", 0, {0, 50}},     //
                      StoredRange{3, "0", 0, {0, 20}},     //
                      StoredRange{4, "1", 1, {0, 50}},     // "0-50V" is the 50 A range
                      StoredRange{5, "1", 1, {-50, 50}},   //
                      StoredRange{5, "0", 0, {-20, 20}},   //
                      StoredRange{6, "2", 2, {0, 100}},    //
                      StoredRange{7, "2", 2, {0, 50}},     //
                      StoredRange{8, "0", 0, {-50, 50}},   //
                      StoredRange{8, "3", 3, {0, 100}}));

// Ranges are restored in channel order. V1's "2" is applied (0 to 200), then V2's "1.5" fails, so
// Temp1's "1" and the V1 flag are never reached and the titles stay initial.
TEST_F(MsrSetingsTest, AnUnconvertibleRangeStopsTheRestoreThere) {
  RunFirstRun();
  Store(SettingsKey, RangeValueOf(0), QStringLiteral("2"));
  Store(SettingsKey, RangeValueOf(1), QStringLiteral("1.5"));
  Store(SettingsKey, RangeValueOf(7), QStringLiteral("1"));
  Store(SettingsKey, AcDcValueOf(0), QStringLiteral("-1"));

  Start();

  EXPECT_EQ(prompts_.texts(), std::vector<QString>{"'1.5' is not a valid integer value."});
  EXPECT_EQ(Indexes(), std::vector<int>({2, -1, -1, -1, -1, -1, -1, -1, -1}));
  std::vector<Scale> scales = kInitialScales;
  scales[0] = {0, 200};
  EXPECT_EQ(Scales(), scales);
  EXPECT_EQ(AcDcBoxes(), kAllDc);
  EXPECT_EQ(Titles(), kInitialTitles);
}

// Stored flag text, and whether the box should end up checked.
struct StoredFlag {
  const char* text;
  bool ac;
};

void PrintTo(const StoredFlag& row, std::ostream* os) { *os << '"' << row.text << '"'; }

class StoredFlagTest : public MsrSetingsTest, public ::testing::WithParamInterface<StoredFlag> {};

// Instrument 4 is AcDcA2; a restored AC ticks the box and captions it AC, but the panel label
// keeps DC.
TEST_P(StoredFlagTest, TheRestoreTicksTheBoxAndLeavesTheMainWindowLabel) {
  RunFirstRun();
  Store(SettingsKey, AcDcValueOf(4), QString::fromLatin1(GetParam().text));

  Start();

  std::vector<std::pair<bool, QString>> boxes = kAllDc;
  if (GetParam().ac) boxes[4] = {true, QStringLiteral("AC")};
  EXPECT_EQ(AcDcBoxes(), boxes);
  EXPECT_EQ(AcDcLabels(), kDcLabels);
  EXPECT_TRUE(prompts_.boxes.empty());
}

// "-1", "1", "true" and "TRUE" restore as AC; "0" and "False" restore as DC.
INSTANTIATE_TEST_SUITE_P(Table, StoredFlagTest,
                         ::testing::Values(StoredFlag{"-1", true}, StoredFlag{"1", true},
                                           StoredFlag{"true", true}, StoredFlag{"TRUE", true},
                                           StoredFlag{"0", false}, StoredFlag{"False", false}));

// The flags are read after all nine ranges and in channel order, so a missing V2 flag stops the
// restore after the V1 flag has been applied. V3's flag and the stored name "Solar" are then never
// applied.
TEST_F(MsrSetingsTest, AMissingFlagStopsTheRestoreAfterTheRangesAndTheFlagsBeforeIt) {
  RunFirstRun();
  Store(SettingsKey, RangeValueOf(0), QStringLiteral("2"));
  Store(SettingsKey, RangeValueOf(8), QStringLiteral("2"));
  Store(SettingsKey, AcDcValueOf(0), QStringLiteral("-1"));
  Store(SettingsKey, AcDcValueOf(2), QStringLiteral("-1"));
  Store(InstrumentNamesKey, NameValueOf(0), QStringLiteral("Solar"));
  {
    // The key is removed straight from the INI file; it is matched by substring because allKeys
    // returns keys with their section prefix, and exactly one key must match.
    QSettings ini(iniPath(), QSettings::IniFormat);
    int removed = 0;
    for (const QString& key : ini.allKeys()) {
      if (key.contains(QStringLiteral("Volt 2 AC"))) {
        ini.remove(key);
        ++removed;
      }
    }
    ASSERT_EQ(removed, 1);
  }
  // The removed key now reads as an empty string, which is the text the boolean conversion rejects
  // below.
  ASSERT_EQ(Stored(SettingsKey, AcDcValueOf(1)), QString());

  Start();

  EXPECT_EQ(prompts_.texts(), std::vector<QString>{"'' is not a valid boolean value."});
  std::vector<Scale> scales = kInitialScales;
  scales[0] = {0, 200};
  scales[8] = {0, 50};
  EXPECT_EQ(Scales(), scales);
  EXPECT_EQ(Indexes(), std::vector<int>({2, -1, -1, -1, -1, -1, -1, -1, 2}));
  std::vector<std::pair<bool, QString>> boxes = kAllDc;
  boxes[0] = {true, QStringLiteral("AC")};
  EXPECT_EQ(AcDcBoxes(), boxes) << "AcDcV3 stays cleared although its flag is AC";
  EXPECT_EQ(Titles(), kInitialTitles);

  Show();
  // The box still toggles its caption after the stopped restore.
  ClickIndicator(Box("AcDcV2"));
  EXPECT_EQ(Box("AcDcV2")->text(), QStringLiteral("AC"));
}

// A3Range drives instrument 5; the steps widen and narrow again, showing that each choice sets
// both ends of the scale.
TEST_F(MsrSetingsTest, TheSignedCurrentSpansChangeInEitherDirection) {
  FirstStart();
  Show();

  const std::pair<int, Scale> steps[] = {
      {1, {-50, 50}}, {0, {-20, 20}}, {2, {-100, 100}}, {0, {-20, 20}}, {1, {-50, 50}}};
  for (const auto& [item, scale] : steps) {
    ClickItem("A3Range", item);
    EXPECT_EQ(Group("A3Range")->itemIndex(), item);
    EXPECT_EQ(ScaleOf(5), scale) << "after item " << item;
  }
  // Instrument 5 is put back to its initial scale so that one comparison shows no other instrument
  // moved.
  std::vector<Scale> others = Scales();
  others[5] = kInitialScales[5];
  EXPECT_EQ(others, kInitialScales);
}

// The needle is set to 35 on the A1 meter; after the 0 to 20 range it sits at 20, and a later 60
// is also held at 20.
TEST_F(MsrSetingsTest, ANarrowerRangePinsTheNeedleAtTheEndOfTheScale) {
  FirstStart();
  Show();
  Meter(3).setPosition(35);

  ClickItem("A1Range", 0);

  EXPECT_EQ(ScaleOf(3), Scale(0, 20));
  EXPECT_EQ(Meter(3).position(), 20);
  Meter(3).setPosition(60);
  EXPECT_EQ(Meter(3).position(), 20);
}

TEST_F(MsrSetingsTest, ThermometerSpansFollowTheChosenItem) {
  FirstStart();
  Show();

  const std::pair<int, Scale> steps[] = {
      {2, {0, 50}}, {1, {-20, 100}}, {0, {-50, 50}}, {3, {0, 100}}, {2, {0, 50}}};
  for (const auto& [item, scale] : steps) {
    ClickItem("Temp1Range", item);
    EXPECT_EQ(ScaleOf(7), scale) << "after item " << item;
  }
  // Choosing Temp1's span never touches the Temp2 thermometer.
  EXPECT_EQ(ScaleOf(8), kInitialScales[8]);
}

// The ItemIndex property is set by code: 9 is limited to 3 and applies 0 to 400. Setting 3 again
// applies nothing, as the hand-set maximum of 77 survives, and -1 clears the selection without
// changing the scale.
TEST_F(MsrSetingsTest, SelectingByCodeAppliesTheLimitedIndexOnce) {
  FirstStart();

  Group("V2Range")->setProperty("ItemIndex", 9);
  EXPECT_EQ(Group("V2Range")->itemIndex(), 3);
  EXPECT_EQ(ScaleOf(1), Scale(0, 400));

  Meter(1).setMaxValue(77);  // shows whether the range is applied again
  Group("V2Range")->setProperty("ItemIndex", 3);
  EXPECT_EQ(ScaleOf(1), Scale(0, 77));

  Group("V2Range")->setProperty("ItemIndex", -1);
  EXPECT_EQ(Group("V2Range")->itemIndex(), -1);
  EXPECT_EQ(ScaleOf(1), Scale(0, 77));
}

// The caption follows the checked state for clicks and the space key alike, the panel label stays
// DC, and no toggle writes anything.
TEST_F(MsrSetingsTest, TheAcDcBoxCaptionFollowsClicksAndTheSpaceKeyOnly) {
  FirstStart();
  Show();

  ClickIndicator(Box("AcDcV2"));
  EXPECT_EQ(Box("AcDcV2")->text(), QStringLiteral("AC"));
  EXPECT_EQ(AcDcLabel(1).text(), QStringLiteral("DC"));

  Box("AcDcV2")->setFocus();
  QTest::keyClick(Box("AcDcV2"), Qt::Key_Space);
  EXPECT_FALSE(Box("AcDcV2")->isChecked());
  EXPECT_EQ(Box("AcDcV2")->text(), QStringLiteral("DC"));

  QTest::keyClick(Box("AcDcV2"), Qt::Key_Space);
  EXPECT_EQ(Box("AcDcV2")->text(), QStringLiteral("AC"));
  EXPECT_TRUE(backend_->writes.empty()) << "a toggle stores nothing";
}

// Closing only hides: clicks have already changed the scales, but the file still holds the
// first-run "-1". Showing again brings back the same instance unchanged, while Restart rebuilds
// from the file, so the unsaved choices are gone.
TEST_F(MsrSetingsTest, TheCloseBoxHidesWithoutStoringAndARestartAppliesTheStoredChoices) {
  FirstStart();
  Show();
  ClickItem("V1Range", 2);
  ClickItem("Temp2Range", 0);
  ClickIndicator(Box("AcDcA3"));

  EXPECT_TRUE(dialog_->close());

  EXPECT_TRUE(dialog_->isHidden());
  EXPECT_TRUE(backend_->writes.empty());
  EXPECT_EQ(ScaleOf(0), Scale(0, 200));
  EXPECT_EQ(ScaleOf(8), Scale(-50, 50));
  EXPECT_EQ(Stored(SettingsKey, RangeValueOf(0)), QStringLiteral("-1"));

  Show();  // the same instance, as it was left
  EXPECT_EQ(Group("V1Range")->itemIndex(), 2);
  EXPECT_EQ(Box("AcDcA3")->text(), QStringLiteral("AC"));

  Restart();
  EXPECT_EQ(Indexes(), kNothingSelected);
  EXPECT_EQ(Scales(), kInitialScales);
  EXPECT_EQ(AcDcBoxes(), kAllDc);
}

// Save writes seventeen values in a fixed order: the Rename index, the nine ranges in channel
// order, then the seven flags, with "-1" for a checked box and "0" for an unchecked one.
TEST_F(MsrSetingsTest, SaveStoresTheChoicesInOrderAndHides) {
  FirstStart();
  Show();
  ClickItem("V1Range", 3);
  ClickItem("A3Range", 0);
  ClickItem("Temp2Range", 1);
  ClickIndicator(Box("AcDcV2"));
  ClickIndicator(Box("AcDcA4"));
  // Cleared so that only the writes made by Save are compared.
  backend_->writes.clear();

  ClickButton("MeasureSettings");

  const auto settings = [](const char* name, const char* text) {
    return Write{SettingsKey, QString::fromLatin1(name), QString::fromLatin1(text)};
  };
  EXPECT_EQ(backend_->writes,
            std::vector<Write>({settings("Rename", "-1"), settings("Volt 1 range", "3"),
                                settings("Volt 2 range", "-1"), settings("Volt 3 range", "-1"),
                                settings("Ampere 1 range", "-1"), settings("Ampere 2 range", "-1"),
                                settings("Ampere 3 range", "0"), settings("Ampere 4 range", "-1"),
                                settings("Temp 1 range", "-1"), settings("Temp 2 range", "1"),
                                settings("Volt 1 AC/DC", "0"), settings("Volt 2 AC/DC", "-1"),
                                settings("Volt 3 AC/DC", "0"), settings("Ampere 1 AC/DC", "0"),
                                settings("Ampere 2 AC/DC", "0"), settings("Ampere 3 AC/DC", "0"),
                                settings("Ampere 4 AC/DC", "-1")}));
  EXPECT_TRUE(dialog_->isHidden());
  EXPECT_EQ(AcDcLabels(), kDcLabels) << "Save changes nothing on the main window";

  // The restart restores each saved choice: V1 item 3 gives 0 to 400, A3 item 0 gives -20 to 20,
  // and Temp2 item 1 gives -20 to 100. The boxes come back checked while the panel labels stay DC.
  Restart();
  EXPECT_EQ(Indexes(), std::vector<int>({3, -1, -1, -1, -1, 0, -1, -1, 1}));
  std::vector<Scale> scales = kInitialScales;
  scales[0] = {0, 400};
  scales[5] = {-20, 20};
  scales[8] = {-20, 100};
  EXPECT_EQ(Scales(), scales);
  std::vector<std::pair<bool, QString>> boxes = kAllDc;
  boxes[1] = {true, QStringLiteral("AC")};
  boxes[6] = {true, QStringLiteral("AC")};
  EXPECT_EQ(AcDcBoxes(), boxes);
  EXPECT_EQ(AcDcLabels(), kDcLabels);
  EXPECT_TRUE(prompts_.boxes.empty());
}

// Choosing Rename item 7 puts "Temp 1" into Ren. Save writes that index first, then clears the
// group's selection but leaves Ren's text.
TEST_F(MsrSetingsTest, SaveStoresTheRenameSelectionAndClearsIt) {
  FirstStart();
  Show();
  ClickItem("Rename", 7);
  ASSERT_EQ(Ren()->text(), QStringLiteral("Temp 1"));
  backend_->writes.clear();

  ClickButton("MeasureSettings");

  ASSERT_FALSE(backend_->writes.empty());
  EXPECT_EQ(backend_->writes.front(), (Write{SettingsKey, "Rename", "7"}));
  EXPECT_EQ(Group("Rename")->itemIndex(), -1);
  EXPECT_EQ(Ren()->text(), QStringLiteral("Temp 1"));

  // With nothing selected the rename button does nothing.
  Show();
  backend_->writes.clear();
  // With no Rename item selected the button writes nothing, and the Temp 1 label keeps its name
  // although Ren still holds text.
  ClickButton("RenameSet");
  EXPECT_TRUE(backend_->writes.empty());
  EXPECT_EQ(TemperatureLabel(0).text(), QStringLiteral("Temp 1"));
}

}  // namespace
}  // namespace orvex::test
