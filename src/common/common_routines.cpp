/*
 * Path text helpers that treat both backslashes and slashes as separators; only ProgramDir reads
 * anything, the /proc/self/exe link.
 */
#include "common/common_routines.h"

#include <unistd.h>

#include <climits>
#include <vector>

std::string TCommonRoutines::ProgramDir() {
  std::vector<char> buffer(PATH_MAX + 1);
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  std::string exe = n > 0 ? std::string(buffer.data(), static_cast<std::size_t>(n)) : std::string();
  std::string dir = ExtractDirPart(exe);
  if (dir.rfind("\\\\?\\", 0) == 0) dir = dir.substr(4, 5000);
  return dir;
}

std::string TCommonRoutines::ExtractDirPart(const std::string& path) {
  std::string::size_type b = path.find('\\');
  std::string::size_type f = path.find('/');
  // Positions counted from 1, 0 when absent, as the choice below compares them.
  std::size_t bPos = b == std::string::npos ? 0 : b + 1;
  std::size_t fPos = f == std::string::npos ? 0 : f + 1;
  char separator;
  // With both separators present, the one whose first occurrence is later wins: C:\a/b\c.exe has
  // its backslash at 3 and its slash at 5, so the slash is used.
  if (fPos < bPos) {
    separator = '\\';
  } else {
    if (fPos == 0) return path;
    separator = '/';
  }
  std::string text = path;
  while (!text.empty() && text.back() != separator && text.size() > 2) text.pop_back();
  return text;
}

std::string TCommonRoutines::FileNameOnly(const std::string& path) {
  std::string text = path;
  for (;;) {
    std::string::size_type at = text.find('\\');
    if (at == std::string::npos) at = text.find('/');
    if (at == std::string::npos) return text;
    // Each cut keeps at most 255 characters after the separator.
    text = text.substr(at + 1, 255);
  }
}

std::string TCommonRoutines::FileExtensionOf(const std::string& path) {
  std::string name = FileNameOnly(path);
  std::string::size_type dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  return name.substr(dot + 1, 255);
}

std::string TCommonRoutines::AddTrailingBackslash(const std::string& dir) {
  // Only a backslash counts as an ending, so C:/Photos/ still gains one.
  if (dir.empty() || dir.back() == '\\') return dir;
  return dir + '\\';
}
