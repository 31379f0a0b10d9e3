/*
 * Tests ComPortSettingsStorage as it stores and loads serial port settings through an
 * AccessRecordingBackend over an INI file in a temporary folder. The backend records the names it
 * reads and writes. It can be set to fail on one name, or on opening the key when that name is
 * empty, with a chosen status. Store writes each value as text in a fixed order and adds
 * CustomBaudRate as an integer only for a custom rate. Load maps texts to enum values, falls back
 * to defaults for unknown texts, and on failure throws one Error while keeping the fields it had
 * read before.
 */
#include "provisioning/com_port_settings_storage.h"
#include "access_recording_backend.h"
#include "core/error.h"
#include "settings/settings_keys.h"
#include "support/test_printers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace orvex {
namespace {

using Status = SettingsBackend::Status;

// Declaration order is initialisation order here. dir_ must exist before backend_ takes filePath()
// from it, and backend_ must exist before storage_ refers to it.
class ComPortSettingsStorageTest : public ::testing::Test {
 protected:
  QString filePath() const { return dir_.filePath(QStringLiteral("orvex-controller.ini")); }

  // A failed ASSERT_EQ in this void helper returns only from the helper, so the calling test goes
  // on running.
  void Put(const QString& name, const QString& text) {
    ASSERT_EQ(backend_.writeString(ComPortKey, name, text), Status::Ok);
  }

