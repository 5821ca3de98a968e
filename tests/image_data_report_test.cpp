// Command C, the image data table, run as a web server runs it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_dir.h"
#include "support/report_page.h"

namespace {

// One 40-byte record; the bytes after the name and the alignment bytes
// hold filler that must never show.
std::string Record(unsigned char length, const std::string& name, std::int32_t count, double expires) {
  std::string r(40, '#');
  r[0] = static_cast<char>(length);
  r.replace(1, name.size(), name);
  auto putLittleEndian = [&r](std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) r[at + i] = static_cast<char>(value >> (8 * i));
  };
  putLittleEndian(28, static_cast<std::uint32_t>(count), 4);
  putLittleEndian(32, std::bit_cast<std::uint64_t>(expires), 8);
  return r;
}

std::string Row(const std::string& name, const std::string& count, const std::string& date) {
  return "<tr><td>" + name + "</td><td>" + count + "</td><td>" + date + "</td></tr>";
}

std::string TablePage(const std::vector<std::string>& rows) {
  std::string body = std::string(kReportHead) + "<table border=1>\r\n" +
                     "<tr><td>Image Filename </td><td> Show Count</td><td> Expires</td></tr>\r\n";
  for (const std::string& row : rows) body += row + "\r\n";
  return body + "</table>\r\n<p>End of Report\r\n" + kFooterLine;
}

const std::string kNoTablePage = std::string(kReportHead) + "<p>End of Report\r\n" + kFooterLine;

const std::string kBeach = Record(9, "beach.jpg", 3, 0.0);
const std::string kBeachRow = Row("beach.jpg", "3", "12/30/99");
// A length byte of 200 and an expiry with a time of day.
const std::string kLong = Record(200, "ABCDEFGHIJKLMNOPQRSTUVWXY", -1, 36526.75);
const std::string kLongRow = Row("ABCDEFGHIJKLMNOPQRSTUVWXY", "-1", "1/1/00");

class ImageDataReportTest : public ProgramDirTest {};

TEST_F(ImageDataReportTest, OneRowPerRecord) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> rows;
  } cases[] = {
      {"0 bytes", "", {}},
      {"80 bytes", kBeach + kLong, {kBeachRow, kLongRow}},
      // The third record has only 20 bytes: name and length of its own,
      // count and expiry still those of the second record.
      {"100 bytes", kBeach + kLong + Record(4, "tail", 77, 45000.0).substr(0, 20),
       {kBeachRow, kLongRow, Row("tail", "-1", "1/1/00")}},
      // Shorter than one record: nothing was read before, the rest is zeros.
      {"10 bytes", Record(3, "abc", 77, 45000.0).substr(0, 10), {Row("abc", "0", "12/30/99")}},
      {"odd values",
       Record(0, "", INT32_MAX, std::nan("")) + Record(5, "x.jpg", INT32_MIN, -1.25) +
           Record(25, "y.jpg", 1, 1e300) + Record(5, "z.jpg", 0, 45000.99),
       {Row("", "2147483647", ""), Row("x.jpg", "-2147483648", "12/29/99"), Row("y.jpg" + std::string(20, '#'), "1", ""),
        Row("z.jpg", "0", "3/15/23")}},
  };
  for (const Case& c : cases) {
    Write("ImageData.fil", c.bytes);
    CgiResult r = Request("C");
    EXPECT_EQ(r.out, HtmlResponse(TablePage(c.rows))) << c.name;
    EXPECT_EQ(r.exitCode, 0);
  }
}

TEST_F(ImageDataReportTest, NoListNoFileGivesHeadAndEndOnly) {
  CgiResult r = Request("C");
  EXPECT_EQ(r.out, HtmlResponse(kNoTablePage));
  // Without a list the program directory is the photo directory; both
  // questions for it leave their trace line.
  std::vector<std::string> trace = TraceLines();
  ASSERT_EQ(trace.size(), 9u);
  EXPECT_EQ(trace[7], "Did not find " + Dir() + "Photodirs.txt");
  EXPECT_EQ(trace[8], trace[7]);
}

TEST_F(ImageDataReportTest, FileOfTheListedPhotoDirectory) {
  std::filesystem::create_directory(Dir() + "photos");
  Write("photos/ImageData.fil", kLong);
  Write("ImageData.fil", kBeach);  // the program directory's file is not the one asked for
  // The list names the directory with backslashes and without a trailing one.
  std::string listed = Dir() + "photos";
  std::replace(listed.begin(), listed.end(), '/', '\\');
  Write("Photodirs.txt", listed + "\r\n");
  CgiResult r = Request("C");
  EXPECT_EQ(r.out, HtmlResponse(TablePage({kLongRow})));
  // The directory is drawn once; the second question is answered from memory.
  std::vector<std::string> trace = TraceLines();
  std::vector<std::string> own(trace.begin() + std::min<std::size_t>(7, trace.size()), trace.end());
  EXPECT_EQ(own, (std::vector<std::string>{"Dir count 1", "Dir selected 0"}));

  std::filesystem::remove(Dir() + "photos/ImageData.fil");
  EXPECT_EQ(Request("C").out, HtmlResponse(kNoTablePage));
}

TEST_F(ImageDataReportTest, ReadOnlyFileIsReportedAndNeverOpenedForWriting) {
  const std::string path = Dir() + "ImageData.fil";
  Write("ImageData.fil", kBeach);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  // Permissions do not stop root, so also watch how the file is opened:
  // closing a descriptor that could write shows as IN_CLOSE_WRITE.
  int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_MODIFY), 0);
  // Another reader holds a shared lock all along: the report shares it.
  int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);

  CgiResult r = Request("C");
  EXPECT_EQ(r.out, HtmlResponse(TablePage({kBeachRow})));

  std::uint32_t seen = 0;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
    for (char* p = events; p < events + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
      seen |= reinterpret_cast<inotify_event*>(p)->mask;
  ::close(reader);
  ::close(watch);
  EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
  EXPECT_FALSE(seen & (IN_CLOSE_WRITE | IN_MODIFY));
}

TEST_F(ImageDataReportTest, ReadErrorGivesTheExceptionPageAlone) {
  // Reading the program's own memory file at offset 0 fails.
  std::filesystem::create_symlink("/proc/self/mem", Dir() + "ImageData.fil");
  CgiResult r = Request("C");
  const std::string prefix = "HTTP/1.0 200 OK\r\ncontent-type: text/html\r\n\r\n<html><body>Unhandled Exception: ";
  EXPECT_EQ(r.out.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(r.out.ends_with("</body></html>\r\n"));
  EXPECT_EQ(r.out.find("<table"), std::string::npos);
  EXPECT_EQ(r.exitCode, 0);
}

}  // namespace
