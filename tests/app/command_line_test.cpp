/*
 * Checks how the program reads its command line, in three layers. First, ParseStartOptions either
 * gives StartOptions with an absolute settings folder or gives a StartAnswer with text and an exit
 * status, and AsksForHelpOrVersion spots help and version requests before Qt removes its own
 * options. Second, the program built with a settings folder writes only there, with
 * XDG_CONFIG_HOME pointed at a temporary folder so the user's real settings are never touched.
 * Third, the built client is run as a child process to check its output, exit codes and where its
 * settings file appears.
 */
#include "app/command_line.h"

#include "application_fixture.h"
#include "settings/settings_keys.h"
#include "support/test_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

namespace orvex::test {
namespace {

// The program name is added as the first element, because the parsers skip it the way they would
// skip argv[0].
QStringList CommandLine(const QStringList& options) {
  return QStringList{QStringLiteral("orvex-controller")} + options;
}

class CommandLineTest : public ::testing::Test {
 protected:
  // An empty file is created so the tests have a path that exists but is not a folder.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QString filePath() const { return dir_.filePath(QStringLiteral("a-file")); }

  QTemporaryDir dir_;
};

TEST_F(CommandLineTest, SettingsFolderIsTheGivenFolderMadeAbsolute) {
  struct Row {
    QStringList options;
    QString folder;
  };
  // Relative folders are resolved against the current folder. For example, "settings/demo" becomes
  // here + "/settings/demo", and "a/../b/" is reduced to "/b" with no trailing slash.
  const QString here = QDir::currentPath();
  const QString there = dir_.path();
  const Row rows[] = {
      {{}, QString()},
      {{"--settings-dir", there}, there},
      {{"--settings-dir=" + there}, there},
      {{"-settings-dir", there}, there},
      {{"--settings-dir", "settings/demo"}, here + "/settings/demo"},
      {{"--settings-dir", there + "/a/../b/"}, there + "/b"},
      // A folder that does not exist yet: the settings store creates it.
      {{"--settings-dir", there + "/new/folder"}, there + "/new/folder"},
      // The last one given counts.
      {{"--settings-dir", "/elsewhere", "--settings-dir", there}, there},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.join(' ').toStdString());
    const auto parsed = ParseStartOptions(CommandLine(row.options));
    const auto* start = std::get_if<StartOptions>(&parsed);
    // If parsing returns an answer instead of options, its text is printed to explain the failure.
    ASSERT_NE(start, nullptr) << std::get<StartAnswer>(parsed).text.toStdString();
    EXPECT_EQ(start->settingsFolder, row.folder);
  }
}

TEST_F(CommandLineTest, RefusesABadCommandLineWithAClearMessage) {
  struct Row {
    QStringList options;
    QString message;
  };
  // Every refusal ends with exit status 2 and the message followed by a newline. A bare "--" ends
  // option parsing, so anything after it is a positional argument.
  const Row rows[] = {
      {{"--settings-dir"}, "Missing value after '--settings-dir'."},
      {{"--settings-dir", ""}, "--settings-dir takes a folder."},
      {{"--settings-dir="}, "--settings-dir takes a folder."},
      {{"--settings-dir", filePath()},
       "--settings-dir takes a folder; '" + QDir::toNativeSeparators(filePath()) + "' is not one."},
      {{"--loud"}, "Unknown option 'loud'."},
      // A single dash starts a long option, as Qt's own options do.
      {{"-vh"}, "Unknown option 'vh'."},
      {{"extra"}, "Unexpected argument 'extra'."},
      {{"--", "--help"}, "Unexpected argument '--help'."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.join(' ').toStdString());
    const auto parsed = ParseStartOptions(CommandLine(row.options));
    const auto* answer = std::get_if<StartAnswer>(&parsed);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->exitStatus, 2);
    EXPECT_EQ(answer->text, row.message + '\n');
  }
}

TEST_F(CommandLineTest, HelpAndVersionComeBeforeEveryOtherCheck) {
  // Help wins even alongside an unknown option, a file given as the folder, or a stray argument.
  // Each row must still give status 0 and the usage text.
  const QStringList rows[] = {
      {"--help"},          {"-h"}, {"--loud", "--help"}, {"--settings-dir", filePath(), "-h"},
      {"extra", "--help"},
  };
  for (const QStringList& options : rows) {
    SCOPED_TRACE(options.join(' ').toStdString());
    const auto parsed = ParseStartOptions(CommandLine(options));
    const auto* answer = std::get_if<StartAnswer>(&parsed);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->exitStatus, 0);
    EXPECT_TRUE(answer->text.contains("--settings-dir <folder>")) << answer->text.toStdString();
  }
  // --version also wins over an unknown option, and its text must not be the usage text.
  const auto version = ParseStartOptions(CommandLine({"--loud", "--version"}));
  ASSERT_TRUE(std::holds_alternative<StartAnswer>(version));
  EXPECT_EQ(std::get<StartAnswer>(version).exitStatus, 0);
  EXPECT_FALSE(std::get<StartAnswer>(version).text.contains("Usage"));
}

