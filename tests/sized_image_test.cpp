// Command Z as a web server runs it: the chosen picture fitted to the box
// of the query, checked on the JPEG that is sent and on t_bmpimage.bmp.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>
#include <tuple>

#include "support/picture_factory.h"
#include "support/photo_folder.h"

namespace {

const std::string kJpegHeader = PictureHeader("image/jpeg");

// What the frame header of a JPEG says.
struct JpegFrame {
  int marker = 0;  // 0xC0 baseline, 0xC2 progressive, ...
  int width = 0, height = 0, components = 0;
};

// Walks the marker segments up to the first frame header.
JpegFrame ReadJpegFrame(const std::string& bytes) {
  auto byte = [&](std::size_t at) { return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0; };
  std::size_t at = 2;
  while (at + 9 < bytes.size() && byte(at) == 0xFF) {
    const int marker = byte(at + 1);
    const std::size_t length = byte(at + 2) << 8 | byte(at + 3);
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return {marker, byte(at + 7) << 8 | byte(at + 8), byte(at + 5) << 8 | byte(at + 6), byte(at + 9)};
    at += 2 + length;
  }
  ADD_FAILURE() << "no frame header in " << bytes.size() << " bytes";
  return {};
}

// The size and depth a BMP file's info header gives.
struct BmpInfo {
  int width = 0, height = 0, bits = 0;
};

BmpInfo ReadBmpInfo(const std::string& bytes) {
  auto word = [&](std::size_t at, int n) {
    long value = 0;
    for (int i = n - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<int>(value);
  };
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  return {word(18, 4), word(22, 4), word(28, 2)};
}

// The JPEG bytes with the frame header claiming another size.
std::string WithFrameSize(std::string jpeg, int width, int height) {
  const std::size_t sof = jpeg.find("\xFF\xC0");
  jpeg[sof + 5] = static_cast<char>(height >> 8);
  jpeg[sof + 6] = static_cast<char>(height & 0xFF);
  jpeg[sof + 7] = static_cast<char>(width >> 8);
  jpeg[sof + 8] = static_cast<char>(width & 0xFF);
  return jpeg;
}

std::set<std::tuple<int, int, int>> ColoursOf(const TBitmap& bitmap) {
  std::set<std::tuple<int, int, int>> colours;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      TRGB c = bitmap.GetPixel(x, y);
      colours.insert({c.r, c.g, c.b});
    }
  return colours;
}

class SizedImageTest : public PhotoFolderTest {
 protected:
  // Makes `bytes` the only picture of the photo folder, under a name that
  // the history does not hold yet; answers the path the program uses.
  std::string OnlyPicture(const std::string& bytes, const std::string& name = "") {
    for (const auto& entry : std::filesystem::directory_iterator(Photos())) std::filesystem::remove(entry.path());
    const std::string file = name.empty() ? "p" + std::to_string(++pictures_) + ".jpg" : name;
    AddPicture(file, bytes);
    return PicturePath(file);
  }

  // Runs command Z and checks that the answer is the JPEG just written to
  // t_SendImage.jpg; answers its frame header.
  JpegFrame SizedJpeg(const std::string& query) {
    const CgiResult r = Request(query);
    EXPECT_EQ(r.Header() + "\r\n\r\n", kJpegHeader) << query << ": " << r.out.substr(0, 300);
    EXPECT_EQ(r.Body(), Read("t_SendImage.jpg")) << query;
    return ReadJpegFrame(r.Body());
  }

 private:
  int pictures_ = 0;
};

struct FitCase {
  int width, height;      // of the source
  std::string query;
  int sentWidth, sentHeight;
  int bmpBits;            // 24 scaled only, 16 cut
};

TEST_F(SizedImageTest, FitsThePictureIntoTheBox) {
  const FitCase cases[] = {
      {400, 300, "Z", 319, 240, 24},          {640, 480, "Z&320x240", 319, 240, 24},
      {1024, 768, "Z&&", 319, 240, 24},       {300, 400, "Z", 180, 240, 24},
      {1000, 500, "Z", 320, 240, 16},         {200, 100, "Z", 320, 160, 24},
      {800, 600, "Z&640x480", 639, 480, 24},  {400, 300, "Z&500x300", 399, 300, 24},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.query);
    OnlyPicture(MakeJpegBytes({.width = c.width, .height = c.height}));
    const JpegFrame frame = SizedJpeg(c.query);
    EXPECT_EQ(frame.width, c.sentWidth);
    EXPECT_EQ(frame.height, c.sentHeight);
    const BmpInfo bmp = ReadBmpInfo(Read("t_bmpimage.bmp"));
    EXPECT_EQ(bmp.width, c.sentWidth);
    EXPECT_EQ(bmp.height, c.sentHeight);
    EXPECT_EQ(bmp.bits, c.bmpBits);
    // ImageMagick decodes what was sent to the size its header gives.
    EXPECT_EQ(RunCommand("identify -format '%w %h' '" + Dir() + "t_SendImage.jpg'"),
              std::to_string(c.sentWidth) + " " + std::to_string(c.sentHeight));
  }
}

