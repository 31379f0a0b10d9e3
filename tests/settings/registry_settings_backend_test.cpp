// The store in the Win32 registry, against the registry itself (under Wine, the
// test prefix's). Each test works below a key of its own and removes it again.
#include "settings/registry_settings_backend.h"

#include "core/error.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>

namespace orvex {
namespace {

using Status = SettingsBackend::Status;

// Converts to the wide string the W registry functions take; the result is a temporary, so each
// c_str() is used only inside the call whose argument builds it.
std::wstring Wide(const QString& text) { return text.toStdWString(); }

// A value as the registry holds it, read without the backend.
struct RawValue {
  // Holds the last registry call's result, so a failed open or query leaves that call's error here
  // with the data left empty.
  LSTATUS status = ERROR_FILE_NOT_FOUND;
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

// Queries twice: first with a null buffer to learn the size in bytes, then into a buffer of
// exactly that size, so the stored terminator, if any, stays in the data for the size checks
// below.
RawValue ReadRaw(const QString& key, const QString& name) {
  RawValue raw;
  HKEY handle = nullptr;
  raw.status = RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, KEY_READ, &handle);
  if (raw.status != ERROR_SUCCESS) return raw;
  DWORD size = 0;
  raw.status = RegQueryValueExW(handle, Wide(name).c_str(), nullptr, &raw.type, nullptr, &size);
  if (raw.status == ERROR_SUCCESS) {
    raw.data.resize(size);
    raw.status =
        RegQueryValueExW(handle, Wide(name).c_str(), nullptr, &raw.type, raw.data.data(), &size);
  }
  RegCloseKey(handle);
  return raw;
}

// Writes bytes of any type straight into the registry, bypassing the backend, to set up values the
// backend would not write itself; a failing ASSERT_EQ here returns from this helper only, not from
// the calling test.
void WriteRaw(const QString& key, const QString& name, DWORD type, const void* data, DWORD size) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &handle, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExW(handle, Wide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size),
      ERROR_SUCCESS);
  RegCloseKey(handle);
}

// Opening for read succeeds only if the key is already there and creates nothing, unlike the
// backend's read tested below.
bool KeyExists(const QString& key) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, Wide(key).c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS)
    return false;
  RegCloseKey(handle);
  return true;
}

class RegistrySettingsBackendTest : public ::testing::Test {
 protected:
  // Each test gets its own root "Orvex registry test\<test name>", and any tree an earlier aborted
  // run left there is deleted first so every test starts from an empty key.
  void SetUp() override {
    root_ = QStringLiteral("Orvex registry test\\") +
            QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
    RegDeleteTreeW(HKEY_CURRENT_USER, Wide(root_).c_str());
  }
  // Removes the shared parent rather than this test's root, so nothing of any test stays in the
  // prefix.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, L"Orvex registry test"); }

  // For example key("Comport\\ComPort1") gives "Orvex registry test\<test name>\Comport\ComPort1".
  QString key(const QString& below) const { return root_ + QLatin1Char('\\') + below; }

  QString root_;
  RegistrySettingsBackend backend_;
};

