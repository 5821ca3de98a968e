// Command Z: the chosen picture fitted to the box that the query names,
// encoded again into a temporary file of the program directory and sent.
#pragma once

#include <string>

#include "delivery/box_size.h"
#include "platform/locked_file.h"

// The temporary files, overwritten by every command Z request and never deleted.
inline constexpr const char* kSizedJpegName = "t_SendImage.jpg";
inline constexpr const char* kSizedGifName = "t_SendImage.gif";
inline constexpr const char* kSizedBmpName = "t_bmpimage.bmp";

// The two routes write their picture into a temporary file in `dir` (which
// ends in its separator) and answer that file still locked exclusively.
// Concurrent requests share the file names; holding the lock until the
// picture has been read for sending keeps every response to the picture
// its own request fitted.  EFCreateError when the file cannot be created
// or stays locked by another request for too long.

// JPEG route: the picture decoded and fitted into the box; the fitted
// bitmap also goes to kSizedBmpName; the JPEG is progressive exactly when
// the source has several scans.
LockedFile WriteSizedJpeg(const std::string& path, const BoxSize& box, const std::string& dir);
// GIF route: the first frame fitted into the box, as a one-frame GIF.
LockedFile WriteSizedGif(const std::string& path, const BoxSize& box, const std::string& dir);
