#pragma once

#include <QString>

#include <array>

namespace orvex {

// Every key path and value name the program stores, as the literal texts kept in
// the store. The values kept per channel (enable flag, offset, range, AC/DC flag
// and instrument name) are named in the channel table (core/channels.h).

// Keys below the current user's root, with "\" between levels.
inline const QString RootKey = QStringLiteral("Orvex controller");
inline const QString SettingsKey = QStringLiteral("Orvex controller\\Settings");
inline const QString InstrumentNamesKey = QStringLiteral("Orvex controller\\Instrument names");
// Where the serial-port component keeps its own settings.
inline const QString ComPortKey = QStringLiteral("Comport\\ComPort1");

// Stored AC/DC flags and choices (flags of channels and inputs are FlagText()).
inline const QString AcFlagText = QStringLiteral("-1");
inline const QString DcFlagText = QStringLiteral("0");
inline const QString NoChoiceText = QStringLiteral("-1");

// --- RootKey ---

// The first-run marker: once it holds FirstRunMarkerText the defaults are never written again.
inline const QString FirstRunMarkerName = QStringLiteral("First1");
inline const QString FirstRunMarkerText = QStringLiteral("First time ok");

// The log interval in seconds, decimal text.
inline const QString TimingName = QStringLiteral("Timing");
inline const QString DefaultTimingText = QStringLiteral("5");

inline const std::array<QString, 3> DigitalInputEnableNames = {
    QStringLiteral("Digital input 1 enable"),
    QStringLiteral("Digital input 2 enable"),
    QStringLiteral("Digital input 3 enable"),
};

// The first-run text of the temperature offsets ("Tmp1", "Tmp2"), in °C.
inline const QString DefaultTemperatureOffsetText = QStringLiteral("0");

// The device address as typed by the user.
inline const QString InterfaceIpName = QStringLiteral("Interface IP");
inline const QString DefaultInterfaceIp = QStringLiteral("192.168.1.1");

inline const std::array<QString, 3> InputNameNames = {
    QStringLiteral("Input 1 name"),
    QStringLiteral("Input 2 name"),
    QStringLiteral("Input 3 name"),
};
inline const std::array<QString, 3> DefaultInputNames = {
    QStringLiteral("Digital input 1"),
    QStringLiteral("Digital input 2"),
    QStringLiteral("Digital input 3"),
};
inline const std::array<QString, 3> OutputNameNames = {
    QStringLiteral("Output 1 name"),
    QStringLiteral("Output 2 name"),
    QStringLiteral("Output 3 name"),
};
inline const std::array<QString, 3> DefaultOutputNames = {
    QStringLiteral("Digital output 1"),
    QStringLiteral("Digital output 2"),
    QStringLiteral("Digital output 3"),
};

// --- SettingsKey ---

// Index (0 to 8) of the instrument selected for renaming, NoChoiceText for none.
inline const QString RenameName = QStringLiteral("Rename");

// --- MqttKey: publishing the readings to an MQTT broker ---
// Absent values read as their defaults; the first-run step writes none of them.

inline const QString MqttKey = QStringLiteral("Orvex controller\\MQTT");
inline const QString MqttEnabledName = QStringLiteral("Enabled");
inline const QString MqttHostName = QStringLiteral("Host");
inline const QString MqttPortName = QStringLiteral("Port");
inline const QString MqttTlsName = QStringLiteral("TLS");
inline const QString MqttUserName = QStringLiteral("User");
inline const QString MqttPasswordName = QStringLiteral("Password");
inline const QString MqttTopicPrefixName = QStringLiteral("Topic prefix");
inline const QString MqttDiscoveryPrefixName = QStringLiteral("Discovery prefix");
inline const QString MqttPublishEveryName = QStringLiteral("Publish every");
inline const QString MqttAllowControlName = QStringLiteral("Allow control");

}  // namespace orvex
