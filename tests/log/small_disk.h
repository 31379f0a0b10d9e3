#pragma once

#include <QString>
#include <QTemporaryDir>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace orvex::test {

// A disk that runs full, for tests of writes that fail half-way.
//
// Where the test may mount file systems (root with the right to mount), a
// tmpfs of its own: the writes fail as on any full disk, with "No space left
// on device", and only files in folder() are affected. Elsewhere it falls back
// to a limit on the size of every file this process writes (RLIMIT_FSIZE),
// which fails writes beyond it with "File too large", in every folder. On
// Windows there is neither: leaveFree() fails, and the tests that need a full
// disk are skipped there.
class SmallDisk {
 public:
  // A disk of `bytes` (a multiple of the page size).
  explicit SmallDisk(qint64 bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool isTmpfs() const { return mounted_; }
  QString folder() const { return dir_.path(); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  // The system's text for a write beyond the space: "No space left on device"
  // on the tmpfs, "File too large" under the file-size limit.
  QString reason() const;

  // Leaves `bytes` (a multiple of the page size) for further writes: fills the
  // tmpfs up to that, or limits files to that size. False when it cannot.
  bool leaveFree(qint64 bytes);
  // Lifts the file-size limit, if there is one (the tmpfs stays full).
  void release();

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
  bool limited_ = false;
#ifndef _WIN32
  rlimit oldLimit_{};
#endif
};

}  // namespace orvex::test
