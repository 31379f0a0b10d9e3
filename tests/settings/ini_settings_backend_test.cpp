/*
 * Tests write values under key paths and names through IniSettingsBackend, then read them back in
 * two ways: through a backend on the same path, and through a fresh copy of the file from
 * freshCopy. This covers both what the process sees and what the disk holds. The results under
 * test are the Status values Ok, Missing, WrongType and KeyUnavailable. Failure cases limit file
 * size with FileSizeLimit, or run the settings steps program in a child process with the folder
 * made read-only or placed on a small tmpfs. Each failure case expects reads of stored values to
 * keep working and the file to stay byte-identical. The last tests check DefaultSettingsFilePath
 * and CreatePlatformBackend under XDG_CONFIG_HOME.
 */
#include "settings/ini_settings_backend.h"

#include "core/channels.h"
#include "settings/settings_keys.h"
#include "settings_fixture.h"
#include "support/file_size_limit.h"
#include "support/test_printers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <ostream>
#include <utility>
#include <vector>

namespace orvex {
namespace {

using Status = SettingsBackend::Status;
using test::FileSizeLimit;

// Adds nothing to SettingsFolder, which supplies path(), freshCopy(), contents(), writeFile() and
// dir_.
class IniSettingsBackendTest : public test::SettingsFolder {};

// Names chosen so that any encoding that mixes up "/", "\", "%" or the empty name
// makes two of them meet.
const std::vector<std::pair<QString, QString>> NamesAndTexts = {
    {"Volt 1 AC/DC", "-1"},
    {"a/b", "slash"},
    {"a\\b", "backslash"},
    {"a%2Fb", "escaped slash"},
    {"a%252Fb", "escaped twice"},
    {"%", "percent"},
    {"", "default value"},
    {"/", "lone slash"},
    {"\\", "lone backslash"},
    {"//x//", "doubled slashes"},
    {" leading and trailing ", "  padded text  "},
    {"General", "a name QSettings knows"},
    {"key=value;comment", "key = value ; not a comment"},
    {"[section]", "[not a section]"},
    {QString::fromUtf8("Temp\u00e9rature \u00ff \u03a9 \U0001F600"),
     QString::fromUtf8("\u00fc \u03a9 \U0001F600")},
    {"Empty", ""},
    {"Blank", " "},
    {"Comma", "one, two,three"},
    {"Quotes", "say \"hi\""},
    {"Escapes", "back\\slash \\n tab\t line\nnext\r\n"},
    {"At", "@at start"},
    {"AtAt", "@@"},
    {"ByteArrayText", "@ByteArray(x)"},
    {"InvalidText", "@Invalid()"},
    {"StringPrefix", "sz:text"},
    {"IntegerLike", "dword:12"},
    {"IntegerPrefixOnly", "dword:"},
    {"Hash", "#not a comment"},
    {"Equals", "=x"},
};

// Every name goes under each of four key paths, one of them mixing "/", "\" and "%", so an
// encoding that merged two names or two paths would make some read return another entry's text.
TEST_F(IniSettingsBackendTest, NamesAndTextsRoundTripExactly) {
  const QStringList keys = {RootKey, SettingsKey, "a/b\\c%d", ComPortKey};
  {
    // The inner scope ends this backend before anything is read back.
    IniSettingsBackend backend(path());
    for (const QString& key : keys) {
      for (const auto& [name, text] : NamesAndTexts) {
        ASSERT_EQ(backend.writeString(key, name, text), Status::Ok) << name.toStdString();
      }
    }
  }
  // Once through the process's shared view of the file, once read afresh from disk.
  for (const QString& file : {path(), freshCopy(path())}) {
    IniSettingsBackend backend(file);
    for (const QString& key : keys) {
      for (const auto& [name, text] : NamesAndTexts) {
        // Both the status and the exact text are checked, so a value that is found but altered
        // still fails.
        const auto read = backend.readString(key, name);
        EXPECT_EQ(read.status, Status::Ok) << key.toStdString() << " / " << name.toStdString();
        EXPECT_EQ(read.value, text) << key.toStdString() << " / " << name.toStdString();
      }
    }
  }
}

TEST_F(IniSettingsBackendTest, KeyPathsAreDistinctAndIgnoreStrayBackslashes) {
  IniSettingsBackend backend(path());
  // "Settings" as a name in root must stay apart from SettingsKey as a level.
  ASSERT_EQ(backend.writeString(RootKey, "Settings", "value in root"), Status::Ok);
  ASSERT_EQ(backend.writeString(SettingsKey, "Rename", "-1"), Status::Ok);
  // A level named with "/" is a different key from SettingsKey, as the read of "slash level" below
  // shows.
  ASSERT_EQ(backend.writeString("Orvex controller/Settings", "Rename", "slash level"), Status::Ok);

  IniSettingsBackend fresh(freshCopy(path()));
  EXPECT_EQ(fresh.readString(RootKey, "Settings").value, "value in root");
  EXPECT_EQ(fresh.readString(SettingsKey, "Rename").value, "-1");
  // Leading, trailing and doubled backslashes must reach the same level as SettingsKey.
  EXPECT_EQ(fresh.readString("\\Orvex controller\\\\Settings\\", "Rename").value, "-1");
  EXPECT_EQ(fresh.readString("Orvex controller/Settings", "Rename").value, "slash level");
  // "Rename" exists only in the levels below root, never in root itself.
  EXPECT_EQ(fresh.readString(RootKey, "Rename").status, Status::Missing);
}

TEST_F(IniSettingsBackendTest, ThereIsNoKeyWithoutALevel) {
  IniSettingsBackend backend(path());
  // Neither an empty path nor a lone backslash names a level, so opening, writing and reading all
  // answer KeyUnavailable.
  EXPECT_EQ(backend.openKey(""), Status::KeyUnavailable);
  EXPECT_EQ(backend.writeString("\\", "x", "y"), Status::KeyUnavailable);
  EXPECT_EQ(backend.readString("", "x").status, Status::KeyUnavailable);
}

TEST_F(IniSettingsBackendTest, EmptyTextIsAValueNotAMissingOne) {
  IniSettingsBackend backend(path());
  // An empty text must be stored and read back as Ok.
  ASSERT_EQ(backend.writeString(RootKey, "Input 1 name", ""), Status::Ok);
  for (const QString& file : {path(), freshCopy(path())}) {
    const auto read = IniSettingsBackend(file).readString(RootKey, "Input 1 name");
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_TRUE(read.value.isEmpty());
    // A name never written stays Missing beside it.
    EXPECT_EQ(IniSettingsBackend(file).readString(RootKey, "Input 2 name").status, Status::Missing);
  }
}

TEST_F(IniSettingsBackendTest, IntegersAndStringsKeepTheirTypes) {
  {
    IniSettingsBackend backend(path());
    ASSERT_EQ(backend.writeInteger(ComPortKey, "CustomBaudRate", 115200), Status::Ok);
    // Both ends of the int range must come back unchanged.
    ASSERT_EQ(backend.writeInteger(ComPortKey, "Max", INT_MAX), Status::Ok);
    ASSERT_EQ(backend.writeInteger(ComPortKey, "Min", INT_MIN), Status::Ok);
    ASSERT_EQ(backend.writeString(ComPortKey, "BaudRate", "Custom"), Status::Ok);
    // Text that looks like the stored integer form must stay a string.
    ASSERT_EQ(backend.writeString(ComPortKey, "Looks like one", "dword:5"), Status::Ok);
    ASSERT_EQ(backend.writeString(ComPortKey, "Number text", "9600"), Status::Ok);
    // A later write of the other type replaces the type too.
    ASSERT_EQ(backend.writeString(ComPortKey, "Became text", "x"), Status::Ok);
    // The integer and then the string overwrite in turn; only the last type and value count.
    ASSERT_EQ(backend.writeInteger(ComPortKey, "Became text", 1), Status::Ok);
    ASSERT_EQ(backend.writeString(ComPortKey, "Became text", "7"), Status::Ok);
  }
  for (const QString& file : {path(), freshCopy(path())}) {
    IniSettingsBackend backend(file);
    EXPECT_EQ(backend.readInteger(ComPortKey, "CustomBaudRate").value, 115200);
    EXPECT_EQ(backend.readInteger(ComPortKey, "CustomBaudRate").status, Status::Ok);
    EXPECT_EQ(backend.readInteger(ComPortKey, "Max").value, INT_MAX);
    EXPECT_EQ(backend.readInteger(ComPortKey, "Min").value, INT_MIN);
    // Reading an integer as a string is WrongType, not a conversion; the same holds the other way
    // round below.
    EXPECT_EQ(backend.readString(ComPortKey, "CustomBaudRate").status, Status::WrongType);
    EXPECT_EQ(backend.readInteger(ComPortKey, "BaudRate").status, Status::WrongType);
    EXPECT_EQ(backend.readInteger(ComPortKey, "Looks like one").status, Status::WrongType);
    EXPECT_EQ(backend.readString(ComPortKey, "Looks like one").value, "dword:5");
    // A string of digits is still a string.
    EXPECT_EQ(backend.readInteger(ComPortKey, "Number text").status, Status::WrongType);
    EXPECT_EQ(backend.readString(ComPortKey, "Became text").value, "7");
    EXPECT_EQ(backend.readInteger(ComPortKey, "Missing").status, Status::Missing);
  }
}

TEST_F(IniSettingsBackendTest, FileStaysReadableByPeople) {
  IniSettingsBackend backend(path());
  ASSERT_EQ(backend.writeString(ComPortKey, "Port", "/dev/ttyUSB0"), Status::Ok);
  ASSERT_EQ(backend.writeInteger(ComPortKey, "CustomBaudRate", 250000), Status::Ok);
  ASSERT_EQ(backend.writeString(RootKey, "First1", "First time ok"), Status::Ok);
  const QByteArray text = contents(path());
  // A level path is written as one section with its backslash as %5C, integers carry a "dword:"
  // prefix, and plain strings appear as they are.
  EXPECT_TRUE(text.contains("[Comport%5CComPort1]")) << text.constData();
  EXPECT_TRUE(text.contains("\nCustomBaudRate=dword:250000\n")) << text.constData();
  EXPECT_TRUE(text.contains("\nPort=/dev/ttyUSB0\n")) << text.constData();
  EXPECT_TRUE(text.contains("\nFirst1=First time ok\n")) << text.constData();
}

TEST_F(IniSettingsBackendTest, ValuesOfOtherTypesWrittenByHandAreWrongType) {
  // A hand-written file holding forms that QSettings reads as a list, a byte array or a rect, plus
  // "dword:" texts that the backend does not take as integers: one with a leading zero and one
  // beyond the int range.
  writeFile(path(),
            "[Orvex%20controller]\n"
            "List=a, b\n"
            "Bytes=@ByteArray(x)\n"
            "Rect=@Rect(1 2 3 4)\n"
            "Padded=dword:05\n"
            "Huge=dword:4294967296\n"
            "Quoted=\"a, b\"\n");
  IniSettingsBackend backend(path());
  // Each of these must answer WrongType to both kinds of read.
  for (const char* name : {"List", "Bytes", "Rect", "Padded", "Huge"}) {
    EXPECT_EQ(backend.readString(RootKey, name).status, Status::WrongType) << name;
    EXPECT_EQ(backend.readInteger(RootKey, name).status, Status::WrongType) << name;
  }
  // The quoted value, comma included, is one string with its quotes removed.
  EXPECT_EQ(backend.readString(RootKey, "Quoted").value, "a, b");
}

TEST_F(IniSettingsBackendTest, AValueWrittenIsSeenByEveryOtherBackendAtOnce) {
  IniSettingsBackend writer(path());
  // Two backends on one path: the reader sees each write at once, without being reopened.
  IniSettingsBackend reader(path());
  EXPECT_EQ(reader.readString(RootKey, "Interface IP").status, Status::Missing);
  ASSERT_EQ(writer.writeString(RootKey, "Interface IP", "127.0.0.1"), Status::Ok);
  EXPECT_EQ(reader.readString(RootKey, "Interface IP").value, "127.0.0.1");
  ASSERT_EQ(writer.writeString(RootKey, "Interface IP", "127.0.0.2"), Status::Ok);
  EXPECT_EQ(reader.readString(RootKey, "Interface IP").value, "127.0.0.2");
}

TEST_F(IniSettingsBackendTest, AMissingFileIsAnEmptyStoreAndItsFolderIsCreated) {
  const QString nested = path("not/yet/there/orvex-controller.ini");
  IniSettingsBackend backend(nested);
  EXPECT_EQ(backend.openKey(RootKey), Status::Ok);
  EXPECT_EQ(backend.readString(RootKey, "First1").status, Status::Missing);
  EXPECT_EQ(backend.readInteger(ComPortKey, "CustomBaudRate").status, Status::Missing);
  // The missing folders already exist by the time of these reads.
  EXPECT_TRUE(QFileInfo(path("not/yet/there")).isDir());
  ASSERT_EQ(backend.writeString(RootKey, "First1", "First time ok"), Status::Ok);
  // A new backend on the same path finds the value on disk.
  EXPECT_EQ(IniSettingsBackend(nested).readString(RootKey, "First1").value, "First time ok");
}

TEST_F(IniSettingsBackendTest, AFolderThatCannotBeCreatedMakesEveryKeyUnavailable) {
  // Two paths whose folder cannot be created.
  for (const QString& file : {unavailablePath(), path("blocker/orvex-controller.ini")}) {
    IniSettingsBackend backend(file);
    EXPECT_EQ(backend.openKey(RootKey), Status::KeyUnavailable);
    EXPECT_EQ(backend.readString(RootKey, "First1").status, Status::KeyUnavailable);
    EXPECT_EQ(backend.readInteger(ComPortKey, "CustomBaudRate").status, Status::KeyUnavailable);
    EXPECT_EQ(backend.writeString(RootKey, "First1", "x"), Status::KeyUnavailable);
    EXPECT_EQ(backend.writeInteger(ComPortKey, "CustomBaudRate", 1), Status::KeyUnavailable);
    // Nothing of the failed write lingers for the next read.
    EXPECT_EQ(backend.readString(RootKey, "First1").status, Status::KeyUnavailable);
  }
}

TEST_F(IniSettingsBackendTest, AFileThatIsAFolderMakesEveryKeyUnavailable) {
  // A folder stands where the settings file should be.
  ASSERT_TRUE(QDir(path()).mkpath(path("orvex-controller.ini")));
  IniSettingsBackend backend(path());
  EXPECT_EQ(backend.readString(RootKey, "First1").status, Status::KeyUnavailable);
  EXPECT_EQ(backend.writeString(RootKey, "First1", "x"), Status::KeyUnavailable);
}

TEST_F(IniSettingsBackendTest, AFailedWriteLeavesTheOldFileWholeAndIsLost) {
  {
    IniSettingsBackend backend(path());
    // An enable entry for each channel gives the old file content that a broken rewrite would
    // lose.
    for (const ChannelInfo& channel : kChannels) {
      ASSERT_EQ(backend.writeString(RootKey, channel.enableValue.toString(), "false"), Status::Ok);
    }
    ASSERT_EQ(backend.writeString(RootKey, "Interface IP", "127.0.0.1"), Status::Ok);
  }
  const QByteArray before = contents(path());
  const QString longText(4000, u'x');
  {
    // With a file-size limit of 0 for the process while in scope, nothing can be written; active()
    // confirms the limit took effect.
    FileSizeLimit limit(0);
    ASSERT_TRUE(limit.active());
    IniSettingsBackend backend(path());
    // Writes to an existing name and to a new name both fail.
    EXPECT_EQ(backend.writeString(RootKey, "Interface IP", longText), Status::KeyUnavailable);
    EXPECT_EQ(backend.writeString(RootKey, "New value", longText), Status::KeyUnavailable);
  }
  // The old file is byte-identical, and nothing besides it is left in the folder.
  EXPECT_EQ(contents(path()), before);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"orvex-controller.ini"});

