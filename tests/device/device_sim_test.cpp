/*
 * Checks the simulated PV day and the device simulator process against the client's own decoding.
 * The PvDay tests build frames with EncodePvFrame from PvValuesAt and read them back through
 * DecodeFrame and ComputeReading, so the model is judged by the numbers a client would show. The
 * DeviceSimulator tests start the simulator through SimProcess or QProcess and talk to it over a
 * local TCP socket. They compare the frames it sends, the lines it prints and its exit codes with
 * what its options ask for.
 */
#include "device/measurement_frame.h"
#include "pv_day.h"
#include "sim_process.h"
#include "support/test_printers.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace orvex {
namespace {

using test::SimProcess;

// The nine values a frame shows, decoded as the client decodes them.
std::array<float, kChannelCount> Decoded(const std::array<std::uint8_t, kFrameSize>& frame) {
  // Decodes with offset 0 and a full stop as separator, so temperatures carry no user offset; only
  // the float value of each reading is kept, and its text and position are dropped.
  const auto raw = DecodeFrame(frame);
  std::array<float, kChannelCount> values{};
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    values[i] = ComputeReading(kAllChannels[i], raw[kAllChannels[i]], 0.0L, QLatin1Char('.')).value;
  }
  return values;
}

// Indexes the array Decoded returns, which follows kAllChannels order: three voltages, four
// currents, two temperatures. If the enumerators were reordered, every check below would read the
// wrong channel.
enum Field {
  kPvVolt,
  kBatteryVolt,
  kLoadVolt,
  kPvAmp,
  kRegulatorAmp,
  kBatteryAmp,
  kLoadAmp,
  kTemp1,
  kTemp2
};

// Sweeps the whole hours 0 to 23, checking bounds that hold at any time of day. For the night
// hours it also checks that the panel side reads nearly zero. Noon is then checked for strong
// charging.
TEST(PvDay, EveryHourShowsPlausibleValues) {
  for (int hour = 0; hour < 24; ++hour) {
    SCOPED_TRACE(hour);
    const auto values = Decoded(EncodePvFrame(PvValuesAt(hour)));
    EXPECT_GE(values[kBatteryVolt], 11.0f);
    EXPECT_LE(values[kBatteryVolt], 15.0f);
    EXPECT_LT(values[kLoadVolt], values[kBatteryVolt]);
    EXPECT_GT(values[kLoadVolt], 11.0f);
    EXPECT_GT(values[kLoadAmp], 0.5f);
    EXPECT_LE(values[kRegulatorAmp], values[kPvAmp]);
    EXPECT_NEAR(values[kTemp1], 25.0f, 6.0f);
    EXPECT_NEAR(values[kTemp2], 25.0f, 12.0f);
    // Hours up to 6 and from 18 count as night, so hour 6 must already show a PV voltage below 1
    // and a battery current below 0.01.
    const bool night = hour <= 6 || hour >= 18;
    if (night) {
      EXPECT_LT(values[kPvVolt], 1.0f);
      EXPECT_LT(values[kPvAmp], 0.01f);
      EXPECT_LT(values[kBatteryAmp], 0.01f);
    }
  }
  const auto noon = Decoded(EncodePvFrame(PvValuesAt(12)));
  EXPECT_GT(noon[kPvVolt], 18.0f);
  EXPECT_GT(noon[kPvAmp], 5.0f);
  EXPECT_GT(noon[kBatteryAmp], 3.0f);
  EXPECT_GT(noon[kBatteryVolt], 13.5f);
}

TEST(PvDay, PvRisesInTheMorningAndFallsInTheAfternoon) {
  float previousVolts = 0;
  float previousAmps = 0;
  // Both previous values start at 0, so the first half hour after dawn (6.5) must already show
  // some PV current. Currents must rise strictly, while voltages may level off.
  for (double hour = 6.5; hour <= 12.0; hour += 0.5) {
    const auto values = Decoded(EncodePvFrame(PvValuesAt(hour)));
    EXPECT_GE(values[kPvVolt], previousVolts) << hour;
    EXPECT_GT(values[kPvAmp], previousAmps) << hour;
    previousVolts = values[kPvVolt];
    previousAmps = values[kPvAmp];
  }
  // The afternoon loop continues from the values left at hour 12, so 12.5 must not exceed noon.
  for (double hour = 12.5; hour <= 17.5; hour += 0.5) {
    const auto values = Decoded(EncodePvFrame(PvValuesAt(hour)));
    EXPECT_LE(values[kPvVolt], previousVolts) << hour;
    EXPECT_LT(values[kPvAmp], previousAmps) << hour;
    previousVolts = values[kPvVolt];
    previousAmps = values[kPvAmp];
  }
}

