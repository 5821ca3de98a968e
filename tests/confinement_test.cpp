// A directory named in the query reaches the draw only when it is a listed
// photo folder or lies inside one; every other is refused, however it is
// written.
#include <filesystem>

#include "support/picture_factory.h"
#include "support/photo_folder.h"

namespace fs = std::filesystem;

namespace {

class Confinement : public PhotoFolderTest {
 protected:
  Confinement() {
    listed_ = AddJpeg("listed.jpg", 200, 150);
    fs::create_directory(Photos() + "/sub");
    inside_ = AddPicture("sub/inside.jpg", MakeTestJpeg(210, 150));
    fs::create_directory(Private());
    WriteFile(Private() + "/secret.jpg", MakeTestJpeg(220, 150));
    fs::create_directory(Dir() + "photos2");  // named like the listed folder, but beside it
    WriteFile(Dir() + "photos2/secret.jpg", MakeTestJpeg(230, 150));
    fs::create_directory_symlink(Private(), Photos() + "/escape");
  }
  std::string Private() const { return Dir() + "private"; }
  static std::string Jpeg(const std::string& bytes) { return PictureHeader("image/jpeg") + bytes; }

  std::string listed_, inside_;
};

TEST_F(Confinement, FoldersOutsideTheListAreRefusedHoweverTheyAreWritten) {
  std::string backslashed = Private() + "\\";
  for (char& c : backslashed)
    if (c == '/') c = '\\';
  const std::string outside[] = {
      Private(),
      Photos() + "/..",                    // the program directory
      Photos() + "/../private",
      Photos() + "\\..\\private\\",
      Photos() + "/escape",                // a link inside that leads out
      Photos() + "/escape/",
      backslashed,                         // every separator a backslash, one at the end
      Dir() + "photos2",                   // shares the first letters only
      Photos() + "/missing",
      "/",
      "%2Fetc",
  };
  for (const std::string& dir : outside) {
    for (const std::string& query : {"I&" + dir, "Z&50x50&" + dir}) {
      fs::remove(Dir() + "Snapdeck.usd");
      CgiResult r = Request(query);
      EXPECT_EQ(r.exitCode, 0);
      const std::vector<std::string> trace = TraceLines();
      // Refused before the draw: only the listed folder is a candidate.
      EXPECT_EQ(CountStartingWith(trace, "Requested directory refused " + dir), 1) << query;
      EXPECT_EQ(CountStartingWith(trace, "Dir count 1"), 1) << query;
      EXPECT_EQ(CountStartingWith(trace, "Selected directory " + Photos() + "\\*.jpg"),
                CountStartingWith(trace, "Selected directory "))
          << query;
      if (query[0] == 'I') {
        EXPECT_EQ(r.out, Jpeg(listed_)) << query;
      }
      EXPECT_EQ(HistoryLines(), std::vector<std::string>{PicturePath("listed.jpg")}) << query;
    }
  }
}

TEST_F(Confinement, ListedFoldersAndFoldersInsideThemAreAccepted) {
  const std::string accepted[] = {Photos(), Photos() + "/", Photos() + "\\sub", Photos() + "/sub/../sub",
                                  Dir() + "./photos/sub"};
  for (const std::string& dir : accepted) {
    CgiResult r = Request("I&" + dir);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(CountStartingWith(TraceLines(), "Requested directory refused"), 0) << dir;
    EXPECT_EQ(CountStartingWith(TraceLines(), "Dir count 2"), 1) << dir;
  }
  // The subdirectory is drawn half of the time; its picture comes out.
  bool served = false;
  for (int i = 0; i < 40 && !served; ++i) served = Request("I&" + Photos() + "/sub").out == Jpeg(inside_);
  EXPECT_TRUE(served);
}

TEST_F(Confinement, StatusPageStillShowsTheTextItWasGiven) {
  CgiResult r = Request("S&" + Private() + "/<b>");
  EXPECT_NE(r.Body().find("PhotoDir " + Private() + "/&lt;b&gt;<br>"), std::string::npos);
}

TEST_F(Confinement, WithoutTheListNoRequestedFolderIsUsed) {
  fs::remove(Dir() + "Photodirs.txt");
  WriteFile(Dir() + "here.jpg", MakeTestJpeg(200, 160));
  CgiResult r = Request("I&" + Private());
  EXPECT_EQ(r.out, Jpeg(ReadFile(Dir() + "here.jpg")));
  EXPECT_EQ(CountStartingWith(TraceLines(), "Requested directory refused"), 0);
}

}  // namespace
