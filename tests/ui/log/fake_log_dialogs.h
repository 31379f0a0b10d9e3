#pragma once

#include "ui/log/log_dialogs.h"

#include <QPrinter>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace orvex::test {

// Answers the log dialogs from queues instead of showing them. An empty queue
// answers as a user who cancels.
class FakeLogDialogs : public LogDialogs {
 public:
  QString openLogFileName() override { return take(openNames); }
  QString saveLogFileName() override { return take(saveNames); }
  // A queued choice, else a workbook under the next of exportNames.
  ExportChoice exportChoice() override {
    if (!exportChoices.empty()) {
      ExportChoice choice = exportChoices.front();
      exportChoices.erase(exportChoices.begin());
      return choice;
    }
    ExportChoice choice;
    choice.fileName = take(exportNames);
    return choice;
  }
  bool choosePrinter(QPrinter& printer) override {
    return choosePrinterAnswer && choosePrinterAnswer(printer);
  }
  // Runs `whileWorking` as the event loop would run ticks, cancels when
  // asked, then waits for the work.
  void waitFor(QFuture<void> work, const QString& text) override {
    workTexts << text;
    if (whileWorking) whileWorking();
    if (cancelWork) work.cancel();
    work.waitForFinished();
  }

  QStringList openNames;
  QStringList saveNames;
  QStringList exportNames;
  std::vector<ExportChoice> exportChoices;
  std::function<bool(QPrinter&)> choosePrinterAnswer;
  std::function<void()> whileWorking;
  bool cancelWork = false;
  QStringList workTexts;

 private:
  static QString take(QStringList& names) {
    return names.isEmpty() ? QString() : names.takeFirst();
  }
};

}  // namespace orvex::test
