#include "selection/random_image.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <unordered_map>
#include <vector>

#include "common/trace_log.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "platform/random.h"
#include "selection/history.h"
#include "selection/photo_dir_list.h"

namespace {

// A picture whose lower-cased name holds this is never chosen on merit.
constexpr const char* kNameMarker = "tpix";
// A picture needs more pixels than this.
constexpr std::int32_t kSmallestPixelCount = 25000;
// Tries that consult the history; the try after them takes any picture
// passing the name and size rules, the one after that whatever it drew.
constexpr int kTriesWithHistory = 100;
constexpr int kLastTry = 101;  // counted from 0

// One listing of a pattern; the count and the n-th lookup of one try both
// read it, so they agree even when the directory changes in between.
using Listing = std::vector<std::string>;

// The listing of the last pattern asked for, kept for the tries of one
// request: a folder of many pictures is listed once, not twice per try.
// Another pattern (a directory drawn anew when none is remembered) is listed
// afresh and replaces it.
class ListingOfRequest {
 public:
  const Listing& For(const std::string& pattern) {
    if (!listed_ || pattern != pattern_) {
      names_ = FindMatchingNames(pattern);
      pattern_ = pattern;
      listed_ = true;
    }
    return names_;
  }

 private:
  bool listed_ = false;
  std::string pattern_;
  Listing names_;
};

// Pixel counts of the pictures already drawn in this request; a picture
// drawn again is not read again.
class PixelCountsOfRequest {
 public:
  std::int32_t For(const std::string& path) {
    auto known = counts_.find(path);
    if (known != counts_.end()) return known->second;
    const std::int32_t pixels = ImagePixelCount(path);
    counts_.emplace(path, pixels);
    return pixels;
  }

 private:
  std::unordered_map<std::string, std::int32_t> counts_;
};

void CountIn(const Listing& names, std::int32_t& counter) {
  counter += static_cast<std::int32_t>(names.size());
}

std::string NthIn(const Listing& names, std::uint16_t n, std::int32_t& counter) {
  if (n == 0) return {};
  for (std::size_t i = 0; i < names.size(); ++i) {
    ++counter;
    if (i + 1 == n) return names[i];
  }
  return {};
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

void CountMatches(const std::string& pattern, std::int32_t& counter) {
  CountIn(FindMatchingNames(pattern), counter);
}

std::string FindNthMatch(const std::string& pattern, std::uint16_t n, std::int32_t& counter) {
  return NthIn(FindMatchingNames(pattern), n, counter);
}

std::string SelectRandomImage() {
  Rng().Randomize();
  TraceLog("Select request");

  ListingOfRequest listings;
  PixelCountsOfRequest pixelCounts;
  std::string dir, name;
  int tries = 0;
  bool done = false;
  while (!done) {
    dir = GetPhotoDir();
    const std::string pattern = dir + kPicturePattern;
    TraceLog("Selected directory " + pattern);
    const Listing& listing = listings.For(pattern);
    std::int32_t found = 0;
    CountIn(listing, found);
    if (found > std::numeric_limits<std::uint16_t>::max()) throw ERangeError();
    const std::uint16_t count = static_cast<std::uint16_t>(found);
    TraceLog("File Count " + std::to_string(count));
    const std::uint16_t drawn = static_cast<std::uint16_t>(Rng().Random(count) + 1);
    TraceLog("Selected # " + std::to_string(drawn));

    // The directory is asked for again; it is the same one unless no
    // directory was remembered, and then the listing is taken anew.
    dir = GetPhotoDir();
    std::int32_t visited = 0;
    name = NthIn(listings.For(dir + kPicturePattern), drawn, visited);
    if (name.empty()) {
      TraceLog("File Select Error");
      return {};
    }

    const std::int32_t pixels = pixelCounts.For(dir + name);
    TraceLog(dir + name + "=" + std::to_string(pixels) + " bytes");
    done = Lower(name).find(kNameMarker) == std::string::npos && pixels > kSmallestPixelCount;
    if (done && tries < kTriesWithHistory) done = !IsInHistory(dir + name);
    if (tries >= kLastTry) done = true;
    ++tries;
  }
  TraceLog("Tried " + std::to_string(tries) + " times for unique file");
  return dir + name;
}
