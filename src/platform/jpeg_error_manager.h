// libjpeg reports a fatal error by calling error_exit, which must not
// return.  Ours jumps back to the frame that set `jump` (with setjmp); that
// frame and everything libjpeg calls below it must own nothing with a
// destructor.  Warnings and trace messages are ignored.
#pragma once

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Fills `err` with libjpeg's defaults and our handlers; answers the
// pointer to hand to cinfo.err.
jpeg_error_mgr* InstallErrorManager(JpegErrorManager& err);

// Jumps to the frame that set err->jump (cinfo->err must be a JpegErrorManager).
[[noreturn]] void JumpToErrorFrame(j_common_ptr cinfo);
