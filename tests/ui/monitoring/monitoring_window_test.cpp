/*
 * Tests MonitoringWindow against a SettingsStore whose recording backend appends each write to
 * writes_. This lets the tests prove that showing or cancelling writes nothing. Members are built
 * in declaration order: the folder, the write log and the prompts exist before the store, and the
 * store exists before the window.
 */
#include "ui/monitoring/monitoring_window.h"
#include "support/fake_prompts.h"
#include "support/recording_backend.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace orvex {
namespace {

class MonitoringWindowTest : public ::testing::Test {
 protected:
  // Finds a named child widget. If it is missing, the test gets a non-fatal failure and the helper
  // returns null.
  template <typename T>
  T* child(const char* name) {
    auto* widget = window_.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  QTemporaryDir dir_;
  std::vector<test::SettingsWrite> writes_;
  test::FakePrompts prompts_;
  SettingsStore store_{std::make_unique<test::RecordingBackend>(
                           dir_.filePath(QStringLiteral("settings.ini")), writes_),
                       prompts_};
  MonitoringWindow window_{store_};
};

// The stored 12 overrides the default of StaleAfter, while the other fields show their defaults.
// The setup write is cleared so that showing alone can be checked to write nothing.
TEST_F(MonitoringWindowTest, ShowsTheStoredValuesAndSavesWhatTheUserSet) {
  store_.WriteSetting(MonitoringKey, StaleAfterName, QStringLiteral("12"));
  writes_.clear();
  window_.showWindow();
  EXPECT_EQ(window_.windowTitle(), QStringLiteral("Monitoring"));
  EXPECT_FALSE(child<QCheckBox>("AutoReconnect")->isChecked());
  EXPECT_EQ(child<QSpinBox>("StaleAfter")->value(), 12);
  EXPECT_TRUE(child<QCheckBox>("Recorder")->isChecked());
  EXPECT_EQ(child<QSpinBox>("KeepDays")->value(), 400);
  EXPECT_TRUE(writes_.empty());

  QSignalSpy saved(&window_, &MonitoringWindow::settingsSaved);
  QTest::mouseClick(child<QCheckBox>("AutoReconnect"), Qt::LeftButton);
  child<QSpinBox>("StaleAfter")->setValue(0);
  QTest::mouseClick(child<QPushButton>("SaveMonitoring"), Qt::LeftButton);
  ASSERT_EQ(saved.size(), 1);
  const auto settings = saved.first().first().value<MonitoringSettings>();
  // Only AutoReconnect and StaleAfter changed. The emitted settings must equal what is read back
  // from the store, and saving hides the window.
  EXPECT_EQ(settings, (MonitoringSettings{true, 0, true, 400}));
  EXPECT_EQ(ReadMonitoringSettings(store_), settings);
  EXPECT_FALSE(window_.isVisible());
}

// The edited 5 is dropped on cancel, so reopening the window shows the default 400 again.
TEST_F(MonitoringWindowTest, CancelWritesNothing) {
  window_.showWindow();
  child<QSpinBox>("KeepDays")->setValue(5);
  QTest::mouseClick(child<QPushButton>("CancelMonitoring"), Qt::LeftButton);
  EXPECT_TRUE(writes_.empty());
  EXPECT_FALSE(window_.isVisible());
  window_.showWindow();
  EXPECT_EQ(child<QSpinBox>("KeepDays")->value(), 400);
}

}  // namespace
}  // namespace orvex
