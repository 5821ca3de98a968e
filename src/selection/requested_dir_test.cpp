#include "selection/requested_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// photos/ with a subdirectory, a sibling whose name starts the same, a
// private folder, and symbolic links out of and into the photos.
class RequestedDirTest : public ::testing::Test {
 protected:
  RequestedDirTest() {
    for (const char* dir : {"photos/cats/kittens", "photos2", "private"})
      fs::create_directories(root_.File(dir));
    WriteFile(root_.File("photos/cats/a.jpg"), "");
    fs::create_directory_symlink(root_.File("private"), root_.File("photos/escape"));
    fs::create_directory_symlink(root_.File("photos/cats"), root_.File("shortcut"));
  }
  std::string At(const std::string& relative) const { return root_.Path() + "/" + relative; }
  TempDir root_;
};

TEST_F(RequestedDirTest, AdmitsTheListedDirectoriesAndWhatLiesInsideThem) {
  const std::vector<std::string> listed{At("photos")};
  struct Case {
    std::string requested;
    bool admitted;
  } cases[] = {
      {At("photos"), true},
      {At("photos/"), true},
      {At("photos\\"), true},                    // a trailing backslash is a separator
      {At("photos\\cats\\kittens"), true},
      {At("photos/cats/../cats"), true},
      {At("shortcut"), true},                    // a link that leads inside
      {At("private"), false},
      {At("photos2"), false},                    // shares the first letters only
      {At("photos/.."), false},
      {At("photos/cats/../../private"), false},
      {At("photos/escape"), false},              // a link inside that leads out
      {At("photos/escape/"), false},
      {At("photos/cats/a.jpg"), false},          // a file, not a directory
      {At("photos/missing"), false},
      {"/", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWithinListedDirs(c.requested, listed), c.admitted) << c.requested;
}

TEST_F(RequestedDirTest, ListedLinesAreResolvedTooAndUnusableOnesAdmitNothing) {
  // A listed line written with backslashes, one that is a link, and lines
  // naming nothing (blank, missing) among them.
  EXPECT_TRUE(IsWithinListedDirs(At("photos/cats"), {"", At("gone"), At("photos\\cats\\")}));
  EXPECT_TRUE(IsWithinListedDirs(At("photos/cats/kittens"), {At("shortcut")}));
  EXPECT_FALSE(IsWithinListedDirs(At("photos"), {At("shortcut")}));
  EXPECT_FALSE(IsWithinListedDirs(At("photos"), {"", At("gone")}));
  EXPECT_FALSE(IsWithinListedDirs(At("photos"), {}));
  // The root listed admits everything that exists.
  EXPECT_TRUE(IsWithinListedDirs(At("private"), {"/"}));
}

TEST_F(RequestedDirTest, RelativePathsCountFromTheCurrentDirectory) {
  const std::string relative = fs::relative(At("photos"), fs::current_path()).string();
  EXPECT_TRUE(IsWithinListedDirs(At("photos/cats"), {relative}));
  EXPECT_TRUE(IsWithinListedDirs(relative + "/cats", {At("photos")}));
  EXPECT_FALSE(IsWithinListedDirs(relative + "/../private", {At("photos")}));
}

}  // namespace
