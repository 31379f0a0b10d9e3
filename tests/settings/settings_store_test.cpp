/*
 * Tests a settings store that sits on a string backend and reports failures through a prompts
 * object: the first-run step that writes every default, plain reads and writes, and how failures
 * on keys that cannot be opened become message boxes. Each step builds a fresh store over the same
 * INI file, either on the real INI backend or on a recording backend that also appends each write
 * to writes_. All stores of a test share one FakePrompts, so boxes from every step gather in
 * prompts_.boxes. Work wrapped in RunGuarded counts as one user action, and its key failures are
 * gathered into one box.
 */
#include "settings/settings_store.h"
#include "core/error.h"
#include "core/guard.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_keys.h"
#include "settings_fixture.h"
#include "support/fake_prompts.h"
#include "support/recording_backend.h"
#include "support/test_printers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvex {
namespace {

using Status = SettingsBackend::Status;

using test::RecordingBackend;
using Write = test::SettingsWrite;

// The first-run step must write exactly this sequence, order included, since the test compares the
// whole vector with writes_. Per key it holds 23 root writes, 17 under Settings and 9 under
// Instrument names; with the read of the marker the root key has 24 operations, the counts the
// unavailable-store box names.
const std::vector<Write> FirstRunWrites = {
    {"Orvex controller", "First1", "First time ok"},
    {"Orvex controller", "Volt 1 enable", "false"},
    {"Orvex controller", "Volt 2 enable", "false"},
    {"Orvex controller", "Volt 3 enable", "false"},
    {"Orvex controller", "Ampere 1 enable", "false"},
    {"Orvex controller", "Ampere 2 enable", "false"},
    {"Orvex controller", "Ampere 3 enable", "false"},
    {"Orvex controller", "Ampere 4 enable", "false"},
    {"Orvex controller", "Temperature 1 enable", "false"},
    {"Orvex controller", "Temperature 2 enable", "false"},
    {"Orvex controller", "Timing", "5"},
    {"Orvex controller", "Digital input 1 enable", "false"},
    {"Orvex controller", "Digital input 2 enable", "false"},
    {"Orvex controller", "Digital input 3 enable", "false"},
    {"Orvex controller", "Tmp1", "0"},
    {"Orvex controller", "Tmp2", "0"},
    {"Orvex controller\\Settings", "Rename", "-1"},
    {"Orvex controller\\Settings", "Volt 1 range", "-1"},
    {"Orvex controller\\Settings", "Volt 2 range", "-1"},
    {"Orvex controller\\Settings", "Volt 3 range", "-1"},
    {"Orvex controller\\Settings", "Ampere 1 range", "-1"},
    {"Orvex controller\\Settings", "Ampere 2 range", "-1"},
    {"Orvex controller\\Settings", "Ampere 3 range", "-1"},
    {"Orvex controller\\Settings", "Ampere 4 range", "-1"},
    {"Orvex controller\\Settings", "Temp 1 range", "-1"},
    {"Orvex controller\\Settings", "Temp 2 range", "-1"},
    {"Orvex controller\\Settings", "Volt 1 AC/DC", "0"},
    {"Orvex controller\\Settings", "Volt 2 AC/DC", "0"},
    {"Orvex controller\\Settings", "Volt 3 AC/DC", "0"},
    {"Orvex controller\\Settings", "Ampere 1 AC/DC", "0"},
    {"Orvex controller\\Settings", "Ampere 2 AC/DC", "0"},
    {"Orvex controller\\Settings", "Ampere 3 AC/DC", "0"},
    {"Orvex controller\\Settings", "Ampere 4 AC/DC", "0"},
    {"Orvex controller\\Instrument names", "Volt 1 name", "Voltage 1"},
    {"Orvex controller\\Instrument names", "Volt 2 name", "Voltage 2"},
    {"Orvex controller\\Instrument names", "Volt 3 name", "Voltage 3"},
    {"Orvex controller\\Instrument names", "Ampere 1 name", "Ampere 1"},
    {"Orvex controller\\Instrument names", "Ampere 2 name", "Ampere 2"},
    {"Orvex controller\\Instrument names", "Ampere 3 name", "Ampere 3"},
    {"Orvex controller\\Instrument names", "Ampere 4 name", "Ampere 4"},
    {"Orvex controller\\Instrument names", "Temperature 1 name", "Temp 1"},
    {"Orvex controller\\Instrument names", "Temperature 2 name", "Temp 2"},
    {"Orvex controller", "Interface IP", "192.168.1.1"},
    {"Orvex controller", "Input 1 name", "Digital input 1"},
    {"Orvex controller", "Input 2 name", "Digital input 2"},
    {"Orvex controller", "Input 3 name", "Digital input 3"},
    {"Orvex controller", "Output 1 name", "Digital output 1"},
    {"Orvex controller", "Output 2 name", "Digital output 2"},
    {"Orvex controller", "Output 3 name", "Digital output 3"},
};

// Every store a test makes writes to the same temporary file, so a value one store writes is what
// the next store reads.
class SettingsStoreTest : public test::SettingsFolder {
 protected:
  // The recording backend also writes to the file, as the first test reads each recorded value
  // back from a copy; writes_ collects the writes of every recording store made in a test.
  std::unique_ptr<SettingsStore> recordingStore(const QString& file) {
    return std::make_unique<SettingsStore>(std::make_unique<RecordingBackend>(file, writes_),
                                           prompts_);
  }
  // Writes through this store are not recorded, so steps that only set up the file leave writes_
  // untouched.
  std::unique_ptr<SettingsStore> store(const QString& file) {
    return std::make_unique<SettingsStore>(std::make_unique<IniSettingsBackend>(file), prompts_);
  }

