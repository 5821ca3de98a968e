// Test support: a program directory of its own in a temporary folder, with
// a copy of the built program, and running it the way a web server does.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// What one run of the program gave back.
struct CgiResult {
  std::string out;   // everything on standard output
  std::string err;   // everything on standard error
  int exitCode = -1;
  bool timedOut = false;  // killed for running past its time limit

  // The header block (up to and without the empty line) and the body.
  std::string Header() const;
  std::string Body() const;
  // The header lines, without their CR LF.
  std::vector<std::string> HeaderLines() const;
};

using Environment = std::map<std::string, std::string>;

// The environment a web server gives a GET request for `query`.
Environment CgiEnvironment(const std::string& query, const std::string& method = "GET");

// Bounds for one run of the program.
struct RunLimits {
  int timeoutSeconds = 120;         // then the program is killed and the run fails
  std::uint64_t addressSpace = 0;   // bytes of address space (RLIMIT_AS); 0: no limit
};

// Runs `program` with exactly `env` as its environment and `input` on its
// standard input.  A run that passes its time limit, or whose standard
// error carries a sanitizer report, fails the current test.  The address
// space limit is not applied in sanitizer builds, whose shadow memory
// alone needs terabytes of it.
CgiResult RunProgram(const std::string& program, const Environment& env, const std::string& input = "",
                     const std::vector<std::string>& args = {}, const RunLimits& limits = {});

// Fixture: each test gets its own program directory with a fresh copy of
// the program.
class ProgramDirTest : public ::testing::Test {
 protected:
  ProgramDirTest();

  // The program directory, ending in '/'.
  const std::string& Dir() const { return dir_; }
  std::string Program() const { return dir_ + "snapdeck"; }

  // Runs a request with the standard CGI environment plus `extra`.
  CgiResult Request(const std::string& query, const Environment& extra = {});
  CgiResult Run(const Environment& env, const std::string& input = "");

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // The trace file's lines, without line ends.
  std::vector<std::string> TraceLines() const;

 private:
  TempDir temp_;
  std::string dir_;
};

// Splits text into lines at CR LF (a last line without CR LF counts).
std::vector<std::string> SplitCrLf(const std::string& text);
// The exact bytes of an HTML page response: status line, content type,
// length, connection, empty line and body.
std::string HtmlResponse(const std::string& body, bool apacheStatus = false);
// The apology page's body for a problem text.
std::string ApologyBody(const std::string& problem);
