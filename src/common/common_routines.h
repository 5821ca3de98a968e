// Path text routines.  They work on text alone: nothing here looks at the
// file system, and nothing normalises, resolves or validates a path.
#pragma once

#include <string>

class TCommonRoutines {
 public:
  // Directory of the running executable, ending in its separator.
  static std::string ProgramDir();
  // The path cut back to its last separator (kept); never below two characters.
  static std::string ExtractDirPart(const std::string& path);
  // The text after the last separator (backslashes first, then slashes).
  static std::string FileNameOnly(const std::string& path);
  // The text after the last dot of the file name, or empty; case kept.
  static std::string FileExtensionOf(const std::string& path);
  // The text with a backslash appended when it does not already end in one.
  static std::string AddTrailingBackslash(const std::string& dir);
};
