#include "ui/log/log_printer.h"

#include "core/error.h"
#include "log/measurement_log.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

namespace orvex {

namespace {

// Space between a text and its cell's border, left and right, and above and
// below, in screen pixels.
constexpr double kTextMargin = 3.0;
// The narrowest printed column, in screen pixels.
constexpr double kMinColumnWidth = 12.0;
// Added to every measured width, in device pixels, so that rounding inside the
// paint engine never leaves a text a fraction too wide for its cell.
constexpr double kWidthSlack = 2.0;

// The screen font at the same physical size on any device: its pixels are
// the screen's, at kScreenDpi. Without kerning, a text's width depends on its
// characters alone, which lets TextMeasure share widths between texts.
QFont PrintFont(QFont font) {
  font.setPointSizeF(font.pixelSize() * 72.0 / LogPrinter::kScreenDpi);
  font.setKerning(false);
  return font;
}

bool HasLineBreak(const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); }

// A cell's text as it goes on paper: a line break of any kind starts a line.
QString PrintedText(QString text) {
  if (HasLineBreak(text)) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
  }
  return text;
}

constexpr int kSingleLine = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
// Rounding allowed where a line meets the cut between two pages, in device pixels.
constexpr double kLineTolerance = 0.5;

// A text laid out in lines of at most `width`, broken at its line breaks and
// anywhere a line is full, the lines `pitch` apart; so that the lines of every
// cell of a row lie on one grid, and a row taller than a page can be cut
// between lines.
class TextLines {
 public:
  TextLines(const QString& text, const QFont& font, QPaintDevice* device, double width,
            double pitch)
      : layout_(QString(text).replace(u'\n', QChar::LineSeparator), font, device) {
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout_.setTextOption(option);
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
      line.setLineWidth(width);
      line.setPosition(QPointF(0, pitch * lines_++));
    }
    layout_.endLayout();
  }
  int count() const { return lines_; }
  // Draws the lines that lie within [from, to) below `at`; a line is never
  // drawn in part, so that no page holds a cut-off line or a line twice.
  void draw(QPainter& painter, QPointF at, double from, double to) const {
    for (int i = 0; i < lines_; ++i) {
      const QTextLine line = layout_.lineAt(i);
      const double top = at.y() + line.y();
      if (top >= from - kLineTolerance && top + line.height() <= to + kLineTolerance)
        line.draw(&painter, at);
    }
  }

 private:
  QTextLayout layout_;
  int lines_ = 0;
};

// Widths of stored cell texts in one font on one device. Laying out a text is
// slow (microseconds) and a log holds millions; but its readings, dates and
// times differ in their digits only, and in a font whose digits are all
// equally wide (as they are for tables in most fonts) and without kerning such
// texts are equally wide. So a width is laid out once per text with its
// digits read as zeros.
class TextMeasure {
 public:
  struct Width {
    double widest = 0;   // of its widest line
    bool lines = false;  // whether it has more than one
  };

  TextMeasure(const QFont& font, QPaintDevice* device) : metrics_(font, device) {
    const double zero = metrics_.horizontalAdvance(QChar(u'0'));
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
      digitsAlike_ = digitsAlike_ && metrics_.horizontalAdvance(QChar(digit)) == zero;
  }

  const QFontMetricsF& metrics() const { return metrics_; }

  Width of(QByteArrayView utf8) {
    key_.assign(utf8.data(), std::size_t(utf8.size()));
    if (digitsAlike_) std::replace_if(key_.begin(), key_.end(), IsDigit, '0');
    const auto known = widths_.find(key_);
    if (known != widths_.end()) return known->second;
    if (widths_.size() >= kMaxKnown) widths_.clear();
    return widths_[key_] = layOut(PrintedText(CellText(utf8)));
  }

 private:
  static constexpr std::size_t kMaxKnown = 100'000;
  static bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

  Width layOut(const QString& text) const {
    if (!text.contains(u'\n')) return {metrics_.horizontalAdvance(text), false};
    Width width{0, true};
    for (const QStringView line : QStringView(text).split(u'\n'))
      width.widest = std::max(width.widest, metrics_.horizontalAdvance(line.toString()));
    return width;
  }

