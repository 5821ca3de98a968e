#include "reports/secret_mask.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskSecret, SecretLookingNamesLoseTheirValue) {
  struct Case {
    const char* line;
    const char* shown;
  } cases[] = {
      {"DB_PASSWORD=hunter2", "DB_PASSWORD=********"},
      {"mysql_passwd=x", "mysql_passwd=********"},
      {"Client_Secret=a=b=c", "Client_Secret=********"},
      {"GITHUB_TOKEN=ghp_1", "GITHUB_TOKEN=********"},
      {"api_key=k", "api_key=********"},
      {"AWS_CREDENTIALS_FILE=/x", "AWS_CREDENTIALS_FILE=********"},
      {"HTTP_AUTHORIZATION=Basic dTpw", "HTTP_AUTHORIZATION=********"},
      {"HTTP_COOKIE=sid=1; theme=dark", "HTTP_COOKIE=********"},
      {"SSL_SESSION_ID=abc", "SSL_SESSION_ID=********"},
      {"Key=", "Key=********"},  // an empty value is masked too: the page does not tell
      // Only the name counts, and only up to the first equals sign.
      {"PATH=/usr/bin", "PATH=/usr/bin"},
      {"QUERY_STRING=S&token=abc", "QUERY_STRING=S&token=abc"},
      {"REMOTE_ADDR=127.0.0.1", "REMOTE_ADDR=127.0.0.1"},
      {"HTTP_REFERER=http://x/?password=1", "HTTP_REFERER=http://x/?password=1"},
      {"KEYLESS", "KEYLESS"},  // no value to hide
      {"=SECRET", "=SECRET"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(MaskSecret(c.line), c.shown) << c.line;
}

}  // namespace
