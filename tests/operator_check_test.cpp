// The operator check, `snapdeck --check [SERVER-USER]`, run by hand in a
// program directory of its own.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "support/program_dir.h"

namespace fs = std::filesystem;

namespace {

std::string CurrentUserName() {
  const passwd* entry = ::getpwuid(::geteuid());
  return entry ? entry->pw_name : std::to_string(::geteuid());
}

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

class OperatorCheckTest : public ProgramDirTest {
 protected:
  // A photo directory in the program directory holding these entries.
  std::string PhotoDir(const std::string& name, const std::vector<std::string>& entries) const {
    fs::create_directory(Dir() + name);
    for (const auto& entry : entries) WriteFile(Dir() + name + "/" + entry, "");
    return Dir() + name;
  }

  CgiResult Check(const std::string& serverUser) const { return RunProgram(Program(), {}, "", {"--check", serverUser}); }
};

TEST_F(OperatorCheckTest, ReportsDirectoriesPicturesAndHistory) {
  // Names match "*.jpg" in any letter case; other files do not count.
  const std::string cats = PhotoDir("cats", {"a.jpg", "B.JPG", "c.Jpg", "notes.txt", "d.jpeg"});
  PhotoDir("dogs", {"rex.jpg"});
  std::string birds = PhotoDir("birds", {"tit.jpg", "wren.jpg"});
  std::replace(birds.begin(), birds.end(), '/', '\\');
  // An absolute line, a relative one (taken from the program directory, as
  // web servers start the program there) and one written with backslashes.
  Write("Photodirs.txt", cats + "\r\ndogs\r\n" + birds + "\r\n");
  Write("Snapdeck.usd", "x\\a.jpg\r\nx\\b.jpg\r\nx\\c.jpg\r\n");
  const auto before = Listing(Dir());

  CgiResult result = Check(CurrentUserName());

  EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
  EXPECT_NE(result.out.find("Program directory: " + Dir() + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("writable by the web server's user (" + CurrentUserName() + "): yes"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find(", 3 lines\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("line 1: " + cats + ": 3 pictures\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("line 2: dogs (" + Dir() + "dogs/): 1 picture\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("line 3: " + birds + " (" + Dir() + "birds/): 2 pictures\n"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("History: 3 pictures in Snapdeck.usd\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("PROBLEM"), std::string::npos) << result.out;
  // The check only looks: it leaves no file behind (a root-owned trace or
  // history would lock the web server out).
  EXPECT_EQ(Listing(Dir()), before);
}

TEST_F(OperatorCheckTest, WithoutAListPicturesComeFromTheProgramDirectory) {
  Write("one.jpg", "");
  CgiResult result = Check(CurrentUserName());
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("no Photodirs.txt"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("program directory: " + Dir() + ": 1 picture\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("History: none yet"), std::string::npos) << result.out;
}

TEST_F(OperatorCheckTest, FailsOnWhatWouldMakeRequestsFail) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string problem;  // found in the report after "PROBLEM: "
  };
  const std::vector<Case> cases = {
      {"a listed directory is missing",
       [this] { Write("Photodirs.txt", PhotoDir("cats", {"a.jpg"}) + "\r\n" + Dir() + "gone\r\n"); },
       "no such directory: "},
      {"a listed directory has no pictures",
       [this] { Write("Photodirs.txt", PhotoDir("empty", {"notes.txt", "a.jpeg"}) + "\r\n"); },
       "no pictures (*.jpg) in "},
      {"the list has LF line ends",
       [this] {
         const std::string cats = PhotoDir("cats", {"a.jpg"});
         Write("Photodirs.txt", cats + "\n" + cats + "\n");
       },
       "the list needs CR LF line ends"},
      {"the list is empty", [this] { Write("Photodirs.txt", ""); }, "the list names no directory"},
      {"the list has a blank line",
       [this] { Write("Photodirs.txt", PhotoDir("cats", {"a.jpg"}) + "\r\n\r\n"); },
       "line 2 is blank"},
      {"no list and no pictures in the program directory", [] {}, "no pictures (*.jpg) in "},
      // Reading /proc/self/mem from its start fails even for root.
      {"the list cannot be read",
       [this] { fs::create_symlink("/proc/self/mem", Dir() + "Photodirs.txt"); },
       "cannot read it: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(Dir())) {
      if (entry.path().filename() != "snapdeck") fs::remove_all(entry.path());
    }
    c.setUp();
    CgiResult result = Check(CurrentUserName());
    EXPECT_EQ(result.exitCode, 1) << result.out;
    EXPECT_NE(result.out.find("PROBLEM: " + c.problem), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("requests would fail"), std::string::npos) << result.out;
  }
}

TEST_F(OperatorCheckTest, TheServerUserMustBeAbleToWrite) {
  const passwd* server = ::getpwnam("www-data");
  if (!server || server->pw_uid == ::geteuid()) GTEST_SKIP() << "needs a user www-data other than the current one";
  Write("Photodirs.txt", PhotoDir("cats", {"a.jpg"}) + "\r\n");

  // The program directory belongs to the current user, mode 0700.
  CgiResult result = Check("www-data");
  EXPECT_EQ(result.exitCode, 1) << result.out;
  EXPECT_NE(result.out.find("writable by the web server's user (www-data, judged from owner and mode): no"),
            std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("PROBLEM: www-data cannot create files here"), std::string::npos) << result.out;

  if (::geteuid() != 0) return;  // handing the directory over needs root
  for (const auto& entry : fs::recursive_directory_iterator(Dir())) {
    ASSERT_EQ(::chown(entry.path().c_str(), server->pw_uid, server->pw_gid), 0);
  }
  ASSERT_EQ(::chown(Dir().c_str(), server->pw_uid, server->pw_gid), 0);
  result = Check("www-data");
  EXPECT_EQ(result.exitCode, 0) << result.out;

  // A history left behind by a run as root locks the server out of it.
  Write("Snapdeck.usd", "x\r\n");
  ::chmod((Dir() + "Snapdeck.usd").c_str(), 0644);
  result = Check("www-data");
  EXPECT_EQ(result.exitCode, 1) << result.out;
  EXPECT_NE(result.out.find("PROBLEM: Snapdeck.usd is not writable by www-data"), std::string::npos) << result.out;
}

TEST_F(OperatorCheckTest, AnUnknownServerUserIsAUsageError) {
  CgiResult result = Check("no-such-user-here");
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("no such user: no-such-user-here"), std::string::npos) << result.err;
}

}  // namespace
