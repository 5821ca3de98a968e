#include "platform/jpeg_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/jpeg_error_manager.h"
#include "platform/unique_fd.h"

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

// Feeds libjpeg from a file descriptor, one chunk at a time.
struct ChunkSource {
  jpeg_source_mgr pub;
  int fd;
  JOCTET* buffer;
  bool startOfFile;
  bool readFailed;
};

const JOCTET kFakeEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  ChunkSource* src = reinterpret_cast<ChunkSource*>(cinfo->src);
  ssize_t n;
  do {
    n = ::read(src->fd, src->buffer, kChunkSize);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    src->readFailed = true;
    JumpToErrorFrame(reinterpret_cast<j_common_ptr>(cinfo));
  }
  if (n == 0) {
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // Premature end: hand libjpeg an end-of-image marker, as its own
    // file source does; the header reader then rejects the file.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kFakeEndOfImage;
    src->pub.bytes_in_buffer = sizeof kFakeEndOfImage;
    return TRUE;
  }
  src->pub.next_input_byte = src->buffer;
  src->pub.bytes_in_buffer = static_cast<std::size_t>(n);
  src->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  ChunkSource* src = reinterpret_cast<ChunkSource*>(cinfo->src);
  std::size_t skip = static_cast<std::size_t>(count);
  if (skip <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += skip;
    src->pub.bytes_in_buffer -= skip;
    return;
  }
  // Skip what is left of the chunk and seek over the rest; a seek past
  // the end shows up as the end of the file at the next fill.
  skip -= src->pub.bytes_in_buffer;
  src->pub.bytes_in_buffer = 0;
  if (::lseek(src->fd, static_cast<off_t>(skip), SEEK_CUR) < 0) {
    src->readFailed = true;
    JumpToErrorFrame(reinterpret_cast<j_common_ptr>(cinfo));
  }
}

void TermSource(j_decompress_ptr) {}

// Everything libjpeg touches while it reads.  It lives in the caller's
// frame, outside the frame that calls setjmp, so its contents are sound
// after the jump; it holds plain structures only.
struct HeaderReader {
  jpeg_decompress_struct cinfo;
  JpegErrorManager errors;
  ChunkSource source;
};

enum class Outcome { Ok, JpegError, ReadError };

// The only frame between setjmp and libjpeg; it owns nothing with a
// destructor, so the jump back skips none.  The caller raises.
Outcome ParseHeaders(HeaderReader* r, int fd, JOCTET* buffer, JpegFrameSize* size) {
  r->cinfo.err = InstallErrorManager(r->errors);
  r->source.fd = fd;
  r->source.buffer = buffer;
  r->source.startOfFile = true;
  r->source.readFailed = false;

  if (setjmp(r->errors.jump)) {
    jpeg_destroy_decompress(&r->cinfo);
    return r->source.readFailed ? Outcome::ReadError : Outcome::JpegError;
  }
  jpeg_create_decompress(&r->cinfo);
  r->source.pub.init_source = InitSource;
  r->source.pub.fill_input_buffer = FillInputBuffer;
  r->source.pub.skip_input_data = SkipInputData;
  r->source.pub.resync_to_restart = jpeg_resync_to_restart;
  r->source.pub.term_source = TermSource;
  r->source.pub.next_input_byte = nullptr;
  r->source.pub.bytes_in_buffer = 0;
  r->cinfo.src = &r->source.pub;

  jpeg_read_header(&r->cinfo, TRUE);
  size->width = static_cast<int>(r->cinfo.image_width);
  size->height = static_cast<int>(r->cinfo.image_height);
  jpeg_destroy_decompress(&r->cinfo);
  return Outcome::Ok;
}

}  // namespace

JpegFrameSize ReadJpegFrameSize(const std::string& path) {
  // Non-blocking, so that a pipe named like a picture cannot hold the
  // request up; only regular files are read.
  UniqueFd fd(::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd) throw EFOpenError(path);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) throw EFOpenError(path);
  JpegFrameSize size;
  if (st.st_size == 0) return size;

  std::unique_ptr<JOCTET[]> buffer(new JOCTET[kChunkSize]);
  HeaderReader reader;
  switch (ParseHeaders(&reader, fd.get(), buffer.get(), &size)) {
    case Outcome::Ok: return size;
    case Outcome::ReadError: throw EFOpenError(path);
    case Outcome::JpegError: break;
  }
  throw EJPEG(reader.errors.pub.msg_code);
}
