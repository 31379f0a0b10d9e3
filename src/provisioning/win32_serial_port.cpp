/*
 * Drives a serial port through the Win32 communications functions and lists the ports the system
 * registers. Open takes the handle first, then applies the line settings, the time-outs and the
 * buffer sizes; a step that fails goes through Fail, which closes the port again before raising.
 * Write is synchronous. When it fails or falls short it sets abandoned_, and that makes Close
 * purge the driver's queues instead of waiting for them to drain.
 */
#include "provisioning/win32_serial_port.h"

#include "core/error.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

namespace orvex {
namespace {

constexpr DWORD kBufferBytes = 1024;
// The total write time-out is the constant plus the per-byte value times the bytes written, the
// same formula as WriteTimeoutMs: a 40-byte block may take 1000 + 100 × 40 = 5000 ms.
constexpr DWORD kWriteTimeoutConstantMs = 1000;
constexpr DWORD kWriteTimeoutPerByteMs = 100;

HANDLE HandleOf(void* handle) { return static_cast<HANDLE>(handle); }

BYTE StopBitsValue(StopBits bits) {
  switch (bits) {
    case StopBits::One:
      // One, and any value outside the enumeration, ends up as ONESTOPBIT below.
      break;
    case StopBits::OneAndHalf:
      return ONE5STOPBITS;
    case StopBits::Two:
      return TWOSTOPBITS;
  }
  return ONESTOPBIT;
}

BYTE ParityValue(Parity parity) {
  switch (parity) {
    case Parity::None:
      break;
    case Parity::Odd:
      return ODDPARITY;
    case Parity::Even:
      return EVENPARITY;
    case Parity::Mark:
      return MARKPARITY;
    case Parity::Space:
      return SPACEPARITY;
  }
  return NOPARITY;
}

DWORD RtsValue(RtsControl rts) {
  switch (rts) {
    case RtsControl::Inactive:
      break;
    case RtsControl::Active:
      return RTS_CONTROL_ENABLE;
    case RtsControl::Handshake:
      return RTS_CONTROL_HANDSHAKE;
  }
  return RTS_CONTROL_DISABLE;
}

// The driver's current settings with ours on top, so that fields we do not
// choose (the XON/XOFF characters and limits, event characters) keep the
// driver's values.
void ApplyTo(DCB& dcb, const ComPortSettings& settings) {
  dcb.DCBlength = sizeof dcb;
  dcb.BaudRate = static_cast<DWORD>(BaudRateValue(settings));
  dcb.fBinary = TRUE;
  // The parity bit is still generated as Parity says; only the check of received bytes is off.
  dcb.fParity = FALSE;  // no parity checking
  // The DataBits values are the bit counts 5 to 8, which is what ByteSize takes.
  dcb.ByteSize = static_cast<BYTE>(settings.dataBits);
  dcb.Parity = ParityValue(settings.parity);
  dcb.StopBits = StopBitsValue(settings.stopBits);
  dcb.fOutxCtsFlow = settings.flow.ctsOutputFlow ? TRUE : FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fTXContinueOnXoff = FALSE;
  dcb.fOutX = settings.flow.xonXoffOut ? TRUE : FALSE;
  dcb.fInX = settings.flow.xonXoffIn ? TRUE : FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;  // null bytes are kept
  dcb.fRtsControl = RtsValue(settings.flow.rts);
  dcb.fAbortOnError = FALSE;
}

}  // namespace

Win32SerialPort::~Win32SerialPort() { Close(); }

void Win32SerialPort::Open(const ComPortSettings& settings) {
  if (isOpen()) return;
  const std::wstring path = QString(QStringLiteral("\\\\.\\") + settings.port).toStdWString();
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD systemError = GetLastError();
    throw Error(QStringLiteral("Unable to open com port (Error: %1)").arg(systemError));
  }
  // Stored before any setting is applied, so that the Close inside Fail releases this handle when
  // a later step fails.
  handle_ = handle;

  DCB dcb{};
  // DCBlength must be set before GetCommState fills the structure. A failure of GetCommState is
  // reported with the SetCommState text.
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) Fail("SetCommState function failed", GetLastError());
  ApplyTo(dcb, settings);
  if (!SetCommState(handle, &dcb)) Fail("SetCommState function failed", GetLastError());

  COMMTIMEOUTS timeouts{};
  // With the total read time-outs left at zero, MAXDWORD here makes a read return at once with
  // whatever has arrived.
  timeouts.ReadIntervalTimeout = MAXDWORD;  // a read returns what is there
  timeouts.WriteTotalTimeoutMultiplier = kWriteTimeoutPerByteMs;
  timeouts.WriteTotalTimeoutConstant = kWriteTimeoutConstantMs;
  if (!SetCommTimeouts(handle, &timeouts)) Fail("SetCommTimeouts failed", GetLastError());

  if (!SetupComm(handle, kBufferBytes, kBufferBytes)) {
    Fail("SetupComm function failed", GetLastError());
  }
}

