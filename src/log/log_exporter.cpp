/*
 * Removes every carriage return from a cell's text before it goes into a workbook.
 */
#include "log/log_exporter.h"

namespace orvex {

QString ExportCellText(QString text) {
  text.remove(u'\r');
  return text;
}

}  // namespace orvex
