/*
 * Checks the directory search behind the random draw. CountMatches adds the number of entries
 * matching a pattern to the caller's counter. FindNthMatch returns the nth match, counting from 1,
 * and reports how many entries it visited. Both must list entries in the same order as
 * FindMatchingNames.
 */
#include "selection/random_image.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "support/program_dir.h"

namespace {

TEST(DirectorySearch, CountsAndFindsEveryKindOfMatchingEntryInOneOrder) {
  TempDir dir;
  for (const char* name : {"a.jpg", "B.JPG", "c.Jpg", ".hidden.jpg", "x.png", "y.jpeg", "jpg"})
    WriteFile(dir.Path() + "/" + name, "");
  std::filesystem::create_directory(dir.Path() + "/sub.jpg");
  const std::string pattern = dir.Path() + "\\*.jpg";

  std::int32_t counter = 0;
  CountMatches(pattern, counter);
  // Five entries match: a.jpg, B.JPG, c.Jpg, .hidden.jpg and the directory sub.jpg. The names
  // x.png, y.jpeg and plain jpg do not match.
  EXPECT_EQ(counter, 5);
  counter = 10;  // the count is added on
  CountMatches(pattern, counter);
  EXPECT_EQ(counter, 15);

  const std::vector<std::string> listing = FindMatchingNames(pattern);
  std::vector<std::string> nth;
  for (std::uint16_t n = 1; n <= 5; ++n) {
    std::int32_t visited = 0;
    nth.push_back(FindNthMatch(pattern, n, visited));
    EXPECT_EQ(visited, n);
  }
  EXPECT_EQ(nth, listing);
  std::vector<std::string> sorted = nth;
  std::sort(sorted.begin(), sorted.end());
  // Byte order puts '.' first, then upper case, then lower case.
  EXPECT_EQ(sorted, (std::vector<std::string>{".hidden.jpg", "B.JPG", "a.jpg", "c.Jpg", "sub.jpg"}));

  std::int32_t visited = 0;
  // Past the last match the result is empty, and visited stops at the five entries walked.
  EXPECT_EQ(FindNthMatch(pattern, 6, visited), "");
  EXPECT_EQ(visited, 5);
  visited = 0;
  EXPECT_EQ(FindNthMatch(pattern, 0, visited), "");
}

TEST(DirectorySearch, MissingDirectoryMatchesNothing) {
  TempDir dir;
  std::int32_t counter = 0;
  CountMatches(dir.Path() + "/none\\*.jpg", counter);
  EXPECT_EQ(counter, 0);
  // The counter is still 0 from the failed count above.
  EXPECT_EQ(FindNthMatch(dir.Path() + "/none\\*.jpg", 1, counter), "");
}

}  // namespace
