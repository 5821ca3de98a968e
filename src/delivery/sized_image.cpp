#include "delivery/sized_image.h"

#include <cctype>

#include "common/common_routines.h"
#include "delivery/fitted_decode.h"
#include "delivery/send_image.h"
#include "front/banner_unit.h"
#include "front/mainform.h"
#include "front/pages.h"
#include "front/query_reader.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/gif_image.h"
#include "platform/jpeg_image.h"
#include "platform/memory_stream.h"
#include "selection/history.h"
#include "selection/random_image.h"

namespace {

// Writes a temporary picture in place under an exclusive lock and hands the
// lock on.  The file is not replaced by renaming: a lock belongs to the file
// it was taken on, and a renamed-over file would leave the next request
// locking a file that no longer has the name.
LockedFile WriteTemporary(const std::string& path, const std::string& bytes) {
  LockedFile file = [&] {
    try {
      return LockedFile::Create(path, true);
    } catch (const EInOutError&) {
      throw EFCreateError(path);
    }
  }();
  WriteAll(file.fd(), bytes.data(), bytes.size());
  return file;
}

}  // namespace

LockedFile WriteSizedJpeg(const std::string& path, const BoxSize& box, const std::string& dir) {
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path);
  const bool progressive = jpeg.HasMultipleScans();
  TBitmap bitmap;
  // A zero-byte file holds no picture: the bitmap stays empty and the
  // response is an empty picture.  Decoding checks the size from the
  // headers against the bitmap limits before it takes any pixel memory.
  // Only what the fit samples is decoded: the same pixels as the full
  // decode fitted by FitBitmap.
  DecodeFitted(jpeg, box.height, box.width, bitmap);
  bitmap.SaveToBmpFile(dir + kSizedBmpName);
  jpeg.Encode(bitmap, progressive);
  return WriteTemporary(dir + kSizedJpegName, jpeg.Data());
}

LockedFile WriteSizedGif(const std::string& path, const BoxSize& box, const std::string& dir) {
  TGIFImage gif;
  gif.LoadFromFile(path);
  TBitmap bitmap;
  gif.FirstFrameTo(bitmap);
  TMainform::FitBitmap(box.height, box.width, bitmap, true);
  gif.AssignBitmap(bitmap);
  TMemoryStream stream;
  gif.SaveToStream(stream);
  return WriteTemporary(dir + kSizedGifName, stream.Bytes());
}

void SendSizedImage() {
  const BoxSize box = ReadBoxSize(NextQueryToken());
  RequestedDir = NextQueryToken();

  const std::string path = SelectRandomImage();
  TraceLog(path);
  if (!path.empty()) AddToHistory(path);
  if (path.empty()) {
    SendErrorPage("No Images Found");
    return;
  }
  TraceLog(TCommonRoutines::FileExtensionOf(path));

  const std::string dir = TCommonRoutines::ProgramDir();
  std::string temp;
  {
    // The lock on the temporary picture lasts while it is read for sending.
    // Sending only buffers the picture: the engine writes it out after the
    // handler returns, so a slow client never holds up the next request.
    LockedFile file = HasJpgExtension(path) ? WriteSizedJpeg(path, box, dir) : WriteSizedGif(path, box, dir);
    temp = file.path();
    if (HasJpgExtension(temp))
      SendJpeg(temp);
    else
      SendGif(temp);
  }
  TraceLog("Filename only " + TCommonRoutines::FileNameOnly(temp));
}
