#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/errors.h"
#include "platform/unique_fd.h"

std::string NativePath(const std::string& path) {
  std::string native = path;
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

std::string CanonicalDirectory(const std::string& path) {
  if (path.empty()) return {};
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(NativePath(path).c_str(), nullptr), &std::free);
  if (!resolved) return {};
  std::string canonical = resolved.get();
  return DirectoryExists(canonical) ? canonical : std::string();
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const std::string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

namespace {

// Reads up to `size` bytes; answers how many there were before the end.
std::size_t ReadUpTo(int fd, char* into, std::size_t size, const std::string& path) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, into + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFOpenError(path);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace

std::string ReadWholeFile(const std::string& path) {
  // Non-blocking open, so that a pipe named like a picture cannot hang the
  // request; only regular files are read.
  UniqueFd fd(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) throw EFOpenError(path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw EFOpenError(path);
  // The bytes go straight into the buffer that is kept (and, for a picture
  // that is sent, handed on to the response), sized as the file is; a file
  // that grows meanwhile is read on to its end.
  std::string data(static_cast<std::size_t>(st.st_size), '\0');
  data.resize(ReadUpTo(fd.get(), data.data(), data.size(), path));
  if (data.size() < static_cast<std::size_t>(st.st_size)) return data;
  char chunk[65536];
  while (std::size_t n = ReadUpTo(fd.get(), chunk, sizeof chunk, path)) data.append(chunk, n);
  return data;
}

namespace {

bool WildcardMatch(const char* pattern, const char* name) {
  // Iterative '*' matching with one backtrack point; letters compare without case.
  const char* starP = nullptr;
  const char* starN = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starP = pattern++;
      starN = name;
    } else if (*pattern == '?' ||
               std::tolower(static_cast<unsigned char>(*pattern)) ==
                   std::tolower(static_cast<unsigned char>(*name))) {
      ++pattern;
      ++name;
    } else if (starP) {
      pattern = starP + 1;
      name = ++starN;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

std::vector<std::string> FindMatchingNames(const std::string& pattern) {
  std::string native = NativePath(pattern);
  std::string::size_type slash = native.rfind('/');
  std::string dir = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
  std::vector<std::string> names;
  std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
  if (!d) return names;
  while (dirent* entry = ::readdir(d.get())) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (WildcardMatch(mask.c_str(), name)) names.emplace_back(name);
  }
  return names;
}
