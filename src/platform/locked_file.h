// Files shared between the processes of concurrent requests.
//
// Every open takes an advisory lock: shared for readers, exclusive for
// writers.  A lock held by another process is waited for (up to
// kLockWaitSeconds) instead of failing at once.  Because files are
// replaced by renaming a fresh copy over them, a lock is only trusted once
// the path still names the locked file; otherwise the open starts again.
#pragma once

#include <string>

#include "platform/unique_fd.h"

constexpr int kLockWaitSeconds = 10;

class LockedFile {
 public:
  enum class Access { Read, Write };
  // Opens an existing file.  Raises EInOutError when it cannot be opened or
  // the lock is not granted in time.
  static LockedFile Open(const std::string& path, Access access);
  // Opens for writing, creating the file when it is missing (truncating it
  // when `truncate` is set).
  static LockedFile Create(const std::string& path, bool truncate);

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  // Closes the file, raising EInOutError when the close fails.
  void Close();

 private:
  LockedFile(UniqueFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  static LockedFile OpenWith(const std::string& path, int flags, bool exclusive);

  UniqueFd fd_;
  std::string path_;
};

// Waits (bounded) for an advisory lock on an open descriptor.  Answers
// false when the wait ran out.
bool WaitForLock(int fd, bool exclusive);

// Writes all bytes at the current offset; raises EInOutError on failure.
void WriteAll(int fd, const char* data, std::size_t size);
// Reads the rest of an open file; raises EInOutError on failure.
std::string ReadRest(int fd);
