/*
 * Chooses where settings live: a registry-backed store on Windows, and elsewhere an INI file named
 * orvex-controller.ini in an "orvex" folder under the user's generic config location.
 */
#include "settings/settings_backend.h"

#include "settings/ini_settings_backend.h"
#ifdef Q_OS_WIN
#include "settings/registry_settings_backend.h"
#endif

#include <QStandardPaths>

namespace orvex {

std::unique_ptr<SettingsBackend> CreatePlatformBackend() {
#ifdef Q_OS_WIN
  // The registry backend takes no path; each call opens its key below the current user's root.
  return std::make_unique<RegistrySettingsBackend>();
#else
  return std::make_unique<IniSettingsBackend>(DefaultSettingsFilePath());
#endif
}

QString DefaultSettingsFilePath() {
  // $XDG_CONFIG_HOME, or ~/.config when it is unset or empty.
  return SettingsFileIn(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                        u"/orvex");
}

QString SettingsFileIn(const QString& folder) { return folder + u"/orvex-controller.ini"; }

}  // namespace orvex
