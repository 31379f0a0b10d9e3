#include "application_fixture.h"

#include "app/unattended_monitoring.h"
#include "device/device_session.h"
#include "device/sim_process.h"
#include "log/log_file.h"
#include "log/measurement_log.h"
#include "monitoring/frame_records.h"
#include "monitoring/monitoring_settings.h"
#include "monitoring/reconnector.h"
#include "monitoring/stale_monitor.h"
#include "recorder/history_database.h"
#include "recorder/recorder.h"
#include "settings/settings_keys.h"
#include "ui/log/log_actions.h"
#include "ui/main/measure_panel.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/thermometer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>

namespace orvex::test {
namespace {

// Counts of the process itself, for the soak test.
long ResidentKiB() {
  // The first two fields of statm are the total and resident sizes in pages. Multiplying by the
  // page size in KiB gives KiB; for example, 3000 pages × 4 = 12 000 KiB with 4096-byte pages.
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// QDir's default filter includes "." and "..", hence the minus 2.
int OpenDescriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).count()) - 2; }

// The first column of the first row of `sql` on a plain connection to `path`.
std::string Query(const QString& path, const std::string& sql) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  std::string result;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0)) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  } else if (!statement) {
    result = std::string("error: ") + sqlite3_errmsg(db);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return result;
}

// The program against the simulator on 127.0.0.1, with short seconds.
class UnattendedMonitoringTest : public ApplicationTest {
 protected:
  void SetUp() override {
    ApplicationTest::SetUp();
    MakeStore()->RunFirstRunStep();
    Store(RootKey, "Interface IP", "127.0.0.1");
    // Six channels are enabled, including both temperatures, so stale marking can be seen on a
    // meter and on a thermometer.
    for (const char* name : {"Volt 1 enable", "Volt 2 enable", "Ampere 1 enable", "Ampere 3 enable",
                             "Temperature 1 enable", "Temperature 2 enable"}) {
      Store(RootKey, QString::fromLatin1(name), "true");
    }
    historyPath_ = dir_.filePath(QStringLiteral("data/history.sqlite3"));
    // With 20 ms per monitoring second, "3 s" of monitoring time passes in 60 ms.
    monitoringSecondMs_ = 20;
  }

  void PressConnect() { QTest::mouseClick(Find<QPushButton>("Connect"), Qt::LeftButton); }
  bool WaitForCaption(const QString& caption, int timeoutMs = 10000) {
    auto* button = Find<QPushButton>("Connect");
    return QTest::qWaitFor([&] { return button->text() == caption; }, timeoutMs);
  }
  QString DataAge() { return Find<QLabel>("DataAge")->text(); }
  // Both gauges must agree. During a transition, GaugesStale and GaugesFresh can both be false.
  bool GaugesStale() {
    return Find<AnalogMeter>("Volt1")->property("Stale").toBool() &&
           Find<ThermoMeter>("Thermo2")->property("Stale").toBool();
  }
  bool GaugesFresh() {
    return !Find<AnalogMeter>("Volt1")->property("Stale").toBool() &&
           !Find<ThermoMeter>("Thermo2")->property("Stale").toBool();
  }
  // recorderStart is set once the recorder has finished starting. On timeout the EXPECT fails, and
  // a default RecorderStart is returned.
  RecorderStart WaitForRecorder(Application& app) {
    const auto& start = app.monitoring().recorderStart();
    EXPECT_TRUE(QTest::qWaitFor([&] { return start.has_value(); }, 10000));
    return start.value_or(RecorderStart{});
  }
};

