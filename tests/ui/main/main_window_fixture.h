#pragma once

#include "core/guard.h"
#include "device/channel_settings.h"
#include "device/device_session.h"
#include "log/measurement_log.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"
#include "ui/main/main_window.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace orvex::test {

// A main window over its own settings file, in a comma-decimal locale, with
// message boxes recorded, given the session, channel settings and log it works
// with. `Start()` creates the window and runs its FormCreate as a program start
// would; calling it again is a restart over the same settings.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void TearDown() override {
    window_.reset();
    session_.reset();
    QLocale::setDefault(QLocale::c());
  }

  QString settingsPath() const { return dir_.filePath(QStringLiteral("orvex.ini")); }

  // A store of its own over the same file, for setting up and checking values.
  std::unique_ptr<SettingsStore> MakeStore() {
    return std::make_unique<SettingsStore>(std::make_unique<IniSettingsBackend>(settingsPath()),
                                           prompts_);
  }
  QString Stored(const QString& key, const QString& name) {
    return MakeStore()->ReadSetting(key, name);
  }
  void Store(const QString& key, const QString& name, const QString& text) {
    MakeStore()->WriteSetting(key, name, text);
  }
  // Writes the first-run defaults, as a first start would.
  void FirstStartDone() { MakeStore()->RunFirstRunStep(); }

  TMain& Start() {
    window_.reset();
    session_.reset();
    log_ = std::make_unique<MeasurementLog>();
    channels_ = std::make_unique<ChannelSettings>();
    store_ = MakeStore();
    session_ = std::make_unique<DeviceSession>(*store_, prompts_, *channels_);
    window_ = std::make_unique<TMain>(*store_, prompts_, *session_, *channels_, *log_);
    RunGuarded(prompts_, [this] { window_->FormCreate(); });
    // Shown as at a real start, so that clicks land on laid-out controls.
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    return *window_;
  }

  template <typename T>
  T* Find(const QString& name) const {
    T* found = window_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }

  QTemporaryDir dir_;
  DeviceSession& session() const { return *session_; }

  FakePrompts prompts_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<ChannelSettings> channels_;
  std::unique_ptr<MeasurementLog> log_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<TMain> window_;
};

}  // namespace orvex::test
