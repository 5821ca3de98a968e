// Text files with the run-time library's line rules.
//
// Reading: a CR ends a line and an LF straight after it belongs to the line
// end; an LF without a CR before it stays part of the line; Ctrl-Z (code
// 26) or the physical end ends the data; a last line without a line end
// still counts.  Writing: every line ends in CR LF.
#pragma once

#include <string>
#include <string_view>

constexpr char kCtrlZ = '\x1A';

// Reads lines out of text already in memory.
class TextLines {
 public:
  explicit TextLines(std::string text) : text_(std::move(text)) {}
  // True at the physical end or when the next character is Ctrl-Z.
  bool Eof() const { return pos_ >= text_.size() || text_[pos_] == kCtrlZ; }
  // The next line without its line end; empty at the end of the data.
  std::string ReadLine();
  void Rewind() { pos_ = 0; }

 private:
  std::string text_;
  std::size_t pos_ = 0;
};

// Opens a text file for reading: the file is read whole under a shared
// lock and closed again.  Raises EInOutError when it cannot be opened or read.
TextLines ReadTextFile(const std::string& path);

// Appends one line (and CR LF) to a text file, creating it when missing.
// Before writing, the file is cut at the first Ctrl-Z among its last 128
// bytes.  The line goes in whole or not at all: a failed write leaves the
// file as it was.  Raises EInOutError on any failure.
void AppendTextLine(const std::string& path, std::string_view line);

// Replaces a text file's contents atomically: writes `path` + `tempSuffix`
// and renames it over `path`.  The caller holds the file's lock.
void ReplaceTextFile(const std::string& path, const std::string& tempPath, const std::string& contents);