// Asked before QApplication has taken its own options out of the command line:
// those must not be read as a request for help or the version.
TEST(AsksForHelpOrVersion, ReadsQtsOwnOptionsAsWordsNotLetters) {
  struct Row {
    QStringList options;
    bool asks;
  };
  // The rows with -platform and -stylesheet check that those options take the next word as their
  // value. The -reverse row checks that it is not read as separate letters such as -v.
  const Row rows[] = {
      {{}, false},
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--version"}, true},
      {{"-v"}, true},
      {{"-platform", "offscreen", "--version"}, true},
      {{"--loud", "-h"}, true},
      {{"-reverse"}, false},
      {{"-stylesheet", "dark.qss"}, false},
      {{"-platformpluginpath", "/tmp"}, false},
      {{"--", "--help"}, false},
      // The word after --settings-dir is its folder.
      {{"--settings-dir", "--help"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.options.join(' ').toStdString());
    EXPECT_EQ(AsksForHelpOrVersion(CommandLine(row.options)), row.asks);
  }
}

// The program started with a settings folder keeps its settings there, and
// never in the user's own.
class SettingsFolderTest : public ApplicationTest {
 protected:
  // The old value of XDG_CONFIG_HOME, or the fact that it was unset, is saved so TearDown can put
  // the environment back exactly.
  void SetUp() override {
    ApplicationTest::SetUp();
    ASSERT_TRUE(users_.isValid());
    hadConfigHome_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    configHome_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(users_.path()));
  }
  void TearDown() override {
    // The variable is restored only after the base teardown has run.
    ApplicationTest::TearDown();
    if (hadConfigHome_) {
      qputenv("XDG_CONFIG_HOME", configHome_);
    } else {
      qunsetenv("XDG_CONFIG_HOME");
    }
  }

  // Any earlier program is destroyed first, so only one exists at a time. The fakes are wired in
  // so prompts and dialogs are recorded instead of shown, and an empty folder means the user's own
  // settings.
  Application& StartIn(const QString& folder) {
    app_.reset();
    Application::Services services;
    services.settingsFolder = folder;
    services.prompts = &prompts_;
    services.logDialogs = &logDialogs_;
    services.exporter = &exporter_;
    services.portDialogs = &portDialogs_;
    app_ = std::make_unique<Application>(std::move(services));
    return *app_;
  }

  QTemporaryDir users_;
  bool hadConfigHome_ = false;
  QByteArray configHome_;
};

TEST_F(SettingsFolderTest, KeepsTheSettingsInTheFolderAndNotTheUsersOwn) {
  const QString folder = dir_.filePath("demo/settings");
  const QString file = folder + "/orvex-controller.ini";

  StartIn(folder);
  EXPECT_TRUE(prompts_.boxes.empty());
  IniSettingsBackend stored(file);
  // The first-run marker in that file shows the first start wrote its defaults into the given
  // folder.
  EXPECT_EQ(stored.readString(RootKey, FirstRunMarkerName).value, FirstRunMarkerText);
  EXPECT_TRUE(QDir(users_.path()).isEmpty()) << "the user's own settings were touched";

  // A later start reads them from there.
  ASSERT_EQ(stored.writeString(RootKey, InterfaceIpName, "10.1.2.3"), SettingsBackend::Status::Ok);
  StartIn(folder);
  EXPECT_EQ(Find<QLineEdit>("IpEdit")->text(), "10.1.2.3");
  EXPECT_TRUE(QDir(users_.path()).isEmpty());
}

TEST_F(SettingsFolderTest, WithoutAFolderTheSettingsAreTheUsersOwn) {
#ifdef _WIN32
  GTEST_SKIP() << "the user's own settings are in the registry there, not in a file";
#endif
  // Without a folder, the settings file goes under XDG_CONFIG_HOME, which points at users_ here,
  // at orvex/orvex-controller.ini.
  StartIn(QString());
  EXPECT_TRUE(prompts_.boxes.empty());
  EXPECT_EQ(IniSettingsBackend(users_.filePath("orvex/orvex-controller.ini"))
                .readString(RootKey, FirstRunMarkerName)
                .value,
            FirstRunMarkerText);
}

// The built program, started as a user would start it from a terminal.
class ClientProgramTest : public ::testing::Test {
 protected:
  struct Run {
    int exitCode;
    QString out;
    QString err;
  };

