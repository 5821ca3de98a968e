/*
 * Table-driven test: each case loads QueryRest, takes the letter, then the listed tokens in turn,
 * and checks what remains.
 */
#include "front/query_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "front/banner_unit.h"

namespace {

// tokens lists the results of successive calls; restAfter is QueryRest after the last one.
struct QueryCase {
  std::string query;
  char letter;
  std::vector<std::string> tokens;  // successive NextQueryToken results
  std::string restAfter;
};

TEST(QueryReader, HandsOutLetterAndTokens) {
  // 300 characters. After the first "&", the 255-character window holds the 250 'a', the inner "&"
  // and four 'b'. The tokens are therefore the run of 'a', then "bbbb", and the remaining 'b' and
  // "&tail" are lost.
  const std::string long300 = std::string(250, 'a') + "&" + std::string(49, 'b');
  const QueryCase cases[] = {
      {R"(I&D:\Photos\Cats)", 'I', {R"(D:\Photos\Cats)", ""}, ""},
      {"I", 'I', {"", ""}, ""},
      {R"(ID:\Photos)", 'I', {R"(D:\Photos)", R"(D:\Photos)"}, R"(D:\Photos)"},
      {R"(I&D:\Photos&more)", 'I', {R"(D:\Photos)", "more", ""}, ""},
      {R"(Z&300x200&D:\Photos)", 'Z', {"300x200", R"(D:\Photos)"}, ""},
      {R"(Zabc&640x480&D:\Photos)", 'Z', {"640x480", R"(D:\Photos)"}, ""},
      {R"(Z&&D:\Photos)", 'Z', {"", R"(D:\Photos)"}, ""},
      {"Z300x200", 'Z', {"300x200", "300x200"}, "300x200"},
      {"", ' ', {"", ""}, ""},
      {"I&a&&b&", 'I', {"a", "", "b", "", ""}, ""},
      {R"(I&D:\My%20Photos+x y)", 'I', {R"(D:\My%20Photos+x y)"}, ""},
      // Only the 255 characters after the first "&" are seen.
      {"I&" + long300 + "&tail", 'I', {std::string(250, 'a'), std::string(4, 'b'), ""}, ""},
      {"I&" + std::string(300, 'x'), 'I', {std::string(255, 'x'), ""}, ""},
  };
  for (const auto& c : cases) {
    QueryRest = c.query;
    EXPECT_EQ(NextQueryChar(), c.letter) << c.query;
    for (std::size_t i = 0; i < c.tokens.size(); ++i) EXPECT_EQ(NextQueryToken(), c.tokens[i]) << c.query << " #" << i;
    EXPECT_EQ(QueryRest, c.restAfter) << c.query;
  }
}

// A one-letter query leaves QueryRest empty, and a second letter read gives the blank.
TEST(QueryReader, LetterOfOneCharacterQueryEmptiesTheRest) {
  QueryRest = "C";
  EXPECT_EQ(NextQueryChar(), 'C');
  EXPECT_EQ(QueryRest, "");
  EXPECT_EQ(NextQueryChar(), ' ');
}

}  // namespace
