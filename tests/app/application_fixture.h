#pragma once

#include "app/application.h"
#include "log/xlsx_log_exporter.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"
#include "ui/log/fake_log_dialogs.h"
#include "ui/main/main_window.h"
#include "ui/setup/port_setup_dialog.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace orvex::test {

class NoPortDialogs : public PortDialogs {
 public:
  bool ShowSetupDialog(ComPortSettings&, QWidget*) override { return false; }
};

// The program as main() assembles it, over a settings file of its own, in a
// comma-decimal locale, with message boxes and dialogs answered by the test.
// `Start()` is a program start; calling it again is a restart.
class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  }
  void TearDown() override {
    app_.reset();
    QLocale::setDefault(QLocale::c());
  }

  std::unique_ptr<SettingsStore> MakeStore() {
    return std::make_unique<SettingsStore>(
        std::make_unique<IniSettingsBackend>(dir_.filePath(QStringLiteral("orvex.ini"))), prompts_);
  }
  void Store(const QString& key, const QString& name, const QString& text) {
    MakeStore()->WriteSetting(key, name, text);
  }
  QString Stored(const QString& key, const QString& name) {
    return MakeStore()->ReadSetting(key, name);
  }

  // The device port is a parameter: tests talk to a server of their own.
  Application& Start(quint16 devicePort = 2000) {
    app_.reset();
    Application::Services services;
    services.store = MakeStore();
    services.prompts = &prompts_;
    services.logDialogs = &logDialogs_;
    services.exporter = &exporter_;
    services.portDialogs = &portDialogs_;
    services.devicePort = devicePort;
    services.historyPath = historyPath_;
    services.monitoringSecondMs = monitoringSecondMs_;
    services.recorderCommitMs = 20;
    app_ = std::make_unique<Application>(std::move(services));
    app_->mainWindow()->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(app_->mainWindow()));
    return *app_;
  }

  template <typename T>
  T* Find(const QString& name) const {
    T* found = app_->mainWindow()->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }

  QTemporaryDir dir_;
  FakePrompts prompts_;
  FakeLogDialogs logDialogs_;
  XlsxLogExporter exporter_;
  NoPortDialogs portDialogs_;
  std::unique_ptr<Application> app_;
  // The recorder's database (none unless a test gives one) and the length of a
  // second of the stale time and reconnection waits.
  QString historyPath_;
  std::int64_t monitoringSecondMs_ = 1000;
};

}  // namespace orvex::test
