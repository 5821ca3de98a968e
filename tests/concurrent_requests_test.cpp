// Many command I requests at once against one program directory: the
// history keeps every appended line whole, also while lookups trim it.
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "platform/text_file.h"
#include "support/picture_factory.h"
#include "support/photo_folder.h"

namespace {

constexpr int kProcesses = 8;
constexpr int kRequestsEach = 20;

class ConcurrentRequests : public PhotoFolderTest {
 protected:
  ConcurrentRequests() {
    const std::string jpeg = MakeTestJpeg(160, 160);  // 25600 pixels: passes the size rule
    for (int i = 0; i < 200; ++i) {
      const std::string name = "p" + std::to_string(i) + ".jpg";
      AddPicture(name, jpeg);
      paths_.insert(PicturePath(name));
    }
    response_ = PictureHeader("image/jpeg") + jpeg;
  }

  // Runs the requests from kProcesses threads at once; answers the
  // responses that were not the picture.
  std::vector<std::string> RunAll(int requestsEach = kRequestsEach) {
    std::vector<std::vector<std::string>> wrong(kProcesses);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProcesses; ++p)
      threads.emplace_back([this, p, requestsEach, &wrong] {
        for (int i = 0; i < requestsEach; ++i) {
          CgiResult r = RunProgram(Program(), CgiEnvironment("I"));
          if (r.out != response_ || r.exitCode != 0) wrong[p].push_back(r.out.substr(0, 300));
        }
      });
    for (std::thread& t : threads) t.join();
    std::vector<std::string> all;
    for (const auto& w : wrong) all.insert(all.end(), w.begin(), w.end());
    return all;
  }

  std::set<std::string> paths_;
  std::string response_;
};

TEST_F(ConcurrentRequests, EveryRequestAddsOneWholeLine) {
  EXPECT_EQ(RunAll(), std::vector<std::string>{});
  const std::string history = Read("Snapdeck.usd");
  ASSERT_EQ(history.substr(history.size() - 2), "\r\n");
  const std::vector<std::string> lines = SplitCrLf(history);
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(kProcesses * kRequestsEach));
  for (const std::string& line : lines) EXPECT_TRUE(paths_.count(line)) << line;
  EXPECT_FALSE(Exists("Snapdeck.usdtmp"));
}

// Numbers of the lines that begin with `prefix`, in file order.
std::vector<int> Numbered(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<int> numbers;
  for (const std::string& line : lines)
    if (line.rfind(prefix, 0) == 0) numbers.push_back(std::stoi(line.substr(prefix.size())));
  return numbers;
}

// True when the numbers run without a gap and end at `last`.
bool RunsUpTo(const std::vector<int>& numbers, int last) {
  for (std::size_t i = 0; i < numbers.size(); ++i)
    if (numbers[i] != last - static_cast<int>(numbers.size() - 1 - i)) return false;
  return true;
}

TEST_F(ConcurrentRequests, TrimsLoseNoAppendedLine) {
  constexpr int kOld = 170;
  std::string history;
  for (int i = 1; i <= kOld; ++i) history += "old " + std::to_string(i) + "\r\n";
  Write("Snapdeck.usd", history);

  // Besides the requests, one more writer appends numbered lines the way
  // the history is appended to, so that trims come often and a line lost
  // to a trim shows as a gap in the numbers.
  std::atomic<bool> stop{false};
  int extras = 0;
  std::thread writer([&] {
    while (!stop) {
      AppendTextLine(Dir() + "Snapdeck.usd", "extra " + std::to_string(++extras));
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  });
  // More requests than above: each trim is a chance to lose a line.
  constexpr int kRequestsEachHere = 60;
  const std::vector<std::string> wrong = RunAll(kRequestsEachHere);
  stop = true;
  writer.join();
  EXPECT_EQ(wrong, std::vector<std::string>{});

  const std::vector<std::string> lines = HistoryLines();
  // A trim takes exactly 25 lines from the front and nothing else removes
  // a line: what is left is all that was written less whole trims.
  const int written = kOld + kProcesses * kRequestsEachHere + extras;
  const int trims = (written - static_cast<int>(lines.size())) / 25;
  EXPECT_GE(trims, 1);
  EXPECT_EQ(static_cast<int>(lines.size()), written - 25 * trims);
  // Lines go from the front only: of each writer's lines, the newest are
  // left, in order and without a gap.
  EXPECT_TRUE(RunsUpTo(Numbered(lines, "old "), kOld)) << testing::PrintToString(Numbered(lines, "old "));
  EXPECT_TRUE(RunsUpTo(Numbered(lines, "extra "), extras)) << testing::PrintToString(Numbered(lines, "extra "));
  for (const std::string& line : lines)
    EXPECT_TRUE(paths_.count(line) || line.rfind("old ", 0) == 0 || line.rfind("extra ", 0) == 0) << line;
  EXPECT_FALSE(Exists("Snapdeck.usdtmp"));
}

}  // namespace
