#pragma once

#include "log/log_table.h"
#include "log/measurement_log.h"

#include <QString>
#include <QStringList>

namespace orvex::test {

// A logged row of typical read-outs whose date column holds `tag`.
inline MeasurementLog::TickCells Row(const QString& tag) {
  return {tag, "14:03:05", "12,7", "13,1", "1,9", "0,0", "1,25", "-3,5", "0,0", "24", "Disabled"};
}

// Table rows as column-0 texts, header row included.
inline QStringList FirstColumn(const LogTable& table) {
  QStringList texts;
  for (int row = 0; row < table.rowCount(); ++row) texts << table.cell(0, row);
  return texts;
}

}  // namespace orvex::test