TEST_F(UnattendedMonitoringTest, ASilentDeviceTurnsStaleAndTheNextFrameFreshAgain) {
  SimProcess sim({"--rate", "50", "--silence-after", "10", "--silence-for", "1"});
  ASSERT_NE(sim.port(), 0);
  Application& app = Start(sim.port());
  QStringList texts;
  QObject::connect(&app.monitoring().staleMonitor(), &StaleMonitor::textChanged,
                   [&](const QString& t) { texts << t; });
  PressConnect();
  ASSERT_TRUE(WaitForCaption("Connected"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return GaugesStale(); }, 10000));
  EXPECT_TRUE(DataAge().startsWith("No data for ")) << DataAge().toStdString();
  const QString staleReadout = Find<QLineEdit>("DigVmeter1")->text();
  // Going stale keeps the last reading instead of zeroing it, and only greys it out.
  EXPECT_NE(staleReadout, "0,0");  // the last value stays
  EXPECT_TRUE(Find<QLineEdit>("DigVmeter1")->styleSheet().contains("#707070"));

  ASSERT_TRUE(QTest::qWaitFor([&] { return GaugesFresh(); }, 10000));
  EXPECT_TRUE(sim.lines().filter("sending to").size() == 1);
  EXPECT_EQ(DataAge(), QString());
  EXPECT_TRUE(Find<QLineEdit>("DigVmeter1")->styleSheet().contains("#00ff00"));
  // The count went on while stale: 3 s (60 ms here) and then whole seconds.
  ASSERT_GE(texts.size(), 3);
  // The first text appears at 3 stale seconds. The empty text last means the stale mark was lifted
  // by the next frame.
  EXPECT_EQ(texts.first(), "No data for 3 s");
  EXPECT_EQ(texts.last(), QString());
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(UnattendedMonitoringTest, StaleAfterZeroNeverMarksAnything) {
  // A stale-after of 0 disables the monitor, so even a silence produces no staleChanged.
  Store(MonitoringKey, StaleAfterName, "0");
  SimProcess sim({"--rate", "50", "--silence-after", "5", "--silence-for", "0.5"});
  Application& app = Start(sim.port());
  QSignalSpy changes(&app.monitoring().staleMonitor(), &StaleMonitor::staleChanged);
  PressConnect();
  ASSERT_TRUE(WaitForCaption("Connected"));
  // Once the simulator logs that it is sending again, its silence is over, so any stale change
  // would already have been seen.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !sim.lines().filter("sending to").isEmpty(); }, 10000));
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_TRUE(GaugesFresh());
  EXPECT_EQ(DataAge(), QString());
}

TEST_F(UnattendedMonitoringTest, ALostLinkIsTakenUpAgainWithoutABox) {
  Store(MonitoringKey, AutoReconnectName, "true");
  SimProcess sim({"--rate", "50", "--close-after", "5", "--down-for", "0.5"});
  Application& app = Start(sim.port());
  QStringList texts;
  QObject::connect(&app.monitoring().reconnector(), &Reconnector::textChanged,
                   [&](const QString& t) { texts << t; });
  int established = 0;
  QObject::connect(&app.session(), &DeviceSession::linkStateChanged,
                   [&](LinkState, LinkChange change) {
                     if (change == LinkChange::Established) ++established;
                   });
  PressConnect();
  // Two establishments: the first press and the automatic reconnect after the device closed the
  // link.
  ASSERT_TRUE(QTest::qWaitFor([&] { return established >= 2; }, 20000));
  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_TRUE(app.session().MeasureTimer().isActive());  // logging resumes
  // The first retry waits 1 s after the device closes the link. After a refused attempt while the
  // device is down, the wait shown is 2 s.
  EXPECT_EQ(texts.first(), "Reconnecting in 1 s: closed by the device");
  EXPECT_TRUE(texts.contains("Reconnecting in 2 s: connection refused"))
      << texts.join('|').toStdString();
  EXPECT_EQ(texts.last(), QString());
  EXPECT_EQ(DataAge(), QString());
}

TEST_F(UnattendedMonitoringTest, WithoutAutoReconnectALostLinkStaysLost) {
  SimProcess sim({"--rate", "50", "--close-after", "3", "--down-for", "0.1"});
  Application& app = Start(sim.port());
  PressConnect();
  ASSERT_TRUE(WaitForCaption("Connected"));
  ASSERT_TRUE(sim.waitForLine(QStringLiteral("listening again on port %1").arg(sim.port()), 10000));
  // 300 ms is 15 monitoring seconds at 20 ms each, enough for any retry that would have been
  // scheduled.
  QTest::qWait(300);  // 15 seconds of the schedule here
  EXPECT_EQ(app.session().state(), LinkState::Disconnected);
  // The simulator saw exactly one client connect and one disconnect, so nothing reconnected.
  EXPECT_EQ(sim.lines().filter("connected").filter("client").size(), 2);  // one in, one out
  EXPECT_EQ(DataAge(), QString());
}