  // The failed writes show nowhere, and a later successful write does not bring them back.
  IniSettingsBackend backend(path());
  // The failed write is not held in memory either.
  EXPECT_EQ(backend.readString(RootKey, "Interface IP").value, "127.0.0.1");
  EXPECT_EQ(backend.readString(RootKey, "New value").status, Status::Missing);
  // This rewrite of the file must not carry the failed values into it.
  ASSERT_EQ(backend.writeString(RootKey, "Timing", "5"), Status::Ok);
  IniSettingsBackend fresh(freshCopy(path()));
  EXPECT_EQ(fresh.readString(RootKey, "Interface IP").value, "127.0.0.1");
  EXPECT_EQ(fresh.readString(RootKey, "New value").status, Status::Missing);
  EXPECT_EQ(fresh.readString(RootKey, "Timing").value, "5");
  // Entries from before the failure survive the rewrite.
  EXPECT_EQ(fresh.readString(RootKey, "Volt 1 enable").value, "false");
}

// How a write can fail for any user, root included: nothing can be written at
// all, or the disk fills up part way through the new file.
struct WriteFailure {
  const char* name;
  // A process file-size limit in bytes, passed to FileSizeLimit.
  rlim_t fileSizeLimit;
};

// gtest prints the parameter through this overload, so failures show the case name.
void PrintTo(const WriteFailure& row, std::ostream* os) { *os << row.name; }