qint64 Win32SerialPort::Write(const QByteArray& bytes) {
  if (!isOpen()) throw Error(QStringLiteral("The com port is not open"));
  DWORD written = 0;
  // No OVERLAPPED structure is passed, so the call blocks until the bytes are sent or the write
  // time-out expires.
  if (!WriteFile(HandleOf(handle_), bytes.constData(), static_cast<DWORD>(bytes.size()), &written,
                 nullptr)) {
    abandoned_ = true;
    Fail("WriteFile function failed", GetLastError());
  }
  // A time-out does not fail WriteFile; the call returns with fewer bytes written, giving for
  // example "timed out after 12 of 40 bytes".
  if (static_cast<qint64>(written) < bytes.size()) {
    abandoned_ = true;
    // abandoned_ is set first so that this Close purges what is left rather than waiting for it.
    Close();
    throw Error(QStringLiteral("Writing to the com port timed out after %1 of %2 bytes")
                    .arg(written)
                    .arg(bytes.size()));
  }
  return written;
}

void Win32SerialPort::Close() {
  if (!isOpen()) return;
  if (abandoned_) {
    // What a failed or timed-out write left in the driver is thrown away.
    PurgeComm(HandleOf(handle_), PURGE_TXABORT | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_RXCLEAR);
  } else {
    // A completed write may still sit in the driver's buffer: it goes out whole
    // before the port closes. (Purging here would throw it away: on some
    // drivers, Wine's among them, aborting also clears the buffer.)
    FlushFileBuffers(HandleOf(handle_));
  }
  CloseHandle(HandleOf(handle_));
  handle_ = nullptr;
  abandoned_ = false;
}

void Win32SerialPort::Fail(const char* text, unsigned long systemError) {
  // The port is closed before raising, so callers find it closed after any failure; the message
  // reads, for example, "SetupComm function failed (Error: <number>)".
  Close();
  throw Error(QStringLiteral("%1 (Error: %2)").arg(QLatin1String(text)).arg(systemError));
}

QStringList RegisteredSerialPorts() {
  QStringList names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE,
                    &key) != ERROR_SUCCESS) {
    // With no registry key there are no registered ports, and the result is an empty list rather
    // than an error.
    return names;
  }
  DWORD valueCount = 0;
  DWORD longestName = 0;
  DWORD longestData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &valueCount,
                       &longestName, &longestData, nullptr, nullptr) == ERROR_SUCCESS) {
    // The longest name is counted in characters without its terminator, hence the extra one. The
    // data buffer gets one spare wchar_t outside dataSize that stays zero, so the text always ends
    // even when the stored value has no terminator.
    std::vector<wchar_t> name(longestName + 1);
    std::vector<BYTE> data(longestData + sizeof(wchar_t));
    for (DWORD index = 0; index < valueCount; ++index) {
      // Both sizes are reset each round because RegEnumValueW overwrites them with what it read.
      // Clearing the buffer keeps a shorter value from picking up the tail of a longer one read
      // before.
      DWORD nameLength = static_cast<DWORD>(name.size());
      DWORD dataSize = static_cast<DWORD>(data.size()) - sizeof(wchar_t);
      DWORD type = REG_NONE;
      std::fill(data.begin(), data.end(), BYTE{0});
      if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(),
                        &dataSize) != ERROR_SUCCESS ||
          type != REG_SZ) {
        continue;
      }
      // The value's data is the port name ("COM3"); the terminator may be missing.
      const QString port = QString::fromWCharArray(reinterpret_cast<const wchar_t*>(data.data()));
      if (!port.isEmpty()) names.append(port);
    }
  }
  RegCloseKey(key);
  // Sorts case-insensitively and breaks ties with an exact comparison, so the result does not
  // depend on the registry's order; names sort as text, so COM10 comes before COM2.
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int order = a.compare(b, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a < b;
  });
  // Drops names that repeat exactly.
  names.removeDuplicates();
  return names;
}

}  // namespace orvex
