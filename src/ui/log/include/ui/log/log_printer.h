#pragma once

#include "log/log_table.h"

#include <utility>
#include <vector>

class QPrinter;

namespace orvex {

// Prints the log table in the fonts the screen uses, at the same physical
// size: a border around each cell, no title, date or page number.
//
// On paper every text is printed whole: each column is as wide as its widest
// text in the print font (the header in the header font), whatever its width
// on screen. A column wider than the page gets the page's width and its longer
// texts wrap within it; a text with line breaks takes as many lines. Columns
// are grouped into bands that fit the page width, each band centred on its
// page; pages run across the bands of one stretch of rows, then down to the
// next. The header row is row 0, so it appears once, at the top of the first
// stretch.
class LogPrinter {
 public:
  // Pixels per inch of the screen the fonts are given for.
  static constexpr double kScreenDpi = 96.0;

  // Columns [first, last] of one page band.
  using ColumnBand = std::pair<int, int>;
  // Bands of columns that fit `pageWidth`; a column wider than the page gets a
  // band of its own.
  static std::vector<ColumnBand> ColumnBands(const std::vector<double>& widths, double pageWidth);

  // Prints on `printer`, turned to portrait first whatever it was set to. When
  // the printer asks for a range of pages (the print dialog's "Pages from ...
  // to"), only those pages of the printout are printed. Throws Error when the
  // printer cannot be started or the range holds no page of the printout.
  static void Print(const LogTable& table, QPrinter& printer);
};

}  // namespace orvex