TEST(PvDay, FramesCarryTheValuesWithinOneStepOfTheDecoding) {
  const PvValues values = PvValuesAt(10.25);
  const auto decoded = Decoded(EncodePvFrame(values));
  const std::array<double, kChannelCount> wanted = {
      values.pvVoltage,   values.batteryVoltage,   values.loadVoltage,
      values.pvCurrent,   values.regulatorCurrent, values.batteryCurrent,
      values.loadCurrent, values.temperature1,     values.temperature2};
  // One quantisation step per kind is the tolerance. A voltage count is 30 × 3.3 / 4096 ≈ 0.0242,
  // a current count 3.3 / 4096 ≈ 0.000806, and a temperature count 0.0625.
  const double voltStep = 30 * 3.3 / 4096;
  const double ampStep = 3.3 / 4096;
  const std::array<double, kChannelCount> step = {voltStep, voltStep, voltStep, ampStep, ampStep,
                                                  ampStep,  ampStep,  0.0625,   0.0625};
  for (std::size_t i = 0; i < kChannelCount; ++i) {
    EXPECT_NEAR(decoded[i], wanted[i], step[i]) << "field " << i;
  }
}

TEST(PvDay, FramesFollowTheSimulatedClock) {
  // Starts at 23.5 h with 1800 s of simulated time per frame, so frame 3 lies 3 × 0.5 h later, at
  // 25.0 h, and must wrap to 1 h on the next day.
  const PvDay day(23.5, 1800.0);
  EXPECT_DOUBLE_EQ(day.hourOfFrame(0), 23.5);
  EXPECT_DOUBLE_EQ(day.hourOfFrame(3), 25.0);
  EXPECT_EQ(day.frame(3), EncodePvFrame(PvValuesAt(1.0)));  // the next day, at one
  EXPECT_EQ(EncodePvFrame(PvValuesAt(25.0)), EncodePvFrame(PvValuesAt(1.0)));
}

// --- the simulator as a process ---------------------------------------------

TEST(DeviceSimulator, PrintsEveryCommandLineItReceives) {
  // Sends three pieces about 30 ms apart. The first command is split across two writes ("CMD1"
  // then "01"), the second piece also carries a whole command, and the last holds a control byte,
  // which must be printed escaped as \x01. The waits give the simulator a chance to read each
  // piece on its own.
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("20")});
  ASSERT_NE(sim.port(), 0);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, sim.port());
  ASSERT_TRUE(client.waitForConnected(3000));
  for (const QByteArray& part : {QByteArrayLiteral("CMD1"), QByteArrayLiteral("01\rCMD000\r"),
                                 QByteArrayLiteral("\x01x\r")}) {
    client.write(part);
    client.flush();
    QTest::qWait(30);
  }
  // Waiting for the last command's line makes sure all three have been printed before the lines
  // are filtered.
  ASSERT_TRUE(sim.waitForLine(QStringLiteral("command: \\x01x")));
  const QStringList commands = sim.lines().filter(QStringLiteral("command"));
  EXPECT_EQ(commands,
            (QStringList{QStringLiteral("command: CMD101"), QStringLiteral("command: CMD000"),
                         QStringLiteral("command: \\x01x")}));
}

TEST(DeviceSimulator, SendsItsFramesToAPlainClient) {
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--burst"),
                  QStringLiteral("2"), QStringLiteral("--start-hour"), QStringLiteral("13")});
  ASSERT_NE(sim.port(), 0);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, sim.port());
  ASSERT_TRUE(client.waitForConnected(3000));
  // Four frames of 18 bytes each are awaited. They are then compared byte for byte with those of a
  // PvDay that starts at 13 h and advances 60 s per frame.
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() >= 4 * 18; }, 3000));
  const QByteArray bytes = client.read(4 * 18);
  const PvDay day(13.0, 60.0);
  for (int i = 0; i < 4; ++i) {
    const auto frame = day.frame(static_cast<quint64>(i));
    EXPECT_EQ(bytes.sliced(18 * i, 18), QByteArray(reinterpret_cast<const char*>(frame.data()), 18))
        << "frame " << i;
  }
}