// Each name is written first, then all are read back, both through the backend and raw, so a later
// write clobbering an earlier value would show; the empty name addresses the key's default value.
TEST_F(RegistrySettingsBackendTest, NamesAndTextsRoundTripAsStringValues) {
  const QString longText(100000, QLatin1Char('x'));
  const std::vector<std::pair<QString, QString>> cases = {
      {QStringLiteral("Volt 1 AC/DC"), QStringLiteral("-1")},
      {QStringLiteral("a/b"), QStringLiteral("slash")},
      {QStringLiteral("a\\b"), QStringLiteral("backslash")},
      {QStringLiteral("\\"), QStringLiteral("lone backslash")},
      {QStringLiteral(" padded name "), QStringLiteral("  padded text  ")},
      {QStringLiteral("Empty"), QString()},
      {QStringLiteral("Long"), longText},
      {QString::fromUtf8("Temp\u00e9rature \u03a9 \U0001F600"),
       QString::fromUtf8("\u00fc \U0001F600")},
      {QStringLiteral("Line breaks"), QStringLiteral("one\r\ntwo\nthree")},
      {QString(), QStringLiteral("the key's default value")},
  };
  const QString where = key(QStringLiteral("Orvex controller\\Settings"));
  for (const auto& [name, text] : cases) {
    ASSERT_EQ(backend_.writeString(where, name, text), Status::Ok) << name.toStdString();
  }
  for (const auto& [name, text] : cases) {
    const auto read = backend_.readString(where, name);
    EXPECT_EQ(read.status, Status::Ok) << name.toStdString();
    EXPECT_EQ(read.value, text) << name.toStdString();
    // Stored as REG_SZ with its terminator, as other programs expect.
    const RawValue raw = ReadRaw(where, name);
    ASSERT_EQ(raw.status, ERROR_SUCCESS) << name.toStdString();
    EXPECT_EQ(raw.type, DWORD(REG_SZ));
    // Bytes are (UTF-16 units + 1 terminator) * 2: "-1" takes (2 + 1) * 2 = 6 bytes, and the emoji
    // counts as two units, since QString::size counts UTF-16 code units.
    EXPECT_EQ(raw.data.size(), std::size_t(text.size() + 1) * sizeof(wchar_t));
  }
  // "a/b" is one value in one key, not a key "a" with a value "b".
  EXPECT_FALSE(KeyExists(where + QStringLiteral("\\a")));
}

// KeyExists is checked before the read so that the key found afterwards can only have been made by
// the read itself.
TEST_F(RegistrySettingsBackendTest, AMissingValueIsMissingAndTheReadCreatesAMissingKey) {
  const QString where = key(QStringLiteral("Comport\\ComPort1"));
  ASSERT_FALSE(KeyExists(where));
  const auto read = backend_.readString(where, QStringLiteral("Port"));
  EXPECT_EQ(read.status, Status::Missing);
  EXPECT_TRUE(read.value.isEmpty());
  EXPECT_TRUE(KeyExists(where));
  EXPECT_EQ(backend_.readInteger(where, QStringLiteral("CustomBaudRate")).status, Status::Missing);
  // An empty text is a value, not a missing one.
  ASSERT_EQ(backend_.writeString(where, QStringLiteral("Port"), QString()), Status::Ok);
  EXPECT_EQ(backend_.readString(where, QStringLiteral("Port")).status, Status::Ok);
}

// A leading, doubled or trailing backslash still reaches the key "A\B" written here, while a path
// of a lone backslash names no key at all.
TEST_F(RegistrySettingsBackendTest, StrayBackslashesInKeyPathsAreIgnored) {
  ASSERT_EQ(backend_.writeString(key(QStringLiteral("A\\B")), QStringLiteral("v"),
                                 QStringLiteral("text")),
            Status::Ok);
  EXPECT_EQ(
      backend_.readString(QLatin1Char('\\') + key(QStringLiteral("A\\\\B\\")), QStringLiteral("v"))
          .value,
      QStringLiteral("text"));
  EXPECT_EQ(backend_.openKey(QStringLiteral("\\")), Status::KeyUnavailable);
}

TEST_F(RegistrySettingsBackendTest, TheSerialPortsRateIsADword) {
  const QString where = key(QStringLiteral("Comport\\ComPort1"));
  // The ends of the int range are included; -1 goes in as DWORD 0xFFFFFFFF and still reads back as
  // -1, so int and DWORD must convert by bit pattern both ways.
  for (const int rate : {0, 9600, 31250, INT_MAX, -1}) {
    ASSERT_EQ(backend_.writeInteger(where, QStringLiteral("CustomBaudRate"), rate), Status::Ok);
    const auto read = backend_.readInteger(where, QStringLiteral("CustomBaudRate"));
    EXPECT_EQ(read.status, Status::Ok);
    EXPECT_EQ(read.value, rate);
    const RawValue raw = ReadRaw(where, QStringLiteral("CustomBaudRate"));
    EXPECT_EQ(raw.type, DWORD(REG_DWORD));
    ASSERT_EQ(raw.data.size(), sizeof(DWORD));
    DWORD stored = 0;
    std::memcpy(&stored, raw.data.data(), sizeof stored);
    EXPECT_EQ(stored, DWORD(rate));
  }
  // The string values beside it are not integers, and the integer is no string.
  ASSERT_EQ(backend_.writeString(where, QStringLiteral("BaudRate"), QStringLiteral("9600")),
            Status::Ok);
  // Types are checked in both directions: the REG_SZ "9600" is no integer, and the DWORD is no
  // string.
  EXPECT_EQ(backend_.readInteger(where, QStringLiteral("BaudRate")).status, Status::WrongType);
  EXPECT_EQ(backend_.readString(where, QStringLiteral("CustomBaudRate")).status, Status::WrongType);
}

