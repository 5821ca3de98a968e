// Keeps secrets off the status page.  The page lists the whole process
// environment, which under some servers carries more than the request.
#pragma once

#include <string>

// The mask shown in place of a secret value.
inline constexpr const char* kSecretMask = "********";

// An environment line NAME=value whose NAME contains PASSWORD, PASSWD,
// SECRET, TOKEN, KEY, CREDENTIAL, AUTH, COOKIE or SESSION (in any case)
// comes back as NAME=********; every other line comes back unchanged.
std::string MaskSecret(const std::string& line);
