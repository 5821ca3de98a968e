// Writing a file as a whole.  The bytes go to a fresh file beside the
// target, which is renamed over the target once all of them are written:
// several processes share the program directory, and one that reads the
// file meanwhile sees the old contents or the new ones, never half a file.
#pragma once

#include <cstddef>
#include <string>

#include "platform/unique_fd.h"

class TFileWriter {
 public:
  // Opens the fresh file; raises EFCreateError(path) when it cannot.
  explicit TFileWriter(const std::string& path);
  // Without Commit the fresh file is removed and the target stays as it was.
  ~TFileWriter();
  TFileWriter(const TFileWriter&) = delete;
  TFileWriter& operator=(const TFileWriter&) = delete;

  // Raises EInOutError (from errno) when a write fails.
  void Write(const void* data, std::size_t count);
  void Write(const std::string& data) { Write(data.data(), data.size()); }
  // Closes the file and puts it in place of the target: EInOutError when
  // closing fails, EFCreateError(path) when the target cannot be replaced.
  void Commit();

 private:
  std::string path_;       // as the caller wrote it, for messages
  std::string target_;     // as the file system sees it
  std::string temporary_;  // the fresh file
  UniqueFd fd_;
};

// Creates or replaces `path` with `bytes` through a TFileWriter.
void WriteWholeFile(const std::string& path, const std::string& bytes);
