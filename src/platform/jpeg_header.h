// The frame size of a JPEG file, read from its headers alone.
#pragma once

#include <string>

struct JpegFrameSize {
  int width = 0;
  int height = 0;
};

// Parses the file's markers up to the start of the first scan with
// libjpeg's header reader (an image required) and answers the frame size.
// Only the headers are read, in chunks, never the compressed data behind
// them.  An empty file answers 0 x 0 without parsing.  Raises EFOpenError
// when the file cannot be opened or read (a directory, missing, anything
// but a regular file) and EJPEG with libjpeg's message code when the
// headers are rejected; libjpeg's warnings are ignored.
JpegFrameSize ReadJpegFrameSize(const std::string& path);
