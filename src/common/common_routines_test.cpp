/*
 * Table-driven tests that pin the path routines' exact text, including the unusual outcomes: which
 * separator ExtractDirPart keeps when both appear, its two-character floor, FileNameOnly's
 * 255-character cut, and ProgramDir against the executable's link.
 */
#include "common/common_routines.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct PathCase {
  const char* input;
  const char* expected;
};

TEST(ExtractDirPart, CutsBackToTheSeparatorChosenByFirstOccurrence) {
  // Rows with both separators check that the one whose first occurrence is later is cut back to;
  // \prog.exe checks the two-character floor.
  const PathCase cases[] = {
      {R"(C:\a\b\pic.jpg)", R"(C:\a\b\)"},
      {"/cgi/photos/pic", "/cgi/photos/"},
      {"pic.jpg", "pic.jpg"},
      {R"(C:\a\b\)", R"(C:\a\b\)"},
      {R"(C:/web\cgi\prog.exe)", R"(C:/web\cgi\)"},
      {R"(C:\web/cgi/prog.exe)", R"(C:\web/cgi/)"},
      {R"(C:\a/b\c.exe)", R"(C:\a/)"},
      {R"(\prog.exe)", R"(\p)"},
      {"", ""},
      {R"(C:\Inetpub\cgi-bin\Snapdeck.exe)", R"(C:\Inetpub\cgi-bin\)"},
  };
  // Streaming the input names the failing row in the message.
  for (const auto& c : cases) EXPECT_EQ(TCommonRoutines::ExtractDirPart(c.input), c.expected) << c.input;
}

TEST(FileNameOnly, StripsBackslashesFirstThenSlashes) {
  const PathCase cases[] = {
      {R"(C:\Photos\Summer\beach.jpg)", "beach.jpg"},
      {"photos/summer/beach.jpg", "beach.jpg"},
      {R"(C:\Photos/Summer/beach.jpg)", "beach.jpg"},
      {R"(C:\Photos\)", ""},
      {"beach.jpg", "beach.jpg"},
      {"", ""},
      {R"(/srv/photos\beach.jpg)", "beach.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(TCommonRoutines::FileNameOnly(c.input), c.expected) << c.input;
}

TEST(FileNameOnly, KeepsAtMost255CharactersAfterEachSeparator) {
  std::string longName(300, 'n');
  // 300 characters after one backslash come back as the first 255.
  EXPECT_EQ(TCommonRoutines::FileNameOnly("dir\\" + longName), std::string(255, 'n'));
}

TEST(FileExtensionOf, TakesTheLastDotOfTheNameOnly) {
  // A dot in a directory name is ignored, and a trailing dot gives an empty extension.
  const PathCase cases[] = {
      {R"(C:\Photos\beach.jpg)", "jpg"},
      {R"(C:\Photos\beach.final.JPG)", "JPG"},
      {R"(C:\Photos.old\beach)", ""},
      {R"(C:\Photos\beach.)", ""},
      {R"(C:\Photos\.hidden)", "hidden"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TCommonRoutines::FileExtensionOf(c.input), c.expected) << c.input;
}

TEST(AddTrailingBackslash, AppendsOnlyWhenTheLastCharacterIsNoBackslash) {
  const PathCase cases[] = {
      {R"(C:\Photos)", R"(C:\Photos\)"},
      {R"(C:\Photos\)", R"(C:\Photos\)"},
      {"C:/Photos/", R"(C:/Photos/\)"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TCommonRoutines::AddTrailingBackslash(c.input), c.expected) << c.input;
}

TEST(ProgramDir, IsTheDirectoryOfTheRunningExecutableWithItsSeparator) {
  // The expected text uses a slash, which matches when the executable's path has no backslash,
  // since ExtractDirPart then cuts back to its last slash.
  std::string expected = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(TCommonRoutines::ProgramDir(), expected);
}

}  // namespace
