// The file layer: where a path text reaches the file system.  Path texts
// keep their bytes everywhere else; only here is a backslash taken as a
// directory separator, as on the system the paths were written for.
#pragma once

#include <string>
#include <vector>

// The path as the file system sees it: every backslash becomes a slash.
std::string NativePath(const std::string& path);

// The canonical absolute form of an existing directory: relative to the
// current directory when relative, with symbolic links, "." and ".."
// resolved.  Empty when the path names no existing directory.
std::string CanonicalDirectory(const std::string& path);

bool FileExists(const std::string& path);       // a regular file (or anything but a directory) exists
bool DirectoryExists(const std::string& path);
// Deletes a file; reports failure through the result, never raises.
bool DeleteFile(const std::string& path);

// Reads a whole file into memory; raises EFOpenError when it cannot be
// opened or read (missing, no permission) or is not a regular file (a
// directory, a pipe, a device).
std::string ReadWholeFile(const std::string& path);

// Directory search with a wildcard pattern on the name part ("dir\*.jpg"):
// '*' and '?' match without regard to letter case, and every kind of entry
// (files, subdirectories, hidden entries) counts except "." and "..".
// The names come back in the order the file system lists them.
std::vector<std::string> FindMatchingNames(const std::string& pattern);
