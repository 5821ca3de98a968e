// Snapdeck: a CGI program that answers each request with a photograph
// drawn at random from the operator's photo folders, or with one of its
// diagnostic pages.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "front/banner_unit.h"
#include "front/mainform.h"
#include "front/operator_check.h"

extern char** environ;

namespace {

// A web server always sets at least one of these.
bool UnderWebServer() {
  return std::getenv("GATEWAY_INTERFACE") || std::getenv("REQUEST_METHOD") || std::getenv("QUERY_STRING");
}

// Copies environ into "NAME=value" strings for the form's engine.
std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> lines;
  for (char** entry = environ; entry && *entry; ++entry) lines.emplace_back(*entry);
  return lines;
}

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "Usage: snapdeck [--help | --version | --check [SERVER-USER]]\n"
               "\n"
               "Snapdeck is a CGI program: a web server starts it once per request and\n"
               "passes the request in the environment (QUERY_STRING, REQUEST_METHOD).\n"
               "Query strings: I (random picture), Z&WIDTHxHEIGHT (fitted picture),\n"
               "P (last picture again), S (status), L (trace of the last request),\n"
               "C (image data table).  See README.md for installation.\n"
               "\n"
               "--check reports the program directory and whether the web server's user\n"
               "(default www-data) can write there, each photo directory with its count\n"
               "of pictures, and the history's length; it exits with 1 when something\n"
               "would make requests fail.\n");
}

}  // namespace

int main(int argc, char** argv) {
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  const bool option = argc > 1 && std::strncmp(argv[1], "--", 2) == 0;
  // The command line is served only outside a web server, and only with a terminal on stdin or an
  // option in argv[1]. Any other start, such as piped input without options, is handled as a CGI
  // request.
  if (!UnderWebServer() && (terminal || option)) {
    if (option && std::strcmp(argv[1], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (option && std::strcmp(argv[1], "--version") == 0) {
      std::printf("%s\n", kVersionText);
      return 0;
    }
    // --check takes at most one further argument, the server user; more arguments fall through to
    // the usage error.
    if (option && std::strcmp(argv[1], "--check") == 0 && argc <= 3) {
      return RunOperatorCheck(stdout, argc == 3 ? argv[2] : "");
    }
    // An unknown option, or a terminal start with no option, prints the usage to stderr and exits
    // with 2.
    PrintUsage(stderr);
    return 2;
  }
  TMainform form(ProcessEnvironment());
  // Mainform points at this stack form only while Execute runs, because web_calls and the handler
  // reach the engine through it.
  Mainform = &form;
  int code = form.GeneralHttpEngine1.Execute();
  Mainform = nullptr;
  return code;
}
