// The operator's check, run by hand outside a web server as
// `snapdeck --check [SERVER-USER]`: reports the program directory and
// whether the web server's user can write there, each directory of the
// photo directory list with its count of pictures, and the history's
// length, and tells whether anything found would make requests fail.
#pragma once

#include <cstdio>
#include <string>

// The web server's user when none is named: Debian's, when it exists.
inline constexpr const char* kDefaultServerUser = "www-data";

// Writes the report to `out` and answers the exit code: 0 when nothing
// found would make requests fail, 1 when something would, 2 when
// `serverUser` names no user.  An empty `serverUser` means the default
// user, or the current one when the system has no default user.
int RunOperatorCheck(std::FILE* out, const std::string& serverUser);