  // Runs the client to its end. A run that wrongly opens the window does not
  // end, and CTest's time-out fails it.
  static Run RunClient(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVEX_CLIENT), arguments);
    EXPECT_TRUE(process.waitForFinished(-1));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // A Windows console program ends its lines with CR LF.
    const auto text = [](const QByteArray& bytes) {
      return QString::fromLocal8Bit(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    };
    return {process.exitCode(), text(process.readAllStandardOutput()),
            text(process.readAllStandardError())};
  }

  // Qt may warn about the environment first (XDG_RUNTIME_DIR); the program's
  // message is the last line.
  static QString LastLine(const QString& text) {
    // This returns the last line without its newline. For example, "warning\nUnknown option
    // 'loud'.\n" gives "Unknown option 'loud'.", and text that does not end in a newline gives an
    // empty string.
    return text.endsWith('\n') ? text.chopped(1).section('\n', -1) : QString();
  }

  // No window system at all, as in a terminal without a display.
  static QProcessEnvironment NoDisplay() {
    // All three variables are removed, so Qt has no display to connect to. Help and version must
    // still be answered.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    return environment;
  }
};

TEST_F(ClientProgramTest, AnswersVersionAndHelpWithoutADisplay) {
  QProcessEnvironment environment = NoDisplay();
  // Fixing XDG_CONFIG_HOME makes the settings path printed in the help text predictable on
  // non-Windows systems.
  environment.insert("XDG_CONFIG_HOME", "/tmp/orvex-help-config");

  const Run version = RunClient({"--version"}, environment);
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, QStringLiteral("orvex-controller " ORVEX_VERSION "\n"));
  EXPECT_EQ(version.err, "");

  const Run help = RunClient({"-h"}, environment);
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.startsWith("Usage: ")) << help.out.toStdString();
  EXPECT_TRUE(help.out.contains("--settings-dir <folder>"));
  // The user's own settings, as this environment places them.
#ifdef _WIN32
  EXPECT_TRUE(help.out.contains("HKEY_CURRENT_USER\\Orvex controller")) << help.out.toStdString();
#else
  EXPECT_TRUE(help.out.contains("/tmp/orvex-help-config/orvex/orvex-controller.ini"))
      << help.out.toStdString();
#endif
  EXPECT_EQ(help.err, "");
}

TEST_F(ClientProgramTest, ABadCommandLineEndsWithItsMessageAndStatusTwo) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath("settings.ini");
  // A file is created where a folder is expected, so the program has a path it must refuse.
  QFile(file).open(QIODevice::WriteOnly);

  QProcessEnvironment offscreen = QProcessEnvironment::systemEnvironment();
  offscreen.insert("QT_QPA_PLATFORM", "offscreen");
  const Run unknown = RunClient({"--loud"}, offscreen);
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_EQ(LastLine(unknown.err), QString("Unknown option 'loud'."));
  EXPECT_EQ(unknown.out, "");

  // Qt's own options are taken by Qt before the program's are checked.
  const Run notAFolder = RunClient({"-platform", "offscreen", "--settings-dir", file}, NoDisplay());
  EXPECT_EQ(notAFolder.exitCode, 2);
  EXPECT_EQ(LastLine(notAFolder.err),
            "--settings-dir takes a folder; '" + QDir::toNativeSeparators(file) + "' is not one.");
  // The refusal must leave the file as a file, not replace it with a folder.
  EXPECT_FALSE(QFileInfo(file).isDir());
}

TEST_F(ClientProgramTest, StartsWithItsSettingsInTheGivenFolder) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath("settings");
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("XDG_CONFIG_HOME", dir.filePath("users-own"));

  QProcess client;
  client.setProcessEnvironment(environment);
  client.start(QStringLiteral(ORVEX_CLIENT), {"--settings-dir", folder});
  ASSERT_TRUE(client.waitForStarted(-1));
  // The first start writes the defaults, in one place or the other; the
  // program runs on until closed.
  const QString file = folder + "/orvex-controller.ini";
  const QString usersOwn = dir.filePath("users-own/orvex/orvex-controller.ini");
  // The loop polls every 20 ms until either settings file appears or the client exits. It can also
  // stop when the client exits early, which the checks below then report.
  while (!QFileInfo::exists(file) && !QFileInfo::exists(usersOwn) &&
         client.state() == QProcess::Running) {
    client.waitForFinished(20);
  }
  // Whether the client is running is recorded before the kill, so the check sees whether it was
  // still running then.
  const bool running = client.state() == QProcess::Running;
  client.kill();
  client.waitForFinished(-1);
  EXPECT_TRUE(QFileInfo::exists(file)) << client.readAllStandardError().toStdString();
  EXPECT_TRUE(running);
  // The user's own config folder must never have been created.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("users-own")));
}

}  // namespace
}  // namespace orvex::test
