#include "platform/gif_image.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/file_writer.h"

namespace {

[[noreturn]] void RaiseGifError(int code) {
  if (code == D_GIF_ERR_NOT_GIF_FILE) throw EGIFError("Invalid GIF signature");
  const char* text = GifErrorString(code);
  throw EGIFError(text ? text : "GIF error " + std::to_string(code));
}

struct DecoderCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
struct EncoderCloser {
  void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

struct InputBytes {
  const std::string* data;
  std::size_t position;
};

int ReadBytes(GifFileType* gif, GifByteType* buffer, int count) {
  auto* input = static_cast<InputBytes*>(gif->UserData);
  std::size_t n = std::min(static_cast<std::size_t>(std::max(count, 0)), input->data->size() - input->position);
  std::memcpy(buffer, input->data->data() + input->position, n);
  input->position += n;
  return static_cast<int>(n);
}

// giflib is C: nothing may be thrown through it.  A failed append comes back
// as a short write, which giflib reports as a write error.
int WriteBytes(GifFileType* gif, const GifByteType* buffer, int count) {
  try {
    static_cast<TMemoryStream*>(gif->UserData)->Write(buffer, static_cast<std::size_t>(count));
    return count;
  } catch (...) {
    return 0;
  }
}

TGIFColorTable TableFrom(const ColorMapObject* map) {
  TGIFColorTable table;
  if (!map) return table;
  table.sorted = map->SortFlag;
  for (int i = 0; i < map->ColorCount; ++i)
    table.colors.push_back(TRGB{map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
  return table;
}

struct MapFreer {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using MapHolder = std::unique_ptr<ColorMapObject, MapFreer>;

// A giflib colour map of the table; null for no table.
MapHolder MakeMap(const TGIFColorTable& table) {
  if (!table.Present()) return nullptr;
  std::vector<GifColorType> colors;
  for (const TRGB& c : table.colors) colors.push_back(GifColorType{c.r, c.g, c.b});
  MapHolder map(GifMakeMapObject(static_cast<int>(colors.size()), colors.data()));
  if (!map) throw EGIFError("Invalid GIF colour table size " + std::to_string(colors.size()));
  map->SortFlag = table.sorted;
  return map;
}

// Writes blocks as giflib reads them: a block with a function code opens an
// extension, blocks with code 0 continue it.
void WriteExtensions(GifFileType* gif, const std::vector<TGIFExtensionBlock>& blocks) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const TGIFExtensionBlock& block = blocks[i];
    bool ok = (block.function == CONTINUE_EXT_FUNC_CODE && i > 0) ||
              EGifPutExtensionLeader(gif, block.function) != GIF_ERROR;
    ok = ok && EGifPutExtensionBlock(gif, static_cast<int>(block.bytes.size()), block.bytes.data()) != GIF_ERROR;
    if (ok && (i + 1 == blocks.size() || blocks[i + 1].function != CONTINUE_EXT_FUNC_CODE))
      ok = EGifPutExtensionTrailer(gif) != GIF_ERROR;
    if (!ok) RaiseGifError(gif->Error);
  }
}

// The order in which a frame's rows are stored: top to bottom, or the four
// passes of an interlaced frame.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = start[pass]; y < height; y += step[pass]) rows.push_back(y);
  return rows;
}

// Pads a table with black to the next size a GIF can hold (2 to 256 entries).
void PadTable(TGIFColorTable& table) {
  std::size_t size = 2;
  while (size < table.colors.size()) size *= 2;
  table.colors.resize(size, TRGB{0, 0, 0});
}

}  // namespace

void TGIFImage::Clear() { *this = TGIFImage(); }

void TGIFImage::LoadFromFile(const std::string& path) {
  Clear();
  std::string data = ReadWholeFile(path);
  InputBytes input{&data, 0};
  int error = 0;
  std::unique_ptr<GifFileType, DecoderCloser> gif(DGifOpen(&input, ReadBytes, &error));
  if (!gif) RaiseGifError(error);
  auto check = [&](int result) {
    if (result == GIF_ERROR) RaiseGifError(gif->Error);
  };

  TGIFImage loaded;
  loaded.screenWidth_ = gif->SWidth;
  loaded.screenHeight_ = gif->SHeight;
  loaded.colorResolution_ = gif->SColorResolution;
  loaded.background_ = gif->SBackGroundColor;
  loaded.aspect_ = gif->AspectByte;
  loaded.globalTable_ = TableFrom(gif->SColorMap);

  // Read record by record, as giflib's DGifSlurp does, but with the frame
  // sizes checked before their pixel memory is taken: a frame header may
  // claim 65535 x 65535 pixels in a file of a few bytes.
  std::vector<TGIFExtensionBlock> pending;  // extensions in front of the next frame
  std::int64_t pixels = 0;
  GifRecordType record = UNDEFINED_RECORD_TYPE;
  do {
    check(DGifGetRecordType(gif.get(), &record));
    if (record == IMAGE_DESC_RECORD_TYPE) {
      check(DGifGetImageDesc(gif.get()));
      const GifImageDesc& desc = gif->Image;
      if (desc.Width <= 0 || desc.Height <= 0)
        throw EGIFError("Invalid GIF frame size " + std::to_string(desc.Width) + " x " + std::to_string(desc.Height));
      pixels += static_cast<std::int64_t>(desc.Width) * desc.Height;
      if (pixels > kMaxBitmapPixels)
        throw EImageTooLarge("GIF image too large: its frames hold more than " + std::to_string(kMaxBitmapPixels) +
                             " pixels");
      TGIFFrame frame;
      frame.left = desc.Left;
      frame.top = desc.Top;
      frame.width = desc.Width;
      frame.height = desc.Height;
      frame.interlaced = desc.Interlace;
      frame.localTable = TableFrom(desc.ColorMap);
      frame.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
      // Rows are kept in picture order, also for an interlaced frame.
      for (int y : RowOrder(frame.height, frame.interlaced))
        check(DGifGetLine(gif.get(), frame.pixels.data() + static_cast<std::size_t>(y) * frame.width, frame.width));
      frame.extensions = std::move(pending);
      pending.clear();
      loaded.frames_.push_back(std::move(frame));
    } else if (record == EXTENSION_RECORD_TYPE) {
      int function = 0;
      GifByteType* block = nullptr;
      check(DGifGetExtension(gif.get(), &function, &block));
      // giflib hands a block over as its length byte followed by the data.
      auto keep = [&](int code) {
        pending.push_back({code, std::string(reinterpret_cast<const char*>(block) + 1, block[0])});
      };
      if (block) keep(function);
      for (;;) {
        check(DGifGetExtensionNext(gif.get(), &block));
        if (!block) break;
        keep(CONTINUE_EXT_FUNC_CODE);
      }
    }
  } while (record != TERMINATE_RECORD_TYPE);
  if (loaded.frames_.empty()) RaiseGifError(D_GIF_ERR_NO_IMAG_DSCR);
  loaded.trailing_ = std::move(pending);
  *this = std::move(loaded);
}

void TGIFImage::SaveToStream(TMemoryStream& stream) const {
  // Written record by record rather than with EGifSpew: EGifSpew and
  // EGifCloseFile leave the frames and colour maps handed to them unfreed,
  // and what is freed differs between giflib releases.  Here giflib copies
  // what it keeps, its copies go with EGifCloseFile, and ours are our own.
  TMemoryStream encoded;
  int error = 0;
  std::unique_ptr<GifFileType, EncoderCloser> gif(EGifOpen(&encoded, WriteBytes, &error));
  if (!gif) RaiseGifError(error);
  auto check = [&](int result) {
    if (result == GIF_ERROR) RaiseGifError(gif->Error);
  };
  // giflib asks for 89a by the kinds of extension it knows; any extension
  // at all is a GIF89a feature.
  bool extensions = !trailing_.empty();
  for (const TGIFFrame& frame : frames_) extensions = extensions || !frame.extensions.empty();
  EGifSetGifVersion(gif.get(), extensions);

  gif->AspectByte = static_cast<GifByteType>(aspect_);
  MapHolder global = MakeMap(globalTable_);
  check(EGifPutScreenDesc(gif.get(), screenWidth_, screenHeight_, std::clamp(colorResolution_, 1, 8), background_,
                          global.get()));
  for (const TGIFFrame& frame : frames_) {
    if (frame.width <= 0 || frame.height <= 0 ||
        frame.pixels.size() != static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height))
      throw EGIFError("Cannot write a GIF frame of " + std::to_string(frame.width) + " x " +
                      std::to_string(frame.height) + " pixels");
    WriteExtensions(gif.get(), frame.extensions);
    MapHolder local = MakeMap(frame.localTable);
    // giflib keeps a copy of the last local table and drops it unfreed when a
    // frame without one follows; freeing it first is right for either case.
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
    check(EGifPutImageDesc(gif.get(), frame.left, frame.top, frame.width, frame.height, frame.interlaced, local.get()));
    for (int y : RowOrder(frame.height, frame.interlaced)) {
      auto* row = const_cast<GifPixelType*>(frame.pixels.data() + static_cast<std::size_t>(y) * frame.width);
      check(EGifPutLine(gif.get(), row, frame.width));
    }
  }
  WriteExtensions(gif.get(), trailing_);
  // EGifCloseFile writes the trailer and frees the handle, also when it fails.
  if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) RaiseGifError(error);
  stream.Write(encoded.Bytes());
}

