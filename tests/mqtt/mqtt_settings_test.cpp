/*
 * Checks how MQTT publishing settings are read from, written to and checked against an INI
 * settings file. Each fixture test builds stores over an IniSettingsBackend in the fixture's
 * folder. FakePrompts records any message boxes, so a test can show that reading raised none. The
 * cases cover defaults for absent or unconvertible texts, a round trip stored as plain texts, a
 * first-run step that writes no MQTT group, and MqttSettingsProblem, which names the broken part
 * only while publishing is enabled.
 */
#include "mqtt/mqtt_settings.h"

#include "settings/ini_settings_backend.h"
#include "settings/settings_fixture.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace orvex {
namespace {

class MqttSettingsTest : public test::SettingsFolder {
 protected:
  // Each call opens a new store on the same path, so a value written through one store reaches
  // another only by way of the file.
  std::unique_ptr<SettingsStore> store() {
    return std::make_unique<SettingsStore>(std::make_unique<IniSettingsBackend>(path()), prompts_);
  }
  // Shared by every store the fixture makes; an empty boxes list after a read shows that reading
  // raised no prompt.
  test::FakePrompts prompts_;
};

TEST_F(MqttSettingsTest, AbsentValuesReadAsDefaults) {
  const MqttSettings settings = ReadMqttSettings(store()->backend());
  // Comparing with a default-constructed value and then with explicit numbers pins the defaults
  // themselves, such as port 1883 and a 5 second interval.
  EXPECT_EQ(settings, MqttSettings{});
  EXPECT_FALSE(settings.enabled);
  EXPECT_EQ(settings.port, 1883);
  EXPECT_FALSE(settings.tls);
  EXPECT_EQ(settings.topicPrefix, QStringLiteral("orvex"));
  EXPECT_EQ(settings.discoveryPrefix, QStringLiteral("homeassistant"));
  EXPECT_EQ(settings.publishEverySeconds, 5);
  EXPECT_FALSE(settings.allowControl);
  EXPECT_TRUE(prompts_.boxes.empty());
}

TEST_F(MqttSettingsTest, AKeyThatCannotBeOpenedReadsAsDefaultsWithoutABox) {
  // Even when the backend cannot open its key, reading must still give defaults and add no box.
  SettingsStore store(std::make_unique<IniSettingsBackend>(unavailablePath()), prompts_);
  EXPECT_EQ(ReadMqttSettings(store.backend()), MqttSettings{});
  EXPECT_TRUE(prompts_.boxes.empty()) << "publishing off must not add a box to the start";
}

TEST_F(MqttSettingsTest, WrittenAsTextsAndReadBack) {
  MqttSettings settings;
  settings.enabled = true;
  settings.host = QStringLiteral("broker.lan");
  settings.port = 8883;
  settings.tls = true;
  settings.user = QStringLiteral("pv");
  settings.password = QStringLiteral("s3cret/with\\odd=chars");
  settings.topicPrefix = QStringLiteral("home/pv");
  settings.discoveryPrefix = QStringLiteral("ha");
  // Zero must be accepted and kept, while -1 in the next test falls back to the default, so this
  // round trip covers the lowest allowed interval.
  settings.publishEverySeconds = 0;
  settings.allowControl = true;
  WriteMqttSettings(*store(), settings);
  EXPECT_EQ(ReadMqttSettings(store()->backend()), settings);

  // Reads the raw stored text through yet another store, which pins the file form: booleans as
  // "true" and numbers as decimal text.
  const auto text = [&](const QString& name) { return store()->ReadSetting(MqttKey, name); };
  EXPECT_EQ(text(MqttEnabledName), QStringLiteral("true"));
  EXPECT_EQ(text(MqttPortName), QStringLiteral("8883"));
  EXPECT_EQ(text(MqttTlsName), QStringLiteral("true"));
  EXPECT_EQ(text(MqttPublishEveryName), QStringLiteral("0"));
  EXPECT_EQ(text(MqttAllowControlName), QStringLiteral("true"));
  // Stored as the other settings are: in clear.
  EXPECT_EQ(text(MqttPasswordName), settings.password);
}

TEST_F(MqttSettingsTest, TextsThatDoNotConvertReadAsDefaults) {
  // Each row overwrites one value with a text that must not convert. Ports 0 and 70000 are
  // rejected as numbers, "18x3" as text, and empty prefixes fall back to their defaults.
  const struct {
    const QString& name;
    const char* text;
  } rows[] = {
      {MqttEnabledName, "yes"},
      {MqttPortName, "0"},
      {MqttPortName, "70000"},
      {MqttPortName, "18x3"},
      {MqttTlsName, ""},
      {MqttPublishEveryName, "-1"},
      {MqttPublishEveryName, "five"},
      {MqttAllowControlName, "on"},
      {MqttTopicPrefixName, ""},
      {MqttDiscoveryPrefixName, ""},
  };
  for (const auto& row : rows) {
    std::unique_ptr<SettingsStore> s = store();
    // Writing the defaults first makes every other value valid, so a mismatch can only come from
    // the row's text.
    WriteMqttSettings(*s, MqttSettings{});
    s->WriteSetting(MqttKey, row.name, QString::fromUtf8(row.text));
    EXPECT_EQ(ReadMqttSettings(s->backend()), MqttSettings{})
        << row.name.toStdString() << " = " << row.text;
  }
}

TEST_F(MqttSettingsTest, FirstRunStepWritesNoneOfThem) {
  std::unique_ptr<SettingsStore> s = store();
  ASSERT_TRUE(s->RunFirstRunStep());
  // Opens the written file in INI format through freshCopy and checks that no group name contains
  // MQTT.
  QSettings file(freshCopy(path()), QSettings::IniFormat);
  for (const QString& group : file.childGroups()) {
    EXPECT_FALSE(group.contains(QStringLiteral("MQTT"))) << group.toStdString();
  }
}

// Needs no settings file, because MqttSettingsProblem works on values only. good is enabled with a
// host and defaults elsewhere, and it must give an empty text. Each row breaks one part, and the
// problem text must name it: a whitespace-only host must mention "host", and a topic prefix with
// "#" or a trailing "/" must mention "topic prefix".
TEST(MqttSettingsProblemTest, WhatStopsPublishing) {
  MqttSettings good;
  good.enabled = true;
  good.host = QStringLiteral("127.0.0.1");
  EXPECT_TRUE(MqttSettingsProblem(good).isEmpty());

  const struct {
    void (*change)(MqttSettings&);
    const char* part;
  } rows[] = {
      {[](MqttSettings& s) { s.host = QStringLiteral("  "); }, "host"},
      {[](MqttSettings& s) { s.port = 0; }, "port"},
      {[](MqttSettings& s) { s.topicPrefix = QStringLiteral("orvex/#"); }, "topic prefix"},
      {[](MqttSettings& s) { s.topicPrefix = QStringLiteral("orvex/"); }, "topic prefix"},
      {[](MqttSettings& s) { s.discoveryPrefix = QStringLiteral("home+assistant"); },
       "discovery prefix"},
      {[](MqttSettings& s) { s.discoveryPrefix.clear(); }, "discovery prefix"},
  };
  for (const auto& row : rows) {
    MqttSettings settings = good;
    row.change(settings);
    EXPECT_TRUE(MqttSettingsProblem(settings).contains(QString::fromLatin1(row.part)))
        << row.part << ": " << MqttSettingsProblem(settings).toStdString();
    // Turning publishing off with the same broken value must clear the problem.
    settings.enabled = false;
    EXPECT_TRUE(MqttSettingsProblem(settings).isEmpty()) << "off is never wrong";
  }
}

}  // namespace
}  // namespace orvex
