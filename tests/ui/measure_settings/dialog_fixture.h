#pragma once

#include "core/channels.h"
#include "core/guard.h"
#include "device/channel_settings.h"
#include "settings/ini_settings_backend.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "support/fake_prompts.h"
#include "support/recording_backend.h"
#include "support/test_printers.h"
#include "ui/main/measure_panel.h"
#include "ui/measure_settings/measure_settings_dialog.h"
#include "ui/measure_settings/radio_group.h"
#include "ui/widgets/analog_meter.h"
#include "ui/widgets/thermometer.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace orvex::test {

using Write = SettingsWrite;

// The dialog over a real INI file in a temporary folder, its announcements
// applied to a real measure panel as the program wires them. A restart destroys
// the dialog, the panel and the store and builds new ones over the same file.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString iniPath() const { return dir_.filePath(QStringLiteral("orvex-controller.ini")); }

  // A store of its own over the same file, as another window would use it.
  QString Stored(const QString& key, const QString& name) {
    FakePrompts quiet;
    SettingsStore store(std::make_unique<IniSettingsBackend>(iniPath()), quiet);
    return store.ReadSetting(key, name);
  }
  void Store(const QString& key, const QString& name, const QString& text) {
    FakePrompts quiet;
    SettingsStore store(std::make_unique<IniSettingsBackend>(iniPath()), quiet);
    store.WriteSetting(key, name, text);
  }
  void RunFirstRun() {
    FakePrompts quiet;
    SettingsStore store(std::make_unique<IniSettingsBackend>(iniPath()), quiet);
    ASSERT_TRUE(store.RunFirstRunStep());
  }

  // Creates the store, the panel and the dialog, which restores itself.
  void Start() {
    dialog_.reset();
    panel_.reset();
    // Each start records afresh, as its own store would.
    writes_.clear();
    auto backend = std::make_unique<RecordingBackend>(iniPath(), writes_);
    backend_ = backend.get();
    store_ = std::make_unique<SettingsStore>(std::move(backend), prompts_);
    panel_ = std::make_unique<MeasurePanel>(*store_, prompts_, channels_);
    dialog_ = std::make_unique<TMsrSetings>(*store_, prompts_);
    QObject::connect(dialog_.get(), &TMsrSetings::rangeChosen, panel_.get(),
                     &MeasurePanel::ApplyRange);
    QObject::connect(dialog_.get(), &TMsrSetings::instrumentRenamed, panel_.get(),
                     &MeasurePanel::ShowInstrumentName);
    QObject::connect(dialog_.get(), &TMsrSetings::acDcLabelChanged, panel_.get(),
                     &MeasurePanel::ShowAcDc);
    RunGuarded(prompts_, [this] { dialog_->FormCreate(); });
  }
  void FirstStart() {
    RunFirstRun();
    Start();
  }
  void Restart() {
    dialog_.reset();
    store_.reset();
    panel_.reset();
    prompts_.clear();
    Start();
  }
  // As the main window's "Measure  Settings" button does.
  void Show() {
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog_.get()));
  }

  template <typename T>
  T* Find(const char* name) const {
    T* widget = dialog_->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  RadioGroup* Group(const char* name) const { return Find<RadioGroup>(name); }
  QCheckBox* Box(const char* name) const { return Find<QCheckBox>(name); }
  QLineEdit* Ren() const { return Find<QLineEdit>("Ren"); }

  // A user's click on the indicator of a radio item or check box.
  static void ClickIndicator(QAbstractButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
    const QRect indicator = button->style()->subElementRect(
        radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
    QTest::mouseClick(button, Qt::LeftButton, {}, indicator.center());
  }
  void ClickItem(const char* group, int index) { ClickIndicator(Group(group)->itemButton(index)); }
  void ClickButton(const char* name) { QTest::mouseClick(Find<QPushButton>(name), Qt::LeftButton); }
  void TypeName(const QString& name) {
    Ren()->clear();
    QTest::keyClicks(Ren(), name);
  }

  // Instrument i in channel order; a thermometer's index counts from Temp1.
  AnalogMeter& Meter(std::size_t i) const { return *panel_->meter(kAllChannels[i]); }
  ThermoMeter& Thermo(std::size_t i) const { return *panel_->thermometer(kAllChannels[7 + i]); }
  QLabel& AcDcLabel(std::size_t i) const { return *panel_->acDcLabel(kAllChannels[i]); }
  QLabel& TemperatureLabel(std::size_t i) const { return *panel_->nameLabel(kAllChannels[7 + i]); }

  QTemporaryDir dir_;
  FakePrompts prompts_;
  ChannelSettings channels_;
  std::unique_ptr<SettingsStore> store_;
  std::unique_ptr<MeasurePanel> panel_;
  std::vector<Write> writes_;
  RecordingBackend* backend_ = nullptr;
  std::unique_ptr<TMsrSetings> dialog_;
};

// Stored value names of instrument i in channel order.
inline QString RangeValueOf(std::size_t i) { return kChannels[i].rangeValue.toString(); }
inline QString AcDcValueOf(std::size_t i) { return kChannels[i].acDcValue.toString(); }
inline QString NameValueOf(std::size_t i) { return kChannels[i].nameValue.toString(); }

inline constexpr std::array<const char*, 9> kRangeGroups = {"V1Range", "V2Range",    "V3Range",
                                                            "A1Range", "A2Range",    "A3Range",
                                                            "A4Range", "Temp1Range", "Temp2Range"};
inline constexpr std::array<const char*, 7> kAcDcBoxes = {"AcDcV1", "AcDcV2", "AcDcV3", "AcDcA1",
                                                          "AcDcA2", "AcDcA3", "AcDcA4"};

}  // namespace orvex::test
