#pragma once

#include "device/channel_settings.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <memory>

namespace orvex {

class DeviceSession;
class LogActions;
class LogDialogs;
class LogExporter;
class MeasurementLog;
class MqttPublisher;
class MqttSettingsPanel;
class MqttStatusMark;
class MessageBoxPrompts;
class PortDialogs;
class Prompts;
class SettingsStore;
class TForm1;
class TForm2;
class TMain;
class TMsrSetings;
class UnattendedMonitoring;
class InsightFeature;

// The program, assembled in one place: the settings store, the channel
// settings, the device session, the measurement log with its actions and
// exporter, and the four windows in their fixed order. The main window first
// (its FormCreate runs the first-run step and loads the stored settings), then
// the About window, the setup window (which loads the serial-port settings) and
// last the measurement settings dialog (whose restore gives the main window's
// gauges their stored scales). Each window is wired before its FormCreate runs;
// an error in one is shown and start-up goes on.
//
// After them, an optional feature (where built with libmosquitto):
// the MQTT publisher with its settings window and its mark on the toolbar. It is fed by the
// session, the measurement settings dialog and the Input/Output panel, and its commands for the
// digital inputs go through that panel as a click on a box would.
//
// Every connection between these objects is made here; the objects know only
// what they are given. Everything lives until the Application is destroyed.
// GUI thread only.
class Application {
 public:
  // The services the program uses; null members are replaced by the production
  // ones (real message boxes and dialogs, the platform's settings and exporter).
  struct Services {
    std::unique_ptr<SettingsStore> store;
    Prompts* prompts = nullptr;
    LogDialogs* logDialogs = nullptr;
    LogExporter* exporter = nullptr;
    PortDialogs* portDialogs = nullptr;
    quint16 devicePort = 2000;
    // The recorder's database file; empty: nothing is recorded. main() gives the
    // one in the user's application data folder; tests give their own or none.
    QString historyPath;
    // The length of a second of the stale time and the reconnection waits, and
    // the recorder's commit interval (both shorter in tests).
    std::int64_t monitoringSecondMs = 1000;
    int recorderCommitMs = 250;
    // Without a store: the folder of the settings file, or empty for the
    // platform's own settings (the user's INI file, the registry on Windows).
    QString settingsFolder;
  };

  Application();
  explicit Application(Services services);
  ~Application();

  // Not main(): Qt's Windows entry point turns that name into a macro in main.cpp.
  TMain* mainWindow() const { return main_.get(); }
  TForm1* about() const { return about_.get(); }
  TForm2* setup() const { return setup_.get(); }
  TMsrSetings* measureSettings() const { return measureSettings_.get(); }
  DeviceSession& session() const { return *session_; }
  MeasurementLog& log() const { return *log_; }
  LogActions& logActions() const { return *logActions_; }
  SettingsStore& store() const { return *store_; }
  UnattendedMonitoring& monitoring() const { return *monitoring_; }
  InsightFeature& insight() const { return *insight_; }
#ifdef ORVEX_WITH_MQTT
  MqttPublisher& mqtt() const { return *mqtt_; }
  MqttSettingsPanel* mqttSettings() const { return mqttSettings_; }
  MqttStatusMark* mqttMark() const { return mqttMark_; }
#endif

 private:
  void CreateMainWindow(Prompts& prompts);
  void CreateMeasureSettings(Prompts& prompts);
  void CreateLogActions(Prompts& prompts, LogDialogs* dialogs, LogExporter* exporter);
#ifdef ORVEX_WITH_MQTT
  void CreateMqtt(Prompts& prompts);
#endif

  // Production services, when not given. Declared first: they outlive the rest.
  std::unique_ptr<MessageBoxPrompts> ownPrompts_;
  std::unique_ptr<LogDialogs> ownLogDialogs_;
  std::unique_ptr<LogExporter> ownExporter_;
  std::unique_ptr<PortDialogs> ownPortDialogs_;

  // Destroyed in the reverse order: the windows before what they were given.
  std::unique_ptr<SettingsStore> store_;
  ChannelSettings channels_;
  std::unique_ptr<DeviceSession> session_;
  std::unique_ptr<MeasurementLog> log_;
  std::unique_ptr<TMain> main_;
  std::unique_ptr<TForm1> about_;
  std::unique_ptr<TForm2> setup_;
  std::unique_ptr<TMsrSetings> measureSettings_;
  std::unique_ptr<LogActions> logActions_;
  // Connected to most of the above: destroyed first.
  std::unique_ptr<UnattendedMonitoring> monitoring_;
  // Power, energy and alarms; takes the recorder's history: destroyed before it.
  std::unique_ptr<InsightFeature> insight_;
#ifdef ORVEX_WITH_MQTT
  std::unique_ptr<MqttPublisher> mqtt_;
  MqttSettingsPanel* mqttSettings_ = nullptr;  // a page of the Monitoring window
  MqttStatusMark* mqttMark_ = nullptr;         // on the main window's toolbar
#endif
};

}  // namespace orvex
