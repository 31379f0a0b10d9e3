#include "log/log_file.h"

#include "core/error.h"
#include "log/log_reader.h"
#include "log/log_writer.h"
#include "log_parser.h"

#include <QFile>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <mutex>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace orvex {

namespace {

// Parts of a file parsed one at a time by a thread: large enough that
// splitting costs nothing, small enough that the threads share the work
// evenly and a part's text stays in the processor's cache.
constexpr qint64 kPartBytes = qint64(2) << 20;

// The file read at positions by several threads. Where the system reads at a
// position without moving a shared file position (pread), the threads read at
// the same time; elsewhere one at a time.
class FileSource : public parse::ByteSource {
 public:
  explicit FileSource(QFile& file) : file_(file), size_(file.size()) {}
  qint64 size() const override { return size_; }
  bool read(qint64 at, char* out, qint64 count, QString& reason) override {
#ifdef Q_OS_UNIX
    const int handle = file_.handle();
    while (count > 0) {
      const ssize_t got = ::pread(handle, out, std::size_t(count), off_t(at));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        reason = got < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                         : QStringLiteral("The file became shorter while it was read");
        return false;
      }
      out += got;
      at += got;
      count -= got;
    }
    return true;
#else
    const std::lock_guard lock(mutex_);
    if (!file_.seek(at)) {
      reason = file_.errorString();
      return false;
    }
    while (count > 0) {
      const qint64 got = file_.read(out, count);
      if (got <= 0) {
        reason = got < 0 ? file_.errorString()
                         : QStringLiteral("The file became shorter while it was read");
        return false;
      }
      out += got;
      count -= got;
    }
    return true;
#endif
  }

 private:
  QFile& file_;
  const qint64 size_;
  std::mutex mutex_;
};

QString FileErrorText(const char* what, const QString& fileName, const QString& reason) {
  return QStringLiteral("%1 \"%2\". %3").arg(QLatin1String(what), fileName, reason);
}

}  // namespace

QString CorruptLogFileText(const QString& fileName) {
  return QStringLiteral("File contains no data or corrupt file ") + fileName;
}

LogFileContents ReadLogFile(const QString& fileName, const LogReadProgress& progress,
                            LogShape current) {
  LogFileContents contents;
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    contents.error = FileErrorText("Cannot open file", fileName, file.errorString());
    return contents;
  }
  FileSource source(file);
  parse::PartedReading reading = parse::ReadInParts(
      source, current, kPartBytes, std::max(QThread::idealThreadCount(), 1), progress);
  if (reading.cancelled) return contents;
  if (!reading.readError.isEmpty()) {
    contents.error = FileErrorText("Cannot read file", fileName, reading.readError);
    return contents;
  }
  if (reading.corrupt || !reading.table) {
    contents.error = CorruptLogFileText(fileName);
    return contents;
  }
  contents.table = std::move(reading.table);
  return contents;
}

bool SaveLogFile(const LogTable& table, const QString& fileName, const LogProgress& progress) {
  return SaveFileAtomically(fileName, progress, [&table](QIODevice& out, const LogProgress& watch) {
    return WriteLog(table, out, watch);
  });
}

bool SaveFileAtomically(const QString& fileName, const LogProgress& progress,
                        const std::function<bool(QIODevice&, const LogProgress&)>& write) {
  if (fileName.isEmpty()) {
    // QSaveFile would otherwise write a temporary file into the working folder.
    throw Error(
        FileErrorText("Cannot create file", fileName, QStringLiteral("No file name specified")));
  }
  QSaveFile file(fileName);
  // Unbuffered: a write the disk takes only in part is seen here, with its
  // reason, rather than inside commit(), which would report it as success.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    throw Error(FileErrorText("Cannot create file", fileName, file.errorString()));
  }
  bool cancelled = false;
  const LogProgress watch = [&progress, &cancelled](qint64 done, qint64 total) {
    cancelled = progress && !progress(done, total);
    return !cancelled;
  };
  const bool written = write(file, watch);
  if (cancelled) {
    file.cancelWriting();
    return false;
  }
  if (!written || !file.commit()) {
    const QString reason = file.errorString();
    file.cancelWriting();
    throw Error(FileErrorText("Cannot write file", fileName, reason));
  }
  return true;
}

}  // namespace orvex