// An automatic attempt that the user's press overtakes is the user's own: its
// failure shows the specified box.
TEST_F(UnattendedMonitoringTest, APressOfConnectEndsTheAutomaticAttempts) {
  Store(MonitoringKey, AutoReconnectName, "true");
  SimProcess sim({"--rate", "50", "--close-after", "3", "--down-for", "30"});
  // Real seconds here, so the reconnector is still waiting when the second press arrives. The
  // device stays down for 30 s, so the user's attempt is refused.
  monitoringSecondMs_ = 1000;
  Application& app = Start(sim.port());
  PressConnect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.monitoring().reconnector().waiting(); }, 10000));
  EXPECT_TRUE(DataAge().startsWith("Reconnecting in 1 s")) << DataAge().toStdString();
  PressConnect();  // the user's own attempt, refused while the device is down
  // The press cancels the pending automatic attempt at once. Its failure then shows the ordinary
  // failure box.
  EXPECT_FALSE(app.monitoring().reconnector().waiting());
  ASSERT_TRUE(WaitForCaption("DisConnected"));
  EXPECT_EQ(prompts_.texts(), std::vector<QString>{"Failed to join network !"});
  // 1.5 s outlasts the 1 s retry that was pending, so no attempt runs.
  QTest::qWait(1500);
  EXPECT_EQ(app.session().state(), LinkState::Disconnected);
  EXPECT_EQ(DataAge(), QString());
}

// 200 links lost and taken up again: no descriptor and no memory left behind.
TEST_F(UnattendedMonitoringTest, TwoHundredReconnectionsLeaveMemoryAndDescriptorsFlat) {
  Store(MonitoringKey, AutoReconnectName, "true");
  // A 2 ms monitoring second and a simulator closing quickly make 200 cycles fit into the timeout.
  monitoringSecondMs_ = 2;
  SimProcess sim({"--rate", "500", "--close-after", "2", "--down-for", "0.01"});
  Application& app = Start(sim.port());
  int established = 0;
  long residentAt20 = 0;
  int descriptorsAt20 = 0;
  QObject::connect(&app.session(), &DeviceSession::linkStateChanged,
                   [&](LinkState, LinkChange change) {
                     if (change != LinkChange::Established) return;
                     // The baseline is taken at the 20th link rather than at start, so startup
                     // allocations are not counted as growth.
                     if (++established == 20) {
                       residentAt20 = ResidentKiB();
                       descriptorsAt20 = OpenDescriptors();
                     }
                   });
  PressConnect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return established >= 200; }, 120000)) << established;
  const long residentAt200 = ResidentKiB();
  const int descriptorsAt200 = OpenDescriptors();
  std::cout << "reconnection soak: resident " << residentAt20 << " KiB after 20 cycles, "
            << residentAt200 << " KiB after 200; descriptors " << descriptorsAt20 << " and "
            << descriptorsAt200 << "\n";
  // Allows one descriptor and under 3 MiB of resident growth between cycle 20 and cycle 200.
  EXPECT_LE(descriptorsAt200, descriptorsAt20 + 1);
  EXPECT_LT(residentAt200 - residentAt20, 3 * 1024);
  EXPECT_TRUE(prompts_.boxes.empty());
}

