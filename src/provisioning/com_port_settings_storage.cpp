/*
 * Loads and stores the serial port settings as named values under one settings key. Load opens the
 * key, then fills each field from its text, falling back to fixed defaults where a text is missing
 * or unknown; Store writes the fields back in the same texts. Any backend failure throws, and Load
 * may already have changed some fields by then.
 */
#include "provisioning/com_port_settings_storage.h"

#include "core/error.h"
#include "settings/settings_keys.h"

namespace orvex {
namespace {

const QString kPort = QStringLiteral("Port");
const QString kBaudRate = QStringLiteral("BaudRate");
const QString kCustomBaudRate = QStringLiteral("CustomBaudRate");
const QString kStopBits = QStringLiteral("StopBits");
const QString kDataBits = QStringLiteral("DataBits");
const QString kParity = QStringLiteral("Parity");
const QString kFlowControl = QStringLiteral("FlowControl");

using Status = SettingsBackend::Status;

[[noreturn]] void FailLoad() { throw Error(QStringLiteral("Failed to load settings")); }
[[noreturn]] void FailStore() { throw Error(QStringLiteral("Failed to store settings")); }

// The stored text of `name`; empty when it is missing.
QString ReadText(SettingsBackend& backend, const QString& name) {
  const auto result = backend.readString(ComPortKey, name);
  // A missing value reads as empty; every other failing status aborts the load.
  if (result.status == Status::Missing) return {};
  if (result.status != Status::Ok) FailLoad();
  return result.value;
}

void WriteText(SettingsBackend& backend, const QString& name, const QString& text) {
  if (backend.writeString(ComPortKey, name, text) != Status::Ok) FailStore();
}

}  // namespace

void ComPortSettingsStorage::Load(ComPortSettings& settings) {
  if (backend_.openKey(ComPortKey) != Status::Ok) FailLoad();

  settings.port = ReadText(backend_, kPort);

  // A missing or unknown text gives 9600 baud.
  settings.baudRate = BaudRateFromText(ReadText(backend_, kBaudRate)).value_or(BaudRate::Br9600);
  if (settings.baudRate == BaudRate::Custom) {
    // The rate itself has no default: a custom rate without it is a broken store.
    const auto rate = backend_.readInteger(ComPortKey, kCustomBaudRate);
    if (rate.status != Status::Ok) FailLoad();
    settings.customBaudRate = rate.value;
  }

  settings.stopBits = StopBitsFromText(ReadText(backend_, kStopBits)).value_or(StopBits::One);
  settings.dataBits = DataBitsFromText(ReadText(backend_, kDataBits)).value_or(DataBits::Eight);
  settings.parity = ParityFromText(ReadText(backend_, kParity)).value_or(Parity::None);
  // Flow control is stored only as its choice text, so a missing text or "Custom" leaves the
  // caller's flags untouched.
  ApplyFlowControl(
      FlowControlFromText(ReadText(backend_, kFlowControl)).value_or(FlowControl::Custom),
      settings.flow);
}

void ComPortSettingsStorage::Store(const ComPortSettings& settings) {
  if (backend_.openKey(ComPortKey) != Status::Ok) FailStore();

  WriteText(backend_, kPort, settings.port);
  WriteText(backend_, kBaudRate, BaudRateText(settings.baudRate));
  // The custom rate is written only for a custom choice; otherwise a rate stored earlier stays in
  // place and is ignored on load.
  if (settings.baudRate == BaudRate::Custom &&
      backend_.writeInteger(ComPortKey, kCustomBaudRate, settings.customBaudRate) != Status::Ok) {
    FailStore();
  }
  WriteText(backend_, kStopBits, StopBitsText(settings.stopBits));
  WriteText(backend_, kDataBits, DataBitsText(settings.dataBits));
  WriteText(backend_, kParity, ParityText(settings.parity));
  // Flags matching no preset are written as "Custom", and their combination itself is not stored.
  WriteText(backend_, kFlowControl, FlowControlText(FlowControlOf(settings.flow)));
}

}  // namespace orvex
