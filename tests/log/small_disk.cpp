/*
 * Implements SmallDisk's full disk. On Windows every member does nothing and leaveFree fails.
 * Elsewhere the constructor tries to mount a tmpfs of the given size over its temporary folder;
 * leaveFree then fills that tmpfs with a filler file, or, when the mount failed, lowers
 * RLIMIT_FSIZE for the whole process. release restores the earlier limit, and the destructor calls
 * it before unmounting.
 */
#include "small_disk.h"

#include <QByteArray>
#include <QFile>

#ifdef _WIN32

namespace orvex::test {

SmallDisk::SmallDisk(qint64) {}
SmallDisk::~SmallDisk() = default;
QString SmallDisk::reason() const { return {}; }
bool SmallDisk::leaveFree(qint64) { return false; }
void SmallDisk::release() {}

}  // namespace orvex::test

#else

#include <sys/mount.h>
#include <sys/statvfs.h>
#include <csignal>
#include <cstring>

namespace orvex::test {

SmallDisk::SmallDisk(qint64 bytes) {
  const QByteArray target = QFile::encodeName(dir_.path());
  const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
  mounted_ =
      ::mount("tmpfs", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
}

SmallDisk::~SmallDisk() {
  release();
  // Detached, so that a file a failed test left open cannot keep it mounted.
  if (mounted_) ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
}

QString SmallDisk::reason() const {
  // Names the errno that a write past the space gives in each mode.
  return QString::fromLocal8Bit(std::strerror(mounted_ ? ENOSPC : EFBIG));
}

bool SmallDisk::leaveFree(qint64 bytes) {
  if (!mounted_) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails instead
    // The old limit is read only on the first call, so repeated calls never overwrite the limit
    // that release restores.
    if (!limited_ && getrlimit(RLIMIT_FSIZE, &oldLimit_) != 0) return false;
    rlimit limit = oldLimit_;
    limit.rlim_cur = rlim_t(bytes);
    limited_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    return limited_;
  }
  struct statvfs disk {};
  if (::statvfs(QFile::encodeName(dir_.path()).constData(), &disk) != 0) return false;
  // Space left for this user is the free block count times the fragment size.
  const qint64 available = qint64(disk.f_bavail) * qint64(disk.f_frsize);
  if (available < bytes) return false;
  // The name carries the size seen, so a later call with less space writes another filler instead
  // of truncating the first.
  QFile filler(path(QStringLiteral("filler-%1").arg(available)));
  if (!filler.open(QIODevice::WriteOnly)) return false;
  // With 1 MiB available and 64 KiB asked for, 960 KiB of zero bytes are written, leaving 64 KiB.
  const QByteArray block(qsizetype(available - bytes), '\0');
  return filler.write(block) == block.size() && filler.flush();
}

void SmallDisk::release() {
  if (limited_) setrlimit(RLIMIT_FSIZE, &oldLimit_);
  limited_ = false;
}

}  // namespace orvex::test

#endif
