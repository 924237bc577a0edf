// The committed fuzz seeds are the reading cases: one file a case without
// stand-ins, named after it, holding its input bytes, and no other file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "support/reading_cases.h"
#include "support/text.h"

namespace pathcount {
namespace {

const char* const regenerate =
    "; rewrite them with build/<preset>/tests/write_fuzz_seeds fuzz/corpus (git rm the strays)";

TEST(FuzzSeeds, AreTheReadingCases) {
  const std::filesystem::path dir = std::filesystem::path(PATHCOUNT_SOURCE_DIR) / "fuzz" / "corpus";
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  std::set<std::string> expected;
  for (const testing::reading_case& c : testing::seed_cases()) {
    expected.insert(c.name);
    std::ifstream in(dir / c.name, std::ios::binary);
    EXPECT_TRUE(in.good()) << "no seed " << c.name << regenerate;
    if (!in) continue;
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(testing::printable(bytes), testing::printable(c.input))
        << "seed " << c.name << " differs from its case" << regenerate;
  }
  EXPECT_GT(expected.size(), 100u);  // the table's cases, not a few
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(expected.count(name) == 1)
        << "seed " << name << " is no reading case" << regenerate;
  }
}

}  // namespace
}  // namespace pathcount
