#pragma once

#include "log/log_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>

namespace orvex {

// Writes `table` in the .log format: UTF-16 LE with the byte-order mark, every
// line ended by CR LF; the size line "<columns>,<rows>", one "cw <column>,<width>"
// line per column, then "<column>,<row>,<text>" for every non-empty cell row by
// row. Every character of a text is written as it is, a leading U+FEFF
// included, except that a text holding a line break is written with CR as
// U+0009, LF as U+0008 and U+0000 as U+0001, so that it stays on its line.
//
// The reader undoes that substitution in a text holding U+0008. So a few
// texts have no exact form in the file and read back changed: one holding
// U+0008 (it comes back as LF), a CR without any LF (it comes back as U+0009),
// and a line break beside U+0009 or U+0001 (they come back as CR and U+0000).
// The reader never gives such a text: a table read from a file writes and
// reads back exactly, and any table is settled after one save and reload.
//
// Streams in pieces of about a megabyte. Returns false when the device refuses
// a write (its errorString() tells why).
bool WriteLog(const LogTable& table, QIODevice& out);

// The whole file in memory.
QByteArray EncodeLog(const LogTable& table);

// Writes all of `bytes` to `out`, going on after a short write: a device that
// takes only part of a write (a disk filling up) fails the next one and then
// tells why in its errorString(). Returns false when a write fails.
//
// A QSaveFile to write this way is opened Unbuffered: through its buffer, the
// last short write happens inside commit(), which then reports success for a
// cut file.
bool WriteAll(QIODevice& out, QByteArrayView bytes);

}  // namespace orvex