  QFontMetricsF metrics_;
  bool digitsAlike_ = true;
  std::string key_;
  std::unordered_map<std::string, Width> widths_;
};

// Rows [top, bottom) on one page. A row taller than a page is cut between
// lines over several pages: then the page holds `top` alone, from `from` to
// `to` of its height.
struct RowSlice {
  int top = 0;
  int bottom = 0;
  double from = 0;
  double to = -1;  // the row's end
};

// Where each part of the table goes, in the printer's device pixels.
struct PrintLayout {
  double scale = 1.0;  // device pixels per screen pixel
  double pageWidth = 0;
  double pageHeight = 0;
  double margin = 0;     // between a text and its border
  double rowHeight = 0;  // of a row of single-line texts
  double dataPitch = 0;  // from one line of a text to the next
  double headerPitch = 0;
  std::vector<double> columnWidths;
  // Cells printed over several lines, by row then column, and the height of
  // each row holding one.
  struct WrappedCell {
    int row;
    int column;
    double height = 0;  // its lines and margins
    auto operator<=>(const WrappedCell& other) const {
      return std::pair(row, column) <=> std::pair(other.row, other.column);
    }
  };
  std::vector<WrappedCell> wrappedCells;
  std::vector<std::pair<int, double>> tallRows;
  std::vector<LogPrinter::ColumnBand> bands;
  std::vector<RowSlice> slices;
  // The pages in order: a slice of rows and a band of columns each. A page
  // holding nothing but the rest of a row cut over pages is left out for the
  // bands where none of that row's texts goes on.
  std::vector<std::pair<int, int>> pages;

  int pageCount() const { return int(pages.size()); }
  double pitch(int row) const { return row == 0 ? headerPitch : dataPitch; }
  double textWidth(int column) const {
    return columnWidths[std::size_t(column)] - 2 * margin - kWidthSlack;
  }
  bool wrapped(int row, int column) const {
    return std::binary_search(wrappedCells.begin(), wrappedCells.end(), WrappedCell{row, column});
  }
};

