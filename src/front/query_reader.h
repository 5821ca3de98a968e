// Hands out the pieces of the query string one after the other by
// consuming QueryRest: the command letter, then "&"-separated tokens.
#pragma once

#include <string>

// The first character of QueryRest (removed from it), or a blank when empty.
char NextQueryChar();
// The next "&"-separated token.  Only the 255 characters after the first
// "&" are ever seen; a remainder without any "&" is returned whole, again
// on every call.
std::string NextQueryToken();