class FailedWriteTest : public test::SettingsFolder,
                        public ::testing::WithParamInterface<WriteFailure> {};

TEST_P(FailedWriteTest, LeavesReadsOfWhatIsStoredWorking) {
  {
    IniSettingsBackend backend(path());
    ASSERT_EQ(backend.writeString(RootKey, "Timing", "30"), Status::Ok);
    ASSERT_EQ(backend.writeString(RootKey, "Digital input 1 enable", "true"), Status::Ok);
    ASSERT_EQ(backend.writeInteger(ComPortKey, "CustomBaudRate", 31250), Status::Ok);
  }
  const QByteArray before = contents(path());
  // 8000 characters push the new file past the 2048-byte limit of the second case, so it stops
  // part way.
  const QString longText(8000, u'x');
  {
    FileSizeLimit limit(GetParam().fileSizeLimit);
    ASSERT_TRUE(limit.active());
    IniSettingsBackend backend(path());
    EXPECT_EQ(backend.writeString(RootKey, "Timing", longText), Status::KeyUnavailable);
    EXPECT_EQ(backend.writeString(RootKey, "New value", longText), Status::KeyUnavailable);

    // While writing still fails, every reader sees what is stored.
    IniSettingsBackend other(path());
    for (IniSettingsBackend* reader : {&backend, &other}) {
      EXPECT_EQ(reader->readString(RootKey, "Timing").status, Status::Ok);
      EXPECT_EQ(reader->readString(RootKey, "Timing").value, "30");
      EXPECT_EQ(reader->readString(RootKey, "Digital input 1 enable").value, "true");
      EXPECT_EQ(reader->readString(RootKey, "New value").status, Status::Missing);
      EXPECT_EQ(reader->readInteger(ComPortKey, "CustomBaudRate").value, 31250);
      // Opening a level still works while writes fail.
      EXPECT_EQ(reader->openKey(SettingsKey), Status::Ok);
    }
  }
  EXPECT_EQ(contents(path()), before);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"orvex-controller.ini"});

  // Once writing works again, the failed writes stay lost and the next one lands.
  IniSettingsBackend backend(path());
  ASSERT_EQ(backend.writeString(RootKey, "Timing", "31"), Status::Ok);
  IniSettingsBackend fresh(freshCopy(path()));
  EXPECT_EQ(fresh.readString(RootKey, "Timing").value, "31");
  EXPECT_EQ(fresh.readString(RootKey, "New value").status, Status::Missing);
  EXPECT_EQ(fresh.readString(RootKey, "Digital input 1 enable").value, "true");
}