TEST_F(RegistrySettingsBackendTest, ValuesOfOtherTypes) {
  const QString where = key(QStringLiteral("Orvex controller"));
  const DWORD number = 5;
  const BYTE bytes[] = {1, 2, 3};
  // sizeof counts the literal's implicit terminator too, so the data is "a", 0, "b", 0, 0: five
  // wchar_t, ten bytes, ending in the double zero of REG_MULTI_SZ.
  const wchar_t multi[] = L"a\0b\0";
  const wchar_t expand[] = L"%TEMP%\\x";
  WriteRaw(where, QStringLiteral("Timing"), REG_DWORD, &number, sizeof number);
  WriteRaw(where, QStringLiteral("Binary"), REG_BINARY, bytes, sizeof bytes);
  WriteRaw(where, QStringLiteral("Multi"), REG_MULTI_SZ, multi, sizeof multi);
  WriteRaw(where, QStringLiteral("Expand"), REG_EXPAND_SZ, expand, sizeof expand);
  // A string without its terminator ends where the data ends.
  const wchar_t bare[] = {L'a', L'b'};
  WriteRaw(where, QStringLiteral("Bare"), REG_SZ, bare, sizeof bare);

  for (const char* name : {"Timing", "Binary", "Multi"}) {
    EXPECT_EQ(backend_.readString(where, QLatin1String(name)).status, Status::WrongType) << name;
  }
  // An expandable string counts as a string and is not expanded.
  EXPECT_EQ(backend_.readString(where, QStringLiteral("Expand")).value,
            QStringLiteral("%TEMP%\\x"));
  EXPECT_EQ(backend_.readString(where, QStringLiteral("Bare")).value, QStringLiteral("ab"));

  // Through the store, a value of another type is an error naming the value.
  test::FakePrompts prompts;
  // The store owns a backend of its own, separate from backend_, that reads the same registry.
  SettingsStore store(std::make_unique<RegistrySettingsBackend>(), prompts);
  try {
    // If this returns instead of throwing, ADD_FAILURE marks the test failed.
    store.ReadSetting(where, QStringLiteral("Timing"));
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.text(), QStringLiteral("Invalid data type for 'Timing'"));
  }
}

// Works on the program's own keys, outside the test root, which is why the tree is deleted before
// and after: TearDown removes only "Orvex registry test".
TEST_F(RegistrySettingsBackendTest, TheFirstStartWritesEveryDefaultIntoTheRegistry) {
  // The program's own keys, in a prefix of the test's own: nothing else uses them.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Orvex controller");
  test::FakePrompts prompts;
  SettingsStore store(std::make_unique<RegistrySettingsBackend>(), prompts);
  // The first call runs the step on an empty registry and reports true; the second finds it done
  // and reports false.
  EXPECT_TRUE(store.RunFirstRunStep());
  EXPECT_FALSE(store.RunFirstRunStep());
  // The marker is checked raw as REG_SZ, then three samples from three keys show defaults went
  // everywhere, not just into RootKey.
  const RawValue marker = ReadRaw(RootKey, QStringLiteral("First1"));
  ASSERT_EQ(marker.status, ERROR_SUCCESS);
  EXPECT_EQ(marker.type, DWORD(REG_SZ));
  EXPECT_EQ(store.ReadSetting(RootKey, QStringLiteral("First1")), QStringLiteral("First time ok"));
  EXPECT_EQ(store.ReadSetting(SettingsKey, QStringLiteral("Volt 1 AC/DC")), QStringLiteral("0"));
  EXPECT_EQ(store.ReadSetting(InstrumentNamesKey, QStringLiteral("Temperature 2 name")),
            QStringLiteral("Temp 2"));
  EXPECT_EQ(store.ReadSetting(RootKey, QStringLiteral("Interface IP")),
            QStringLiteral("192.168.1.1"));
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Orvex controller");
}

}  // namespace
}  // namespace orvex
