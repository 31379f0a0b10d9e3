/*
 * Turns the client's command line into either start options or an answer given without starting.
 * Both entry points register the same options through ClientOptions, so they read arguments the
 * same way. AsksForHelpOrVersion only looks for help or version. ParseStartOptions also rejects
 * parse errors, any positional argument, and a --settings-dir that is empty or names an existing
 * non-folder; a valid folder becomes a clean absolute path. Every failure carries exit status 2.
 */
#include "app/command_line.h"

#include "settings/settings_backend.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace orvex {
namespace {

// Where the settings are kept without --settings-dir, for the help text: the registry on Windows,
// otherwise the default settings file written with native separators.
QString UsersOwnSettings() {
#ifdef Q_OS_WIN
  return QStringLiteral("the registry below HKEY_CURRENT_USER\\Orvex controller");
#else
  return QDir::toNativeSeparators(DefaultSettingsFilePath());
#endif
}

// The client's options, in the simulator's style.
struct ClientOptions {
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Shows this help.")};
  QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                             QStringLiteral("Shows the version.")};
  QCommandLineOption settingsDir{
      QStringLiteral("settings-dir"),
      QStringLiteral("Keeps the settings in <folder>/orvex-controller.ini instead of the user's "
                     "own; the folder is created when missing."),
      QStringLiteral("folder")};

  // Help and version are plain options here, checked with isSet, not Qt's built-in handlers.
  explicit ClientOptions(QCommandLineParser& parser) {
    // Qt's own options are words after a single dash (-reverse, -stylesheet):
    // never read them as a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Desktop client for the Orvex photovoltaic monitoring and charge-control "
                       "unit. Without options it keeps the user's own settings, in %1.")
            .arg(UsersOwnSettings()));
    parser.addOptions({help, version, settingsDir});
  }
};

// Status 2 sends the text to standard error; the line break is added because StartAnswer's text
// must end with one.
StartAnswer Failure(const QString& message) { return {2, message + u'\n'}; }

}  // namespace

std::variant<StartOptions, StartAnswer> ParseStartOptions(const QStringList& arguments) {
  QCommandLineParser parser;
  const ClientOptions options(parser);
  // The parse result is held back so that help and version win over errors: "--help --bogus" still
  // prints the help.
  const bool parsed = parser.parse(arguments);
  if (parser.isSet(options.help)) return StartAnswer{0, parser.helpText()};
  if (parser.isSet(options.version)) {
    return StartAnswer{0, QCoreApplication::applicationName() + u' ' +
                              QCoreApplication::applicationVersion() + u'\n'};
  }
  if (!parsed) return Failure(parser.errorText());
  // Only the first extra argument is named: "a b" reports 'a'.
  if (!parser.positionalArguments().isEmpty()) {
    return Failure(
        QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
  }

  StartOptions start;
  if (parser.isSet(options.settingsDir)) {
    const QString folder = parser.value(options.settingsDir);
    // Reached with "--settings-dir=" and nothing after it.
    if (folder.isEmpty()) return Failure(QStringLiteral("--settings-dir takes a folder."));
    const QFileInfo info(folder);
    // A path that does not exist passes; only an existing file or other non-folder is refused.
    if (info.exists() && !info.isDir()) {
      return Failure(QStringLiteral("--settings-dir takes a folder; '%1' is not one.")
                         .arg(QDir::toNativeSeparators(folder)));
    }
    // Relative to the folder the program was started in, whatever it does later.
    start.settingsFolder = QDir::cleanPath(info.absoluteFilePath());
  }
  return start;
}

bool AsksForHelpOrVersion(const QStringList& arguments) {
  QCommandLineParser parser;
  const ClientOptions options(parser);
  // Unknown options (Qt's own among them) do not stop the parse.
  parser.parse(arguments);
  return parser.isSet(options.help) || parser.isSet(options.version);
}

}  // namespace orvex
