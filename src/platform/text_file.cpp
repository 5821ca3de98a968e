/*
 * Reads text files whole under a shared lock and splits them into lines in memory. Appends lines
 * under an exclusive lock after cutting at a trailing Ctrl-Z, and replaces files by writing a
 * temporary file and renaming it over the old one.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/locked_file.h"

std::string TextLines::ReadLine() {
  std::string line;
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    // Ctrl-Z is not consumed, so Eof stays true and every later ReadLine answers an empty line.
    if (c == kCtrlZ) break;
    ++pos_;
    if (c == '\r') {
      if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
      break;
    }
    line.push_back(c);
  }
  return line;
}

TextLines ReadTextFile(const std::string& path) {
  LockedFile file = LockedFile::Open(path, LockedFile::Access::Read);
  std::string text = ReadRest(file.fd());
  file.Close();
  return TextLines(std::move(text));
}

namespace {

// Cuts the file at the first Ctrl-Z among its last 128 bytes; answers the
// resulting length.
off_t CutAtCtrlZ(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) EInOutError::RaiseFromErrno(errno);
  off_t size = st.st_size;
  // Only the last 128 bytes are searched: for a 300-byte file, bytes 172 to 299, and a Ctrl-Z at i
  // = 5 cuts the file to 177 bytes.
  off_t from = size > 128 ? size - 128 : 0;
  char tail[128];
  ssize_t n = ::pread(fd, tail, static_cast<std::size_t>(size - from), from);
  if (n < 0) EInOutError::RaiseFromErrno(errno);
  for (ssize_t i = 0; i < n; ++i) {
    if (tail[i] == kCtrlZ) {
      if (::ftruncate(fd, from + i) != 0) EInOutError::RaiseFromErrno(errno);
      return from + i;
    }
  }
  return size;
}

}  // namespace

void AppendTextLine(const std::string& path, std::string_view line) {
  LockedFile file = LockedFile::Create(path, false);
  off_t end = CutAtCtrlZ(file.fd());
  std::string record(line);
  record += "\r\n";
  // Writing starts where the cut left the data, not at the old end.
  if (::lseek(file.fd(), end, SEEK_SET) < 0) EInOutError::RaiseFromErrno(errno);
  try {
    WriteAll(file.fd(), record.data(), record.size());
  } catch (...) {
    // Take back a partial line so the file keeps whole lines only.
    (void)::ftruncate(file.fd(), end);
    throw;
  }
  file.Close();
}

void ReplaceTextFile(const std::string& path, const std::string& tempPath, const std::string& contents) {
  const std::string nativeTemp = NativePath(tempPath);
  UniqueFd fd(::open(nativeTemp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd) EInOutError::RaiseFromErrno(errno);
  try {
    WriteAll(fd.get(), contents.data(), contents.size());
    // The data reaches the disk before the rename, so the contents are stored before the name
    // points to them.
    if (::fsync(fd.get()) != 0) EInOutError::RaiseFromErrno(errno);
    if (!fd.reset()) EInOutError::RaiseFromErrno(errno);
    if (::rename(nativeTemp.c_str(), NativePath(path).c_str()) != 0) EInOutError::RaiseFromErrno(errno);
  } catch (...) {
    ::unlink(nativeTemp.c_str());
    throw;
  }
}
