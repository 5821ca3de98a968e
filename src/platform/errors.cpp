/*
 * Turns system errors into EInOutError: CodeFromErrno maps an errno onto the run-time codes,
 * MessageFor gives each code its text, and RaiseFromErrno chooses between a mapped code and the
 * raw errno number.
 */
#include "platform/errors.h"

#include <cerrno>

EInOutError::EInOutError(int code) : Exception(MessageFor(code)), code_(code) {}

std::string EInOutError::MessageFor(int code) {
  switch (code) {
    case 2: return "File not found";
    case 3: return "Invalid filename";
    case 4: return "Too many open files";
    case 5: return "File access denied";
    case 100: return "Read beyond end of file";
    case 101: return "Disk full";
    case 106: return "Invalid numeric input";
    // Any other code, including a raw errno number, reads "I/O error N".
    default: return "I/O error " + std::to_string(code);
  }
}

int EInOutError::CodeFromErrno(int err) {
  switch (err) {
    case ENOENT: return 2;
    case ENOTDIR:
    case ENAMETOOLONG: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY: return 5;
    case ENOSPC:
    case EDQUOT: return 101;
    // Errnos that have no run-time code pass through unchanged.
    default: return err;
  }
}

namespace {

// Must list exactly the errnos that CodeFromErrno maps; otherwise a mapped errno would be raised
// with its raw number.
bool HasRunTimeCode(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: case ENAMETOOLONG: case EMFILE: case ENFILE: case EACCES: case EPERM:
    case EROFS: case EISDIR: case EBUSY: case ETXTBSY: case ENOSPC: case EDQUOT:
      return true;
    default:
      return false;
  }
}

}  // namespace

void EInOutError::RaiseFromErrno(int err) {
  // Without this check, an unmapped errno equal to a table code such as 100 would take that code's
  // text.
  if (!HasRunTimeCode(err)) throw Unmapped(err);
  throw EInOutError(CodeFromErrno(err));
}
