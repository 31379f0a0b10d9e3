/*
 * Tests RadioGroup in two ways. A table of rows checks how setting the index by code limits the
 * value and when itemClicked fires. Widget tests drive the group with mouse clicks and the Down
 * key, and check how nine items are laid out. Each test builds a fresh group. The input tests show
 * it and wait until it is exposed before sending clicks or keys.
 */
#include "ui/measure_settings/radio_group.h"

#include "support/test_printers.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace orvex {
namespace {

// Four items give the indices 0 to 3, so 3 is the index that out-of-range values above the end are
// limited to.
const QStringList kFourItems = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                QStringLiteral("d")};

// One table row: the index set first (before), the index then set by code (set), the index
// expected afterwards (after), and how many itemClicked signals that second call should emit
// (fired).
struct CodeSelection {
  int before;
  int set;
  int after;
  int fired;
};

// gtest calls this to name a failing row. It prints only the inputs, for example "from 2 set -9".
void PrintTo(const CodeSelection& row, std::ostream* os) {
  *os << "from " << row.before << " set " << row.set;
}

class RadioGroupCodeSelection : public ::testing::TestWithParam<CodeSelection> {};

// The first setItemIndex call runs before the spy exists, so only the signal of the second call is
// counted.
TEST_P(RadioGroupCodeSelection, LimitsTheIndexAndFiresOnlyOnANewItem) {
  const CodeSelection& row = GetParam();
  RadioGroup group(QStringLiteral("Range"), kFourItems, 1);
  group.setItemIndex(row.before);
  ASSERT_EQ(group.itemIndex(), row.before);

  QSignalSpy fired(&group, &RadioGroup::itemClicked);
  group.setItemIndex(row.set);

  EXPECT_EQ(group.itemIndex(), row.after);
  EXPECT_EQ(fired.count(), row.fired);
  // Exactly the button at row.after must be checked. When after is -1, every button must be
  // unchecked.
  for (int i = 0; i < group.count(); ++i) {
    EXPECT_EQ(group.itemButton(i)->isChecked(), i == row.after) << "item " << i;
  }
}

// The rows show the index limited to the range -1 to 3. Any value of -1 or below clears the
// selection and never fires. A move to a different item fires once, even when the value was
// limited: {1, 99} becomes 3 and fires, while {3, 99} is limited to the present 3 and fires
// nothing.
INSTANTIATE_TEST_SUITE_P(Table, RadioGroupCodeSelection,
                         ::testing::Values(CodeSelection{-1, 2, 2, 1},    //
                                           CodeSelection{-1, 0, 0, 1},    //
                                           CodeSelection{-1, 9, 3, 1},    // beyond: the last item
                                           CodeSelection{-1, -5, -1, 0},  // below -1: none
                                           CodeSelection{-1, -1, -1, 0},  //
                                           CodeSelection{2, 2, 2, 0},     // present index again
                                           CodeSelection{2, 1, 1, 1},     //
                                           CodeSelection{2, -1, -1, 0},   // clearing fires nothing
                                           CodeSelection{2, -9, -1, 0},   //
                                           CodeSelection{3, 99, 3, 0},    // limited to the present
                                           CodeSelection{1, 99, 3, 1}));

// The count reaches 3 from the click before the clearing and the two clicks after it;
// setItemIndex(-1) adds none. After the clearing, clicking 1 and then 3 must still leave only item
// 3 checked.
TEST(RadioGroup, AUserClickSelectsAndFiresAlsoAfterClearingByCode) {
  RadioGroup group(QStringLiteral("Range"), kFourItems, 1);
  group.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
  QSignalSpy fired(&group, &RadioGroup::itemClicked);

  // The click lands inside the button, 6 pixels from its left edge and halfway down.
  QTest::mouseClick(group.itemButton(1), Qt::LeftButton, {},
                    QPoint(6, group.itemButton(1)->height() / 2));
  EXPECT_EQ(group.itemIndex(), 1);
  EXPECT_EQ(fired.count(), 1);

  group.setItemIndex(-1);
  EXPECT_EQ(group.itemIndex(), -1);
  EXPECT_FALSE(group.itemButton(1)->isChecked());

  // The group stays exclusive after being cleared.
  QTest::mouseClick(group.itemButton(1), Qt::LeftButton, {},
                    QPoint(6, group.itemButton(1)->height() / 2));
  QTest::mouseClick(group.itemButton(3), Qt::LeftButton, {},
                    QPoint(6, group.itemButton(3)->height() / 2));
  EXPECT_EQ(group.itemIndex(), 3);
  EXPECT_FALSE(group.itemButton(1)->isChecked());
  EXPECT_EQ(fired.count(), 3);
  // The ItemIndex property, read by name, must agree with itemIndex().
  EXPECT_EQ(group.property("ItemIndex").toInt(), 3);
}

// The spy is created only after the first click on item 2. Repeated clicks on the already selected
// item must emit nothing, while the click on item 0 emits one signal.
TEST(RadioGroup, AClickOnTheSelectedItemFiresNothing) {
  RadioGroup group(QStringLiteral("Rename"), kFourItems, 1);
  group.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
  const auto click = [&group](int index) {
    QTest::mouseClick(group.itemButton(index), Qt::LeftButton, {},
                      QPoint(6, group.itemButton(index)->height() / 2));
  };
  click(2);
  QSignalSpy fired(&group, &RadioGroup::itemClicked);

  click(2);
  click(2);
  EXPECT_EQ(group.itemIndex(), 2);
  EXPECT_EQ(fired.count(), 0);

  click(0);
  EXPECT_EQ(fired.count(), 1);
}

// The selection is set by code and focus is placed on button 1 before the spy starts. The Down key
// then moves the selection to item 2 and fires as a user selection would.
TEST(RadioGroup, TheArrowKeysMoveTheSelectionAndFire) {
  RadioGroup group(QStringLiteral("Range"), kFourItems, 1);
  group.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));
  group.setItemIndex(1);
  group.itemButton(1)->setFocus();
  QSignalSpy fired(&group, &RadioGroup::itemClicked);

  QTest::keyClick(group.itemButton(1), Qt::Key_Down);

  EXPECT_EQ(group.itemIndex(), 2);
  EXPECT_EQ(fired.count(), 1);
}

// With nine items and 3, item i sits in row i % 3 and column i / 3. So item 4 shares its y with
// item 1 and its x with item 3.
TEST(RadioGroup, ItemsFillTheColumnsTopToBottom) {
  QStringList nine;
  for (int i = 0; i < 9; ++i) nine << QStringLiteral("Item %1").arg(i);
  RadioGroup group(QStringLiteral("Rename"), nine, 3);
  group.resize(585, 193);
  group.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&group));

  for (int i = 0; i < 9; ++i) {
    const QPoint at = group.itemButton(i)->pos();
    const QPoint firstOfRow = group.itemButton(i % 3)->pos();
    const QPoint firstOfColumn = group.itemButton(i / 3 * 3)->pos();
    EXPECT_EQ(at.y(), firstOfRow.y()) << "item " << i;
    EXPECT_EQ(at.x(), firstOfColumn.x()) << "item " << i;
  }
  // Columns run left to right (items 0, 3, 6) and rows run top to bottom (items 0, 1).
  EXPECT_LT(group.itemButton(0)->x(), group.itemButton(3)->x());
  EXPECT_LT(group.itemButton(3)->x(), group.itemButton(6)->x());
  EXPECT_LT(group.itemButton(0)->y(), group.itemButton(1)->y());
  EXPECT_EQ(group.itemText(4), QStringLiteral("Item 4"));
}

}  // namespace
}  // namespace orvex
