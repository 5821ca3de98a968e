#include "selection/history.h"

#include "common/common_routines.h"
#include "common/trace_log.h"
#include "platform/file_system.h"
#include "platform/locked_file.h"
#include "platform/text_file.h"

namespace {

// A lookup that has read more lines than this shortens the history.
constexpr int kLinesBeforeTrim = 175;
// Lines dropped from the start of the history by one trim.
constexpr int kLinesDroppedByTrim = 25;

std::string HistoryPath() { return TCommonRoutines::ProgramDir() + kHistoryFileName; }

}  // namespace

void AddToHistory(const std::string& path) { AppendTextLine(HistoryPath(), path); }

bool IsInHistory(const std::string& path) {
  const std::string fileName = HistoryPath();
  if (!FileExists(fileName)) return false;

  TextLines lines = ReadTextFile(fileName);
  std::string current;
  int read = 0;
  while (!lines.Eof() && current != path) {
    current = lines.ReadLine();
    ++read;
  }
  const bool found = current == path;
  if (found) TraceLog("Found " + path + " in " + kHistoryFileName);
  if (read > kLinesBeforeTrim) TrimHistory(fileName);
  return found;
}

void TrimHistory(const std::string& fileName) {
  if (!FileExists(fileName)) return;
  // The exclusive lock is held from the read to the rename, so no line
  // appended meanwhile can fall between the copy and the replacement.
  LockedFile file = LockedFile::Open(fileName, LockedFile::Access::Write);
  TextLines lines(ReadRest(file.fd()));
  std::string kept;
  for (int number = 1; !lines.Eof(); ++number) {
    std::string line = lines.ReadLine();
    if (number <= kLinesDroppedByTrim) continue;
    kept += line;
    kept += "\r\n";
  }
  ReplaceTextFile(fileName, fileName + "tmp", kept);
  file.Close();
}

std::string LastHistoryEntry() {
  const std::string fileName = HistoryPath();
  std::string last;
  if (!FileExists(fileName)) return last;
  TextLines lines = ReadTextFile(fileName);
  while (!lines.Eof()) last = lines.ReadLine();
  return last;
}