// The limits of 0 and 2048 bytes; each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(, FailedWriteTest,
                         ::testing::Values(WriteFailure{"NothingCanBeWritten", 0},
                                           WriteFailure{"DiskFillsDuringTheWrite", 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- where the file system itself refuses, in a process of its own ----------

struct StepsRun {
  // Stays -1 when the process did not finish or did not exit normally.
  int exitCode = -1;
  QStringList lines;
  QString errors;
};

// Runs the steps program (see settings_steps_main.cpp) behind `command`, which
// gets the program and its arguments appended.
StepsRun RunSteps(const QStringList& command, const QStringList& steps) {
  QStringList arguments = command;
  // The steps program's path and the steps are appended after the command.
  arguments << QStringLiteral(ORVEX_SETTINGS_STEPS) << steps;
  QProcess process;
  // The first element is the program to start: the prefix command when one is given, otherwise the
  // steps program itself.
  process.start(arguments.takeFirst(), arguments);
  StepsRun run;
  // Generous: the outcome does not depend on it, only how long a broken run hangs.
  if (!process.waitForFinished(60000)) {
    run.errors = process.errorString();
    return run;
  }
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  // One line per step result; empty lines are dropped.
  run.lines = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  run.errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  return run;
}

// Restores a folder's permissions when the test ends, so that it can be removed.
class PermissionsRestorer {
 public:
  // Records the permissions at construction, and the destructor puts them back.
  explicit PermissionsRestorer(QString path)
      : path_(std::move(path)), permissions_(QFile::permissions(path_)) {}
  ~PermissionsRestorer() { QFile::setPermissions(path_, permissions_); }
  PermissionsRestorer(const PermissionsRestorer&) = delete;
  PermissionsRestorer& operator=(const PermissionsRestorer&) = delete;

 private:
  QString path_;
  QFileDevice::Permissions permissions_;
};

TEST_F(IniSettingsBackendTest, InAFolderItMayNotWriteReadsStillSeeWhatIsStored) {
  {
    IniSettingsBackend backend(path());
    ASSERT_EQ(backend.writeString(RootKey, "Timing", "30"), Status::Ok);
    ASSERT_EQ(backend.writeString(RootKey, "Digital input 1 enable", "true"), Status::Ok);
  }
  const QByteArray before = contents(path());
  // The file may be written, its folder may not.
  const auto readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                         QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
  // The file itself may be read and written by all, so only the folder's permissions stand in the
  // way.
  ASSERT_TRUE(QFile::setPermissions(path(), readWrite));
  // Created before the folder is locked down, so the permissions are restored even when a later
  // assertion ends the test early.
  PermissionsRestorer restore(dir_.path());
  // Read and search only: the file can still be opened, but nothing can be created in the folder,
  // and the writes below are expected to fail with KeyUnavailable.
  ASSERT_TRUE(QFile::setPermissions(
      dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                       QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther));
  QStringList command;
  if (::geteuid() == 0) {
    // Root writes into any folder: the steps run as an ordinary user.
    command = {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
               QStringLiteral("--")};
  }

  // "Name=value" writes and "Name?" reads; each result line takes the form checked below.
  const StepsRun run = RunSteps(command, {path(), "Timing=45", "Timing?", "Digital input 1 enable?",
                                          "New value=x", "New value?", "Timing?"});
  // A refusal of setpriv itself shows as a failed exit with no output, and it only counts as a
  // skip when a prefix was used.
  if (run.exitCode != 0 && run.lines.isEmpty() && !command.isEmpty()) {
    GTEST_SKIP() << "the system refuses to run the steps as another user: "
                 << run.errors.toStdString();
  }
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_EQ(run.lines,
            QStringList({"write Timing: KeyUnavailable", "read Timing: Ok 30",
                         "read Digital input 1 enable: Ok true", "write New value: KeyUnavailable",
                         "read New value: Missing", "read Timing: Ok 30"}));
  // The refused writes leave the file byte-identical.
  EXPECT_EQ(contents(path()), before);
}

TEST_F(IniSettingsBackendTest, OnAFullDiskReadsStillSeeWhatIsStored) {
  // A small file system of the test's own, mounted in a mount namespace of its own.
  constexpr int kMountRefused = 97;
  // Mounts a 256 KiB tmpfs over $1 (the test folder), shifts it off, and execs the remaining
  // arguments, which are the steps program and its steps; unshare --mount keeps the mount visible
  // to that process alone.
  const QString script =
      QStringLiteral("mount -t tmpfs -o size=256k orvex-test \"$1\" || exit %1; shift; exec \"$@\"")
          .arg(kMountRefused);
  const StepsRun run = RunSteps(
      {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--"),
       QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), dir_.path()},
      {path(), "Timing=30", "Digital input 1 enable=true", "fill", "Timing=45", "Timing?",
       "Digital input 1 enable?", "New value=x", "New value?", "unfill", "Timing=46", "Timing?"});
  // A mount refused by the script, or any failure with no output at all, skips the test.
  if (run.exitCode == kMountRefused || (run.exitCode != 0 && run.lines.isEmpty())) {
    GTEST_SKIP() << "the system refuses a small file system of the test's own: "
                 << run.errors.toStdString();
  }
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_EQ(run.lines, QStringList({"write Timing: Ok", "write Digital input 1 enable: Ok",
                                    "filled", "write Timing: KeyUnavailable", "read Timing: Ok 30",
                                    "read Digital input 1 enable: Ok true",
                                    "write New value: KeyUnavailable", "read New value: Missing",
                                    "unfilled", "write Timing: Ok", "read Timing: Ok 46"}));
}

// Saves whether a variable was set, and its value, at construction; the destructor restores the
// value or unsets it.
class EnvironmentVariable {
 public:
  explicit EnvironmentVariable(const char* name)
      : name_(name), wasSet_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name)) {}
  ~EnvironmentVariable() {
    if (wasSet_) {
      qputenv(name_, value_);
    } else {
      qunsetenv(name_);
    }
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  const char* name_;
  bool wasSet_;
  QByteArray value_;
};

