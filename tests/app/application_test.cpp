/*
 * Checks the program built by the fixture's Start with no device attached. It covers how its four
 * windows are created and shown, how the secondary windows open and close, how stored settings
 * reach the widgets at start-up, and how bad stored values show up as prompts without stopping
 * start-up. It also covers how measure ticks fill the log table and how the log buttons behave.
 * Settings are written through MakeStore before Start, so the program reads them while it is being
 * built.
 */
#include "application_fixture.h"

#include "log/log_table.h"
#include "log/measurement_log.h"
#include "settings/settings_keys.h"
#include "support/test_printers.h"
#include "ui/main/about_window.h"
#include "ui/main/main_window.h"
#include "ui/main/measure_panel.h"
#include "ui/measure_settings/measure_settings_dialog.h"
#include "ui/setup/setup_window.h"
#include "ui/widgets/analog_meter.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace orvex::test {
namespace {

TEST_F(ApplicationTest, CreatesTheFourWindowsWithOnlyTheMainWindowShown) {
  Application& app = Start();
  EXPECT_TRUE(prompts_.boxes.empty());
  struct Expected {
    QWidget* window;
    QString caption;
    QSize size;
  };
  // The captions, sizes and visibility of all four windows are checked at once. Only the main
  // window may be visible after Start.
  const Expected expected[] = {
      {app.mainWindow(), "Orvex controller v2", {1249, 837}},
      {app.about(), "About", {539, 295}},
      {app.setup(), "Setup", {278, 334}},
      {app.measureSettings(), "  Measure settings", {837, 646}},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(e.window->windowTitle(), e.caption);
    EXPECT_EQ(e.window->size(), e.size) << e.caption.toStdString();
    EXPECT_EQ(e.window->isVisible(), e.window == app.mainWindow()) << e.caption.toStdString();
    // No window may offer a maximize button.
    EXPECT_FALSE(e.window->windowFlags() & Qt::WindowMaximizeButtonHint);
  }
}

TEST_F(ApplicationTest, SecondaryWindowsShowModelessAndHideOnClose) {
  Application& app = Start();
  TMain& main = *app.mainWindow();
  const std::pair<QToolButton*, QWidget*> buttons[] = {
      {main.toolbar().setup, app.setup()},
      {main.toolbar().speedButton7, app.about()},
  };
  // Each button must show its window without making it modal.
  for (const auto& [button, window] : buttons) {
    const std::string name = button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(window->isVisible()) << name;
    EXPECT_FALSE(window->isModal()) << name;
  }
  QTest::mouseClick(main.findChild<QPushButton*>("MeasureSettings"), Qt::LeftButton);
  EXPECT_TRUE(app.measureSettings()->isVisible());

  auto* ssid = app.setup()->findChild<QLineEdit*>("ssid");
  ASSERT_NE(ssid, nullptr);
  ssid->setText("Greenhouse");
  // Closing a window hides it. The check below proves the same instance comes back, since the
  // typed SSID is still there.
  app.setup()->close();
  app.about()->close();
  EXPECT_FALSE(app.setup()->isVisible());
  EXPECT_FALSE(app.about()->isVisible());
  // The same window comes back, texts kept.
  QTest::mouseClick(main.toolbar().setup, Qt::LeftButton);
  EXPECT_EQ(app.setup()->findChild<QLineEdit*>("ssid")->text(), "Greenhouse");
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(ApplicationTest, StoredRangesReachTheMainWindowAtStartUp) {
  MakeStore()->RunFirstRunStep();
  // A range is stored for two channels, and the meter limits that result from them are checked
  // below.
  MakeStore()->WriteSetting(SettingsKey, "Volt 1 range", "3");
  MakeStore()->WriteSetting(SettingsKey, "Ampere 3 range", "0");
  Application& app = Start();
  EXPECT_EQ(app.mainWindow()->findChild<AnalogMeter*>("Volt1")->maxValue(), 400);
  EXPECT_EQ(app.mainWindow()->findChild<AnalogMeter*>("Ameter3")->minValue(), -20);
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(ApplicationTest, AnErrorInOneWindowsCreationLetsStartUpGoOn) {
  MakeStore()->RunFirstRunStep();
  // Each bad value belongs to a different window's settings: the main window's and the measure
  // settings dialog's. The expected prompts show the order of creation, and every window must
  // exist afterwards.
  MakeStore()->WriteSetting(RootKey, "Timing", "often");
  MakeStore()->WriteSetting(SettingsKey, "Volt 2 AC/DC", "");
  Application& app = Start();
  // The main window's box first, then the dialog's; every window exists.
  EXPECT_EQ(prompts_.texts(), (std::vector<QString>{"'often' is not a valid integer value.",
                                                    "'' is not a valid boolean value."}));
  EXPECT_NE(app.setup(), nullptr);
  EXPECT_NE(app.measureSettings(), nullptr);
  EXPECT_TRUE(app.mainWindow()->isVisible());
}

TEST_F(ApplicationTest, TicksLogTheReadoutsOrDisabled) {
  MakeStore()->RunFirstRunStep();
  MakeStore()->WriteSetting(RootKey, "Volt 1 enable", "true");
  MakeStore()->WriteSetting(RootKey, "Temperature 2 enable", "true");
  Application& app = Start();
  TMain& main = *app.mainWindow();
  main.measurePanel().readout(ChannelId::Volt1)->setText("12,7");
  main.measurePanel().readout(ChannelId::Volt2)->setText("typed, not logged");
  // The tick slot is called directly twice, so there are exactly two logged rows after the header,
  // without waiting for the timer.
  main.MeasureTimerTimer();
  main.MeasureTimerTimer();

  const LogTable& table = app.log().table();
  // The table is indexed column first: row 0 is the header, rows 1 and 2 are the ticks, and row 3
  // is empty.
  ASSERT_EQ(table.rowCount(), 4);
  EXPECT_EQ(table.cell(0, 0), "Date");
  for (int row : {1, 2}) {
    EXPECT_FALSE(table.cell(0, row).isEmpty());
    EXPECT_EQ(table.cell(1, row).count(':'), 2) << table.cell(1, row).toStdString();
    EXPECT_EQ(table.cell(2, row), "12,7");
    // Volt 2 is logged as Disabled even though a text was typed into its read-out, because only
    // enabled channels log their read-outs.
    EXPECT_EQ(table.cell(3, row), "Disabled");
    EXPECT_EQ(table.cell(9, row), "Disabled");
    EXPECT_EQ(table.cell(10, row), "0");
  }
  EXPECT_TRUE(table.cell(2, 3).isEmpty());
}

TEST_F(ApplicationTest, LogButtonsRunTheLogActions) {
  Application& app = Start();
  const QString name = dir_.filePath("saved.log");
  // The fake dialogs hand back queued names, so Save As gets this path without any dialog being
  // shown.
  logDialogs_.saveNames << name;
  QTest::mouseClick(app.mainWindow()->toolbar().saveAs, Qt::LeftButton);
  EXPECT_TRUE(QFile::exists(name));

  // Save before any file was opened: the empty name cannot be created.
  QTest::mouseClick(app.mainWindow()->toolbar().save, Qt::LeftButton);
  ASSERT_EQ(prompts_.boxes.size(), 1u);
  EXPECT_EQ(prompts_.boxes[0].kind, FakePrompts::Kind::Error);
}

}  // namespace
}  // namespace orvex::test