  std::vector<Write> writes_;
  test::FakePrompts prompts_;
};

// The copy is read by a backend that never saw the writes, so the values must have reached the
// file itself; a normal first run shows no box.
TEST_F(SettingsStoreTest, FirstStartWritesEveryDefaultInOrder) {
  EXPECT_TRUE(recordingStore(path())->RunFirstRunStep());
  EXPECT_EQ(writes_, FirstRunWrites);
  EXPECT_TRUE(prompts_.boxes.empty());

  IniSettingsBackend onDisk(freshCopy(path()));
  for (const Write& w : FirstRunWrites) {
    const auto read = onDisk.readString(w.key, w.name);
    EXPECT_EQ(read.status, Status::Ok) << w.name.toStdString();
    EXPECT_EQ(read.value, w.text) << w.name.toStdString();
  }
}

// After a full first run the marker holds "First time ok", so a later run returns false, records
// no writes and leaves the changed Timing of 17 alone.
TEST_F(SettingsStoreTest, LaterStartWritesNothing) {
  ASSERT_TRUE(store(path())->RunFirstRunStep());
  store(path())->WriteSetting(RootKey, "Timing", "17");

  EXPECT_FALSE(recordingStore(path())->RunFirstRunStep());
  EXPECT_TRUE(writes_.empty());
  EXPECT_EQ(store(path())->ReadSetting(RootKey, "Timing"), "17");
}

// Only the exact marker text counts as done: a change of case, a space on either side, a prefix or
// an empty text all make the step run again and write every default.
TEST_F(SettingsStoreTest, AnyOtherMarkerTextCountsAsFirstStart) {
  for (const QString marker :
       {"first time ok", "FIRST TIME OK", "First time ok ", " First time ok", "First", ""}) {
    store(path())->WriteSetting(RootKey, "First1", marker);
    store(path())->WriteSetting(RootKey, "Timing", "17");
    // Drops the previous round's recorded writes, so each round is compared with exactly one full
    // sequence.
    writes_.clear();

    EXPECT_TRUE(recordingStore(path())->RunFirstRunStep()) << marker.toStdString();
    EXPECT_EQ(writes_, FirstRunWrites) << marker.toStdString();
    // The rerun overwrites the Timing of 17 with the default 5 and restores the exact marker.
    EXPECT_EQ(store(path())->ReadSetting(RootKey, "Timing"), "5");
    EXPECT_EQ(store(path())->ReadSetting(RootKey, "First1"), "First time ok");
  }
  EXPECT_TRUE(prompts_.boxes.empty());
}

using Kind = test::FakePrompts::Kind;

// The box text for a root key that cannot be opened or created.
const QString kRootUnavailable = QStringLiteral("Error opening/creating key : Orvex controller");

// With no action around them, each failing read or write shows its own box at once and a failed
// read gives an empty text; the box names the full key path, here the subkey under the root.
TEST_F(SettingsStoreTest, OutsideAnyActionEveryOperationOnAnUnavailableKeyIsReported) {
  auto settings = store(unavailablePath());
  EXPECT_EQ(settings->ReadSetting(RootKey, "Interface IP"), "");
  EXPECT_EQ(settings->ReadSetting(RootKey, "Interface IP"), "");
  settings->WriteSetting(InstrumentNamesKey, "Volt 1 name", "Array");
  EXPECT_EQ(
      prompts_.texts(Kind::Message),
      std::vector<QString>({kRootUnavailable, kRootUnavailable,
                            "Error opening/creating key : Orvex controller\\Instrument names"}));
  EXPECT_EQ(prompts_.boxes.size(), 3u);
}

// A first run on an unavailable store, run as one action, shows a single box with one paragraph
// per key and its count of failed operations: 24, 17 and 9, as derived at FirstRunWrites. A second
// start on the same path shows the same box.
TEST_F(SettingsStoreTest, AFirstStartOnAnUnavailableStoreShowsOneBoxNamingEachKeyAndCount) {
  const QString file = unavailablePath();
  for (int start = 0; start < 2; ++start) {
    // Clears the boxes so each start is checked on its own.
    prompts_.clear();
    // As the main window's creation runs it: one action.
    EXPECT_TRUE(RunGuarded(prompts_, [&] { EXPECT_TRUE(store(file)->RunFirstRunStep()); }));
    EXPECT_EQ(
        prompts_.texts(),
        std::vector<QString>{"Error opening/creating key : Orvex controller\n"
                             "24 settings could not be read or stored.\n"
                             "Error opening/creating key : Orvex controller\\Settings\n"
                             "17 settings could not be read or stored.\n"
                             "Error opening/creating key : Orvex controller\\Instrument names\n"
                             "9 settings could not be read or stored."})
        << "start " << start;
    EXPECT_EQ(prompts_.boxes.front().kind, Kind::Message);
  }
}

// Each RunGuarded call is a separate action with its own box. An action that fails twice on the
// same key adds a count line, as in the third box; an action with one failure shows only the key.
TEST_F(SettingsStoreTest, EveryActionOnAnUnavailableKeyShowsItsOwnBox) {
  auto settings = store(unavailablePath());
  RunGuarded(prompts_, [&] { settings->WriteSetting(RootKey, "Timing", "6"); });
  RunGuarded(prompts_, [&] { settings->WriteSetting(RootKey, "Volt 1 enable", "true"); });
  RunGuarded(prompts_, [&] {
    settings->WriteSetting(RootKey, "Tmp1", "1");
    settings->WriteSetting(RootKey, "Tmp2", "2");
  });
  RunGuarded(prompts_, [&] { EXPECT_EQ(settings->ReadSetting(RootKey, "Interface IP"), ""); });
  EXPECT_EQ(prompts_.texts(Kind::Message),
            std::vector<QString>({kRootUnavailable, kRootUnavailable,
                                  kRootUnavailable + "\n2 settings could not be read or stored.",
                                  kRootUnavailable}));
  EXPECT_EQ(prompts_.boxes.size(), 4u);
}

// Inside an action a failed read still returns an empty text; FlagFromText throws an Error on it,
// which ends the action. The gathered key box, counting the write and the read, comes first, then
// the error box, and RunGuarded returns false for the thrown error.
TEST_F(SettingsStoreTest, AFailedReadIsReportedBeforeTheErrorItLeadsTo) {
  auto settings = store(unavailablePath());
  EXPECT_FALSE(RunGuarded(prompts_, [&] {
    settings->WriteSetting(RootKey, "Timing", "6");
    FlagFromText(settings->ReadSetting(RootKey, "Volt 1 enable"));
  }));
  ASSERT_EQ(prompts_.boxes.size(), 2u);
  EXPECT_EQ(prompts_.boxes[0].kind, Kind::Message);
  EXPECT_EQ(prompts_.boxes[0].text, kRootUnavailable + "\n2 settings could not be read or stored.");
  EXPECT_EQ(prompts_.boxes[1].kind, Kind::Error);
  EXPECT_EQ(prompts_.boxes[1].text, "'' is not a valid boolean value.");
}

// whileOpen runs a second action while the first box is open, as a click during a modal box would.
TEST_F(SettingsStoreTest, AnActionRunWhileABoxIsOpenShowsItsOwnBox) {
  auto settings = store(unavailablePath());
  // A click handled while the first box is open.
  prompts_.whileOpen = [&](const test::FakePrompts::Box&) {
    // Reset first, so the nested action's own box does not start another nested action.
    prompts_.whileOpen = nullptr;
    RunGuarded(prompts_, [&] { settings->WriteSetting(SettingsKey, "Rename", "3"); });
  };
  RunGuarded(prompts_, [&] { settings->WriteSetting(RootKey, "Timing", "6"); });
  // The nested action shows its own box for the Settings key rather than adding to the open one.
  EXPECT_EQ(prompts_.texts(Kind::Message),
            std::vector<QString>(
                {kRootUnavailable, "Error opening/creating key : Orvex controller\\Settings"}));
}

// Integers written straight through the backend make the stored values not strings; ReadSetting
// then throws an Error naming the value.
TEST_F(SettingsStoreTest, AValueThatIsNotAStringRaises) {
  IniSettingsBackend(path()).writeInteger(RootKey, "Timing", 5);
  IniSettingsBackend(path()).writeInteger(RootKey, "First1", 1);
  auto settings = store(path());
  try {
    settings->ReadSetting(RootKey, "Timing");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), "Invalid data type for 'Timing'");
  }
  // The first-run step reads the marker like any reader and writes nothing.
  writes_.clear();
  // The first-run step throws on the non-string marker before any default is written, and no box
  // is shown because nothing catches the error into one.
  EXPECT_THROW(recordingStore(path())->RunFirstRunStep(), Error);
  EXPECT_TRUE(writes_.empty());
  EXPECT_TRUE(prompts_.boxes.empty());
}

// A missing value reads as an empty text without a box; each text, including empty, padded,
// slashed, backslashed, percent-escaped and multi-line ones, is read back unchanged by a fresh
// store.
TEST_F(SettingsStoreTest, TextsAreStoredExactlyAndMissingValuesReadAsEmpty) {
  auto settings = store(path());
  EXPECT_EQ(settings->ReadSetting(RootKey, "Volt 2 enable"), "");
  for (const QString text : {"", " 1,5 ", "Volt 1 AC/DC", "a\\b%2F", "line\nbreak"}) {
    settings->WriteSetting(SettingsKey, "Volt 1 AC/DC", text);
    EXPECT_EQ(store(path())->ReadSetting(SettingsKey, "Volt 1 AC/DC"), text);
  }
  settings->WriteSetting(RootKey, "Input 1 name", "");
  // An empty text is still stored as an entry: a backend that never saw the write reads it as Ok
  // rather than Missing.
  EXPECT_EQ(IniSettingsBackend(freshCopy(path())).readString(RootKey, "Input 1 name").status,
            Status::Ok);
  EXPECT_TRUE(prompts_.boxes.empty());
}

}  // namespace
}  // namespace orvex
