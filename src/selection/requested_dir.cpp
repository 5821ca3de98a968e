/*
 * Admits a requested directory only when its canonical path equals or lies below the canonical
 * path of some listed line.
 */
#include "selection/requested_dir.h"

#include "platform/file_system.h"

namespace {

// Example: /photos2 against /photos passes the prefix test, but the next character is '2', not
// '/', so the result is false. /photos/cats gives '/' and true.
bool IsSameOrBelow(const std::string& dir, const std::string& base) {
  if (dir.compare(0, base.size(), base) != 0) return false;
  if (dir.size() == base.size()) return true;
  // The root ends in its separator; every other canonical path does not.
  return base.back() == '/' || dir[base.size()] == '/';
}

}  // namespace

bool IsWithinListedDirs(const std::string& requested, const std::vector<std::string>& listed) {
  const std::string dir = CanonicalDirectory(requested);
  if (dir.empty()) return false;
  for (const std::string& line : listed) {
    const std::string base = CanonicalDirectory(line);
    // An empty canonical form means the line names no directory, so that line is skipped.
    if (!base.empty() && IsSameOrBelow(dir, base)) return true;
  }
  return false;
}
