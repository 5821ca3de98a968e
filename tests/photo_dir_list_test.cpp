// The photo directory list seen through command I: which lines count as
// candidates, how the requested directory joins them, and the answer drawn.
#include <algorithm>
#include <filesystem>
#include <set>

#include "common/common_routines.h"
#include "support/photo_folder.h"

namespace {

class PhotoDirListRequest : public PhotoFolderTest {};

// The index of the first line that begins with `prefix`, or -1.
int IndexOf(const std::vector<std::string>& lines, const std::string& prefix) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
  return -1;
}

TEST_F(PhotoDirListRequest, ListLinesFollowTheTextRulesAndTheRequestedDirectoryJoinsThem) {
  const std::string a = Dir() + "listed-a", b = Dir() + "missing-b", c = Dir() + "missing-c";
  // A requested directory joins only when it lies inside a listed one.
  const std::string requested = a + "/requested";
  std::filesystem::create_directories(requested);
  struct Case {
    std::string list;
    std::string requested;
    std::vector<std::string> candidates;
  } cases[] = {
      {a + "\r\n" + b + "\r\n" + c + "\r\n", "", {a, b, c}},
      {a + "\r\n" + b + "\r\n" + c + "\r\n", requested, {a, b, c, requested}},
      {a + "\n" + b + "\n" + c + "\n", "", {a + "\n" + b + "\n" + c + "\n"}},  // LF-only: one line
      {a + "\r\n\x1A" + b + "\r\n", "", {a}},                                 // Ctrl-Z ends the data
      {a + "\r\n\r\n" + b, "", {a, "", b}},      // a blank line counts, so does a last line without line end
      {"", requested, {}},                       // no listed folder to lie inside: refused
      {a + "\\\r\n", "", {a + "\\"}},            // no second backslash
      {"", "", {}},
  };
  for (const auto& c : cases) {
    Write("Photodirs.txt", c.list);
    Request("I&" + c.requested);
    const std::vector<std::string> trace = TraceLines();
    const std::string label = testing::PrintToString(c.list) + " requested " + c.requested;
    const int at = IndexOf(trace, "Dir count ");
    ASSERT_GE(at, 0) << label;
    ASSERT_LT(at + 2, static_cast<int>(trace.size())) << label;
    const bool refused = !c.requested.empty() &&
                         std::find(c.candidates.begin(), c.candidates.end(), c.requested) == c.candidates.end();
    EXPECT_EQ(trace[at - 1], refused ? "Requested directory refused " + c.requested : "Select request") << label;
    EXPECT_EQ(trace[at], "Dir count " + std::to_string(c.candidates.size())) << label;
    ASSERT_EQ(trace[at + 1].rfind("Dir selected ", 0), 0u) << label;
    const std::size_t drawn = std::stoul(trace[at + 1].substr(13));
    const std::string answer = c.candidates.empty() ? "" : c.candidates.at(drawn);
    EXPECT_EQ(trace[at + 2], "Selected directory " + TCommonRoutines::AddTrailingBackslash(answer) + "*.jpg")
        << label;
    if (answer.empty()) {
      // An empty answer is not remembered: the same try asks the list again.
      EXPECT_EQ(CountStartingWith(trace, "Dir count "), 2) << label;
    } else {
      EXPECT_EQ(CountStartingWith(trace, "Dir count "), 1) << label;
      EXPECT_EQ(trace.back(), "") << label;  // nothing in that folder
    }
  }
}

TEST_F(PhotoDirListRequest, EveryCandidateCanBeDrawn) {
  const std::string a = Dir() + "listed-a", b = Dir() + "missing-b";
  std::filesystem::create_directories(a + "/requested");
  Write("Photodirs.txt", a + "\r\n" + b + "\r\n");
  std::set<std::string> seen;
  // The random source is seeded from the clock in milliseconds; a few
  // hundred requests reach every candidate however their times fall.
  for (int i = 0; i < 300 && seen.size() < 3; ++i) {
    Request("I&" + a + "/requested");
    for (const std::string& line : TraceLines())
      if (line.rfind("Selected directory ", 0) == 0) seen.insert(line);
  }
  EXPECT_EQ(seen, (std::set<std::string>{"Selected directory " + a + "\\*.jpg", "Selected directory " + b + "\\*.jpg",
                                          "Selected directory " + a + "/requested\\*.jpg"}));
}

TEST_F(PhotoDirListRequest, MissingListServesTheProgramDirectoryAndSaysSoAtEveryQuestion) {
  std::filesystem::remove(Dir() + "Photodirs.txt");
  WriteFile(Dir() + "p.jpg", "");
  CgiResult r = Request("I&" + Photos());  // the requested directory plays no part
  const std::string notFound = "Did not find " + Dir() + "Photodirs.txt";
  std::vector<std::string> trace = TraceLines();
  ASSERT_GE(trace.size(), 7u);
  std::vector<std::string> tail(trace.begin() + 7, trace.end());
  // The one entry is a zero-byte picture, refused on size until the last try.
  ASSERT_EQ(tail.size(), 1 + 102 * 6 + 5u);
  EXPECT_EQ(tail[0], "Select request");
  for (int t = 0; t < 102; ++t) {
    std::vector<std::string> expected{notFound, "Selected directory " + Dir() + "*.jpg", "File Count 1", "Selected # 1",
                                      notFound, Dir() + "p.jpg=0 bytes"};
    EXPECT_EQ(std::vector<std::string>(tail.begin() + 1 + 6 * t, tail.begin() + 7 + 6 * t), expected) << t;
  }
  EXPECT_EQ(std::vector<std::string>(tail.end() - 5, tail.end()),
            (std::vector<std::string>{"Tried 102 times for unique file", Dir() + "p.jpg", "jpg",
                                      "Sending JPG " + Dir() + "p.jpg", "Filename only p.jpg"}));
  EXPECT_EQ(r.out, PictureHeader("image/jpeg"));
}

}  // namespace