void TGIFImage::SaveToFile(const std::string& path) const {
  TMemoryStream encoded;
  SaveToStream(encoded);
  WriteWholeFile(path, encoded.Bytes());
}

void TGIFImage::FirstFrameTo(TBitmap& bitmap) const {
  if (frames_.empty()) throw EGIFError("GIF image has no frames");
  const TGIFFrame& frame = frames_.front();
  const TGIFColorTable& frameTable = frame.localTable.Present() ? frame.localTable : globalTable_;
  if (!frameTable.Present()) throw EGIFError("GIF image has no colour table");
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf8bit);

  if (frame.left == 0 && frame.top == 0 && frame.width >= screenWidth_ && frame.height >= screenHeight_) {
    picture.SetSize(frame.width, frame.height);
    picture.Palette() = frameTable.colors;
    // copy_n and fill_n, unlike memcpy and memset, take the null rows of a
    // picture 0 pixels wide.
    for (int y = 0; y < frame.height; ++y)
      std::copy_n(frame.pixels.data() + static_cast<std::size_t>(y) * frame.width, frame.width, picture.ScanLine(y));
    bitmap = std::move(picture);
    return;
  }

  const TGIFColorTable& screenTable = globalTable_.Present() ? globalTable_ : frame.localTable;
  picture.SetSize(screenWidth_, screenHeight_);
  picture.Palette() = screenTable.colors;
  uint8_t background = background_ < static_cast<int>(screenTable.colors.size()) ? static_cast<uint8_t>(background_) : 0;
  for (int y = 0; y < screenHeight_; ++y) std::fill_n(picture.ScanLine(y), screenWidth_, background);

  // A frame with a table of its own has its colours looked up in the screen's palette.
  const bool sameTable = &frameTable == &screenTable;
  int indexMap[256];
  std::fill(std::begin(indexMap), std::end(indexMap), -1);
  int rows = std::min(frame.height, screenHeight_ - frame.top);
  int columns = std::min(frame.width, screenWidth_ - frame.left);
  // A frame entirely off the screen (or a screen 0 pixels wide) draws nothing.
  for (int y = 0; columns > 0 && y < rows; ++y) {
    const uint8_t* from = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
    uint8_t* to = picture.ScanLine(frame.top + y) + frame.left;
    for (int x = 0; x < columns; ++x) {
      uint8_t index = from[x];
      if (!sameTable) {
        if (indexMap[index] < 0)
          indexMap[index] =
              picture.PaletteIndexFor(index < frameTable.colors.size() ? frameTable.colors[index] : TRGB{0, 0, 0});
        index = static_cast<uint8_t>(indexMap[index]);
      }
      to[x] = index;
    }
  }
  bitmap = std::move(picture);
}

