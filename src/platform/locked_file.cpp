/*
 * Opens files under flock advisory locks, waits a bounded time for a lock held elsewhere, and then
 * checks that the path still names the locked file. Also offers write and read loops that cope
 * with short transfers and interrupted calls.
 */
#include "platform/locked_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <cerrno>

#include "platform/errors.h"
#include "platform/file_system.h"

bool WaitForLock(int fd, bool exclusive) {
  // LOCK_NB keeps each attempt from blocking, so the loop can keep its own time limit and pause
  // between tries.
  const int op = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  timespec start {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  long pauseNs = 200'000;  // grows to 20 ms between attempts
  for (;;) {
    if (::flock(fd, op) == 0) return true;
    // Any error other than a held lock or an interrupted call ends the wait at once.
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (now.tv_sec - start.tv_sec >= kLockWaitSeconds) return false;
    timespec pause {0, pauseNs};
    ::nanosleep(&pause, nullptr);
    if (pauseNs < 20'000'000) pauseNs *= 2;
  }
}

LockedFile LockedFile::OpenWith(const std::string& path, int flags, bool exclusive) {
  const std::string native = NativePath(path);
  for (int attempt = 0;; ++attempt) {
    // O_CLOEXEC keeps the descriptor, and with it the lock, out of programs this process starts.
    UniqueFd fd(::open(native.c_str(), flags | O_CLOEXEC, 0666));
    if (!fd) EInOutError::RaiseFromErrno(errno);
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0) EInOutError::RaiseFromErrno(errno);
    // A directory can be opened read-only, so it is refused here with EISDIR's code.
    if (S_ISDIR(opened.st_mode)) throw EInOutError(EInOutError::CodeFromErrno(EISDIR));
    if (!WaitForLock(fd.get(), exclusive)) throw EInOutError(kSharingViolation);
    // The file may have been replaced or removed while we waited.
    struct stat named {};
    // When the path now names another file or none, this pass's descriptor is dropped and the open
    // starts again.
    if (::stat(native.c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
        named.st_dev == opened.st_dev)
      return LockedFile(std::move(fd), path);
    if (attempt > 1000) throw EInOutError(kSharingViolation);
  }
}

LockedFile LockedFile::Open(const std::string& path, Access access) {
  return access == Access::Read ? OpenWith(path, O_RDONLY, false) : OpenWith(path, O_RDWR, true);
}

LockedFile LockedFile::Create(const std::string& path, bool truncate) {
  LockedFile file = OpenWith(path, O_RDWR | O_CREAT, true);
  // Truncating only once the exclusive lock is held keeps the file whole while another process
  // still has it locked, which O_TRUNC on the open would not.
  if (truncate && ::ftruncate(file.fd(), 0) != 0) EInOutError::RaiseFromErrno(errno);
  return file;
}

void LockedFile::Close() {
  if (!fd_.reset()) EInOutError::RaiseFromErrno(errno);
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) EInOutError::RaiseFromErrno(errno);
    // A write that takes nothing would otherwise loop forever.
    if (n == 0) throw EInOutError(101);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::string ReadRest(int fd) {
  std::string data;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) EInOutError::RaiseFromErrno(errno);
    if (n == 0) return data;
    data.append(chunk, static_cast<std::size_t>(n));
  }
}
