#pragma once

#ifdef _WIN32

namespace orvex::test {

// Windows has no limit on the size of the files a process writes: never
// active there, and the tests that need one are skipped on Windows.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long long) {}
  bool active() const { return false; }
};

}  // namespace orvex::test

#else

#include <sys/resource.h>

#include <csignal>

namespace orvex::test {

// Lowers this process's largest writable file size, so that writes fail even for
// root; a write past it gives EFBIG instead of the signal. Only a limit of zero
// makes every write fail outright: above it, a write is cut short. The limit
// holds while the object lives. POSIX only.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit lowered = previous_;
    lowered.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool active() const { return active_; }

 private:
  rlimit previous_{};
  bool active_ = false;
  void (*previousHandler_)(int) = SIG_DFL;
};

}  // namespace orvex::test

#endif