PrintLayout Plan(const LogTable& table, QPrinter& printer, const QFont& dataFont,
                 const QFont& headerFont) {
  PrintLayout layout;
  layout.scale = printer.resolution() / LogPrinter::kScreenDpi;
  const QRect paintRect = printer.pageLayout().paintRectPixels(printer.resolution());
  layout.pageWidth = paintRect.width();
  layout.pageHeight = paintRect.height();
  layout.margin = kTextMargin * layout.scale;

  TextMeasure data(dataFont, &printer);
  TextMeasure header(headerFont, &printer);
  const double padding = 2 * layout.margin + kWidthSlack;
  const double widest = std::max(layout.pageWidth - padding, 1.0);  // text width of a page
  layout.rowHeight =
      std::max(data.metrics().height(), header.metrics().height()) + 2 * layout.margin;
  layout.dataPitch = data.metrics().lineSpacing();
  layout.headerPitch = header.metrics().lineSpacing();

  // The widest text of each column, and the cells that need more than a line.
  const int columns = table.columnCount();
  std::vector<double> textWidths(std::size_t(columns), 0.0);
  for (int row = table.nextStoredRow(0); row < table.rowCount(); ++row) {
    if (row % CellStore::kRowsPerBlock == 0) {
      row = table.nextStoredRow(row);
      if (row >= table.rowCount()) break;
    }
    TextMeasure& measure = row == 0 ? header : data;
    table.row(row).forEachCell([&](int column, QByteArrayView utf8) {
      if (utf8.isEmpty() || column >= columns) return;
      const TextMeasure::Width width = measure.of(utf8);
      if (width.lines || width.widest > widest) layout.wrappedCells.push_back({row, column});
      double& columnWidth = textWidths[std::size_t(column)];
      columnWidth = std::max(columnWidth, std::min(width.widest, widest));
    });
  }
  layout.columnWidths.reserve(std::size_t(columns));
  for (const double width : textWidths) {
    layout.columnWidths.push_back(
        std::max(std::ceil(width + padding), kMinColumnWidth * layout.scale));
  }

  // Heights of the rows whose cells take more than one line.
  for (PrintLayout::WrappedCell& cell : layout.wrappedCells) {
    const int row = cell.row;
    const TextLines lines(PrintedText(table.cell(cell.column, row)),
                          row == 0 ? headerFont : dataFont, &printer, layout.textWidth(cell.column),
                          layout.pitch(row));
    const double height = lines.count() * layout.pitch(row) + 2 * layout.margin;
    cell.height = height;
    if (height <= layout.rowHeight) continue;
    if (!layout.tallRows.empty() && layout.tallRows.back().first == row)
      layout.tallRows.back().second = std::max(layout.tallRows.back().second, height);
    else
      layout.tallRows.emplace_back(row, height);
  }

  layout.bands = LogPrinter::ColumnBands(layout.columnWidths, layout.pageWidth);

  // Rows that fit the page height go on one page. A row taller than a page
  // starts a page and goes on over as many as it needs, each ending between
  // two of its lines.
  auto tall = layout.tallRows.begin();
  double used = 0;
  RowSlice slice;
  for (int row = 0; row < table.rowCount(); ++row) {
    double height = layout.rowHeight;
    if (tall != layout.tallRows.end() && tall->first == row) height = (tall++)->second;
    if (used > 0 && used + height > layout.pageHeight) {
      slice.bottom = row;
      layout.slices.push_back(slice);
      slice = RowSlice{row, row};
      used = 0;
    }
    if (height > layout.pageHeight) {
      const double pitch = layout.pitch(row);
      const double perPage =
          std::max(1.0, std::floor((layout.pageHeight - 2 * layout.margin) / pitch)) * pitch;
      for (double cut = layout.margin + perPage; cut < height - layout.margin; cut += perPage) {
        slice.bottom = row + 1;
        slice.to = cut;
        layout.slices.push_back(slice);
        slice = RowSlice{row, row, cut};
      }
      used = height - slice.from;
    } else {
      used += height;
    }
  }
  slice.bottom = table.rowCount();
  layout.slices.push_back(slice);

  for (int index = 0; index < int(layout.slices.size()); ++index) {
    const RowSlice& part = layout.slices[std::size_t(index)];
    for (int band = 0; band < int(layout.bands.size()); ++band) {
      bool needed = part.from == 0 || part.bottom > part.top + 1;
      for (const PrintLayout::WrappedCell& cell : layout.wrappedCells) {
        if (needed) break;
        needed = cell.row == part.top && cell.column >= layout.bands[std::size_t(band)].first &&
                 cell.column <= layout.bands[std::size_t(band)].second &&
                 cell.height - layout.margin > part.from + kLineTolerance;
      }
      if (needed) layout.pages.emplace_back(index, band);
    }
  }
  return layout;
}

}  // namespace

std::vector<LogPrinter::ColumnBand> LogPrinter::ColumnBands(const std::vector<double>& widths,
                                                            double pageWidth) {
  std::vector<ColumnBand> bands;
  int first = 0;
  double used = 0;
  for (int column = 0; column < int(widths.size()); ++column) {
    const double width = widths[std::size_t(column)];
    if (column > first && used + width > pageWidth) {
      bands.emplace_back(first, column - 1);
      first = column;
      used = 0;
    }
    used += width;
  }
  if (!widths.empty()) bands.emplace_back(first, int(widths.size()) - 1);
  return bands;
}

