/*
 * Checks the insight feature through the whole application: the energy strip, the alarm banner and
 * the alarms page. Each test stores settings first, calls Start(), and then inspects what
 * app.insight() built. RecordEarlierRun writes a finished run straight into the history database
 * before the application opens it, so the energy counted at start can be checked against a
 * hand-computed value. The alarm test runs against a simulator process, then reads the recorded
 * events back on a separate read-only sqlite connection.
 */
#include "application_fixture.h"

#include "app/insight_feature.h"
#include "app/unattended_monitoring.h"
#include "device/measurement_frame.h"
#include "device/sim_process.h"
#include "insight/insight_settings.h"
#include "recorder/history_database.h"
#include "settings/settings_keys.h"
#include "ui/insight/alarm_banner.h"
#include "ui/insight/alarms_page.h"
#include "ui/insight/energy_strip.h"
#include "ui/main/measure_panel.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <string>

#include <sqlite3.h>

namespace orvex::test {
namespace {

// Fixture that adds one helper for seeding the history file that historyPath_ names.
class InsightFeatureTest : public ApplicationTest {
 protected:
  // A finished run in the history: a frame a second with the array's voltage
  // and current enabled, voltages on every second frame as the device sends.
  void RecordEarlierRun(std::int64_t firstUtcMs, int frames, std::uint16_t voltRaw,
                        std::uint16_t ampRaw) {
    auto opened = HistoryDatabase::Open(historyPath_);
    HistoryDatabase& db = *opened.db;
    // The run starts one second before its first frame. The returned id is needed later to close
    // the same run with endRunCleanly.
    const std::int64_t run = db.beginRun(firstUtcMs - 1000, QStringLiteral("test"));
    std::vector<RecorderItem> items;
    // The frame context is the first item of the batch, so every frame written after it is
    // recorded against it. Its decimal comma matches the ',' that the test later passes to
    // ComputeReading.
    items.emplace_back(FrameContext{QStringLiteral("0"), QStringLiteral("0"),
                                    QStringLiteral("de_DE"), QStringLiteral(","),
                                    QStringLiteral("-"), QStringLiteral("+")});
    for (int i = 0; i < frames; ++i) {
      RecordedFrame frame;
      frame.receivedUtcMs = firstUtcMs + i * 1000;
      // Raw values are stored high byte first: voltage in bytes 0-1, current in bytes 6-7. For
      // example, 2048 (0x0800) becomes bytes 0x08 and 0x00.
      frame.bytes[0] = static_cast<std::uint8_t>(voltRaw >> 8);
      frame.bytes[1] = static_cast<std::uint8_t>(voltRaw & 0xFF);
      frame.bytes[6] = static_cast<std::uint8_t>(ampRaw >> 8);
      frame.bytes[7] = static_cast<std::uint8_t>(ampRaw & 0xFF);
      // One bit per channel index marks Volt1 and Ampere1 as enabled. No other channel is enabled,
      // so the load energy stays zero.
      frame.flags = (1u << IndexOf(ChannelId::Volt1)) | (1u << IndexOf(ChannelId::Ampere1));
      // Only odd frames carry the parity bit. With 61 frames, that is frames 1, 3, …, 59.
      if (i % 2 == 1) frame.flags |= RecordedFrame::kParityBit;
      items.emplace_back(frame);
    }
    db.write(items);
    // The run ends one second after the last frame: firstUtcMs + 61 000 for 61 frames.
    db.endRunCleanly(run, firstUtcMs + frames * 1000);
  }
};

// With the strip setting absent, no strip widget exists and starting writes neither the insight
// nor the alarm keys.
TEST_F(InsightFeatureTest, WithTheStripUnsetNothingIsAddedOrWritten) {
  Application& app = Start();
  EXPECT_EQ(app.insight().strip(), nullptr);
  EXPECT_EQ(app.mainWindow()->findChild<EnergyStrip*>(), nullptr);
  EXPECT_TRUE(Stored(InsightKey, EnergyStripName).isEmpty());
  EXPECT_TRUE(Stored(AlarmsKey, QStringLiteral("Volt 1 high")).isEmpty());
}

TEST_F(InsightFeatureTest, TheEnergyOfEarlierFramesIsCountedAgainAtStart) {
  // Set before both RecordEarlierRun and Start, since both read historyPath_.
  historyPath_ = dir_.filePath(QStringLiteral("history.sqlite3"));
  // Two minutes ago: today or, just after midnight, yesterday; the total has it either way.
  const std::int64_t first = QDateTime::currentMSecsSinceEpoch() - 120'000;
  // 61 frames one second apart, spanning 60 s. The test expects raw 2048 to read as 45 V.
  RecordEarlierRun(first, 61, 2048, 1241);
  Store(InsightKey, EnergyStripName, QStringLiteral("true"));

  Application& app = Start();
  ASSERT_NE(app.insight().strip(), nullptr);
  EXPECT_TRUE(app.insight().strip()->isVisible());
  // The history may have come while the window was shown.
  QSignalSpy counted(&app.insight(), &InsightFeature::historyCounted);
  // Waiting only when still pending avoids a timeout if historyCounted already fired before the
  // spy was connected.
  if (app.insight().waitingForHistory()) {
    ASSERT_TRUE(counted.wait(10000));
  }

  // 45 V from the second frame on, paired with every current after it: 59 s.
  const double amps = ComputeReading(ChannelId::Ampere1, 1241, 0, QLatin1Char(',')).value;
  // Watt-hours are V × A × seconds / 3600. For instance, if amps were 10, this gives 45 × 10 × 59
  // / 3600 = 7.375 Wh.
  const double expectedWh = 45.0 * amps * 59 / 3600;
  const EnergyCounter& counter = app.insight().counter();
  EXPECT_NEAR(counter.total().arrayWh, expectedWh, 1e-9);
  // Today and yesterday are summed, because a run two minutes before midnight splits across both
  // days.
  EXPECT_NEAR(counter.today().arrayWh + counter.yesterday().arrayWh, expectedWh, 1e-9);
  EXPECT_EQ(counter.total().loadWh, 0);
  EXPECT_FALSE(app.insight().waitingForHistory());
  EXPECT_TRUE(app.insight().strip()->toolTip().contains(EnergyText(expectedWh)));
}

// The strip covers none of the Measure tab's controls and shows whole, at the
// designed window size and at the smallest.
TEST_F(InsightFeatureTest, TheStripLiesUnderTheMetersAtEverySize) {
  Store(InsightKey, EnergyStripName, QStringLiteral("true"));
  Application& app = Start();
  TMain& main = *app.mainWindow();
  MeasurePanel& panel = main.measurePanel();
  EnergyStrip* strip = app.insight().strip();
  ASSERT_NE(strip, nullptr);
  // The designed size and the smallest window size are both checked.
  for (const QSize size : {QSize(1249, 837), QSize(1024, 700)}) {
    main.resize(size);
    // Lets the resize and layout take effect before geometries are read.
    QCoreApplication::processEvents();
    const std::string where = std::to_string(size.width()) + " x " + std::to_string(size.height());
    EXPECT_EQ(strip->parentWidget(), &panel) << where;
    EXPECT_TRUE(panel.rect().contains(strip->geometry())) << where;
    EXPECT_GE(strip->height(), strip->sizeHint().height()) << where;
    // Only direct children of the panel are compared. Hidden controls are skipped, since their
    // geometry means nothing.
    for (QWidget* control : panel.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control == strip || !control->isVisible()) continue;
      EXPECT_FALSE(control->geometry().intersects(strip->geometry()))
          << where << ": " << control->objectName().toStdString();
    }
  }
}

TEST_F(InsightFeatureTest, WithoutAHistoryTheStripCountsFromTheStart) {
  Store(InsightKey, EnergyStripName, QStringLiteral("true"));
  Application& app = Start();
  ASSERT_NE(app.insight().strip(), nullptr);
  EXPECT_FALSE(app.insight().waitingForHistory());
  // With no history to count, the strip starts out showing a dash for the array.
  EXPECT_TRUE(app.insight().strip()->text().startsWith(QStringLiteral("Power: array –")));
}

// The alarm events in the history: "kind|detail" per row, in order.
std::vector<std::string> AlarmEvents(const QString& path) {
  std::vector<std::string> rows;
  sqlite3* db = nullptr;
  // If opening or preparing fails, statement stays null, the loop is skipped and an empty list is
  // returned.
  sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT kind, detail FROM events WHERE kind = 'alarm' ORDER BY id", -1,
                     &statement, nullptr);
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) +
                   "|" + reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// One alarm scenario: simulator options, the alarm settings to store, and the prefix the banner
