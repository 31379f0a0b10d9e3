/*
 * Turns the simulator's command line into SimOptions, the help or version text, or an error
 * message, using QCommandLineParser. Every option that takes a value has a default string, so each
 * value goes through a range check even when not given. The first value out of range returns its
 * message, and no options are returned then.
 */
#include "sim_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cmath>
#include <optional>

namespace orvex {

namespace {

// Accepts only text that reads as a finite number within low and high, both ends included; e.g.
// "0.005" fails for a low of 0.01, and an infinite or NaN value fails too.
std::optional<double> NumberIn(const QString& text, double low, double high) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < low || value > high) return std::nullopt;
  return value;
}

// Accepts only a whole decimal number within low and high, both ends included; "1.5", empty text
// and numbers too large for int fail.
std::optional<int> CountIn(const QString& text, int low, int high) {
  bool ok = false;
  const int value = text.toInt(&ok);
  if (!ok || value < low || value > high) return std::nullopt;
  return value;
}

}  // namespace

// Each valued option is built as name, help text, value name and default; the defaults match those
// of SimOptions.
std::variant<SimOptions, SimInfo, QString> ParseSimOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Simulates the PV monitoring unit: sends 18-byte measurement frames of a PV day to "
      "every client and prints each command line it receives."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Shows this help."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Shows the version."));
  const QCommandLineOption port(QStringLiteral("port"),
                                QStringLiteral("TCP port to listen on, 0 for any free one "
                                               "(default 2000)."),
                                QStringLiteral("port"), QStringLiteral("2000"));
  const QCommandLineOption rate(QStringLiteral("rate"),
                                QStringLiteral("Frames per second, 0.01 to 1000 (default 1)."),
                                QStringLiteral("frames"), QStringLiteral("1"));
  const QCommandLineOption split(
      QStringLiteral("split"),
      QStringLiteral("Sends every write in two parts: 10 bytes, the rest half a frame later."));
  const QCommandLineOption burst(QStringLiteral("burst"),
                                 QStringLiteral("Gathers N frames into one write (default 1)."),
                                 QStringLiteral("N"), QStringLiteral("1"));
  const QCommandLineOption closeAfter(QStringLiteral("close-after"),
                                      QStringLiteral("Closes each connection after N frames."),
                                      QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption resetAfter(
      QStringLiteral("reset-after"),
      QStringLiteral("Resets each connection (TCP RST) after N frames."), QStringLiteral("N"),
      QStringLiteral("0"));
  const QCommandLineOption silenceAfter(
      QStringLiteral("silence-after"),
      QStringLiteral("Stops sending after N frames of each connection; the connection stays "
                     "open."),
      QStringLiteral("N"), QStringLiteral("0"));
  const QCommandLineOption silenceFor(
      QStringLiteral("silence-for"),
      QStringLiteral("With --silence-after: sends again after S seconds of silence (default: "
                     "never)."),
      QStringLiteral("S"), QStringLiteral("0"));
  const QCommandLineOption downFor(
      QStringLiteral("down-for"),
      QStringLiteral("With --close-after or --reset-after: after ending a connection, refuses "
                     "connections for S seconds, then listens again."),
      QStringLiteral("S"), QStringLiteral("0"));
  const QCommandLineOption startHour(QStringLiteral("start-hour"),
                                     QStringLiteral("Hour of the day of the first frame, 0 to 24 "
                                                    "(default 8)."),
                                     QStringLiteral("hour"), QStringLiteral("8"));
  const QCommandLineOption daySeconds(
      QStringLiteral("day-seconds-per-frame"),
      QStringLiteral("Seconds of the simulated day between two frames, 0 to 86400 (default 60)."),
      QStringLiteral("seconds"), QStringLiteral("60"));
  parser.addOptions({help, version, port, rate, split, burst, closeAfter, resetAfter, silenceAfter,
                     silenceFor, downFor, startHour, daySeconds});

  // Help and version come before any other check, as in the client.
  const bool parsed = parser.parse(arguments);
  // Help and version are looked at before the parse result, so they are shown even when the same
  // command line has an error.
  if (parser.isSet(help)) return SimInfo{parser.helpText()};
  if (parser.isSet(version)) {
    // The version text ends in a newline of its own, as main writes it with a flush and no line
    // end.
    return SimInfo{QCoreApplication::applicationName() + u' ' +
                   QCoreApplication::applicationVersion() + u'\n'};
  }
  // errorText describes an unknown option or an option missing its value.
  if (!parsed) return parser.errorText();
  // The simulator takes no positional arguments; the first one is named in the error.
  if (!parser.positionalArguments().isEmpty()) {
    return QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first());
  }

  SimOptions options;
  // Port 0 is allowed: the server then chooses a free port, and DeviceSimulator::port reports it.
  const auto portValue = CountIn(parser.value(port), 0, 65535);
  if (!portValue) return QStringLiteral("--port takes a number from 0 to 65535.");
  options.port = static_cast<quint16>(*portValue);
  // The limits keep the frame period between 1 ms and 100 s.
  const auto rateValue = NumberIn(parser.value(rate), 0.01, 1000.0);
  if (!rateValue) return QStringLiteral("--rate takes a number from 0.01 to 1000.");
  options.framesPerSecond = *rateValue;
  options.split = parser.isSet(split);
  // A burst of at least 1 makes every write hold at least one frame.
  const auto burstValue = CountIn(parser.value(burst), 1, 1000);
  if (!burstValue) return QStringLiteral("--burst takes a number from 1 to 1000.");
  options.burst = *burstValue;
  // The upper limit of one billion fits in an int; 0 means never.
  const auto closeValue = CountIn(parser.value(closeAfter), 0, 1'000'000'000);
  if (!closeValue) return QStringLiteral("--close-after takes a number of frames.");
  options.closeAfter = *closeValue;
  const auto resetValue = CountIn(parser.value(resetAfter), 0, 1'000'000'000);
  if (!resetValue) return QStringLiteral("--reset-after takes a number of frames.");
  options.resetAfter = *resetValue;
  const auto silenceValue = CountIn(parser.value(silenceAfter), 0, 1'000'000'000);
  if (!silenceValue) return QStringLiteral("--silence-after takes a number of frames.");
  options.silenceAfter = *silenceValue;
  // Fractions of a second are allowed; 0 keeps a silence for good.
  const auto silenceForValue = NumberIn(parser.value(silenceFor), 0.0, 86400.0);
  if (!silenceForValue) return QStringLiteral("--silence-for takes a number from 0 to 86400.");
  options.silenceFor = *silenceForValue;
  const auto downValue = NumberIn(parser.value(downFor), 0.0, 86400.0);
  if (!downValue) return QStringLiteral("--down-for takes a number from 0 to 86400.");
  options.downFor = *downValue;
  // Only a connection that ends itself, after --close-after or --reset-after, takes the server
  // down, so a down time without either would never be used.
  if (options.downFor > 0 && options.closeAfter == 0 && options.resetAfter == 0) {
    return QStringLiteral("--down-for needs --close-after or --reset-after.");
  }
  // Both 0 and 24 are accepted.
  const auto hourValue = NumberIn(parser.value(startHour), 0.0, 24.0);
  if (!hourValue) return QStringLiteral("--start-hour takes a number from 0 to 24.");
  options.startHour = *hourValue;
  // A value of 0 is allowed.
  const auto daySecondsValue = NumberIn(parser.value(daySeconds), 0.0, 86400.0);
  if (!daySecondsValue) {
    return QStringLiteral("--day-seconds-per-frame takes a number from 0 to 86400.");
  }
  options.daySecondsPerFrame = *daySecondsValue;
  // Only a command line with every value in range reaches this point.
  return options;
}

}  // namespace orvex