void LogPrinter::Print(const LogTable& table, QPrinter& printer) {
  printer.setPageOrientation(QPageLayout::Portrait);
  const QFont dataFont = PrintFont(MeasurementLog::DataFont());
  const QFont headerFont = PrintFont(MeasurementLog::HeaderFont());
  const PrintLayout layout = Plan(table, printer, dataFont, headerFont);

  // Pages are counted from 1, as the print dialog counts them.
  int firstPage = 1;
  int lastPage = layout.pageCount();
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    firstPage = printer.fromPage();
    lastPage = std::min(lastPage, std::max(printer.toPage(), firstPage));
  }
  if (firstPage > lastPage) {
    const int pages = layout.pageCount();
    throw Error(
        QStringLiteral("Nothing to print: the log fills %1, and the chosen pages start at "
                       "page %2")
            .arg(pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages))
            .arg(firstPage));
  }

  QPainter painter;
  if (!painter.begin(&printer)) {
    const QString target =
        printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    throw Error(QStringLiteral("Cannot print on \"%1\"").arg(target));
  }
  // Drawn in device pixels, without a world transform: Qt's PDF engine draws
  // the first line of a page too thin under one.
  QPen border(Qt::black);
  border.setWidthF(layout.scale);
  auto tall = layout.tallRows.begin();
  const auto heightOf = [&layout, &tall](int row) {
    tall = std::lower_bound(tall, layout.tallRows.end(), row,
                            [](const std::pair<int, double>& t, int r) { return t.first < r; });
    return tall != layout.tallRows.end() && tall->first == row ? tall->second : layout.rowHeight;
  };

  for (int page = firstPage; page <= lastPage; ++page) {
    if (page > firstPage) printer.newPage();
    const auto [sliceIndex, bandIndex] = layout.pages[std::size_t(page - 1)];
    const RowSlice& slice = layout.slices[std::size_t(sliceIndex)];
    const ColumnBand& band = layout.bands[std::size_t(bandIndex)];
    double bandWidth = 0;
    for (int column = band.first; column <= band.second; ++column)
      bandWidth += layout.columnWidths[std::size_t(column)];
    const double left = std::max(0.0, std::floor((layout.pageWidth - bandWidth) / 2));

    tall = std::lower_bound(layout.tallRows.begin(), layout.tallRows.end(), slice.top,
                            [](const std::pair<int, double>& t, int r) { return t.first < r; });
    double y = 0;
    for (int row = slice.top; row < slice.bottom; ++row) {
      const double height = heightOf(row);
      // The part of a row cut over pages: the row drawn whole, shifted up by
      // what earlier pages hold and clipped to what this one holds.
      const bool cut = row == slice.top && (slice.from > 0 || slice.to >= 0);
      const double rowTop = cut ? y - slice.from : y;
      // What of the row this page holds, in its own heights.
      const double from = cut ? slice.from : 0;
      const double to = cut && slice.to >= 0 ? slice.to : height;
      if (cut) painter.setClipRect(QRectF(0, y, layout.pageWidth, to - from));
      const RowRecord record = table.row(row);
      const bool header = row == 0;
      const QFont& font = header ? headerFont : dataFont;
      painter.setFont(font);
      // Texts of a row of one line are centred in it; in a taller row, every
      // text starts on the first line.
      const double pitch = layout.pitch(row);
      const double lineTop = height > layout.rowHeight ? layout.margin : (height - pitch) / 2;
      double x = left;
      for (int column = band.first; column <= band.second; ++column) {
        const double width = layout.columnWidths[std::size_t(column)];
        painter.setPen(border);
        painter.drawRect(QRectF(x, rowTop, width, height));
        const QByteArrayView utf8 = record.cell(column);
        if (!utf8.isEmpty()) {
          painter.setPen(header ? MeasurementLog::HeaderColor() : QColor(Qt::black));
          const QString text = PrintedText(CellText(utf8));
          if (layout.wrapped(row, column)) {
            TextLines(text, font, &printer, layout.textWidth(column), pitch)
                .draw(painter, QPointF(x + layout.margin, rowTop + lineTop), rowTop + from,
                      rowTop + to);
          } else if (!cut ||
                     (lineTop >= from - kLineTolerance && lineTop + pitch <= to + kLineTolerance)) {
            painter.drawText(
                QRectF(x + layout.margin, rowTop + lineTop, width - 2 * layout.margin, pitch),
                kSingleLine, text);
          }
        }
        x += width;
      }
      if (cut) painter.setClipping(false);
      y += to - from;
    }
  }
  painter.end();
}

}  // namespace orvex
