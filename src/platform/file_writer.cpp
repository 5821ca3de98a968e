/*
 * Creates or replaces a file through a fresh file named after the target and the process id. The
 * constructor opens it, Write adds bytes, Commit closes it and renames it over the target, and the
 * destructor removes it when Commit was not reached. Each failure path removes the fresh file.
 */
#include "platform/file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/locked_file.h"

TFileWriter::TFileWriter(const std::string& path)
    : path_(path),
      target_(NativePath(path)),
      // The process id keeps concurrent writers of the same target apart.
      temporary_(target_ + "." + std::to_string(::getpid()) + ".tmp") {
  // An empty path names no file to create, so it is refused before open.
  if (path.empty()) throw EFCreateError(path);
  // O_NOFOLLOW refuses a symbolic link at the fresh name, and O_TRUNC clears a leftover from an
  // earlier process with the same id.
  fd_.reset(::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666));
  if (!fd_) throw EFCreateError(path);
}

TFileWriter::~TFileWriter() {
  if (fd_) {
    fd_.reset();
    ::unlink(temporary_.c_str());
  }
}

void TFileWriter::Write(const void* data, std::size_t count) {
  WriteAll(fd_.get(), static_cast<const char*>(data), count);
}

void TFileWriter::Commit() {
  if (!fd_.reset()) {
    // errno is saved before unlink, which may change it.
    int err = errno;
    ::unlink(temporary_.c_str());
    EInOutError::RaiseFromErrno(err);
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ::unlink(temporary_.c_str());
    // The message uses the path as the caller wrote it, backslashes included.
    throw EFCreateError(path_);
  }
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  TFileWriter writer(path);
  writer.Write(bytes);
  writer.Commit();
}
