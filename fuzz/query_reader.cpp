// The query reader and the box size reader over any query string.
#include <string>

#include "delivery/box_size.h"
#include "front/banner_unit.h"
#include "front/query_reader.h"
#include "fuzz_targets.h"

int FuzzQueryReader(const std::uint8_t* data, std::size_t size) {
  const std::string query(reinterpret_cast<const char*>(data), size);
  QueryRest = query;
  const char letter = NextQueryChar();
  FUZZ_CHECK(query.empty() ? letter == ' ' : letter == query[0]);
  const std::string rest = QueryRest;

  const std::string first = NextQueryToken();
  const std::string second = NextQueryToken();
  const std::string third = NextQueryToken();
  if (rest.find('&') == std::string::npos) {
    // Without "&" every call hands out the whole remainder and keeps it.
    FUZZ_CHECK(first == rest && second == rest && third == rest && QueryRest == rest);
  } else {
    // Everything comes from the 255 characters after the first "&".
    const std::string window = rest.substr(rest.find('&') + 1, 255);
    FUZZ_CHECK(window.compare(0, first.size(), first) == 0);
    FUZZ_CHECK(first.size() + second.size() + third.size() <= window.size());
    FUZZ_CHECK(first.find('&') == std::string::npos && second.find('&') == std::string::npos);
    FUZZ_CHECK(QueryRest.size() <= 255);
  }

  const BoxSize box = ReadBoxSize(first);
  if (first.find_first_of("xX") == std::string::npos) FUZZ_CHECK(box.width == 320 && box.height == 240);
  // A number that converts, written back in decimal, converts to itself.
  for (const std::string& text : {first, second}) {
    if (std::optional<std::int32_t> value = ConvertInteger(text))
      FUZZ_CHECK(ConvertInteger(std::to_string(*value)) == value);
  }
  QueryRest.clear();
  return 0;
}
