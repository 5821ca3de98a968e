// Failure kinds raised by the run-time layer and the image libraries.
// Each carries the exact text that the exception page shows.
#pragma once

#include <stdexcept>
#include <string>

// Base of every failure the program raises on purpose.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// A text or record file operation failed; ErrorCode is the run-time code
// (2 file not found, 3 invalid filename, 4 too many open files, 5 access
// denied, 100 read beyond end, 101 disk full, others "I/O error %d").
class EInOutError : public Exception {
 public:
  explicit EInOutError(int code);
  int ErrorCode() const { return code_; }
  // A system error with no run-time code of its own: "I/O error %d" with
  // the system's number, whatever the table says for that number.
  static EInOutError Unmapped(int err) { return EInOutError(err, "I/O error " + std::to_string(err)); }
  static std::string MessageFor(int code);
  // Maps a system errno to the run-time code used above.
  static int CodeFromErrno(int err);
  // Raises the error that matches the current errno.
  [[noreturn]] static void RaiseFromErrno(int err);

 private:
  EInOutError(int code, const std::string& message) : Exception(message), code_(code) {}
  int code_;
};

// Run-time code used when a shared file stays locked by another process
// for longer than we are prepared to wait (the sharing-violation code).
constexpr int kSharingViolation = 32;

// A file that should be opened as a stream cannot be ("Cannot open file %s").
class EFOpenError : public Exception {
 public:
  explicit EFOpenError(const std::string& path) : Exception("Cannot open file " + path) {}
};

// A file that should be created cannot be ("Cannot create file %s").
class EFCreateError : public Exception {
 public:
  explicit EFCreateError(const std::string& path) : Exception("Cannot create file " + path) {}
};

// A value lies outside the range of the type that has to hold it.
class ERangeError : public Exception {
 public:
  ERangeError() : Exception("Range check error") {}
};

// libjpeg rejected a picture ("JPEG error #%d" with the library's message code).
class EJPEG : public Exception {
 public:
  explicit EJPEG(int messageCode)
      : Exception("JPEG error #" + std::to_string(messageCode)), code_(messageCode) {}
  int MessageCode() const { return code_; }

 private:
  int code_;
};

// giflib could not read or write a GIF; the message is giflib's own text.
class EGIFError : public Exception {
 public:
  explicit EGIFError(const std::string& message) : Exception(message) {}
};

// A picture or bitmap would need more memory than the program allows itself.
class EImageTooLarge : public Exception {
 public:
  explicit EImageTooLarge(const std::string& message) : Exception(message) {}
};