TEST(DeviceSimulator, InterruptEndsItCleanlyWithAClientConnected) {
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50")});
  ASSERT_NE(sim.port(), 0);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, sim.port());
  ASSERT_TRUE(client.waitForConnected(3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return client.bytesAvailable() > 0; }, 3000));

  // At least one frame has arrived by now, so the interrupt hits a live connection. The simulator
  // must then exit normally with code 0, print "stopped" last and close the client's socket.
  ASSERT_TRUE(sim.interrupt());
  EXPECT_EQ(sim.process().exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sim.process().exitCode(), 0);
  EXPECT_EQ(sim.lines().last(), QStringLiteral("stopped"));
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 3000));
}

// The frames a plain client reads until the simulator closes the connection.
int FramesUntilClosed(QTcpSocket& client) {
  // Bytes are drained inside the wait predicate, so data arriving during the wait is counted, and
  // the final readAll picks up whatever came with the close. The helper returns -1 if the link is
  // still up after 10 s. Integer division drops a partial frame, so 95 bytes count as 5 frames.
  qint64 bytes = 0;
  const bool closed = QTest::qWaitFor(
      [&] {
        bytes += client.readAll().size();
        return client.state() == QAbstractSocket::UnconnectedState;
      },
      10000);
  if (!closed) return -1;
  return static_cast<int>((bytes + client.readAll().size()) / 18);
}

TEST(DeviceSimulator, FallsSilentWithTheLinkUpAndSendsAgainLater) {
  // Expects 5 frames in all, with a 0.2 s pause after the third. The log must show the silence,
  // the resumption and the close in that order. The client's local port identifies the connection
  // in the "silent to" line.
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--silence-after"),
                  QStringLiteral("3"), QStringLiteral("--silence-for"), QStringLiteral("0.2"),
                  QStringLiteral("--close-after"), QStringLiteral("5")});
  ASSERT_NE(sim.port(), 0);
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, sim.port());
  ASSERT_TRUE(client.waitForConnected(3000));
  const quint16 localPort = client.localPort();
  EXPECT_EQ(FramesUntilClosed(client), 5);
  const QStringList lines = sim.lines();
  // Returns the position of the first line starting with the given prefix, or -1 when no line
  // does.
  const auto index = [&](const QString& start) {
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (lines[i].startsWith(start)) return i;
    }
    return qsizetype{-1};
  };
  EXPECT_TRUE(
      lines.contains(QStringLiteral("silent to 127.0.0.1:%1 after 3 frames").arg(localPort)));
  EXPECT_LT(index(QStringLiteral("silent to")), index(QStringLiteral("sending to")));
  EXPECT_LT(index(QStringLiteral("sending to")), index(QStringLiteral("closing")));
}

TEST(DeviceSimulator, RefusesConnectionsForAWhileAfterEndingOne) {
  // Runs two rounds. In each, the connection ends after 2 frames and the simulator stays down for
  // 0.5 s. Round 0 also checks that a connection is refused while down. The simulator must report
  // listening on the same port within 5 s before the next round connects.
  SimProcess sim({QStringLiteral("--rate"), QStringLiteral("50"), QStringLiteral("--close-after"),
                  QStringLiteral("2"), QStringLiteral("--down-for"), QStringLiteral("0.5")});
  ASSERT_NE(sim.port(), 0);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, sim.port());
    ASSERT_TRUE(client.waitForConnected(3000));
    EXPECT_EQ(FramesUntilClosed(client), 2);
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("down for 0.5 s")));
    if (round == 0) {
      QTcpSocket refused;
      refused.connectToHost(QHostAddress::LocalHost, sim.port());
      EXPECT_FALSE(refused.waitForConnected(3000));
      EXPECT_EQ(refused.error(), QAbstractSocket::ConnectionRefusedError);
    }
    ASSERT_TRUE(
        sim.waitForLine(QStringLiteral("listening again on port %1").arg(sim.port()), 5000));
    sim.lines();
  }
}

