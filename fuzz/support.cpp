/*
 * Backs the fuzz targets: a failed check prints its place and aborts, and MemoryFile puts bytes
 * into an anonymous memfd that readers taking a path reach through /proc/self/fd.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "fuzz_targets.h"

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
  if (fd_ < 0) throw std::runtime_error("memfd_create failed");
  for (std::size_t written = 0; written < size;) {
    ssize_t n = ::write(fd_, data + written, size - written);
    // The descriptor is closed here because a constructor that throws gets no destructor call.
    if (n <= 0) {
      ::close(fd_);
      throw std::runtime_error("cannot write the in-memory file");
    }
    written += static_cast<std::size_t>(n);
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

MemoryFile::~MemoryFile() { ::close(fd_); }
