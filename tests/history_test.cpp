// The shown-image history through commands I and P: lookups with the
// text-line rules, the 175/25 trim, and the last entry.
#include <cctype>
#include <cstdio>

#include "support/picture_factory.h"
#include "support/photo_folder.h"

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class HistoryRequest : public PhotoFolderTest {
 protected:
  HistoryRequest() { picture_ = AddJpeg("a.jpg", 200, 200); }

  // Lines "old 1" to "old n", each with CR LF.
  static std::string OldLines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i) text += "old " + std::to_string(i) + "\r\n";
    return text;
  }
  std::string TriedLine() const {
    for (const std::string& line : TraceLines())
      if (line.rfind("Tried ", 0) == 0) return line;
    return {};
  }

  std::string picture_;
};

TEST_F(HistoryRequest, LookupsFollowTheTextLineRules) {
  const std::string path = PicturePath("a.jpg");
  struct Case {
    std::string history;
    bool found;
    std::string after;  // the history once the path is appended; empty: not checked
  } cases[] = {
      {"old\r\n" + path, true, ""},  // last line without line end
      {"\r\n\r\n" + path + "\r\n", true, "\r\n\r\n" + path + "\r\n" + path + "\r\n"},
      {"old\r\n\x1A" + path + "\r\n", false, "old\r\n" + path + "\r\n"},  // behind Ctrl-Z: gone on append
      {"old\n" + path + "\n", false, "old\n" + path + "\n" + path + "\r\n"},  // LF alone ends no line
      {"", false, path + "\r\n"},
      {OldLines(1, 3) + Upper(path) + "\r\n", false, OldLines(1, 3) + Upper(path) + "\r\n" + path + "\r\n"},
  };
  for (const auto& c : cases) {
    Write("Snapdeck.usd", c.history);
    CgiResult r = Request("I");
    const std::string label = testing::PrintToString(c.history);
    EXPECT_EQ(TriedLine(), c.found ? "Tried 101 times for unique file" : "Tried 1 times for unique file") << label;
    EXPECT_EQ(CountStartingWith(TraceLines(), "Found " + path + " in Snapdeck.usd"), c.found ? 100 : 0) << label;
    if (!c.after.empty()) {
      EXPECT_EQ(Read("Snapdeck.usd"), c.after) << label;
    }
    EXPECT_EQ(r.out, PictureHeader("image/jpeg") + picture_) << label;
  }
}

TEST_F(HistoryRequest, LookupThatReadsMoreThan175LinesTrimsTheOldest25) {
  const std::string path = PicturePath("a.jpg");
  // Absent from 176 lines: trimmed to lines 26 to 176, then the new line.
  Write("Snapdeck.usd", OldLines(1, 176));
  Request("I");
  EXPECT_EQ(Read("Snapdeck.usd"), OldLines(26, 176) + path + "\r\n");
  EXPECT_FALSE(Exists("Snapdeck.usdtmp"));

  // Absent from 175 lines: no trim.
  Write("Snapdeck.usd", OldLines(1, 175));
  Request("I");
  EXPECT_EQ(Read("Snapdeck.usd"), OldLines(1, 175) + path + "\r\n");
}

TEST_F(HistoryRequest, LookupStopsAtTheFirstMatch) {
  const std::string path = PicturePath("a.jpg");
  // Found on line 10 of 300: a hundred lookups, none trims.
  Write("Snapdeck.usd", OldLines(1, 9) + path + "\r\n" + OldLines(11, 300));
  Request("I");
  EXPECT_EQ(TriedLine(), "Tried 101 times for unique file");
  EXPECT_EQ(Read("Snapdeck.usd"), OldLines(1, 9) + path + "\r\n" + OldLines(11, 300) + path + "\r\n");

  // Found on line 180 of 200: the first lookup trims once (180 lines read),
  // after which the path stands on line 155 and no lookup trims again.
  Write("Snapdeck.usd", OldLines(1, 179) + path + "\r\n" + OldLines(181, 200));
  Request("I");
  EXPECT_EQ(TriedLine(), "Tried 101 times for unique file");
  EXPECT_EQ(CountStartingWith(TraceLines(), "Found "), 100);
  EXPECT_EQ(Read("Snapdeck.usd"), OldLines(26, 179) + path + "\r\n" + OldLines(181, 200) + path + "\r\n");
}

TEST_F(HistoryRequest, LastEntryFollowsTheTextLineRules) {
  const std::string path = PicturePath("a.jpg");
  struct Case {
    std::string history;
    bool sends;
  } cases[] = {
      {"old\r\n" + path, true},
      {path + "\r\n\x1A" + "old\r\n", true},
      {path + "\r\n\r\n", false},  // a blank last line
      {"", false},
  };
  for (const auto& c : cases) {
    Write("Snapdeck.usd", c.history);
    CgiResult r = Request("P");
    const std::string label = testing::PrintToString(c.history);
    EXPECT_EQ(r.out, c.sends ? PictureHeader("image/jpeg") + picture_ : HtmlResponse(ApologyBody("No Images Found")))
        << label;
    EXPECT_EQ(Read("Snapdeck.usd"), c.history) << label;  // command P adds nothing
    if (!c.sends) {
      EXPECT_EQ(TraceLines().back(), "") << label;
    }
  }
  std::remove((Dir() + "Snapdeck.usd").c_str());
  EXPECT_EQ(Request("P").out, HtmlResponse(ApologyBody("No Images Found")));
  EXPECT_FALSE(Exists("Snapdeck.usd"));
}

}  // namespace