// Every frame the session announced comes back from the database and computes
// to the same readings, bit for bit.
TEST_F(UnattendedMonitoringTest, EveryRecordedFrameComputesAgainToWhatWasShown) {
  // Temperature offsets typed with a decimal comma become part of the frame context.
  Store(RootKey, "Tmp1", "1,25");
  Store(RootKey, "Tmp2", "-0,5");
  SimProcess sim({"--rate", "100", "--burst", "3", "--start-hour", "11"});
  Application& app = Start(sim.port());
  // The recorder must be running before connecting, or the first shown frames would be missing
  // from the database.
  ASSERT_TRUE(WaitForRecorder(app).failure.isEmpty());
  std::vector<FrameReadings> shown;
  QObject::connect(&app.session(), &DeviceSession::readingsReceived,
                   [&](const FrameReadings& r) { shown.push_back(r); });
  PressConnect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= 30; }, 10000));
  // The offset typed anew takes effect with the next frame, and is recorded once.
  Find<QLineEdit>("Tmp1")->setText("2,5");
  const std::size_t before = shown.size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown.size() >= before + 30; }, 10000));
  // The second press disconnects. waitUntilWritten then makes sure every announced frame has
  // reached the database.
  PressConnect();
  app.monitoring().recorder()->waitUntilWritten();

  auto db = HistoryDatabase::Open(historyPath_).db;
  const auto stored = db->framesBetween(0, std::numeric_limits<std::int64_t>::max() / 256);
  ASSERT_EQ(stored.size(), shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    const FrameReadings again = Recompute(stored[i].frame, stored[i].context);
    const FrameReadings& was = shown[i];
    ASSERT_EQ(again.bytes, was.bytes);
    EXPECT_EQ(again.receivedUtcMs, was.receivedUtcMs);
    EXPECT_EQ(again.parity, was.parity);
    EXPECT_EQ(again.enabled, was.enabled);
    EXPECT_EQ(again.complete, was.complete);
    for (ChannelId channel : kAllChannels) {
      ASSERT_EQ(again.readings[channel].has_value(), was.readings[channel].has_value());
      if (!was.readings[channel]) continue;
      // The floats are compared bytewise, so even a difference that == ignores, such as -0 versus
      // 0, fails.
      EXPECT_EQ(std::memcmp(&again.readings[channel]->value, &was.readings[channel]->value,
                            sizeof(float)),
                0);
      EXPECT_EQ(again.readings[channel]->position, was.readings[channel]->position);
      EXPECT_EQ(again.readings[channel]->text, was.readings[channel]->text);
    }
  }
  EXPECT_EQ(Query(historyPath_, "SELECT count(*) FROM frame_contexts"), "2");
  EXPECT_EQ(Query(historyPath_, "SELECT temperature1_offset FROM frame_contexts ORDER BY id DESC"),
            "2,5");
}

TEST_F(UnattendedMonitoringTest, LogRowsAndEventsAreRecordedWithTheirDataAge) {
  SimProcess sim({"--rate", "50", "--silence-after", "20"});
  Application& app = Start(sim.port());
  ASSERT_TRUE(WaitForRecorder(app).failure.isEmpty());
  QSignalSpy frames(&app.session(), &DeviceSession::readingsReceived);
  PressConnect();
  ASSERT_TRUE(WaitForCaption("Connected"));
  // Quick ticks only once a frame is there: a row before the first frame has
  // no data age, however fast the machine.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !frames.isEmpty(); }, 10000));
  app.session().MeasureTimer().setInterval(30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return GaugesStale(); }, 10000));
  const int rowsWhenStale = app.log().loggedRows();
  // At least two rows are logged while stale, to carry a large data age.
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.log().loggedRows() >= rowsWhenStale + 2; }, 10000));
  QTest::mouseClick(Find<QPushButton>("VrShadowButton1"), Qt::LeftButton);  // Clear log
  // The fake save dialog returns this name when Save As is clicked.
  logDialogs_.saveNames << dir_.filePath("saved.log");
  QTest::mouseClick(Find<QToolButton>("SaveAs"), Qt::LeftButton);
  PressConnect();
  app.monitoring().recorder()->waitUntilWritten();

  const std::string kinds = Query(historyPath_, "SELECT group_concat(kind, ',') FROM events");
  // Events come back in id order, so this checks their sequence, from link up to the user's
  // disconnect.
  EXPECT_EQ(kinds, "link up,stale start,clear,save,stale end,link down") << kinds;
  EXPECT_EQ(Query(historyPath_, "SELECT detail FROM events WHERE kind = 'save'"),
            dir_.filePath("saved.log").toStdString());
  EXPECT_EQ(Query(historyPath_, "SELECT detail FROM events WHERE kind = 'link down'"),
            "closed by the user");
  // Rows logged while stale carry the age of the newest frame behind them.
  const long staleMs = std::stol(Query(historyPath_, "SELECT max(data_age_ms) FROM log_rows"));
  // The largest age exceeds 3 monitoring seconds (60 ms here), which only rows logged while stale
  // can reach.
  EXPECT_GT(staleMs, 3 * monitoringSecondMs_);
  EXPECT_EQ(Query(historyPath_, "SELECT count(*) FROM log_rows WHERE data_age_ms IS NULL"), "0");
}

