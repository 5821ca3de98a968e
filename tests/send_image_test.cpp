// Commands I and P sending the picture: the route by extension, the JPEG
// as it lies on disk, the last history entry again, and the failures.
#include <sys/stat.h>

#include <filesystem>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/gif_image.h"
#include "support/picture_factory.h"
#include "support/photo_folder.h"

namespace {

// Fixture over the photo folder set-up; it adds only a view of the trace that leaves out the
// request's own lines.
class SendImageRequest : public PhotoFolderTest {
 protected:
  // The trace after the seven request lines.
  std::vector<std::string> CommandTrace() const {
    std::vector<std::string> trace = TraceLines();
    // std::min keeps the start iterator inside the vector when the trace has fewer than seven
    // lines, so a short trace gives an empty result instead of running past end().
    return std::vector<std::string>(trace.begin() + std::min<std::size_t>(7, trace.size()), trace.end());
  }
};

// The history holds two CR LF lines and P takes the last one (b.jpg), leaving the file unchanged.
// The JPEG gets extra bytes after its first two and a tail with an embedded NUL, so an exact body
// match shows the file goes out as it lies on disk, not decoded and encoded again.
TEST_F(SendImageRequest, LastImageIsSentAgainByteForByte) {
  std::string jpeg = MakeTestJpeg(120, 90);
  jpeg.insert(2, std::string("\xFF\xFE\x00\x07note", 8));
  jpeg += std::string("behind the end\0marker", 21);
  AddPicture("b.jpg", jpeg);
  const std::string path = PicturePath("b.jpg");
  const std::string history = PicturePath("other.jpg") + "\r\n" + path + "\r\n";
  Write("Snapdeck.usd", history);
  // The text after "&" does not change what P sends.
  CgiResult r = Request("P&ignored");
  EXPECT_EQ(r.out, PictureHeader("image/jpeg") + jpeg);
  EXPECT_EQ(CommandTrace(), (std::vector<std::string>{path, "Last Image Request", "jpg", "Sending JPG " + path,
                                                     "Filename only b.jpg"}));
  EXPECT_EQ(Read("Snapdeck.usd"), history);
}

// A zero-byte .jpg still takes the JPEG route: the answer is the picture header with no body and a
// normal exit, not an exception page.
TEST_F(SendImageRequest, ZeroByteJpegIsAnEmptyPicture) {
  AddPicture("empty.jpg", "");
  Write("Snapdeck.usd", PicturePath("empty.jpg") + "\r\n");
  CgiResult r = Request("P");
  EXPECT_EQ(r.out, PictureHeader("image/jpeg"));
  EXPECT_EQ(r.exitCode, 0);
}

TEST_F(SendImageRequest, ExtensionPicksTheRouteWhateverItsLetterCase) {
  const std::string jpeg = AddJpeg("A.JPG", 40, 30);
  AddPicture("c.Jpg", jpeg);
  for (const char* name : {"A.JPG", "c.Jpg"}) {
    const std::string path = PicturePath(name);
    Write("Snapdeck.usd", path + "\r\n");
    CgiResult r = Request("P");
    EXPECT_EQ(r.out, PictureHeader("image/jpeg") + jpeg) << name;
    // The trace keeps the extension in its original case, taken here from the third character on:
    // "A.JPG" gives "JPG", "c.Jpg" gives "Jpg".
    const std::string extension = std::string(name).substr(2);
    EXPECT_EQ(CommandTrace(), (std::vector<std::string>{path, "Last Image Request", extension, "Sending JPG " + path,
                                                       std::string("Filename only ") + name}));
  }
}

// Each failing .jpg entry gets the exception page with no picture header before it, and the trace
// stops at the "Sending JPG" line, without the file name line.
TEST_F(SendImageRequest, PictureThatCannotBeLoadedGetsTheExceptionPageAndNoPictureHeader) {
  std::filesystem::create_directory(Photos() + "/dir.jpg");
  AddPicture("text.jpg", "plain text, not a picture");
  ASSERT_EQ(::mkfifo((Photos() + "/pipe.jpg").c_str(), 0600), 0);  // must not hang the request
  struct Case {
    std::string name, message;
  } cases[] = {
      {"gone.jpg", "Cannot open file " + PicturePath("gone.jpg")},
      {"dir.jpg", "Cannot open file " + PicturePath("dir.jpg")},
      {"pipe.jpg", "Cannot open file " + PicturePath("pipe.jpg")},
      {"text.jpg", "JPEG error #" + std::to_string(JERR_NO_SOI)},
  };
  // The text file's expected message is built from libjpeg's JERR_NO_SOI code, so it follows that
  // library's own error numbering.
  for (const auto& c : cases) {
    const std::string path = PicturePath(c.name);
    Write("Snapdeck.usd", path + "\r\n");
    CgiResult r = Request("P");
    EXPECT_EQ(r.out, ExceptionPage(c.message)) << c.name;
    EXPECT_EQ(CommandTrace(), (std::vector<std::string>{path, "Last Image Request", "jpg", "Sending JPG " + path}))
        << c.name;
  }
}

// The animated layout (comment, delay, an offset interlaced second frame with its own palette)
// must go out as GIF89a; the single-frame one as GIF87a. The body is not matched byte for byte but
// decoded and compared with the original on screen size, global table and frames.
TEST_F(SendImageRequest, GifEntryIsSentEncodedAnewWithTheSameFrames) {
  GifSpec animated;
  animated.globalTable = MakePalette(4);
  animated.frames.resize(2);
  animated.frames[0].comment = "first frame";
  animated.frames[0].graphicsControl = true;
  animated.frames[0].delay = 20;
  GifFrameSpec& second = animated.frames[1];
  second.left = 4;
  second.top = 3;
  second.width = 8;
  second.height = 6;
  second.localTable = MakePalette(2, 7);
  second.interlaced = true;
  GifSpec plain;
  plain.globalTable = MakePalette(8, 3);
  plain.frames.resize(1);
  struct Case {
    std::string name;
    GifSpec layout;
    std::string version;
  } cases[] = {{"anim.gif", animated, "GIF89a"}, {"plain.GIF", plain, "GIF87a"}};
  for (const auto& c : cases) {
    AddPicture(c.name, MakeGifBytes(c.layout));
    const std::string path = PicturePath(c.name);
    Write("Snapdeck.usd", path + "\r\n");
    CgiResult r = Request("P");
    EXPECT_EQ(r.Header(), "HTTP/1.0 200 OK\r\ncontent-type: image/gif") << c.name;
    // The extension is the last three characters, so "plain.GIF" traces "GIF".
    EXPECT_EQ(CommandTrace(), (std::vector<std::string>{path, "Last Image Request", c.name.substr(c.name.size() - 3),
                                                       "Sending GIF " + path, "Filename only " + c.name}));
    EXPECT_EQ(r.Body().substr(0, 6), c.version) << c.name;
    TGIFImage sent, original;
    original.LoadFromFile(Photos() + "/" + c.name);
    // The body is written to a file because TGIFImage loads from a path.
    WriteFile(Dir() + "sent.gif", r.Body());
    sent.LoadFromFile(Dir() + "sent.gif");
    EXPECT_EQ(sent.ScreenWidth(), original.ScreenWidth()) << c.name;
    EXPECT_EQ(sent.ScreenHeight(), original.ScreenHeight()) << c.name;
    EXPECT_EQ(sent.GlobalTable(), original.GlobalTable()) << c.name;
    EXPECT_EQ(sent.Frames(), original.Frames()) << c.name;
    EXPECT_EQ(sent.Frames().size(), c.layout.frames.size()) << c.name;
  }
}

// ".jpeg", no extension and ".jpg" followed by more all go the GIF way; the JPEG bytes then fail
// the GIF signature check, and the exception page follows the "Sending GIF" line.
TEST_F(SendImageRequest, EveryOtherExtensionTakesTheGifRoute) {
  const std::string jpeg = MakeTestJpeg(40, 30);
  for (const char* name : {"photo.jpeg", "noext", "x.jpg.bak"}) {
    AddPicture(name, jpeg);
    const std::string path = PicturePath(name);
    Write("Snapdeck.usd", path + "\r\n");
    CgiResult r = Request("P");
    EXPECT_EQ(r.out, ExceptionPage("Invalid GIF signature")) << name;
    ASSERT_FALSE(TraceLines().empty());
    EXPECT_EQ(TraceLines().back(), "Sending GIF " + path) << name;
  }
}

}  // namespace
