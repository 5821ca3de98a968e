// Command I end to end: the random choice with its size, name and history
// rules, the trace of every step, and the picture sent as it lies on disk.
#include <filesystem>
#include <fstream>
#include <map>

#include <jpeglib.h>
#include <jerror.h>

#include "support/picture_factory.h"
#include "support/photo_folder.h"

namespace {

namespace fs = std::filesystem;

class RandomImageRequest : public PhotoFolderTest {
 protected:
  // The trace after the seven request lines.
  std::vector<std::string> ChoiceTrace() const {
    // The seven lines dropped are the request lines, from "Query_string" to "Here="; std::min
    // keeps a shorter trace from being cut past its end.
    std::vector<std::string> trace = TraceLines();
    return std::vector<std::string>(trace.begin() + std::min<std::size_t>(7, trace.size()), trace.end());
  }
  // The path part of the last pixel line of the trace.
  std::string LastPixelLinePath() const {
    // Searches from the end for a pixel line such as "<path>=30000 bytes" and returns the text
    // before its last '=', here "<path>"; returns an empty string when there is no such line.
    std::vector<std::string> trace = TraceLines();
    for (auto it = trace.rbegin(); it != trace.rend(); ++it)
      if (it->size() > 6 && it->compare(it->size() - 6, 6, " bytes") == 0) return it->substr(0, it->rfind('='));
    return {};
  }
};

// The picture is 200 x 150, so its pixel line reads 30000: the count is pixels, not file bytes.
TEST_F(RandomImageRequest, FirstRequestSendsTheFileAsItIsAndTracesEveryStep) {
  // A comment segment and bytes behind the end-of-image marker go out too.
  std::string jpeg = MakeTestJpeg(200, 150);
  // Inserted at offset 2, right after the start-of-image marker, so the headers still parse.
  jpeg.insert(2, std::string("\xFF\xFE\x00\x07note", 8));
  jpeg += "trailing bytes";
  AddPicture("a.jpg", jpeg);
  CgiResult r = Request("I");
  // The output equals header plus the altered bytes, which shows the file is sent as it lies on
  // disk.
  EXPECT_EQ(r.out, PictureHeader("image/jpeg") + jpeg);
  EXPECT_EQ(r.exitCode, 0);
  const std::string path = PicturePath("a.jpg");
  std::vector<std::string> expected{"Query_string I",
                                    "Referer ",
                                    "Remote Adr 127.0.0.1",
                                    "ScriptName /cgi-bin/snapdeck",
                                    "Remote IDENT ",
                                    "REQUEST Method GET",
                                    "Here= 127.0.0.1/cgi-bin/snapdeck",
                                    "Select request",
                                    "Dir count 1",
                                    "Dir selected 0",
                                    "Selected directory " + Photos() + "\\*.jpg",
                                    "File Count 1",
                                    "Selected # 1",
                                    path + "=30000 bytes",
                                    "Tried 1 times for unique file",
                                    path,
                                    "jpg",
                                    "Sending JPG " + path,
                                    "Filename only a.jpg"};
  EXPECT_EQ(TraceLines(), expected);
  // A successful send appends the chosen path with CR LF to the history.
  EXPECT_EQ(Read("Snapdeck.usd"), path + "\r\n");
}

// All three pictures are in the history, so every try is refused until the limit lets the 101st
// try through.
TEST_F(RandomImageRequest, PicturesAllInTheHistoryAreTakenOnTheHundredAndFirstTry) {
  std::map<std::string, std::string> bytes;
  std::string history;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
    bytes[PicturePath(name)] = AddJpeg(name, 200, 200);
    history += PicturePath(name) + "\r\n";
  }
  Write("Snapdeck.usd", history);
  CgiResult r = Request("I");
  std::vector<std::string> trace = ChoiceTrace();
  // There are 100 "Found" refusals and 101 draws: the 101st draw is accepted without a history
  // check.
  EXPECT_EQ(CountStartingWith(trace, "Found "), 100);
  EXPECT_EQ(CountStartingWith(trace, "Selected directory "), 101);
  ASSERT_EQ(CountStartingWith(trace, "Tried "), 1);
  // The last five trace lines are "Tried", the path, the extension, "Sending JPG" and "Filename
  // only", so end()[-5] is the "Tried" line.
  EXPECT_EQ(trace.end()[-5], "Tried 101 times for unique file");
  // Each refusal names the picture of its own pixel line.
  for (std::size_t i = 0; i + 1 < trace.size(); ++i) {
    // Each "Found" line follows the pixel line of the same try, so its path must match that line's
    // path.
    if (trace[i + 1].rfind("Found ", 0) == 0) {
      EXPECT_EQ(trace[i + 1], "Found " + trace[i].substr(0, trace[i].rfind('=')) + " in Snapdeck.usd");
    }
  }
  const std::string sent = LastPixelLinePath();
  EXPECT_EQ(r.out, PictureHeader("image/jpeg") + bytes[sent]);
  EXPECT_EQ(Read("Snapdeck.usd"), history + sent + "\r\n");
}

