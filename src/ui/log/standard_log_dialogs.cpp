#include "ui/log/standard_log_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace orvex {

namespace {

QString Chosen(QFileDialog& dialog, QString& folder) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  const QString name = dialog.selectedFiles().constFirst();
  folder = QFileInfo(name).absolutePath();
  return name;
}

QComboBox* Choices(const char* name, const std::vector<std::pair<QString, QChar>>& items,
                   QChar current) {
  auto* box = new QComboBox;
  box->setObjectName(QLatin1String(name));
  for (const auto& [text, value] : items) box->addItem(text, QVariant(value));
  box->setCurrentIndex(std::max(0, box->findData(QVariant(current))));
  return box;
}

}  // namespace

QString StandardLogDialogs::openLogFileName() {
  QFileDialog dialog(owner_, QString(), folder_, QLatin1String(kOpenLogFilter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // A name without a file is accepted here: Open then says so, and Save
  // creates it.
  dialog.setFileMode(QFileDialog::AnyFile);
  return Chosen(dialog, folder_);
}

QString StandardLogDialogs::saveLogFileName() {
  QFileDialog dialog(owner_, QString(), folder_, QLatin1String(kSaveLogFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  return Chosen(dialog, folder_);
}

ExportChoice StandardLogDialogs::exportChoice() {
  const QString workbook = QLatin1String(kExportFilter);
  const QString csv = QLatin1String(kCsvFilter);
  QFileDialog dialog(owner_, QString(), folder_);
  // Qt's own dialog, which takes the format's choices under its fields.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters({workbook, csv});
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The overwrite question is then about the name the file gets.
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));

  const CsvFormat defaults = CsvFormat::ForLocale(QLocale());
  auto* numbers = new QCheckBox(QStringLiteral("Numbers as numbers"));
  numbers->setObjectName(QLatin1String(kNumbersAsNumbersName));
  numbers->setToolTip(
      QStringLiteral("Read-outs that are numbers become number cells, which the spreadsheet "
                     "can sum and chart; otherwise every cell is text"));
  QComboBox* decimal = Choices(
      kDecimalMarkName, {{QStringLiteral(", (comma)"), u','}, {QStringLiteral(". (point)"), u'.'}},
      defaults.decimalMark);
  QComboBox* delimiter = Choices(kDelimiterName,
                                 {{QStringLiteral("; (semicolon)"), u';'},
                                  {QStringLiteral(", (comma)"), u','},
                                  {QStringLiteral("Tab"), u'\t'}},
                                 defaults.delimiter);
  auto* csvChoices = new QWidget;
  auto* csvRow = new QHBoxLayout(csvChoices);
  csvRow->setContentsMargins(0, 0, 0, 0);
  auto* decimalLabel = new QLabel(QStringLiteral("Decimal mark:"));
  decimalLabel->setBuddy(decimal);
  auto* delimiterLabel = new QLabel(QStringLiteral("Delimiter:"));
  delimiterLabel->setBuddy(delimiter);
  csvRow->addWidget(decimalLabel);
  csvRow->addWidget(decimal);
  csvRow->addSpacing(16);
  csvRow->addWidget(delimiterLabel);
  csvRow->addWidget(delimiter);
  csvRow->addStretch(1);
  if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
    const int row = grid->rowCount();
    grid->addWidget(numbers, row, 0, 1, -1);
    grid->addWidget(csvChoices, row + 1, 0, 1, -1);
  }
  const auto showChoices = [&](const QString& filter) {
    const bool isCsv = filter == csv;
    numbers->setVisible(!isCsv);
    csvChoices->setVisible(isCsv);
    dialog.setDefaultSuffix(isCsv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, showChoices);
  showChoices(workbook);

  ExportChoice choice;
  choice.fileName = Chosen(dialog, folder_);
  if (dialog.selectedNameFilter() == csv) choice.format = ExportChoice::Format::Csv;
  choice.numbersAsNumbers = numbers->isChecked();
  choice.csv.decimalMark = decimal->currentData().toChar();
  choice.csv.delimiter = delimiter->currentData().toChar();
  return choice;
}

bool StandardLogDialogs::choosePrinter(QPrinter& printer) {
  QPrintDialog dialog(&printer, owner_);
  return dialog.exec() == QDialog::Accepted;
}

void StandardLogDialogs::waitFor(QFuture<void> work, const QString& text) {
  QFutureWatcher<void> watcher;
  QProgressDialog progress(text, QStringLiteral("Cancel"), 0, 1000, owner_);
  progress.setWindowModality(Qt::WindowModal);
  // Short work shows no dialog at all.
  progress.setMinimumDuration(500);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, &progress,
                   &QProgressDialog::setValue);
  QObject::connect(&progress, &QProgressDialog::canceled, &watcher, &QFutureWatcher<void>::cancel);
  QObject::connect(&progress, &QDialog::rejected, &watcher, &QFutureWatcher<void>::cancel);
  QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(work);
  if (!work.isFinished()) loop.exec();
}

}  // namespace orvex
