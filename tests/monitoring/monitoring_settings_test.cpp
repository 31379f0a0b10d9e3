/*
 * Tests reading and writing the four monitoring settings through a SettingsStore whose
 * RecordingBackend appends each write to writes_ while FakePrompts records any message boxes.
 * Reads of absent values give the MonitoringSettings defaults without writing or prompting, and
 * the first-run step writes none of these keys. Stored texts are parsed, and unreadable ones give
 * the defaults; writing produces one text per value in a fixed order that reads back unchanged.
 */
#include "monitoring/monitoring_settings.h"
#include "settings/settings_keys.h"
#include "support/fake_prompts.h"
#include "support/recording_backend.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvex {
namespace {

class MonitoringSettingsTest : public ::testing::Test {
 protected:
  QTemporaryDir dir_;
  std::vector<test::SettingsWrite> writes_;
  test::FakePrompts prompts_;
  // Declared after the folder, the write list and the prompts it refers to, so those exist before
  // the store is built.
  SettingsStore store_{std::make_unique<test::RecordingBackend>(
                           dir_.filePath(QStringLiteral("settings.ini")), writes_),
                       prompts_};
};

TEST_F(MonitoringSettingsTest, AbsentValuesReadAsDefaultsAndNothingIsWritten) {
  store_.RunFirstRunStep();
  // Writes from the first-run step are dropped so that only writes caused by reading would remain.
  writes_.clear();
  EXPECT_EQ(ReadMonitoringSettings(store_), MonitoringSettings{});
  EXPECT_TRUE(writes_.empty());
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(MonitoringSettingsTest, TheFirstRunStepWritesNoneOfThem) {
  store_.RunFirstRunStep();
  for (const auto& write : writes_) EXPECT_NE(write.key, MonitoringKey) << write.name.toStdString();
}

TEST_F(MonitoringSettingsTest, StoredTextsAreReadAndUnreadableOnesFallBack) {
  struct Row {
    QString autoReconnect, staleAfter, recorder, keepDays;
    MonitoringSettings expected;
  };
  // "TRUE" reads as true and "0" as false, zero counts are kept, while values such as "maybe",
  // "-1", "3.5" and "99999999" give the expected defaults.
  const std::vector<Row> rows = {
      {"true", "10", "false", "30", {true, 10, false, 30}},
      {"TRUE", "0", "0", "0", {true, 0, false, 0}},
      {"yes", "-1", "maybe", "x", {}},
      {"false", "3.5", "true", "99999999", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.autoReconnect.toStdString() + " " + row.staleAfter.toStdString());
    store_.WriteSetting(MonitoringKey, AutoReconnectName, row.autoReconnect);
    store_.WriteSetting(MonitoringKey, StaleAfterName, row.staleAfter);
    store_.WriteSetting(MonitoringKey, RecorderName, row.recorder);
    store_.WriteSetting(MonitoringKey, KeepDaysName, row.keepDays);
    EXPECT_EQ(ReadMonitoringSettings(store_), row.expected);
  }
}

TEST_F(MonitoringSettingsTest, WrittenAsTexts) {
  WriteMonitoringSettings(store_, {true, 7, false, 90});
  // One text per value, in the order of the fields.
  EXPECT_EQ(writes_, (std::vector<test::SettingsWrite>{
                         {MonitoringKey, AutoReconnectName, QStringLiteral("true")},
                         {MonitoringKey, StaleAfterName, QStringLiteral("7")},
                         {MonitoringKey, RecorderName, QStringLiteral("false")},
                         {MonitoringKey, KeepDaysName, QStringLiteral("90")},
                     }));
  // The texts just written read back as the values written.
  EXPECT_EQ(ReadMonitoringSettings(store_), (MonitoringSettings{true, 7, false, 90}));
}

}  // namespace
}  // namespace orvex
