// Damaged and hostile pictures through commands I, P and Z: every request
// ends in the picture or in the exception page with a message, with exit
// code 0, within a time limit and in a bounded address space.
#include <filesystem>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gif_image.h"
#include "platform/jpeg_image.h"
#include "support/hostile_jpeg.h"
#include "support/picture_factory.h"
#include "support/photo_folder.h"

namespace {

class HostilePictures : public PhotoFolderTest {
 protected:
  // One request with the picture `name` alone in the photo folder (for P:
  // named by the history).
  CgiResult Bounded(const std::string& query) {
    RunLimits limits;
    limits.timeoutSeconds = 60;
    limits.addressSpace = 1ULL << 30;
    CgiResult r = RunProgram(Program(), CgiEnvironment(query), "", {}, limits);
    EXPECT_EQ(r.exitCode, 0) << query;
    return r;
  }
  CgiResult Alone(const std::string& query, const std::string& name, const std::string& bytes) {
    std::filesystem::remove_all(Photos());
    std::filesystem::create_directory(Photos());
    std::filesystem::remove(Dir() + "Snapdeck.usd");
    AddPicture(name, bytes);
    if (query[0] == 'P') Write("Snapdeck.usd", PicturePath(name) + "\r\n");
    return Bounded(query);
  }
  static std::string JpegResponse(const std::string& bytes) { return PictureHeader("image/jpeg") + bytes; }
  static std::string JpegError(int code) { return ExceptionPage("JPEG error #" + std::to_string(code)); }
};

// True when the answer is the exception page with a message that begins with `start`.
bool IsExceptionPage(const CgiResult& r, const std::string& start = "") {
  const std::string page = ExceptionPage(start);
  const std::string head = page.substr(0, page.find("</body>"));
  return r.out.compare(0, head.size(), head) == 0 && r.out.size() > head.size();
}

TEST_F(HostilePictures, DamagedJpegsAreSentAsTheyAreOrEndInTheExceptionPage) {
  const std::string good = MakeJpegBytes({.width = 200, .height = 150});
  std::string corrupt = good;
  for (std::size_t i = corrupt.size() / 2; i < corrupt.size() / 2 + 40; ++i) corrupt[i] = static_cast<char>(i * 7);
  const std::string truncated = good.substr(0, good.size() / 2);
  const std::string headerCut = good.substr(0, 100);  // inside the tables

  // I and P send the bytes once the headers read; the data is not decoded.
  for (const char* query : {"I", "P"}) {
    EXPECT_EQ(Alone(query, "t.jpg", truncated).out, JpegResponse(truncated)) << query;
    EXPECT_EQ(Alone(query, "c.jpg", corrupt).out, JpegResponse(corrupt)) << query;
  }
  // Headers cut short: libjpeg's message, from the pixel count (I, Z) or the load (P).
  for (const char* query : {"I", "P", "Z"})
    EXPECT_TRUE(IsExceptionPage(Alone(query, "h.jpg", headerCut), "JPEG error #")) << query;
  // Z decodes damaged data into a damaged picture of the right size.
  for (const std::string& bytes : {truncated, corrupt}) {
    CgiResult r = Alone("Z&100x75", "d.jpg", bytes);
    ASSERT_EQ(r.Header() + "\r\n\r\n", PictureHeader("image/jpeg"));
    std::filesystem::path sent = Dir() + "t_SendImage.jpg";
    TJPEGImage reread;
    reread.LoadFromFile(sent.string());
    EXPECT_EQ(reread.Width(), 99);
    EXPECT_EQ(reread.Height(), 75);
  }
}

TEST_F(HostilePictures, HugeFramesAreRefusedBeforeDecoding) {
  const std::string small = MakeJpegBytes({.width = 200, .height = 150});
  const std::string huge = WithFrameSize(small, 60000, 60000);
  // The headers pass; I sends the file as it is.
  EXPECT_EQ(Alone("I", "huge.jpg", huge).out, JpegResponse(huge));
  EXPECT_EQ(Alone("Z", "huge.jpg", huge).out, ExceptionPage("Picture too large: 60000 x 60000 pixels"));
  // Within the bitmap limits, a progressive 4:4:4 frame whose coefficients
  // alone would take 486 MB: libjpeg is not given the memory.
  const std::string deep = WithFrameSize(
      MakeJpegBytes({.width = 16, .height = 16, .progressive = true, .subsampling = JpegSubsampling::s444}), 9000,
      9000);
  EXPECT_EQ(Alone("Z", "deep.jpg", deep).out, JpegError(JERR_NO_BACKING_STORE));
}

TEST_F(HostilePictures, ThousandsOfScansEndInTheExceptionPage) {
  const std::string progressive = MakeJpegBytes({.width = 400, .height = 300, .progressive = true});
  const std::string scans = RepeatFirstScan(progressive, 5000);
  EXPECT_EQ(Alone("I", "scans.jpg", scans).out, JpegResponse(scans));
  EXPECT_EQ(Alone("Z", "scans.jpg", scans).out, JpegError(kJpegTooManyScans));
}

TEST_F(HostilePictures, BrokenGifsEndInTheExceptionPage) {
  GifSpec layout;
  layout.globalTable = MakePalette(4);
  layout.frames.push_back(GifFrameSpec{});
  const std::string good = MakeGifBytes(layout);
  std::string huge = good;  // the frame claims 65535 x 65535 pixels
  const std::size_t frame = huge.find(',', 13 + 3 * 4);
  huge.replace(frame + 5, 4, "\xFF\xFF\xFF\xFF");
  struct Case {
    std::string bytes;
    std::string message;  // empty: any message
  } cases[] = {
      {good.substr(0, good.size() / 2), ""},
      {"GIF89a\x10\x00", ""},
      {"no picture at all", "Invalid GIF signature"},
      {huge, "GIF image too large: its frames hold more than " + std::to_string(kMaxBitmapPixels) + " pixels"},
  };
  for (const Case& c : cases) {
    CgiResult r = Alone("P", "broken.gif", c.bytes);
    EXPECT_TRUE(IsExceptionPage(r)) << r.out;
    if (!c.message.empty()) {
      EXPECT_EQ(r.out, ExceptionPage(c.message));
    }
  }
  // The good one is sent, encoded anew.
  CgiResult r = Alone("P", "good.gif", good);
  EXPECT_EQ(r.out.substr(0, PictureHeader("image/gif").size()), PictureHeader("image/gif"));
}

}  // namespace
