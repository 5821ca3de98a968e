// Command S, the status page, run as a web server runs it.
#include <algorithm>
#include <string>
#include <vector>

#include "support/program_dir.h"
#include "support/report_page.h"

namespace {

// Fixture over the bare program directory, with no photo folder.
class StatusReportTest : public ProgramDirTest {
 protected:
  // The body lines from the PhotoDir line on, without the footer.
  std::vector<std::string> LinesFromPhotoDir(const CgiResult& r) {
    std::vector<std::string> lines = SplitCrLf(r.Body());
    auto at = std::find_if(lines.begin(), lines.end(),
                           [](const std::string& l) { return l.rfind("PhotoDir ", 0) == 0; });
    // No PhotoDir line gives an empty result.
    if (at == lines.end() || lines.empty()) return {};
    // The final line is the footer and is left out of the slice.
    return {at, lines.end() - 1};
  }
};

// One whole page: values are HTML-escaped, the DB_PASSWORD and HTTP_COOKIE values are replaced by
// eight asterisks, and after the variables come the PhotoDir token, the list file's path and each
// of its lines, escaped too.
TEST_F(StatusReportTest, WholePageForAKnownEnvironment) {
  Write("Photodirs.txt", "D:\\Photos\\A&B\r\nsecond\r\n");
  // Byte order would put the upper-case names first and "_under" between
  // "Zeta" and "alpha"; the page sorts without regard to case.
  Environment env = {{"REQUEST_METHOD", "GET"},
                     {"QUERY_STRING", "S&D:\\Photos\\<new>"},
                     {"Zeta", "last"},
                     {"_under", "x"},
                     {"alpha", "a&b"},
                     {"HTTP_REFERER", "http://h/?q=\"<b>\""},
                     {"DB_PASSWORD", "hunter2"},
                     {"HTTP_COOKIE", "sid=42"},
                     {"GATEWAY_INTERFACE", "CGI/1.1"}};
  CgiResult r = Run(env);
  // kReportHead and kVersionLine come before the variables, and kFooterLine follows the directory
  // list.
  const std::string body = std::string(kReportHead) + kVersionLine +
                           "_under=x<br>\r\n"
                           "alpha=a&amp;b<br>\r\n"
                           "DB_PASSWORD=********<br>\r\n"
                           "GATEWAY_INTERFACE=CGI/1.1<br>\r\n"
                           "HTTP_COOKIE=********<br>\r\n"
                           "HTTP_REFERER=http://h/?q=&quot;&lt;b&gt;&quot;<br>\r\n"
                           "QUERY_STRING=S&amp;D:\\Photos\\&lt;new&gt;<br>\r\n"
                           "REQUEST_METHOD=GET<br>\r\n"
                           "Zeta=last<br>\r\n"
                           "PhotoDir D:\\Photos\\&lt;new&gt;<br>\r\n"
                           "File " + Dir() + "Photodirs.txt<br>\r\n"
                           "D:\\Photos\\A&amp;B<br>\r\n"
                           "second<br>\r\n" +
                           kFooterLine;
  EXPECT_EQ(r.out, HtmlResponse(body));
  EXPECT_EQ(r.exitCode, 0);
  // Only the request's own seven lines: the page neither traces nor
  // chooses a photo directory.
  EXPECT_EQ(TraceLines().size(), 7u);
}

// The token runs from after "S&" up to the next "&", or, with no "&", is everything after S; an
// empty query gives an empty token, and the token is escaped like the rest of the page.
TEST_F(StatusReportTest, PhotoDirLineShowsTheQueryToken) {
  struct Case {
    const char* query;
    const char* line;
  } cases[] = {
      {"S", "PhotoDir <br>"},
      {"S&", "PhotoDir <br>"},
      {"S&D:\\Pics", "PhotoDir D:\\Pics<br>"},
      {"SD:\\Pics", "PhotoDir D:\\Pics<br>"},  // no "&": the rest is the token
      {"S&a&b", "PhotoDir a<br>"},
      {"S&\"<i>\"&amp;", "PhotoDir &quot;&lt;i&gt;&quot;<br>"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = LinesFromPhotoDir(Request(c.query));
    ASSERT_FALSE(lines.empty()) << c.query;
    EXPECT_EQ(lines.front(), c.line) << c.query;
  }
}

// Photodirs.txt is split on CR LF or a lone CR; a bare LF stays inside the line, Ctrl-Z ends the
// data, and a last line without an end still counts. Each line is escaped and ends in "<br>".
TEST_F(StatusReportTest, PhotoDirectoryListShownLineByLine) {
  const std::string file = "File " + Dir() + "Photodirs.txt<br>";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {file}},
      {"last line without end", "a\r\nb", {file, "a<br>", "b<br>"}},
      {"LF only", "a\nb\n", {file, "a\nb\n<br>"}},
      {"CR alone ends a line", "a\rb\r\n", {file, "a<br>", "b<br>"}},
      {"blank lines count", "\r\n\r\nx\r\n", {file, "<br>", "<br>", "x<br>"}},
      {"Ctrl-Z ends the data", "x\r\n\x1Ay\r\n", {file, "x<br>"}},
      {"markup", "<b>&\r\n", {file, "&lt;b&gt;&amp;<br>"}},
  };
  for (const Case& c : cases) {
    Write("Photodirs.txt", c.bytes);
    std::vector<std::string> lines = LinesFromPhotoDir(Request("S"));
    ASSERT_FALSE(lines.empty()) << c.name;
    // Skips the PhotoDir line, so each expectation starts with the File line.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), c.lines) << c.name;
  }
}

// Without Photodirs.txt the page says so right after the PhotoDir line and still ends with the
// footer.
TEST_F(StatusReportTest, MissingListIsReportedInThePage) {
  CgiResult r = Request("S&x");
  std::vector<std::string> expected{"PhotoDir x<br>", "Did not find " + Dir() + "Photodirs.txt<br>"};
  EXPECT_EQ(LinesFromPhotoDir(r), expected);
  EXPECT_TRUE(r.Body().ends_with(kFooterLine));
}

}  // namespace
