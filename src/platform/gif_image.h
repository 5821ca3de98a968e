// A holder of a whole GIF over giflib: the logical screen, the global colour
// table, every frame with its extension blocks and its pixels as colour
// indices.  Saving compresses the pixels anew.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/memory_stream.h"

// One data block of an extension, as giflib hands them over: the first block
// of an extension carries its function code (0xFE comment, 0xF9 graphics
// control, 0xFF application, 0x01 plain text, ...), the blocks that continue
// it carry 0.
struct TGIFExtensionBlock {
  int function = 0;
  std::string bytes;
  friend bool operator==(const TGIFExtensionBlock&, const TGIFExtensionBlock&) = default;
};

struct TGIFColorTable {
  std::vector<TRGB> colors;  // empty: no table; otherwise 2, 4, ... 256 entries
  bool sorted = false;
  bool Present() const { return !colors.empty(); }
  friend bool operator==(const TGIFColorTable&, const TGIFColorTable&) = default;
};

struct TGIFFrame {
  int left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;  // how the rows are stored in the file
  TGIFColorTable localTable;
  std::vector<uint8_t> pixels;                 // width x height indices, top row first
  std::vector<TGIFExtensionBlock> extensions;  // the extensions in front of the frame
  friend bool operator==(const TGIFFrame&, const TGIFFrame&) = default;
};

class TGIFImage {
 public:
  // Parses the whole file.  EFOpenError when it cannot be read; EGIFError
  // "Invalid GIF signature" for a file that is no GIF, otherwise EGIFError with
  // giflib's text (or ours for a frame of no pixels); EImageTooLarge, before
  // the pixel memory is taken, when the frames together hold more pixels than
  // a bitmap may (kMaxBitmapPixels).  After a failure the holder is empty.
  void LoadFromFile(const std::string& path);

  // Writes the GIF with freshly compressed pixels: "GIF89a" when it holds
  // extension blocks, else "GIF87a".  A GIF without frames gives the header,
  // the screen descriptor and the trailer.  EGIFError when giflib fails.
  void SaveToStream(TMemoryStream& stream) const;
  // Creates or replaces the file (EFCreateError, EInOutError, EGIFError).
  void SaveToFile(const std::string& path) const;

  // The first frame as an 8-bit picture.  A frame that covers the logical
  // screen (at 0,0 and at least as large) gives a picture of the frame's size
  // whose palette is the frame's table (local, else global) and whose pixels
  // are the frame's indices.  Otherwise the picture has the screen's size and
  // the GIF's palette (the global table, else the frame's); it is filled with
  // the background colour index (index 0 when that lies beyond the table) and
  // the frame is drawn at its position, clipped to the screen, every pixel as
  // it is (transparency is not applied).  EGIFError when there is no frame or
  // no colour table; EImageTooLarge beyond the bitmap limits.
  void FirstFrameTo(TBitmap& bitmap) const;

  // Replaces the contents by one frame of the bitmap's size at 0,0 without
  // extensions and without transparency; its colour table becomes the global
  // table.  A pf8bit bitmap gives its palette and its indices.  Other formats
  // are mapped onto a fixed 216-colour palette (6 levels per channel, level =
  // (v + 3) / 51, index = 36 r + 6 g + b, no dithering).  A table is padded
  // with black to the next size a GIF allows (216 colours to 256).  A bitmap of
  // width or height 0 raises EGIFError: giflib can read neither a frame of that
  // size nor a GIF without frames, so no such GIF is made.
  void AssignBitmap(const TBitmap& bitmap);

  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  int ColorResolution() const { return colorResolution_; }
  int BackgroundIndex() const { return background_; }
  int AspectByte() const { return aspect_; }
  const TGIFColorTable& GlobalTable() const { return globalTable_; }
  const std::vector<TGIFFrame>& Frames() const { return frames_; }
  // Extension blocks behind the last frame.
  const std::vector<TGIFExtensionBlock>& TrailingExtensions() const { return trailing_; }

 private:
  void Clear();

  int screenWidth_ = 0;
  int screenHeight_ = 0;
  int colorResolution_ = 8;
  int background_ = 0;
  int aspect_ = 0;
  TGIFColorTable globalTable_;
  std::vector<TGIFFrame> frames_;
  std::vector<TGIFExtensionBlock> trailing_;
};