TEST_F(SizedImageTest, PicturesFittedToNothingAreEmptyBodies) {
  // 10000x10 searches down to height 0; 10x10000 scales to width 0.
  for (auto [width, height] : {std::pair{10000, 10}, std::pair{10, 10000}}) {
    OnlyPicture(MakeJpegBytes({.width = width, .height = height}));
    const CgiResult r = Request("Z");
    EXPECT_EQ(r.out, kJpegHeader) << width << "x" << height;
    EXPECT_EQ(Read("t_SendImage.jpg"), "");
    EXPECT_EQ(ReadBmpInfo(Read("t_bmpimage.bmp")).width, 0);
  }
  // A zero-byte picture, taken on the last try, holds nothing to fit.
  OnlyPicture("");
  const CgiResult r = Request("Z");
  EXPECT_EQ(r.out, kJpegHeader);
  const std::vector<std::string> trace = TraceLines();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "Tried 102 times for unique file"), trace.end());
}

TEST_F(SizedImageTest, GreySourcesKeepEightBitsAndAreSentInColour) {
  OnlyPicture(MakeJpegBytes({.width = 400, .height = 300, .grey = true}));
  const JpegFrame frame = SizedJpeg("Z");
  EXPECT_EQ(frame.components, 3);
  EXPECT_EQ(frame.width, 319);
  const BmpInfo bmp = ReadBmpInfo(Read("t_bmpimage.bmp"));
  EXPECT_EQ(bmp.bits, 8);
  // Its palette holds grey levels only.
  const ImageMagickPicture picture = ReadWithImageMagick(Dir() + "t_bmpimage.bmp");
  ASSERT_EQ(picture.width, 319);
  for (const TRGB& c : picture.pixels) ASSERT_TRUE(c.r == c.g && c.g == c.b);

  // Cut, it becomes 5-6-5 like any other.
  OnlyPicture(MakeJpegBytes({.width = 1000, .height = 500, .grey = true}));
  EXPECT_EQ(SizedJpeg("Z").components, 3);
  EXPECT_EQ(ReadBmpInfo(Read("t_bmpimage.bmp")).bits, 16);
}

TEST_F(SizedImageTest, ProgressiveSourcesAreSentProgressive) {
  for (bool progressive : {true, false}) {
    for (const char* query : {"Z", "Z&1000x800"}) {  // scaled down, enlarged
      OnlyPicture(MakeJpegBytes({.width = 400, .height = 300, .progressive = progressive}));
      EXPECT_EQ(SizedJpeg(query).marker, progressive ? 0xC2 : 0xC0) << query;
    }
  }
}

TEST_F(SizedImageTest, StretchingTakesSourcePixelsWithoutAveraging) {
  const std::string source = MakeJpegBytes({.width = 100, .height = 80, .quality = 75, .subsampling = JpegSubsampling::s444});
  WriteFile(Dir() + "source.jpg", source);
  const auto colours = ColoursOf(DecodeJpegFile(Dir() + "source.jpg"));
  // Enlarged to 300x240; shrunk to 40x32.
  for (auto [query, width] : {std::pair{"Z", 300}, std::pair{"Z&40x32", 40}}) {
    OnlyPicture(source);
    SizedJpeg(query);
    ASSERT_EQ(ReadBmpInfo(Read("t_bmpimage.bmp")).bits, 24);
    const ImageMagickPicture fitted = ReadWithImageMagick(Dir() + "t_bmpimage.bmp");
    ASSERT_EQ(fitted.width, width);
    for (int y = 0; y < fitted.height; ++y)
      for (int x = 0; x < fitted.width; ++x) {
        const TRGB c = fitted.At(x, y);
        ASSERT_TRUE(colours.count({c.r, c.g, c.b})) << query << " at " << x << "," << y;
      }
  }
}

struct SizeTextCase {
  std::string query;
  int width, height;
};

TEST_F(SizedImageTest, ReadsTheSizeText) {
  // The source is 400x300: a box of its shape or taller than it gives its
  // height; a box narrower than the scaled width gives the left part.
  const SizeTextCase cases[] = {
      {"Z&200X150", 199, 150},
      {"Z&x150", 199, 150},               // no width: 320
      {"Z&200x150px", 200, 240},          // unit behind the height: 240
      {"Z&200x00000000001234", 1, 1},     // the first ten characters: 0, raised to 1
      {"Z&200xx1F", 41, 31},              // hexadecimal height
      {"Z&-5x-7", 1, 1},                  // negative numbers: raised to 1
      {"Z&-5x150", 1, 150},
      {"Z&$C8x$96", 199, 150},
      {"Z&nonsense", 319, 240},           // no x at all
      {"Z&200x150&", 199, 150},           // an empty directory after it
  };
  for (const SizeTextCase& c : cases) {
    OnlyPicture(MakeJpegBytes({.width = 400, .height = 300}));
    const JpegFrame frame = SizedJpeg(c.query);
    EXPECT_EQ(std::tie(frame.width, frame.height), std::tie(c.width, c.height)) << c.query;
    const std::vector<std::string> trace = TraceLines();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "Dir count 1"), trace.end()) << c.query;
  }
}