// text's detail must start with.
struct AlarmCase {
  const char* name;
  QStringList simOptions;
  std::vector<std::pair<const char*, const char*>> alarmValues;
  const char* expectedDetail;
};

// Against the simulator: a limit, stale data and a lost link each raise one
// alarm, shown in the banner until acknowledged and recorded as an event.
TEST_F(InsightFeatureTest, EachKindOfAlarmShowsInTheBannerAndIsRecorded) {
  const std::vector<AlarmCase> cases = {
      {"a high limit, passed by every frame",
       {"--rate", "50"},
       {{"Volt 1 high", "1"}, {"Volt 1 hysteresis", "0.5"}},
       "Array: "},
      {"stale data",
       {"--rate", "50", "--silence-after", "5"},
       {{"Data stale", "true"}},
       "No new data from the device"},
      {"a lost link",
       {"--rate", "50", "--close-after", "5"},
       {{"Link lost", "true"}},
       "The link to the device was lost"},
  };
  for (const AlarmCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh temporary directory per case, so each case records into its own history file.
    QTemporaryDir run;
    historyPath_ = run.filePath(QStringLiteral("history.sqlite3"));
    // A monitoring second of 20 ms makes stale and link timings pass quickly.
    monitoringSecondMs_ = 20;
    // Runs the first-run step before the individual keys are stored.
    MakeStore()->RunFirstRunStep();
    Store(RootKey, QStringLiteral("Interface IP"), QStringLiteral("127.0.0.1"));
    Store(RootKey, QStringLiteral("Volt 1 enable"), QStringLiteral("true"));
    Store(InstrumentNamesKey, QStringLiteral("Volt 1 name"), QStringLiteral("Array"));
    for (const auto& [name, value] : c.alarmValues) {
      Store(AlarmsKey, QString::fromLatin1(name), QString::fromLatin1(value));
    }
    SimProcess sim(c.simOptions + QStringList{"--start-hour", "12"});
    Application& app = Start(sim.port());
    QSignalSpy raised(&app.insight(), &InsightFeature::alarmRaised);
    QTest::mouseClick(Find<QPushButton>("Connect"), Qt::LeftButton);
    ASSERT_TRUE(raised.wait(10000));
    // Many more frames, or the link's end: nothing raises a second time.
    QTest::qWait(300);
    ASSERT_EQ(raised.count(), 1);
    const QString text = raised.at(0).at(0).toString();
    AlarmBanner* banner = app.insight().banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->pending(), QStringList{text});
    // The time, then what was raised.
    const QString detail = text.section(QStringLiteral("  "), 1);
    EXPECT_TRUE(detail.startsWith(QString::fromUtf8(c.expectedDetail))) << text.toStdString();
    EXPECT_FALSE(text.section(QStringLiteral("  "), 0, 0).isEmpty());
    // Acknowledging hides the banner and empties the pending list, but the event stays recorded.
    QTest::mouseClick(banner->acknowledgeButton(), Qt::LeftButton);
    EXPECT_FALSE(banner->isVisible());
    EXPECT_TRUE(banner->pending().isEmpty());

    // The recorder must have flushed before the events are read on another connection.
    app.monitoring().recorder()->waitUntilWritten();
    EXPECT_EQ(AlarmEvents(historyPath_), std::vector<std::string>{"alarm|" + detail.toStdString()});
    // The application is dropped and dir_ is emptied and recreated, so the next case starts from
    // an empty directory.
    app_.reset();
    dir_.remove();
    ASSERT_TRUE(QDir().mkpath(dir_.path()));
  }
}