  QTemporaryDir dir_;
  test::AccessRecordingBackend backend_{filePath()};
  ComPortSettingsStorage storage_{backend_};
};

// Differs from the defaults in rate, data bits, stop bits and parity, so a load that wrongly falls
// back to defaults shows up.
ComPortSettings Com5At115200() {
  ComPortSettings settings;
  settings.port = QStringLiteral("COM5");
  settings.baudRate = BaudRate::Br115200;
  settings.dataBits = DataBits::Seven;
  settings.stopBits = StopBits::OneAndHalf;
  settings.parity = Parity::Even;
  ApplyFlowControl(FlowControl::Hardware, settings.flow);
  return settings;
}

TEST_F(ComPortSettingsStorageTest, StoresEveryValueInOrderAsText) {
  storage_.Store(Com5At115200());

  // Stop bits are written before data bits. A listed rate writes no CustomBaudRate, as the last
  // check confirms.
  EXPECT_EQ(backend_.writes,
            QStringList({"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"}));
  const QStringList names{"Port", "BaudRate", "StopBits", "DataBits", "Parity", "FlowControl"};
  const QStringList texts{"COM5", "115200", "1.5", "7", "Even", "Hardware"};
  for (qsizetype i = 0; i < names.size(); ++i) {
    const auto stored = backend_.readString(ComPortKey, names[i]);
    EXPECT_EQ(stored.status, Status::Ok) << names[i].toStdString();
    EXPECT_EQ(stored.value, texts[i]) << names[i].toStdString();
  }
  EXPECT_EQ(backend_.readInteger(ComPortKey, "CustomBaudRate").status, Status::Missing);
}

TEST_F(ComPortSettingsStorageTest, StoresTheCustomRateAsIntegerOnlyWithCustom) {
  ComPortSettings settings;
  settings.baudRate = BaudRate::Custom;
  settings.customBaudRate = 250000;
  storage_.Store(settings);

  // CustomBaudRate is written right after BaudRate and only because the rate is Custom.
  EXPECT_EQ(backend_.writes, QStringList({"Port", "BaudRate", "CustomBaudRate", "StopBits",
                                          "DataBits", "Parity", "FlowControl"}));
  EXPECT_EQ(backend_.readString(ComPortKey, "BaudRate").value, "Custom");
  const auto rate = backend_.readInteger(ComPortKey, "CustomBaudRate");
  EXPECT_EQ(rate.status, Status::Ok);
  EXPECT_EQ(rate.value, 250000);
}

TEST_F(ComPortSettingsStorageTest, StoredSettingsLoadBackThroughANewBackend) {
  ComPortSettings custom = Com5At115200();
  custom.baudRate = BaudRate::Custom;
  custom.customBaudRate = 31250;
  ApplyFlowControl(FlowControl::Software, custom.flow);

  // Each value is loaded through a new backend on the same file, so it comes from disk. The port
  // is preset to "elsewhere" so that a port that was not loaded would show.
  for (const ComPortSettings& stored : {Com5At115200(), custom, ComPortSettings{}}) {
    storage_.Store(stored);
    test::AccessRecordingBackend reopened(filePath());
    ComPortSettings loaded;
    loaded.port = QStringLiteral("elsewhere");
    ComPortSettingsStorage(reopened).Load(loaded);
    EXPECT_EQ(loaded, stored) << stored.port.toStdString();
  }
}

// With nothing stored, Load gives the defaults with an empty port. The preset Custom rate is
// replaced, so CustomBaudRate is never read.
TEST_F(ComPortSettingsStorageTest, FirstStartCreatesTheKeyAndGivesDefaultsAndNoPort) {
  ComPortSettings settings = Com5At115200();
  settings.baudRate = BaudRate::Custom;
  storage_.Load(settings);

  ComPortSettings expected;
  expected.port.clear();
  // The flags are not touched by a missing flow-control text.
  expected.flow = Com5At115200().flow;
  EXPECT_EQ(settings, expected);
  EXPECT_FALSE(backend_.reads.contains("CustomBaudRate"));
}

// value holds the setting's name, text holds the stored text, and holds checks the loaded result.
struct StoredTextCase {
  const char* name;
  const char* value;
  QString text;
  std::function<bool(const ComPortSettings&)> holds;
};
// gtest prints a row by its name alone in failure messages and test names.
void PrintTo(const StoredTextCase& row, std::ostream* os) { *os << row.name; }

class ComPortStoredText : public ComPortSettingsStorageTest,
                          public ::testing::WithParamInterface<StoredTextCase> {};

// Starting from Com5At115200 shows that the text really changed the field. For example, "Evens"
// turns Even into None, the default, instead of keeping Even.
TEST_P(ComPortStoredText, ReadsAs) {
  Put(QString::fromLatin1(GetParam().value), GetParam().text);
  ComPortSettings settings = Com5At115200();
  storage_.Load(settings);
  EXPECT_TRUE(GetParam().holds(settings));
}

// Unknown texts give defaults: "9601" reads as Br9600 and "3" as One. Parity and flow texts match
// in any case. "Custom" or unknown flow texts keep the earlier flags.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortStoredText,
    ::testing::Values(
        StoredTextCase{"ParityEven", "Parity", "Even",
                       [](const auto& s) { return s.parity == Parity::Even; }},
        StoredTextCase{"ParityLowerCase", "Parity", "even",
                       [](const auto& s) { return s.parity == Parity::Even; }},
        StoredTextCase{"ParityUpperCase", "Parity", "EVEN",
                       [](const auto& s) { return s.parity == Parity::Even; }},
        StoredTextCase{"ParityUnknown", "Parity", "Evens",
                       [](const auto& s) { return s.parity == Parity::None; }},
        StoredTextCase{"BaudRateUnknown", "BaudRate", "9601",
                       [](const auto& s) { return s.baudRate == BaudRate::Br9600; }},
        StoredTextCase{"BaudRateListed", "BaudRate", "56000",
                       [](const auto& s) { return BaudRateValue(s) == 56000; }},
        StoredTextCase{"StopBitsOneAndHalf", "StopBits", "1.5",
                       [](const auto& s) { return s.stopBits == StopBits::OneAndHalf; }},
        StoredTextCase{"StopBitsUnknown", "StopBits", "3",
                       [](const auto& s) { return s.stopBits == StopBits::One; }},
        StoredTextCase{"DataBitsUnknown", "DataBits", "",
                       [](const auto& s) { return s.dataBits == DataBits::Eight; }},
        StoredTextCase{"FlowNone", "FlowControl", "none",
                       [](const auto& s) { return FlowControlOf(s.flow) == FlowControl::None; }},
        StoredTextCase{"FlowCustomKeepsFlags", "FlowControl", "Custom",
                       [](const auto& s) { return s.flow == Com5At115200().flow; }},
        StoredTextCase{"FlowUnknownKeepsFlags", "FlowControl", "RTS",
                       [](const auto& s) { return s.flow == Com5At115200().flow; }},
        StoredTextCase{"PortAsStored", "Port", "/dev/ttyUSB0",
                       [](const auto& s) { return s.port == "/dev/ttyUSB0"; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A lower-case "custom" still selects Custom and takes the rate from the stored integer.
TEST_F(ComPortSettingsStorageTest, CustomTakesTheStoredIntegerRate) {
  Put("BaudRate", "custom");
  ASSERT_EQ(backend_.writeInteger(ComPortKey, "CustomBaudRate", 250000), Status::Ok);
  ComPortSettings settings;
  storage_.Load(settings);
  EXPECT_EQ(settings.baudRate, BaudRate::Custom);
  EXPECT_EQ(BaudRateValue(settings), 250000);
}

TEST_F(ComPortSettingsStorageTest, CustomRateIsNotReadWithoutCustom) {
  Put("BaudRate", "19200");
  ASSERT_EQ(backend_.writeInteger(ComPortKey, "CustomBaudRate", 250000), Status::Ok);
  ComPortSettings settings;
  storage_.Load(settings);
  EXPECT_EQ(BaudRateValue(settings), 19200);
  EXPECT_EQ(settings.customBaudRate, 9600);
  // customBaudRate keeps its default of 9600 because, with a listed rate, Load never reads
  // CustomBaudRate.
  EXPECT_FALSE(backend_.reads.contains("CustomBaudRate"));
}

struct LoadFailureCase {
  // Sets how CustomBaudRate is stored before loading: not at all, as an integer, or as text.
  enum class Rate { Missing, Integer, Text };
  const char* name;
  Rate customRate;
  QString failName;  // empty with a status: opening the key
  std::optional<Status> failWith;
  QString portAfter;
};
void PrintTo(const LoadFailureCase& row, std::ostream* os) { *os << row.name; }

class ComPortLoadFailure : public ComPortSettingsStorageTest,
                           public ::testing::WithParamInterface<LoadFailureCase> {};

// Setting the rate to Custom makes Load reach CustomBaudRate. Failing on opening the key or on
// Port leaves the port at "before". A missing or text CustomBaudRate, or a failed Parity read,
// happens after Port is loaded, so the port is already "COM5".
TEST_P(ComPortLoadFailure, IsOneErrorAndKeepsWhatWasLoaded) {
  storage_.Store(Com5At115200());
  Put("BaudRate", "Custom");
  using Rate = LoadFailureCase::Rate;
  if (GetParam().customRate == Rate::Integer) {
    ASSERT_EQ(backend_.writeInteger(ComPortKey, "CustomBaudRate", 250000), Status::Ok);
  } else if (GetParam().customRate == Rate::Text) {
    Put("CustomBaudRate", "250000");
  }
  backend_.failName = GetParam().failName;
  backend_.failWith = GetParam().failWith;

  ComPortSettings settings;
  settings.port = QStringLiteral("before");
  settings.parity = Parity::Odd;
  try {
    storage_.Load(settings);
    FAIL() << "no error raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), "Failed to load settings");
  }
  // What was read before the failure stays loaded; what comes after is untouched.
  EXPECT_EQ(settings.port, GetParam().portAfter);
  // Parity stays Odd in every row, since each failure comes at or before the parity read.
  EXPECT_EQ(settings.parity, Parity::Odd);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComPortLoadFailure,
    ::testing::Values(
        LoadFailureCase{
            "KeyUnavailable", LoadFailureCase::Rate::Integer, {}, Status::KeyUnavailable, "before"},
        LoadFailureCase{"PortOfWrongType", LoadFailureCase::Rate::Integer, "Port",
                        Status::WrongType, "before"},
        LoadFailureCase{
            "CustomRateMissing", LoadFailureCase::Rate::Missing, {}, std::nullopt, "COM5"},
        LoadFailureCase{
            "CustomRateStoredAsText", LoadFailureCase::Rate::Text, {}, std::nullopt, "COM5"},
        LoadFailureCase{"ParityUnreadable", LoadFailureCase::Rate::Integer, "Parity",
                        Status::KeyUnavailable, "COM5"}),
    [](const auto& info) { return std::string(info.param.name); });

class ComPortStoreFailure : public ComPortSettingsStorageTest,
                            public ::testing::WithParamInterface<const char*> {};

// Any failing name, or a failure to open the key, gives the same message. Custom is set so that
// CustomBaudRate is also written and can fail.
TEST_P(ComPortStoreFailure, IsOneError) {
  ComPortSettings settings = Com5At115200();
  settings.baudRate = BaudRate::Custom;
  backend_.failName = QString::fromLatin1(GetParam());
  backend_.failWith = Status::KeyUnavailable;
  try {
    storage_.Store(settings);
    FAIL() << "no error raised";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), "Failed to store settings");
  }
}

INSTANTIATE_TEST_SUITE_P(Values, ComPortStoreFailure,
                         ::testing::Values("", "Port", "BaudRate", "CustomBaudRate", "StopBits",
                                           "DataBits", "Parity", "FlowControl"),
                         [](const auto& info) {
                           // An empty parameter stands for failing to open the key. It is named so
                           // because a test name cannot be empty.
                           return std::string(*info.param ? info.param : "OpeningTheKey");
                         });

}  // namespace
}  // namespace orvex