void TGIFImage::AssignBitmap(const TBitmap& bitmap) {
  if (bitmap.Empty())
    throw EGIFError("Cannot make a GIF image of " + std::to_string(bitmap.Width()) + " x " +
                    std::to_string(bitmap.Height()) + " pixels");
  Clear();
  screenWidth_ = bitmap.Width();
  screenHeight_ = bitmap.Height();

  TGIFFrame frame;
  frame.width = bitmap.Width();
  frame.height = bitmap.Height();
  frame.pixels.reserve(static_cast<std::size_t>(frame.width) * frame.height);
  if (bitmap.PixelFormat() == TPixelFormat::pf8bit) {
    globalTable_.colors = bitmap.Palette();
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      frame.pixels.insert(frame.pixels.end(), row, row + frame.width);
    }
  } else {
    for (int i = 0; i < 216; ++i)
      globalTable_.colors.push_back(TRGB{static_cast<uint8_t>(51 * (i / 36)), static_cast<uint8_t>(51 * ((i / 6) % 6)),
                                         static_cast<uint8_t>(51 * (i % 6))});
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        TRGB c = bitmap.GetPixel(x, y);
        frame.pixels.push_back(static_cast<uint8_t>(36 * ((c.r + 3) / 51) + 6 * ((c.g + 3) / 51) + (c.b + 3) / 51));
      }
  }
  PadTable(globalTable_);
  frames_.push_back(std::move(frame));
}