// The page shows what is stored, stores what is typed, and refuses a cell that
// is no number without storing anything.
TEST_F(InsightFeatureTest, TheAlarmsPageStoresLimitsAndRefusesWhatIsNoNumber) {
  // One stored number and one stored non-number. The non-number appears as an empty cell.
  Store(AlarmsKey, QStringLiteral("Ampere 3 low"), QStringLiteral("0.5"));
  Store(AlarmsKey, QStringLiteral("Ampere 3 high"), QStringLiteral("not a number"));
  Application& app = Start();
  AlarmsPage* page = app.insight().alarmsPage();
  ASSERT_NE(page, nullptr);
  QTableWidget* table = page->table();
  // Rows are indexed by quantity. Columns are 0 low, 1 high, 2 hysteresis and 3 delay, as the
  // stored keys below confirm.
  const int ampere3 = int(IndexOf(Quantity::Ampere3));
  // Stored with a point, shown with the decimal comma.
  EXPECT_EQ(table->item(ampere3, 0)->text(), QStringLiteral("0,5"));
  EXPECT_EQ(table->item(ampere3, 1)->text(), QString());
  EXPECT_EQ(table->verticalHeaderItem(int(IndexOf(Quantity::LoadPower)))->text(),
            QStringLiteral("Load power (W)"));

  const int load = int(IndexOf(Quantity::LoadPower));
  table->item(load, 1)->setText(QStringLiteral("250,5"));
  table->item(load, 2)->setText(QStringLiteral("10"));
  table->item(load, 3)->setText(QStringLiteral("x"));
  // The "x" in the delay cell makes save fail as a whole. The problem label names the row, and not
  // even the valid high value is written.
  EXPECT_FALSE(page->save());
  EXPECT_TRUE(page->problemLabel()->text().contains(QStringLiteral("Load power")));
  EXPECT_TRUE(Stored(AlarmsKey, QStringLiteral("Load power high")).isEmpty());

  table->item(load, 3)->setText(QStringLiteral("2"));
  page->linkLostBox()->setChecked(true);
  ASSERT_TRUE(page->save());
  // Saved values go back with a point. Untouched empty cells stay empty, and the earlier Ampere 3
  // low is kept.
  EXPECT_EQ(Stored(AlarmsKey, QStringLiteral("Load power high")), QStringLiteral("250.5"));
  EXPECT_EQ(Stored(AlarmsKey, QStringLiteral("Load power delay")), QStringLiteral("2"));
  EXPECT_EQ(Stored(AlarmsKey, QStringLiteral("Ampere 3 low")), QStringLiteral("0.5"));
  EXPECT_EQ(Stored(AlarmsKey, QStringLiteral("Volt 1 low")), QString());
  EXPECT_EQ(Stored(AlarmsKey, QStringLiteral("Link lost")), QStringLiteral("true"));
  // Saving the page also writes the strip setting, as false here.
  EXPECT_EQ(Stored(InsightKey, EnergyStripName), QStringLiteral("false"));
  // In force at once.
  const AlarmLimits& limits = app.insight().alarms().config().limits[IndexOf(Quantity::LoadPower)];
  EXPECT_EQ(limits.high, 250.5);
  EXPECT_EQ(limits.hysteresis, 10);
  EXPECT_EQ(limits.delaySeconds, 2);
  EXPECT_TRUE(app.insight().alarms().config().linkLost);
}

}  // namespace
}  // namespace orvex::test
