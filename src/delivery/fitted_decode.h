// Command Z's decode and fit in one pass over the decoder.
#pragma once

class TBitmap;
class TJPEGImage;

// Makes `bitmap` what FitBitmap (enlarging allowed) makes of the full decode
// of `jpeg` for a box of targetWidth x targetHeight, the same pixels in the
// same format with the same palette, without holding the full picture: only
// the rows and columns that the nearest-neighbour stretch samples are taken
// from the decoder (TJPEGImage::DecodeSampled).  Where the fit fails or
// leaves nothing (a range error, a stretched size beyond the bitmap limits,
// a width or height of 0) the picture is decoded whole and fitted as it
// always was, so the outcome, errors included, is the same.  An empty holder
// leaves `bitmap` empty.
void DecodeFitted(const TJPEGImage& jpeg, int targetHeight, int targetWidth, TBitmap& bitmap);
