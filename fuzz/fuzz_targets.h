// The bodies of the fuzz targets.  Each takes one input, runs it through a
// part of the program that reads untrusted bytes, and checks what must hold
// whatever the bytes are.  The libFuzzer programs (entry.cpp) call one body
// each; the regression test runs every committed corpus file through its
// body in the ordinary and the sanitizer builds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

using FuzzBody = int (*)(const std::uint8_t* data, std::size_t size);

int FuzzQueryReader(const std::uint8_t* data, std::size_t size);
int FuzzTextFile(const std::uint8_t* data, std::size_t size);
int FuzzImageData(const std::uint8_t* data, std::size_t size);
int FuzzJpegHeader(const std::uint8_t* data, std::size_t size);
int FuzzJpegDecode(const std::uint8_t* data, std::size_t size);
int FuzzGif(const std::uint8_t* data, std::size_t size);

struct FuzzTarget {
  const char* name;  // also the corpus folder: fuzz/corpus/<name>/
  FuzzBody body;
};

inline constexpr FuzzTarget kFuzzTargets[] = {
    {"query_reader", FuzzQueryReader}, {"text_file", FuzzTextFile},   {"image_data", FuzzImageData},
    {"jpeg_header", FuzzJpegHeader},   {"jpeg_decode", FuzzJpegDecode}, {"gif", FuzzGif},
};

// Reports a broken rule and aborts, so that libFuzzer keeps the input and a
// test run fails.
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

// Bytes in an anonymous in-memory file, reachable by a path, for the parts
// of the program that read pictures from a path.  Nothing touches the disk.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size);
  explicit MemoryFile(const std::string& bytes)
      : MemoryFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()) {}
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// Larger pictures are left undecoded by the fuzz targets: they only cost
// time, and the size limits in front of decoding have tests of their own.
inline constexpr std::int64_t kFuzzMaxPixels = 1 << 20;