TEST_F(SizedImageTest, SizeTextWithoutAmpersandIsAlsoTheRequestedDirectory) {
  // "Z120x90": both tokens are "120x90", which would compete with the
  // listed folder, but it lies inside no listed folder: it is refused, and
  // the listed folder's picture comes out.
  OnlyPicture(MakeJpegBytes({.width = 400, .height = 300}));
  const CgiResult r = Request("Z120x90");
  const std::vector<std::string> trace = TraceLines();
  EXPECT_NE(std::find(trace.begin(), trace.end(), "Requested directory refused 120x90"), trace.end());
  EXPECT_NE(std::find(trace.begin(), trace.end(), "Dir count 1"), trace.end());
  ASSERT_EQ(r.Header() + "\r\n\r\n", kJpegHeader);
  const JpegFrame frame = ReadJpegFrame(r.Body());
  EXPECT_EQ(std::pair(frame.width, frame.height), std::pair(119, 90));
}

TEST_F(SizedImageTest, TraceEndsWithTheTemporaryFileAndHistoryHasTheSource) {
  const std::string source = MakeJpegBytes({.width = 400, .height = 300});
  const std::string path = OnlyPicture(source, "Holiday.Jpg");
  SizedJpeg("Z&160x120");
  std::vector<std::string> trace = TraceLines();
  ASSERT_GE(trace.size(), 4u);
  const std::vector<std::string> last(trace.end() - 4, trace.end());
  EXPECT_EQ(last, (std::vector<std::string>{path, "Jpg", "Sending JPG " + Dir() + "t_SendImage.jpg",
                                            "Filename only t_SendImage.jpg"}));
  EXPECT_EQ(Read("Snapdeck.usd"), path + "\r\n");
  // Command P then sends the chosen picture, unscaled.
  EXPECT_EQ(Request("P").out, kJpegHeader + source);

  // No picture: the empty path line, then the apology.
  std::filesystem::remove(Photos() + "/Holiday.Jpg");
  const CgiResult r = Request("Z");
  EXPECT_EQ(r.out, HtmlResponse(ApologyBody("No Images Found")));
  trace = TraceLines();
  EXPECT_EQ(trace.back(), "");
}

TEST_F(SizedImageTest, OversizedPicturesAndBoxesEndWithTheExceptionPage) {
  struct Case {
    std::string picture;
    std::string query;
    std::string message;
  };
  const std::string small = MakeJpegBytes({.width = 400, .height = 300});
  const Case cases[] = {
      // The headers claim 200 million pixels: refused before decoding.
      {WithFrameSize(small, 20000, 10000), "Z", "Picture too large: 20000 x 10000 pixels"},
      {small, "Z&100000x100000", "Picture too large: 99999 x 75000 pixels"},
      {small, "Z&320x2147483647", "Range check error"},
  };
  for (const Case& c : cases) {
    const std::string path = OnlyPicture(c.picture);
    const CgiResult r = Request(c.query);
    EXPECT_EQ(r.out, ExceptionPage(c.message)) << c.query;
    // The history already holds the chosen picture.
    EXPECT_EQ(HistoryLines().back(), path);
  }
}

TEST_F(SizedImageTest, TemporaryFileThatCannotBeCreatedIsNamed) {
  for (const char* name : {"t_bmpimage.bmp", "t_SendImage.jpg"}) {
    OnlyPicture(MakeJpegBytes({.width = 400, .height = 300}));
    std::filesystem::remove(Dir() + "t_bmpimage.bmp");
    std::filesystem::create_directory(Dir() + name);
    const CgiResult r = Request("Z");
    EXPECT_EQ(r.out, ExceptionPage("Cannot create file " + Dir() + name));
    std::filesystem::remove(Dir() + name);
  }
}

TEST_F(SizedImageTest, ConcurrentRequestsEachGetTheirOwnBox) {
  // A 2:1 picture: a box of height h (below 200) and ample width gives 2h x h.
  const std::string picture = MakeJpegBytes({.width = 400, .height = 200});
  for (int i = 0; i < 40; ++i) AddPicture("c" + std::to_string(i) + ".jpg", picture);
  constexpr int kProcesses = 8;
  for (int round = 0; round < 4; ++round) {
    std::vector<CgiResult> results(kProcesses);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProcesses; ++p)
      threads.emplace_back([&, p] {
        results[p] = RunProgram(Program(), CgiEnvironment("Z&1000x" + std::to_string(40 + 10 * p)));
      });
    for (std::thread& t : threads) t.join();
    for (int p = 0; p < kProcesses; ++p) {
      ASSERT_EQ(results[p].Header() + "\r\n\r\n", kJpegHeader) << results[p].out.substr(0, 300);
      const JpegFrame frame = ReadJpegFrame(results[p].Body());
      EXPECT_EQ(std::pair(frame.width, frame.height), std::pair(2 * (40 + 10 * p), 40 + 10 * p))
          << "round " << round << ", process " << p;
    }
  }
}

}  // namespace
