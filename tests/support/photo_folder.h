// Test support: a program directory with a photo folder and its list.
#pragma once

#include <string>
#include <vector>

#include "support/program_dir.h"

class PhotoFolderTest : public ProgramDirTest {
 protected:
  PhotoFolderTest();

  // The photo folder as the photo directory list names it (no trailing separator).
  std::string Photos() const { return Dir() + "photos"; }
  // A picture's full path as the program writes it: the listed folder, a
  // backslash, the name.
  std::string PicturePath(const std::string& name) const { return Photos() + "\\" + name; }

  // Puts a file into the photo folder and answers its bytes.
  std::string AddPicture(const std::string& name, const std::string& bytes) const;
  std::string AddJpeg(const std::string& name, int width, int height) const;
  // Writes the photo directory list, each line ended by CR LF.
  void ListPhotoDirs(const std::vector<std::string>& dirs) const;
  std::vector<std::string> HistoryLines() const { return SplitCrLf(Read("Snapdeck.usd")); }
};

// Lines that begin with `prefix`.
int CountStartingWith(const std::vector<std::string>& lines, const std::string& prefix);
// The header of a picture response for a content type.
std::string PictureHeader(const std::string& contentType);
// The exception page for a failure message, before anything was flushed.
std::string ExceptionPage(const std::string& message);
