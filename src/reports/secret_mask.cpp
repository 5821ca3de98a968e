/*
 * Hides the value of environment lines whose name holds a secret-looking word, leaving every other
 * line as it came.
 */
#include "reports/secret_mask.h"

#include <cctype>
#include <string_view>

namespace {

constexpr std::string_view kSecretWords[] = {"PASSWORD", "PASSWD", "SECRET",  "TOKEN",  "KEY",
                                             "CREDENTIAL", "AUTH", "COOKIE", "SESSION"};

bool LooksSecret(std::string_view name) {
  std::string upper(name);
  // Upper-casing makes the word match case-blind, so "api_key" matches KEY.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (std::string_view word : kSecretWords)
    if (upper.find(word) != std::string::npos) return true;
  return false;
}

}  // namespace

std::string MaskSecret(const std::string& line) {
  const std::string::size_type eq = line.find('=');
  // Only the text before the first '=' is tested. A line without '=' comes back unchanged, and so
  // does "=SECRET", whose name is empty.
  if (eq == std::string::npos || !LooksSecret(std::string_view(line).substr(0, eq))) return line;
  return line.substr(0, eq + 1) + kSecretMask;
}