// Each case gets a folder of its own as the only listed directory, with the history removed, so
// only the size and name rules can refuse the picture.
TEST_F(RandomImageRequest, SizeAndNameRules) {
  struct Case {
    std::string folder, name;
    int width, height;
    bool accepted;
  } cases[] = {
      {"p1", "a.jpg", 159, 158, true},     // 25122 pixels
      {"p2", "b.jpg", 250, 100, false},    // exactly 25000
      {"p3", "TPIX.jpg", 400, 400, false},  // the marker in capitals
      {"p4", "xtpixy.JPG", 400, 400, false},
      {"tpix", "c.jpg", 400, 400, true},    // the marker in the folder does not count
      {"p5", "D.JPG", 200, 200, true},
      {"p6", "e.jPg", 200, 200, true},
  };
  // A picture needs more than 25000 pixels: 159 x 158 = 25122 passes, while 250 x 100 = 25000 is
  // refused. A name containing "tpix" in any case is refused, and the extension may be in any
  // case.
  for (const auto& c : cases) {
    const std::string folder = Dir() + c.folder;
    fs::create_directory(folder);
    WriteFile(folder + "/" + c.name, MakeTestJpeg(c.width, c.height));
    ListPhotoDirs({folder});
    fs::remove(Dir() + "Snapdeck.usd");
    CgiResult r = Request("I");
    std::vector<std::string> trace = ChoiceTrace();
    ASSERT_GE(trace.size(), 5u) << c.name;
    EXPECT_EQ(trace.end()[-5], c.accepted ? "Tried 1 times for unique file" : "Tried 102 times for unique file")
        << c.name;
    EXPECT_EQ(CountStartingWith(trace, "Found "), 0) << c.name;
    // Whatever the rules said, the picture went out as image/jpeg.
    EXPECT_EQ(trace.end()[-3], c.name.substr(c.name.size() - 3)) << c.name;
    // Header() comes without the blank line that ends the header, so the last four characters, CR
    // LF CR LF, are cut from the expected value.
    EXPECT_EQ(r.Header(), PictureHeader("image/jpeg").substr(0, PictureHeader("image/jpeg").size() - 4)) << c.name;
  }
}

// Too few pixels, a name containing "tpix" and a zero-byte file all fail the rules. After 102
// tries the picture from the last draw is sent anyway and is written to the history.
TEST_F(RandomImageRequest, PicturesAllFailingTheRulesGiveTheLastOneDrawnAfter102Tries) {
  std::map<std::string, std::string> bytes;
  bytes[PicturePath("small.jpg")] = AddJpeg("small.jpg", 250, 100);
  bytes[PicturePath("big tpix.jpg")] = AddJpeg("big tpix.jpg", 400, 400);
  bytes[PicturePath("empty.jpg")] = AddPicture("empty.jpg", "");
  CgiResult r = Request("I");
  std::vector<std::string> trace = ChoiceTrace();
  EXPECT_EQ(CountStartingWith(trace, "Selected directory "), 102);
  EXPECT_EQ(CountStartingWith(trace, "Found "), 0);
  EXPECT_EQ(trace.end()[-5], "Tried 102 times for unique file");
  const std::string sent = LastPixelLinePath();
  // end()[-4] is the path line, which must name the same picture as the last pixel line.
  EXPECT_EQ(trace.end()[-4], sent);
  EXPECT_EQ(r.out, PictureHeader("image/jpeg") + bytes.at(sent));
  EXPECT_EQ(Read("Snapdeck.usd"), sent + "\r\n");
}

// With no entries the request stops after "File Select Error" and an empty line, sends the apology
// page and writes no history.
TEST_F(RandomImageRequest, EmptyFolderGivesNoImagesFound) {
  CgiResult r = Request("I");
  std::vector<std::string> expected{"Select request", "Dir count 1",  "Dir selected 0",
                                    "Selected directory " + Photos() + "\\*.jpg",
                                    "File Count 0",   "Selected # 1", "File Select Error", ""};
  EXPECT_EQ(ChoiceTrace(), expected);
  EXPECT_EQ(r.out, HtmlResponse(ApologyBody("No Images Found")));
  EXPECT_FALSE(Exists("Snapdeck.usd"));
}

// A directory named like a picture cannot be opened, and non-JPEG bytes fail at libjpeg's
// start-of-image check. Either way the request ends before any pixel line or history entry.
TEST_F(RandomImageRequest, PicturesThatCannotBeReadEndTheRequest) {
  struct Case {
    std::string name;
    bool directory;
    std::string message;
  } cases[] = {
      {"x.jpg", true, "Cannot open file " + PicturePath("x.jpg")},
      {"y.jpg", false, "JPEG error #" + std::to_string(JERR_NO_SOI)},
  };
  for (const auto& c : cases) {
    fs::remove_all(Photos());
    fs::create_directory(Photos());
    if (c.directory)
      fs::create_directory(Photos() + "/" + c.name);
    else
      AddPicture(c.name, "GIF89a, not a JPEG");
    CgiResult r = Request("I");
    EXPECT_EQ(r.out, ExceptionPage(c.message)) << c.name;
    std::vector<std::string> trace = ChoiceTrace();
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), "Selected # 1") << c.name;  // no pixel line
    EXPECT_FALSE(Exists("Snapdeck.usd")) << c.name;
  }
}

// Each temporary ofstream creates one empty file, giving 65536 entries. The range error comes
// right after the directory is selected, before any "File Count" line.
TEST_F(RandomImageRequest, MoreThan65535EntriesIsARangeError) {
  for (int i = 0; i < 65536; ++i) std::ofstream(Photos() + "/" + std::to_string(i) + ".jpg");
  CgiResult r = Request("I");
  EXPECT_EQ(r.out, ExceptionPage("Range check error"));
  EXPECT_EQ(ChoiceTrace().back(), "Selected directory " + Photos() + "\\*.jpg");
}

}  // namespace
