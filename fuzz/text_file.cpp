// The text-file line reader, and appending a line to a file of any bytes.
#include <string>
#include <vector>

#include "fuzz_targets.h"
#include "platform/file_system.h"
#include "platform/text_file.h"

int FuzzTextFile(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TextLines lines(text);
  std::vector<std::string> first;
  std::size_t taken = 0;
  while (!lines.Eof()) {
    first.push_back(lines.ReadLine());
    const std::string& line = first.back();
    FUZZ_CHECK(line.find('\r') == std::string::npos && line.find(kCtrlZ) == std::string::npos);
    taken += line.size() + 1;  // at least one character ends each line but the last
    FUZZ_CHECK(taken <= size + 1);
  }
  FUZZ_CHECK(lines.ReadLine().empty());
  lines.Rewind();
  for (const std::string& line : first) FUZZ_CHECK(lines.ReadLine() == line);
  FUZZ_CHECK(lines.Eof());

  // Appending: the file is cut at the first Ctrl-Z of its last 128 bytes,
  // then the line goes on with CR LF.  The first line of the input is the
  // line appended, the rest the file it goes into.
  const std::string::size_type cut = text.find('\n');
  const std::string line = cut == std::string::npos ? text : text.substr(0, cut);
  const std::string before = cut == std::string::npos ? std::string() : text.substr(cut + 1);
  MemoryFile file(before);
  AppendTextLine(file.Path(), line);
  std::string kept = before;
  const std::string::size_type tail = kept.size() > 128 ? kept.size() - 128 : 0;
  const std::string::size_type ctrlZ = kept.find(kCtrlZ, tail);
  if (ctrlZ != std::string::npos) kept.resize(ctrlZ);
  FUZZ_CHECK(ReadWholeFile(file.Path()) == kept + line + "\r\n");
  return 0;
}
