// A process that records log rows until it is killed: prints "written N" once
// the first N rows are committed. For the crash test of the recorder.

#include "recorder/recorder.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 2;
  orvex::RecorderOptions options;
  options.databasePath = QString::fromLocal8Bit(argv[1]);
  options.program = QStringLiteral("recorder_child");
  orvex::Recorder recorder(options);
  recorder.start();
  QTextStream out(stdout);
  for (int row = 1;; ++row) {
    orvex::RecordedLogRow record;
    record.tickUtcMs = 1'767'225'600'000 + row * 2000;
    record.rowIndex = row;
    for (std::size_t column = 0; column < record.cells.size(); ++column) {
      record.cells[column] = QStringLiteral("r%1c%2").arg(row).arg(column);
    }
    recorder.record(record);
    recorder.waitUntilWritten();
    out << "written " << row << Qt::endl;
  }
}
