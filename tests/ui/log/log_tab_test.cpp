/*
 * Drives a shown LogTab over a MeasurementLog, finding its table view and clear button by object
 * name. The view must use the log itself as its model. Widths flow from the log's table into the
 * view, and a user's resizes flow back into the table. Clearing empties the rows but keeps the
 * widths. The view follows appended rows only while scrolled to the end.
 */
#include "ui/log/log_tab.h"

#include "log/log_table.h"
#include "log/measurement_log.h"
#include "log/tick_rows.h"
#include "support/test_printers.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace orvex {
namespace {

using test::FirstColumn;
using test::Row;

TEST(LogTabTest, ShowsTheLogWithItsWidthsAndClearsIt) {
  MeasurementLog log;
  LogTab tab(log);
  tab.resize(1249, 700);
  tab.show();
  // Both children are looked up by object name, so renaming either one in LogTab makes the null
  // checks below fail.
  auto* view = tab.findChild<QTableView*>("Log");
  auto* clear = tab.findChild<QPushButton*>("VrShadowButton1");
  ASSERT_NE(view, nullptr);
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->text(), "Clear log");
  EXPECT_EQ(view->model(), &log);
  EXPECT_EQ(view->columnWidth(0), 111);
  EXPECT_EQ(view->columnWidth(10), 110);
  EXPECT_FALSE(view->verticalHeader()->isVisible());
  EXPECT_EQ(view->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

  log.LogTick(Row("a"));
  log.LogTick(Row("b"));
  // Two ticks give three model rows, so the model holds one row more than the logged ticks. After
  // the clear, the first column reads Date over an empty cell.
  EXPECT_EQ(view->model()->rowCount(), 3);
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(FirstColumn(log.table()), (QStringList{"Date", ""}));
  EXPECT_EQ(log.loggedRows(), 0);
  EXPECT_EQ(view->columnWidth(0), 111) << "widths survive the reset";
}

TEST(LogTabTest, WidthsGoBothWays) {
  MeasurementLog log;
  LogTab tab(log);
  tab.show();
  auto* view = tab.findChild<QTableView*>("Log");
  // Resizing a header section takes the same path as a user's drag, so the new width has to be
  // written into the log's table.
  view->horizontalHeader()->resizeSection(2, 150);
  EXPECT_EQ(log.table().columnWidth(2), 150) << "a user's width reaches the log";

  LogTable loaded(12, 3);
  loaded.setColumnWidth(11, 77);
  loaded.setColumnWidth(0, 40);
  // Replacing the table resets the model. The view must take its widths from the new table, and
  // must not write its own widths back while the reset runs.
  log.replaceTable(std::move(loaded));
  EXPECT_EQ(view->model()->columnCount(), 12);
  EXPECT_EQ(view->columnWidth(0), 40);
  EXPECT_EQ(view->columnWidth(11), 77);
  EXPECT_EQ(log.table().columnWidth(1), LogTable::kDefaultColumnWidth)
      << "the reset did not write widths back";
}

// Scrolled to the end, the view follows the rows ticks append; scrolled up,
// it stays where the user put it.
TEST(LogTabTest, FollowsNewRowsOnlyWhileScrolledToTheEnd) {
  MeasurementLog log;
  LogTab tab(log);
  tab.resize(1249, 300);
  tab.show();
  auto* view = tab.findChild<QTableView*>("Log");
  ASSERT_NE(view, nullptr);
  QScrollBar* bar = view->verticalScrollBar();
  for (int i = 0; i < 100; ++i) log.LogTick(Row(QStringLiteral("r%1").arg(i)));
  // Processing events lets the view update its scroll bar range, and lets any follow-to-end step
  // run, before the check.
  QCoreApplication::processEvents();
  ASSERT_GT(bar->maximum(), 0) << "more rows than the view shows";
  EXPECT_EQ(bar->value(), bar->maximum()) << "followed from the first screen on";

  log.LogTick(Row("next"));
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());

  bar->setValue(10);
  for (int i = 0; i < 20; ++i) log.LogTick(Row("later"));
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), 10);
  EXPECT_LT(bar->value(), bar->maximum());

  bar->setValue(bar->maximum());
  log.LogTick(Row("again"));
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->value(), bar->maximum());
}

}  // namespace
}  // namespace orvex