TEST(DefaultSettingsFilePath, FollowsXdgConfigHome) {
  EnvironmentVariable restore("XDG_CONFIG_HOME");
  // The expected path when XDG_CONFIG_HOME gives nothing.
  const QString fallback = QDir::homePath() + "/.config/orvex/orvex-controller.ini";

  qputenv("XDG_CONFIG_HOME", "/tmp/orvex-isolated-config");
  EXPECT_EQ(DefaultSettingsFilePath(), "/tmp/orvex-isolated-config/orvex/orvex-controller.ini");
  // An empty value must fall back just as an unset one does.
  qputenv("XDG_CONFIG_HOME", "");
  EXPECT_EQ(DefaultSettingsFilePath(), fallback);
  qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultSettingsFilePath(), fallback);
}

TEST(CreatePlatformBackend, IsTheIniFileAtTheDefaultPath) {
  EnvironmentVariable restore("XDG_CONFIG_HOME");
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  // The variable is set in the file system's encoding of the path.
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));

  const auto backend = CreatePlatformBackend();
  // The platform backend must be the INI backend at the default path.
  const auto* ini = dynamic_cast<IniSettingsBackend*>(backend.get());
  ASSERT_NE(ini, nullptr);
  EXPECT_EQ(ini->filePath(), config.filePath("orvex/orvex-controller.ini"));
  ASSERT_EQ(backend->writeString(RootKey, "First1", "First time ok"), Status::Ok);
  // The first write creates the file, along with its orvex folder, under XDG_CONFIG_HOME.
  EXPECT_TRUE(QFileInfo::exists(config.filePath("orvex/orvex-controller.ini")));
}

}  // namespace
}  // namespace orvex
