#pragma once

#include "log/log_table.h"

#include <QString>

class QIODevice;

#include <functional>
#include <optional>

namespace orvex {

// What reading a .log file gave: the table, or the error text for the user, or
// neither when the reading was cancelled.
struct LogFileContents {
  std::optional<LogTable> table;
  QString error;
};

// Called with the bytes read so far and the file's size; returns false to
// cancel the reading.
using LogReadProgress = LogProgress;

// Reads and parses a whole .log file. Runs on any thread; touches nothing but
// the file. Errors: the file cannot be opened or read (the text names the file
// and the system's reason), or the file is corrupt (CorruptLogFileText).
// `current` is the shape of the table the file is loaded over: a file with an
// empty size line keeps it.
LogFileContents ReadLogFile(const QString& fileName, const LogReadProgress& progress = {},
                            LogShape current = LogTable::NewLog().shape());

// Writes `table` to `fileName` atomically: an earlier file of that name stays
// intact unless the new one is complete. Throws Error naming the file and the
// system's reason. `progress` is told the rows written of the row count;
// when it cancels, nothing is written and false is returned. Runs on any
// thread; reads nothing but `table`.
bool SaveLogFile(const LogTable& table, const QString& fileName, const LogProgress& progress = {});

// Writes a file atomically as SaveLogFile does, its bytes written by `write`
// into the device it is given, reporting to the progress it is given: false
// when that progress cancelled (nothing is written then), true when the file
// is complete. Throws Error naming the file and the system's reason.
bool SaveFileAtomically(const QString& fileName, const LogProgress& progress,
                        const std::function<bool(QIODevice&, const LogProgress&)>& write);

QString CorruptLogFileText(const QString& fileName);

}  // namespace orvex
