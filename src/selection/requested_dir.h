// Which directories a request may name for the draw: only the listed photo
// directories and the directories inside them.
#pragma once

#include <string>
#include <vector>

// True when `requested`, resolved to its canonical absolute form, is one of
// the `listed` directories (each resolved the same way; relative ones
// against the current directory) or lies below one of them.  "Below" goes
// by whole path components: /photos2 is not inside /photos.  A path that
// names no existing directory is inside nothing, and a listed line that
// names none admits nothing.
bool IsWithinListedDirs(const std::string& requested, const std::vector<std::string>& listed);
