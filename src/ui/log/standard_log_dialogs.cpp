/*
 * Shows the log's modal dialogs over owner_. The three file dialogs start in folder_, and when the
 * user accepts one, folder_ moves to the chosen file's folder, so the next dialog opens there.
 * choosePrinter runs the print dialog on the caller's printer. waitForLoad blocks the caller while
 * a load that runs elsewhere reports progress and can be cancelled.
 */
#include "ui/log/standard_log_dialogs.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>

namespace orvex {

namespace {

// Returns an empty name when the dialog is cancelled or nothing is selected, and leaves folder
// unchanged then; accepting /data/run/a.log sets folder to /data/run.
QString Chosen(QFileDialog& dialog, QString& folder) {
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  const QString name = dialog.selectedFiles().constFirst();
  folder = QFileInfo(name).absolutePath();
  return name;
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

QString StandardLogDialogs::exportFileName() {
  QFileDialog dialog(owner_, QString(), folder_, QLatin1String(kExportFilter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The overwrite question is then about the name the workbook gets.
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));
  return Chosen(dialog, folder_);
}

bool StandardLogDialogs::choosePrinter(QPrinter& printer) {
  QPrintDialog dialog(&printer, owner_);
  return dialog.exec() == QDialog::Accepted;
}

// A local event loop keeps the GUI responsive until the watcher reports the load finished. Cancel
// and Escape both only ask the future to cancel; the wait still lasts until it finishes.
void StandardLogDialogs::waitForLoad(QFuture<void> load, const QString& fileName) {
  QFutureWatcher<void> watcher;
  QProgressDialog progress(QStringLiteral("Opening %1").arg(QFileInfo(fileName).fileName()),
                           QStringLiteral("Cancel"), 0, 1000, owner_);
  // Blocks input only to the owner's window, not to the whole program.
  progress.setWindowModality(Qt::WindowModal);
  // The dialog appears only once the load looks to take longer than half a second.
  progress.setMinimumDuration(500);
  // With auto close and reset off, reaching 1000 neither hides nor resets the dialog; it goes away
  // when this function returns.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  QEventLoop loop;
  QObject::connect(&watcher, &QFutureWatcher<void>::progressValueChanged, &progress,
                   &QProgressDialog::setValue);
  QObject::connect(&progress, &QProgressDialog::canceled, &watcher, &QFutureWatcher<void>::cancel);
  QObject::connect(&progress, &QDialog::rejected, &watcher, &QFutureWatcher<void>::cancel);
  QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
  watcher.setFuture(load);
  // exec runs only for an unfinished load, so a load that has already finished returns at once.
  if (!load.isFinished()) loop.exec();
}

}  // namespace orvex
