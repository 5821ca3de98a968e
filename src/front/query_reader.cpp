/*
 * Both readers consume the global QueryRest, so the letter must be taken before the tokens.
 */
#include "front/query_reader.h"

#include "front/banner_unit.h"

char NextQueryChar() {
  if (QueryRest.empty()) return ' ';
  char c = QueryRest.front();
  QueryRest.erase(0, 1);
  return c;
}

std::string NextQueryToken() {
  std::string::size_type amp = QueryRest.find('&');
  if (amp == std::string::npos) return QueryRest;
  std::string window = QueryRest.substr(amp + 1, 255);
  std::string::size_type next = window.find('&');
  if (next == std::string::npos) {
    QueryRest.clear();
    return window;
  }
  // The '&' stays at the front for the next call: "&a&b" gives "a" and leaves "&b".
  QueryRest = window.substr(next);
  return window.substr(0, next);
}
