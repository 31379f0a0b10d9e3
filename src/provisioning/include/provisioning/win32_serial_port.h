#pragma once

#include "provisioning/com_port_settings.h"

#include <QByteArray>
#include <QStringList>

namespace orvex {

// A serial port through the Win32 communications functions (Windows only):
// CreateFileW on "\\.\<name>" for exclusive reading and writing, the line
// settings through SetCommState, the write time-out (1000 ms plus 100 ms per
// byte) through SetCommTimeouts, input and output buffers of 1024 bytes through
// SetupComm; synchronous writes with WriteFile. Failures raise orvex::Error with
// the system's error number from GetLastError() in " (Error: <number>)".
// GUI thread only.
class Win32SerialPort {
 public:
  Win32SerialPort() = default;
  ~Win32SerialPort();
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;

  bool isOpen() const { return handle_ != nullptr; }

  // Opens the port named by `settings` and applies them; nothing when open.
  // Raises "Unable to open com port (Error: n)"; "SetCommState function failed",
  // "SetCommTimeouts failed" or "SetupComm function failed" (each with the
  // suffix) after closing the port again.
  void Open(const ComPortSettings& settings);
  // Writes `bytes` as one block and waits until the system has sent them or the
  // time-out has run out; returns the number written. A failed write raises
  // "WriteFile function failed (Error: n)", a write cut short by the time-out a
  // text with the number of bytes written; either way the port is closed.
  qint64 Write(const QByteArray& bytes);
  // Closes the port once what was written has gone out; after a failed write
  // abandons what is left. Nothing when closed.
  void Close();

 private:
  [[noreturn]] void Fail(const char* text, unsigned long systemError);

  void* handle_ = nullptr;  // HANDLE, nullptr while closed
  bool abandoned_ = false;  // a write failed or ran out of time
};

// The serial ports the system registers under
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM, sorted alphabetically.
QStringList RegisteredSerialPorts();

}  // namespace orvex
