/*
 * Checks the text-file helpers against fixed inputs. TextLines splits text at CRLF or a lone CR
 * and stops at Ctrl-Z. AppendTextLine ends each line with CRLF and trims a trailing Ctrl-Z tail
 * before it appends. File failures raise EInOutError with a code and a message from its table.
 */
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

#include "platform/errors.h"
#include "support/program_dir.h"

namespace {

// Drains the TextLines by calling ReadLine until Eof. For empty text Eof holds at once, so the
// result is an empty vector.
std::vector<std::string> AllLines(TextLines lines) {
  std::vector<std::string> out;
  while (!lines.Eof()) out.push_back(lines.ReadLine());
  return out;
}

TEST(TextLines, FollowsTheLineRules) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\r\nb", {"a", "b"}},              // last line without a line end counts
      {"a\nb\nc\n", {"a\nb\nc\n"}},        // LF alone stays in the line
      {"a\rb\r", {"a", "b"}},              // CR alone ends a line
      {"\r\n\r\nx\r\n", {"", "", "x"}},    // blank lines count
      {"a\r\n\x1A" "b\r\n", {"a"}},        // Ctrl-Z ends the data
      {"a\x1A" "b", {"a"}},
      {"\r\n", {""}},
  };
  // The raw text is printed on failure through PrintToString, so CR, LF and Ctrl-Z show as escapes
  // rather than moving the cursor.
  for (const auto& c : cases) EXPECT_EQ(AllLines(TextLines(c.text)), c.lines) << testing::PrintToString(c.text);
}

TEST(AppendTextLine, CreatesThenAppendsWithCrLf) {
  TempDir dir;
  std::string path = dir.Path() + "/t.txt";
  AppendTextLine(path, "one");
  AppendTextLine(path, "");
  AppendTextLine(path, "three");
  // The empty line still gets its own CRLF, so two line ends stand back to back.
  EXPECT_EQ(ReadFile(path), "one\r\n\r\nthree\r\n");
}

TEST(AppendTextLine, CutsAtTheFirstCtrlZAmongTheLast128Bytes) {
  TempDir dir;
  std::string path = dir.Path() + "/t.txt";
  // The first Ctrl-Z lies inside the last 128 bytes, so everything from it on is cut, the second
  // Ctrl-Z and "more" included, before "new" is added.
  WriteFile(path, "keep\r\n\x1A" "junk\x1A" "more");
  AppendTextLine(path, "new");
  EXPECT_EQ(ReadFile(path), "keep\r\nnew\r\n");
  // A Ctrl-Z further back than 128 bytes from the end stays.
  std::string early = "x\x1A" + std::string(200, 'y');
  // The Ctrl-Z sits at offset 1 of a 202-byte file, 201 bytes from the end and outside the last
  // 128, so the file is appended to unchanged.
  WriteFile(path, early);
  AppendTextLine(path, "z");
  EXPECT_EQ(ReadFile(path), early + "z\r\n");
}

TEST(TextFiles, FailuresRaiseTheInputOutputError) {
  TempDir dir;
  try {
    ReadTextFile(dir.Path() + "/missing.txt");
    FAIL();
  } catch (const EInOutError& e) {
    // A missing file pairs code 2 with the message "File not found".
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_STREQ(e.what(), "File not found");
  }
  try {
    AppendTextLine(dir.Path(), "x");  // a directory
    FAIL();
  } catch (const EInOutError& e) {
    // The directory case checks only the message, not the code.
    EXPECT_STREQ(e.what(), "File access denied");
  }
}

TEST(InOutError, MessageTable) {
  EXPECT_EQ(EInOutError::MessageFor(3), "Invalid filename");
  EXPECT_EQ(EInOutError::MessageFor(4), "Too many open files");
  EXPECT_EQ(EInOutError::MessageFor(100), "Read beyond end of file");
  EXPECT_EQ(EInOutError::MessageFor(101), "Disk full");
  EXPECT_EQ(EInOutError::MessageFor(106), "Invalid numeric input");
  // A code the table lacks falls back to "I/O error " followed by the number.
  EXPECT_EQ(EInOutError::MessageFor(32), "I/O error 32");
}

}  // namespace

// RaiseFromErrno maps some system codes to table messages, such as ENOSPC to "Disk full". Others,
// such as EIO, keep their own number in the message.
TEST(InOutError, UnmappedSystemErrorsKeepTheirOwnNumber) {
  try {
    EInOutError::RaiseFromErrno(EIO);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "I/O error 5");  // not the table's "File access denied"
  }
  try {
    EInOutError::RaiseFromErrno(ENOSPC);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_STREQ(e.what(), "Disk full");
  }
}