TEST(DeviceSimulator, RefusesABadCommandLineWithAClearMessage) {
  // Each row pairs a bad command line with its exact message. Every row must end the process with
  // code 2, the message alone on standard error and nothing on standard output. The --down-for 2
  // row is a valid number but lacks the option it depends on.
  struct Row {
    QStringList arguments;
    QString message;
  };
  const QList<Row> rows = {
      {{QStringLiteral("--rate"), QStringLiteral("0")},
       QStringLiteral("--rate takes a number from 0.01 to 1000.")},
      {{QStringLiteral("--rate"), QStringLiteral("fast")},
       QStringLiteral("--rate takes a number from 0.01 to 1000.")},
      {{QStringLiteral("--port"), QStringLiteral("70000")},
       QStringLiteral("--port takes a number from 0 to 65535.")},
      {{QStringLiteral("--burst"), QStringLiteral("0")},
       QStringLiteral("--burst takes a number from 1 to 1000.")},
      {{QStringLiteral("--close-after"), QStringLiteral("-1")},
       QStringLiteral("--close-after takes a number of frames.")},
      {{QStringLiteral("--start-hour"), QStringLiteral("25")},
       QStringLiteral("--start-hour takes a number from 0 to 24.")},
      {{QStringLiteral("--silence-after"), QStringLiteral("x")},
       QStringLiteral("--silence-after takes a number of frames.")},
      {{QStringLiteral("--down-for"), QStringLiteral("-1")},
       QStringLiteral("--down-for takes a number from 0 to 86400.")},
      {{QStringLiteral("--down-for"), QStringLiteral("2")},
       QStringLiteral("--down-for needs --close-after or --reset-after.")},
      {{QStringLiteral("--loud")}, QStringLiteral("Unknown option 'loud'.")},
      {{QStringLiteral("extra")}, QStringLiteral("Unexpected argument 'extra'.")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
    QProcess process;
    process.start(QStringLiteral(ORVEX_DEVICE_SIM), row.arguments);
    ASSERT_TRUE(process.waitForFinished(3000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()).trimmed(), row.message);
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
  }
}

// Help and version must win even when other arguments are invalid, such as --rate 0 or the unknown
// --loud. They must exit with code 0 and print only the usage or the version line; -h and -v are
// the short forms.
TEST(DeviceSimulator, AnswersHelpAndVersionBeforeAnyOtherCheck) {
  struct Row {
    QStringList arguments;
    bool help;
  };
  const QList<Row> rows = {
      {{QStringLiteral("--help")}, true},
      {{QStringLiteral("--rate"), QStringLiteral("0"), QStringLiteral("-h")}, true},
      {{QStringLiteral("--version")}, false},
      {{QStringLiteral("--loud"), QStringLiteral("-v")}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());
    QProcess process;
    process.start(QStringLiteral(ORVEX_DEVICE_SIM), row.arguments);
    ASSERT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitCode(), 0);
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (row.help) {
      EXPECT_TRUE(out.startsWith(QStringLiteral("Usage: "))) << out.toStdString();
      EXPECT_TRUE(out.contains(QStringLiteral("--port <port>")));
      EXPECT_TRUE(out.contains(QStringLiteral("-v, --version")));
    } else {
      EXPECT_EQ(out, QStringLiteral("orvex-device-sim " ORVEX_VERSION "\n"));
    }
  }
}

TEST(DeviceSimulator, ReportsAPortInUse) {
  // Port 0 lets the system pick a free port, which is then held. Handed the same port, the
  // simulator must fail with code 1 and name the port in its error.
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
  QProcess process;
  process.start(QStringLiteral(ORVEX_DEVICE_SIM),
                {QStringLiteral("--port"), QString::number(holder.serverPort())});
  ASSERT_TRUE(process.waitForFinished(3000));
  EXPECT_EQ(process.exitCode(), 1);
  EXPECT_TRUE(
      QString::fromUtf8(process.readAllStandardError())
          .startsWith(QStringLiteral("Cannot listen on port %1: ").arg(holder.serverPort())));
}

}  // namespace
}  // namespace orvex
