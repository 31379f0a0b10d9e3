/*
 * Tests MqttSettingsPanel over a real ini backend in a temporary settings folder, and tests
 * MqttStatusMark. The panel shows stored values on construction and falls back to defaults for
 * absent ones. Apply either stores the settings and emits settingsApplied, or names the problem in
 * its problem label and stores nothing. The mark test walks one mark through a list of statuses.
 */
#include "ui/mqtt/mqtt_settings_panel.h"
#include "ui/mqtt/mqtt_status_mark.h"

#include "settings/ini_settings_backend.h"
#include "settings/settings_fixture.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvex {
namespace {

class MqttSettingsPanelTest : public test::SettingsFolder {
 protected:
  // The store is built after the folder fixture's SetUp, because it opens the ini file at path().
  void SetUp() override {
    test::SettingsFolder::SetUp();
    store_ =
        std::make_unique<SettingsStore>(std::make_unique<IniSettingsBackend>(path()), prompts_);
  }
  template <typename Widget>
  Widget* field(MqttSettingsPanel& panel, const char* name) {
    auto* widget = panel.findChild<Widget*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }

  test::FakePrompts prompts_;
  std::unique_ptr<SettingsStore> store_;
};

// Only the host and allow-control are stored. Every other field must show its default: disabled,
// port 1883, prefixes "orvex" and "homeassistant", and publishing every 5 seconds.
TEST_F(MqttSettingsPanelTest, ShowsTheStoredSettingsAndTheDefaultsForWhatIsAbsent) {
  store_->WriteSetting(MqttKey, MqttHostName, QStringLiteral("broker.lan"));
  store_->WriteSetting(MqttKey, MqttAllowControlName, QStringLiteral("true"));
  MqttSettingsPanel panel(*store_);
  EXPECT_FALSE(field<QCheckBox>(panel, "MqttEnabled")->isChecked());
  EXPECT_EQ(field<QLineEdit>(panel, "MqttHost")->text(), QStringLiteral("broker.lan"));
  EXPECT_EQ(field<QSpinBox>(panel, "MqttPort")->value(), 1883);
  EXPECT_EQ(field<QLineEdit>(panel, "MqttTopicPrefix")->text(), QStringLiteral("orvex"));
  EXPECT_EQ(field<QLineEdit>(panel, "MqttDiscoveryPrefix")->text(),
            QStringLiteral("homeassistant"));
  EXPECT_EQ(field<QSpinBox>(panel, "MqttPublishEvery")->value(), 5);
  EXPECT_TRUE(field<QCheckBox>(panel, "MqttAllowControl")->isChecked());
  EXPECT_EQ(field<QLineEdit>(panel, "MqttPassword")->echoMode(), QLineEdit::Password);
}

// The host typed with surrounding spaces comes out trimmed, while the password keeps its inner
// space. A publish interval of 0 is accepted and stored as "0". The emitted settings equal what
// the backend reads back.
TEST_F(MqttSettingsPanelTest, ApplyStoresAndAnnouncesWhatWasTyped) {
  MqttSettingsPanel panel(*store_);
  QSignalSpy applied(&panel, &MqttSettingsPanel::settingsApplied);
  field<QCheckBox>(panel, "MqttEnabled")->setChecked(true);
  QTest::keyClicks(field<QLineEdit>(panel, "MqttHost"), QStringLiteral(" 10.0.0.2 "));
  field<QSpinBox>(panel, "MqttPort")->setValue(8883);
  field<QCheckBox>(panel, "MqttTls")->setChecked(true);
  QTest::keyClicks(field<QLineEdit>(panel, "MqttUser"), QStringLiteral("pv"));
  QTest::keyClicks(field<QLineEdit>(panel, "MqttPassword"), QStringLiteral("p w"));
  field<QSpinBox>(panel, "MqttPublishEvery")->setValue(0);
  QTest::mouseClick(field<QPushButton>(panel, "MqttApply"), Qt::LeftButton);

  ASSERT_EQ(applied.size(), 1);
  const auto settings = applied[0][0].value<MqttSettings>();
  EXPECT_EQ(settings, ReadMqttSettings(store_->backend()));
  EXPECT_TRUE(settings.enabled);
  EXPECT_EQ(settings.host, QStringLiteral("10.0.0.2"));
  EXPECT_EQ(settings.port, 8883);
  EXPECT_TRUE(settings.tls);
  EXPECT_EQ(settings.user, QStringLiteral("pv"));
  EXPECT_EQ(settings.password, QStringLiteral("p w"));
  EXPECT_EQ(settings.publishEverySeconds, 0);
  EXPECT_EQ(store_->ReadSetting(MqttKey, MqttPublishEveryName), QStringLiteral("0"));
  EXPECT_FALSE(panel.problemLabel()->isVisibleTo(&panel));
  EXPECT_TRUE(prompts_.boxes.empty());
}

// Enabling MQTT with an empty host is refused. No signal is emitted, the label shows a message
// mentioning "host", and nothing is stored, not even the enabled flag.
TEST_F(MqttSettingsPanelTest, SettingsThatCannotWorkAreNamedAndNotStored) {
  MqttSettingsPanel panel(*store_);
  QSignalSpy applied(&panel, &MqttSettingsPanel::settingsApplied);
  field<QCheckBox>(panel, "MqttEnabled")->setChecked(true);
  QTest::mouseClick(field<QPushButton>(panel, "MqttApply"), Qt::LeftButton);
  EXPECT_EQ(applied.size(), 0);
  EXPECT_TRUE(panel.problemLabel()->isVisibleTo(&panel));
  EXPECT_TRUE(panel.problemLabel()->text().contains(QStringLiteral("host")));
  EXPECT_TRUE(store_->ReadSetting(MqttKey, MqttEnabledName).isEmpty());
  EXPECT_TRUE(prompts_.boxes.empty()) << "said in the panel, not in a box";

  // Fixed: the note goes.
  QTest::keyClicks(field<QLineEdit>(panel, "MqttHost"), QStringLiteral("broker"));
  QTest::mouseClick(field<QPushButton>(panel, "MqttApply"), Qt::LeftButton);
  EXPECT_EQ(applied.size(), 1);
  EXPECT_FALSE(panel.problemLabel()->isVisibleTo(&panel));
}

// Each row gives a status, the expected colour, the expected visibility and the expected tool tip.
// An Off status without a message is hidden, but one with a message is shown. The tip joins the
// state text, the address, the message and, for Waiting, the last field as seconds until the next
// attempt (8 gives "8 s").
TEST(MqttStatusMarkTest, ColourToolTipAndVisibilityFollowTheStatus) {
  const struct {
    MqttStatus status;
    QColor color;
    bool visible;
    const char* tip;
  } rows[] = {
      {{MqttState::Off, {}, {}, 0}, MqttStatusMark::kOffColor, false, "MQTT: Off"},
      {{MqttState::Off, {}, QStringLiteral("Enter the broker's host name or address."), 0},
       MqttStatusMark::kOffColor,
       true,
       "MQTT: Off: Enter the broker's host name or address."},
      {{MqttState::Connecting, QStringLiteral("b:1883"), {}, 0},
       MqttStatusMark::kConnectingColor,
       true,
       "MQTT: Connecting to b:1883"},
      {{MqttState::Connected, QStringLiteral("b:1883"), {}, 0},
       MqttStatusMark::kConnectedColor,
       true,
       "MQTT: Connected to b:1883"},
      {{MqttState::Waiting, QStringLiteral("b:1883"), QStringLiteral("Refused."), 8},
       MqttStatusMark::kWaitingColor,
       true,
       "MQTT: Not connected to b:1883: Refused. Next attempt in 8 s."},
  };
  QWidget window;
  // The mark is a child of window, so it is deleted with it. isVisibleTo checks visibility
  // relative to window without showing window.
  auto* mark = new MqttStatusMark(&window);
  // All rows run in order on the same mark, so each status replaces the one before it.
  for (const auto& row : rows) {
    mark->showStatus(row.status);
    EXPECT_EQ(mark->color(), row.color) << row.tip;
    EXPECT_EQ(mark->isVisibleTo(&window), row.visible) << row.tip;
    EXPECT_EQ(mark->toolTip(), QString::fromUtf8(row.tip));
  }
}

}  // namespace
}  // namespace orvex
