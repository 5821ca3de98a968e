// Every committed fuzz corpus file, the inputs that once broke something
// among them, goes once through its fuzz target's body.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>

#include "fuzz_targets.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

// Test names and messages show the target by its name.
void PrintTo(const FuzzTarget& target, std::ostream* out) { *out << target.name; }

namespace {

class FuzzCorpus : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzCorpus, EveryFileRunsThroughItsTarget) {
  const fs::path folder = fs::path(SNAPDECK_SOURCE_DIR) / "fuzz" / "corpus" / GetParam().name;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty()) << "no corpus in " << folder;
  for (const fs::path& file : files) {
    // A broken rule aborts the run; the last name printed is the input.
    std::cerr << "fuzz input " << file.filename().string() << "\n";
    const std::string bytes = ReadFile(file.string());
    EXPECT_EQ(GetParam().body(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(kFuzzTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
