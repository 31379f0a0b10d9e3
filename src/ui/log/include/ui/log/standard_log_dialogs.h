#pragma once

#include "ui/log/log_dialogs.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

namespace orvex {

// The production dialogs: QFileDialog, QPrintDialog and a QProgressDialog,
// window-modal on `owner`. The export dialog is Qt's own file dialog with the
// choices of each format under it.
class StandardLogDialogs : public LogDialogs {
 public:
  // Does not take ownership of `owner`.
  explicit StandardLogDialogs(QWidget* owner = nullptr) : owner_(owner) {}

  QString openLogFileName() override;
  QString saveLogFileName() override;
  ExportChoice exportChoice() override;
  bool choosePrinter(QPrinter& printer) override;
  void waitFor(QFuture<void> work, const QString& text) override;

  // Object names of the export dialog's choices.
  static constexpr char kNumbersAsNumbersName[] = "NumbersAsNumbers";
  static constexpr char kDecimalMarkName[] = "DecimalMark";
  static constexpr char kDelimiterName[] = "Delimiter";

 private:
  QPointer<QWidget> owner_;
  QString folder_;  // the folder the last dialog ended in
};

}  // namespace orvex
