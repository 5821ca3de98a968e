/*
 * Makes small greyscale JPEG files in memory with libjpeg for tests. Encode sets up an Encoder
 * whose fatal errors longjmp back to its setjmp and then return false. MakeTestJpeg copies
 * whatever buffer libjpeg wrote, frees it, and throws when encoding failed.
 */
#include "support/jpeg_fixture.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace {

// pub must stay the first member: JumpBack casts cinfo->err, which points at pub, to the whole
// struct.
struct FixtureErrors {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void JumpBack(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<FixtureErrors*>(cinfo->err)->jump, 1); }

struct Encoder {
  jpeg_compress_struct cinfo;
  FixtureErrors errors;
  unsigned char* out;
  unsigned long outSize;
};

// Plain structures only between setjmp and libjpeg.
bool Encode(Encoder* e, int width, int height, unsigned char* row) {
  e->cinfo.err = jpeg_std_error(&e->errors.pub);
  e->errors.pub.error_exit = JumpBack;
  e->out = nullptr;
  e->outSize = 0;
  // Nonzero means JumpBack came back here; out may already hold a buffer, which the caller frees.
  if (setjmp(e->errors.jump)) {
    jpeg_destroy_compress(&e->cinfo);
    return false;
  }
  jpeg_create_compress(&e->cinfo);
  jpeg_mem_dest(&e->cinfo, &e->out, &e->outSize);
  e->cinfo.image_width = static_cast<JDIMENSION>(width);
  e->cinfo.image_height = static_cast<JDIMENSION>(height);
  e->cinfo.input_components = 1;
  e->cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&e->cinfo);
  jpeg_set_quality(&e->cinfo, 50, TRUE);
  jpeg_start_compress(&e->cinfo, TRUE);
  for (int y = 0; y < height; ++y) {
    // The value grows along the diagonal: for 120x90, (0,0) gives 0 and (119,89) gives 208*255/210
    // = 252.
    for (int x = 0; x < width; ++x) row[x] = static_cast<unsigned char>((x + y) * 255 / (width + height));
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&e->cinfo, rows, 1);
  }
  jpeg_finish_compress(&e->cinfo);
  jpeg_destroy_compress(&e->cinfo);
  return true;
}

}  // namespace

std::string MakeTestJpeg(int width, int height) {
  std::vector<unsigned char> row(static_cast<std::size_t>(width));
  Encoder encoder;
  const bool ok = Encode(&encoder, width, height, row.data());
  std::string bytes;
  if (encoder.out) bytes.assign(reinterpret_cast<const char*>(encoder.out), encoder.outSize);
  // Freed on failure too; std::free accepts null.
  std::free(encoder.out);
  if (!ok) throw std::runtime_error("cannot make a test JPEG");
  return bytes;
}
