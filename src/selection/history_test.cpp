#include "selection/history.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/program_dir.h"

namespace {

std::string NumberedLines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(TrimHistory, DropsTheFirst25LinesByTheTextLineRules) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {NumberedLines(1, 176), NumberedLines(26, 176)},
      {NumberedLines(1, 26), NumberedLines(26, 26)},
      {NumberedLines(1, 25), ""},
      {"", ""},
      // A last line without a line end counts and gets one.
      {NumberedLines(1, 25) + "last", "last\r\n"},
      // Blank lines are lines.
      {Repeat("\r\n", 27) + "x\r\n", "\r\n\r\nx\r\n"},
      {"\r\n" + NumberedLines(2, 27), NumberedLines(26, 27)},
      // LF alone does not end a line: forty LF lines are one line.
      {Repeat("p\n", 40), ""},
      // Ctrl-Z ends the data; what stands behind it goes.
      {NumberedLines(1, 27) + "\x1A" + NumberedLines(28, 40), NumberedLines(26, 27)},
  };
  TempDir dir;
  const std::string file = dir.Path() + "/Snapdeck.usd";
  for (const auto& c : cases) {
    WriteFile(file, c.before);
    TrimHistory(file);
    EXPECT_EQ(ReadFile(file), c.after) << testing::PrintToString(c.before);
    EXPECT_FALSE(std::filesystem::exists(file + "tmp"));
  }
}

TEST(TrimHistory, MissingFileStaysMissing) {
  TempDir dir;
  const std::string file = dir.Path() + "/Snapdeck.usd";
  TrimHistory(file);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(file + "tmp"));
}

}  // namespace