TEST_F(UnattendedMonitoringTest, ASecondInstanceReportsTheLockOnceAndLogsInMemory) {
  // A recorder on the same path holds the database before the application starts. It stays alive
  // for the whole test, so the lock holds.
  Recorder first([&] {
    RecorderOptions options;
    options.databasePath = historyPath_;
    return options;
  }());
  first.start();
  first.waitUntilWritten();
  QTest::qWait(50);
  SimProcess sim({"--rate", "50"});
  Application& app = Start(sim.port());
  const RecorderStart start = WaitForRecorder(app);
  EXPECT_TRUE(start.failure.contains("locked by another instance of the client"));
  EXPECT_EQ(DataAge(), "History not recorded: locked by another instance of the client");
  // The lock is reported in exactly one box. The later logging checks that no further box appears.
  ASSERT_EQ(prompts_.boxes.size(), 1u);
  EXPECT_TRUE(prompts_.boxes[0].text.endsWith("The log goes on in memory only."));
  PressConnect();
  ASSERT_TRUE(WaitForCaption("Connected"));
  app.session().MeasureTimer().setInterval(30);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.log().loggedRows() >= 3; }, 10000));
  EXPECT_EQ(prompts_.boxes.size(), 1u);
}

TEST_F(UnattendedMonitoringTest, ADamagedDatabaseIsSetAsideAndANewOneStarted) {
  QDir().mkpath(QFileInfo(historyPath_).absolutePath());
  {
    QFile garbage(historyPath_);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 8192 bytes of 0x7F, which are no SQLite file. The set-aside copy must keep exactly that
    // size.
    garbage.write(QByteArray(8192, '\x7F'));
  }
  Application& app = Start();
  const RecorderStart start = WaitForRecorder(app);
  EXPECT_TRUE(start.failure.isEmpty());
  ASSERT_FALSE(start.setAsideAs.isEmpty());
  EXPECT_EQ(QFileInfo(start.setAsideAs).size(), 8192);
  ASSERT_EQ(prompts_.boxes.size(), 1u);
  EXPECT_TRUE(prompts_.boxes[0].text.contains(start.setAsideAs));
  // The new database carries schema version 1.
  EXPECT_EQ(Query(historyPath_, "PRAGMA user_version"), "1");
}

// The program killed while logging: the next start offers the rows and builds
// the same table again, cell for cell.
TEST_F(UnattendedMonitoringTest, AfterAKillTheNextStartRestoresTheLog) {
  SimProcess sim({"--rate", "50"});
  QProcess child;
  child.start(
      QStringLiteral(ORVEX_CRASH_CHILD),
      {historyPath_, dir_.filePath(QStringLiteral("orvex.ini")), QString::number(sim.port())});
  ASSERT_TRUE(child.waitForStarted(5000));
  QList<QStringList> rows;
  QByteArray pending;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        pending += child.readAllStandardOutput();
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
          // mid(1) drops the "row N" field, leaving the row's eleven cells.
          rows << QString::fromUtf8(pending.first(end)).split('\t').mid(1);
          pending.remove(0, end + 1);
        }
        return rows.size() >= 8;
      },
      30000));
  ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
  ASSERT_TRUE(child.waitForFinished(5000));
  // Lines printed before the kill are drained too. Each one was already committed.
  pending += child.readAllStandardOutput();
  for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
    rows << QString::fromUtf8(pending.first(end)).split('\t').mid(1);
    pending.remove(0, end + 1);
  }

  // Answers yes to the restore question.
  prompts_.answer = true;
  Application& app = Start(sim.port());
  bool restored = false;
  QObject::connect(&app.monitoring(), &UnattendedMonitoring::logRestored, [&] { restored = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return restored; }, 10000));
  const auto questions = prompts_.texts(FakePrompts::Kind::Question);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_TRUE(questions[0].startsWith("The log of the last run was not saved: "));
  EXPECT_TRUE(questions[0].endsWith(" Restore them into the log?"));

  const LogTable& table = app.log().table();
  // Row 0 is the header and the last row is the empty one, hence the minus 2. Rows committed but
  // not yet printed when the child died make restoredRows at least the printed count.
  const int restoredRows = table.rowCount() - 2;
  ASSERT_GE(restoredRows, rows.size());
  EXPECT_TRUE(questions[0].contains(QStringLiteral(": %1 rows from ").arg(restoredRows)));
  EXPECT_EQ(app.log().loggedRows(), restoredRows);
  EXPECT_EQ(table.cell(0, 0), "Date");
  EXPECT_EQ(table.cell(10, 0), "Temperature 2");
  for (int row = 1; row <= rows.size(); ++row) {
    for (int column = 0; column < 11; ++column) {
      // cell takes column first, then row. Printed row r sits at table row r, after the header.
      ASSERT_EQ(table.cell(column, row), rows[row - 1][column]) << row << "," << column;
    }
  }
  EXPECT_TRUE(table.rowIsEmpty(table.rowCount() - 1));

  // Answered: the next start asks nothing.
  app.mainWindow()->close();
  prompts_.clear();
  Application& again = Start(sim.port());
  WaitForRecorder(again);
  QTest::qWait(50);
  EXPECT_TRUE(prompts_.texts(FakePrompts::Kind::Question).empty());
  EXPECT_EQ(again.log().table().rowCount(), 2);
}

