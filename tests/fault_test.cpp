// Faults in the files around a request: a full disk under the program
// directory, a history that is a directory, a photo folder that goes away,
// pictures that cannot be read.  Each request ends in the page that its
// case calls for, with exit code 0, and leaves every file of the program
// directory whole.
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "support/picture_factory.h"
#include "support/photo_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string kNoImages = ApologyBody("No Images Found");

class FaultCases : public PhotoFolderTest {
 protected:
  FaultCases() {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      pictures_.insert(AddJpeg(name, 200 + static_cast<int>(pictures_.size()), 150));
      paths_.insert(PicturePath(name));
    }
  }

  // What a request may answer: a picture of the folder (I, P), a JPEG (Z),
  // a page, or the exception page.  Answers a short description.
  std::string Kind(const std::string& query, const CgiResult& r) const {
    EXPECT_EQ(r.exitCode, 0) << query;
    if (r.out.rfind(PictureHeader("image/jpeg"), 0) == 0) {
      if (query[0] != 'Z') {
        EXPECT_TRUE(pictures_.count(r.Body())) << query << ": not a picture of the folder";
      }
      return "picture";
    }
    if (r.out.find("<html><body>Unhandled Exception: ") != std::string::npos) {
      EXPECT_EQ(r.Header(), "HTTP/1.0 200 OK\r\ncontent-type: text/html") << query;
      return "exception";
    }
    EXPECT_TRUE(r.out.rfind("HTTP/1.0 200 OK\r\ncontent-type: text/html\r\ncontent-length: ", 0) == 0) << query;
    return "page";
  }

  // Every file of the program directory in `dir` that outlives a request is
  // whole: the history and the trace end in CR LF, the history holds
  // picture paths only, and no temporary copy is left behind.  (Command Z's
  // t_SendImage.* are scratch files that every Z request writes anew: one
  // whose writing failed for want of space may be short.)
  void ExpectWholeFiles(const std::string& dir) const {
    for (const char* name : {"Snapdeck.usd", "Snapdeck.tst"}) {
      if (!fs::is_regular_file(dir + name)) continue;
      const std::string text = ReadFile(dir + name);
      if (!text.empty()) {
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << name << " ends in a broken line";
      }
    }
    if (fs::is_regular_file(dir + "Snapdeck.usd")) {
      for (const std::string& line : SplitCrLf(ReadFile(dir + "Snapdeck.usd")))
        EXPECT_TRUE(paths_.count(line)) << "history line: " << line;
    }
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_FALSE(name.ends_with(".tmp") || name.ends_with("tmp")) << "left behind: " << name;
    }
  }

  std::set<std::string> pictures_, paths_;
};

// A tmpfs mounted for one test, unmounted at its end.
class SmallDisk {
 public:
  SmallDisk(const std::string& at, std::size_t bytes) : at_(at) {
    fs::create_directory(at);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=755";
    if (::mount("tmpfs", at.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) error_ = errno;
  }
  ~SmallDisk() {
    if (!error_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  int Error() const { return error_; }

 private:
  std::string at_;
  int error_ = 0;
};

TEST_F(FaultCases, FullDiskLeavesEveryFileWhole) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs for the program directory needs root";
  const std::string dir = Dir() + "disk/";
  const std::size_t program = fs::file_size(Program());
  SmallDisk disk(dir, program + 256 * 1024);
  if (disk.Error()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(disk.Error());
  fs::copy_file(Program(), dir + "snapdeck");
  WriteFile(dir + "Photodirs.txt", Photos() + "\r\n");

  // Fill the disk, then free a few pages at a time.
  const int filler = ::open((dir + "filler").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(filler, 0);
  const std::string page(4096, 'f');
  off_t size = 0;
  while (::write(filler, page.data(), page.size()) == static_cast<ssize_t>(page.size())) size += 4096;
  ASSERT_EQ(errno, ENOSPC);

  std::map<std::string, int> kinds;
  for (int pages : {0, 1, 2, 4, 8, 16, 32}) {
    size -= pages * 4096;
    ASSERT_EQ(::ftruncate(filler, size), 0);
    for (const char* query : {"I", "Z&100x80", "P", "C", "S", "L", "Z&640x480", "I"}) {
      CgiResult r = RunProgram(dir + "snapdeck", CgiEnvironment(query));
      ++kinds[Kind(query, r)];
      ExpectWholeFiles(dir);
    }
  }
  ::close(filler);
  // Some requests failed for want of space, later ones got through.
  EXPECT_GT(kinds["exception"], 0);
  EXPECT_GT(kinds["picture"], 0);
  EXPECT_GT(kinds["page"], 0);
}

TEST_F(FaultCases, HistoryThatIsADirectory) {
  fs::create_directory(Dir() + "Snapdeck.usd");
  for (const char* query : {"I", "Z"}) {
    CgiResult r = Request(query);
    EXPECT_EQ(r.out, ExceptionPage("File access denied")) << query;
    ExpectWholeFiles(Dir());
  }
  EXPECT_EQ(Request("P").out, HtmlResponse(kNoImages));
  EXPECT_TRUE(fs::is_directory(Dir() + "Snapdeck.usd"));
}

TEST_F(FaultCases, PhotoFolderRemovedBetweenRequests) {
  CgiResult first = Request("I");
  EXPECT_EQ(Kind("I", first), "picture");
  fs::remove_all(Photos());
  EXPECT_EQ(Request("I").out, HtmlResponse(kNoImages));
  EXPECT_EQ(Request("Z&100x100").out, HtmlResponse(kNoImages));
  // P sends what the history names, which is gone now.
  EXPECT_EQ(Request("P").out, ExceptionPage("Cannot open file " + HistoryLines().back()));
  EXPECT_EQ(Kind("C", Request("C")), "page");
  ExpectWholeFiles(Dir());
}

TEST_F(FaultCases, PicturesThatCannotBeRead) {
  fs::remove_all(Photos());
  fs::create_directory(Photos());
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  } cases[] = {
      {"dangling.jpg", [](const std::string& path) { fs::create_symlink("/nonexistent/picture.jpg", path); }},
      {"folder.jpg", [](const std::string& path) { fs::create_directory(path); }},
      {"fifo.jpg", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
  };
  for (const Case& c : cases) {
    const std::string path = Photos() + "/" + c.name;
    c.make(path);
    paths_.insert(PicturePath(c.name));
    for (const char* query : {"I", "Z"}) {
      fs::remove(Dir() + "Snapdeck.usd");
      EXPECT_EQ(Request(query).out, ExceptionPage("Cannot open file " + PicturePath(c.name))) << c.name << " " << query;
    }
    Write("Snapdeck.usd", PicturePath(c.name) + "\r\n");
    EXPECT_EQ(Request("P").out, ExceptionPage("Cannot open file " + PicturePath(c.name))) << c.name;
    fs::remove(path);
    ExpectWholeFiles(Dir());
  }
  if (::geteuid() != 0) {  // root reads any file
    AddJpeg("locked.jpg", 200, 150);
    fs::permissions(Photos() + "/locked.jpg", fs::perms::none);
    EXPECT_EQ(Request("I").out, ExceptionPage("Cannot open file " + PicturePath("locked.jpg")));
  }
}

}  // namespace
