#include "delivery/send_image.h"

#include <cctype>

#include "common/common_routines.h"
#include "front/banner_unit.h"
#include "front/pages.h"
#include "front/query_reader.h"
#include "front/web_calls.h"
#include "platform/gif_image.h"
#include "platform/jpeg_image.h"
#include "platform/memory_stream.h"
#include "selection/history.h"
#include "selection/random_image.h"

namespace {

// Sends the picture by the route its extension names, then says which file went out.
void SendPicture(const std::string& path) {
  TraceLog(TCommonRoutines::FileExtensionOf(path));
  if (HasJpgExtension(path))
    SendJpeg(path);
  else
    SendGif(path);
  TraceLog("Filename only " + TCommonRoutines::FileNameOnly(path));
}

}  // namespace

bool HasJpgExtension(const std::string& path) {
  std::string extension = TCommonRoutines::FileExtensionOf(path);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return extension == "JPG";
}

void SendRandomImage() {
  RequestedDir = NextQueryToken();
  const std::string path = SelectRandomImage();
  TraceLog(path);
  if (path.empty()) {
    SendErrorPage("No Images Found");
    return;
  }
  // Recorded before it is sent: a picture that then fails to load is
  // still in the history.
  AddToHistory(path);
  SendPicture(path);
}

void SendLastImage() {
  const std::string path = LastHistoryEntry();
  TraceLog(path);
  if (path.empty()) {
    SendErrorPage("No Images Found");
    return;
  }
  TraceLog("Last Image Request");
  SendPicture(path);
}

void SendJpeg(const std::string& path) {
  SetContentType("image/jpeg");
  TraceLog("Sending JPG " + path);
  TJPEGImage jpeg;
  jpeg.LoadFromFile(path);
  // The stream takes the loaded bytes over rather than copying them; the
  // picture is whole in memory before the header goes out.
  TMemoryStream stream;
  stream.Adopt(jpeg.TakeData());
  FlushOutput();
  stream.SetPosition(0);
  SendStream(stream);
}

void SendGif(const std::string& path) {
  TraceLog("Sending GIF " + path);
  SetContentType("image/gif");
  TMemoryStream stream;
  {
    TGIFImage gif;
    gif.LoadFromFile(path);
    gif.SaveToStream(stream);
  }
  FlushOutput();
  stream.SetPosition(0);
  SendStream(stream);
}