// Clear, a file opened, rows logged over it and after it, ticks during the load:
// the restore gives back exactly the table the ended run had.
TEST_F(UnattendedMonitoringTest, ARestoreRebuildsTheTableWithItsClearsAndOpenedFiles) {
  // A file of 3 logged rows with a 12th column, written beforehand.
  const QString file = dir_.filePath("earlier.log");
  {
    // 12 columns and 5 rows: a header, 3 data rows and an empty last row. Each column gets its own
    // width so the restore can be checked for them.
    LogTable table(12, 5);
    for (int column = 0; column < 12; ++column) table.setColumnWidth(column, 70 + column);
    for (int row = 0; row < 4; ++row) {
      std::vector<QString> cells;
      for (int column = 0; column < 12; ++column)
        cells.push_back(QStringLiteral("f%1.%2").arg(row).arg(column));
      table.setRow(row, cells);
    }
    SaveLogFile(table, file);
  }
  SimProcess sim({"--rate", "50"});
  Application& app = Start(sim.port());
  ASSERT_TRUE(WaitForRecorder(app).failure.isEmpty());
  PressConnect();
  ASSERT_TRUE(WaitForCaption("Connected"));
  app.session().MeasureTimer().setInterval(15);
  // The target is taken relative to the rows already logged when waitRows is called.
  const auto waitRows = [&](int more) {
    const int target = app.log().loggedRows() + more;
    return QTest::qWaitFor([&] { return app.log().loggedRows() >= target; }, 10000);
  };
  ASSERT_TRUE(waitRows(4));
  QTest::mouseClick(Find<QPushButton>("VrShadowButton1"), Qt::LeftButton);
  ASSERT_TRUE(waitRows(2));
  logDialogs_.openNames << file;
  // The hook runs during the load, letting ticks log rows while the file is being opened.
  logDialogs_.whileWorking = [&] { QTest::qWait(60); };  // ticks go on during the load
  QTest::mouseClick(Find<QToolButton>("Open"), Qt::LeftButton);
  logDialogs_.whileWorking = nullptr;
  ASSERT_TRUE(waitRows(3));
  PressConnect();
  app.monitoring().recorder()->waitUntilWritten();
  // The copy is built from each row's bytes rather than by copying the table, giving an
  // independent snapshot to compare against after restarting.
  const LogTable before = [&] {
    LogTable copy(app.log().table().shape());
    for (int row = 0; row < app.log().table().rowCount(); ++row) {
      copy.setRowRecord(row, app.log().table().row(row).bytes());
    }
    return copy;
  }();
  const int loggedBefore = app.log().loggedRows();

  prompts_.answer = true;
  Application& next = Start(sim.port());  // the run above never closed
  bool restored = false;
  QObject::connect(&next.monitoring(), &UnattendedMonitoring::logRestored,
                   [&] { restored = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return restored; }, 10000));
  // Table equality covers the clear, the opened file's 12 columns and the rows logged during and
  // after the load.
  EXPECT_TRUE(next.log().table() == before);
  EXPECT_EQ(next.log().loggedRows(), loggedBefore);
  EXPECT_EQ(next.log().table().columnCount(), 12);
}

}  // namespace
}  // namespace orvex::test
