/*
 * Runs the program as a CGI server would and checks what it gives back. RunProgram forks, applies
 * the address-space limit, wires standard input, output and error to pipes, and execs with exactly
 * the given environment. The parent then polls to feed the input and collect both outputs until
 * they close or the deadline passes. ProgramDirTest gives each test a temporary directory holding
 * a fresh copy of the program, and Request runs it with the standard CGI environment. CgiResult
 * splits the output at the first empty line, and HtmlResponse and ApologyBody build the exact
 * bytes the tests expect.
 */
#include "support/program_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string CgiResult::Header() const {
  // Without an empty line the whole output counts as header, and Body answers an empty string.
  auto end = out.find("\r\n\r\n");
  return end == std::string::npos ? out : out.substr(0, end);
}

std::string CgiResult::Body() const {
  auto end = out.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : out.substr(end + 4);
}

std::vector<std::string> CgiResult::HeaderLines() const { return SplitCrLf(Header()); }

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type from = 0;
  // A final CR LF yields no empty last line, while "a\r\n\r\nb" gives "a", "", "b". Empty text
  // gives no lines.
  while (from < text.size()) {
    auto at = text.find("\r\n", from);
    if (at == std::string::npos) {
      lines.push_back(text.substr(from));
      break;
    }
    lines.push_back(text.substr(from, at - from));
    from = at + 2;
  }
  return lines;
}

Environment CgiEnvironment(const std::string& query, const std::string& method) {
  return {{"GATEWAY_INTERFACE", "CGI/1.1"},   {"REQUEST_METHOD", method},
          {"QUERY_STRING", query},            {"SCRIPT_NAME", "/cgi-bin/snapdeck"},
          {"SERVER_SOFTWARE", "TestServer/1.0"}, {"HTTP_HOST", "127.0.0.1"},
          {"REMOTE_ADDR", "127.0.0.1"}};
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
constexpr bool kSanitizerBuild = __has_feature(address_sanitizer);
#else
constexpr bool kSanitizerBuild = false;
#endif

// Reads to end of file or error, retrying reads interrupted by signals.
void DrainInto(int fd, std::string& into) {
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    into.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

CgiResult RunProgram(const std::string& program, const Environment& env, const std::string& input,
                     const std::vector<std::string>& args, const RunLimits& limits) {
  int inPipe[2], outPipe[2], errPipe[2];
  // O_CLOEXEC keeps the unused pipe ends from surviving into the exec'd program. The copies dup2
  // makes onto 0, 1 and 2 do not carry the flag, so they stay open.
  if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  // The argument and environment arrays are built before the fork. The strings must outlive
  // execve, and the child then only calls dup2, setrlimit, execve and _exit.
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStrings{program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    if (limits.addressSpace > 0 && !kSanitizerBuild) {
      rlimit bound{limits.addressSpace, limits.addressSpace};
      // In the child, exit code 126 means the limit could not be set and 127 means execve failed.
      if (::setrlimit(RLIMIT_AS, &bound) != 0) ::_exit(126);
    }
    ::dup2(inPipe[0], 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::signal(SIGPIPE, SIG_IGN);

  CgiResult result;
  // Feed the input and collect both outputs without letting either pipe fill up.
  std::size_t written = 0;
  int inFd = inPipe[1];
  // Empty input closes standard input at once, so the program sees end of file.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits.timeoutSeconds);
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Once the deadline has passed, poll is not called and ready stays 0. Both a poll timeout and
    // a passed deadline kill the child.
    const int ready = left.count() > 0 ? ::poll(fds, n, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      ::kill(pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
        // Writes may be partial, so `written` tracks progress. A failed write, such as to a closed
        // pipe, stops the feeding.
        ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w <= 0 || written == input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      char chunk[65536];
      ssize_t r = ::read(fds[i].fd, chunk, sizeof chunk);
      std::string& into = fds[i].fd == outPipe[0] ? result.out : result.err;
      // A read of 0 or less marks that stream closed. The loop ends only when both outputs are
      // closed.
      if (r > 0) {
        into.append(chunk, static_cast<std::size_t>(r));
      } else {
        (fds[i].fd == outPipe[0] ? outOpen : errOpen) = false;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  // After a kill, no more output is waited for.
  if (!result.timedOut) DrainInto(outPipe[0], result.out);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A signal death is reported as 128 plus the signal number: SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (result.timedOut) ADD_FAILURE() << program << " ran longer than " << limits.timeoutSeconds << " s and was killed";
  // Any sanitizer report on standard error fails the test, but the result is still returned for
  // further checks.
  for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
    if (result.err.find(report) != std::string::npos) ADD_FAILURE() << program << " reported:\n" << result.err;
  return result;
}

// temp_ is declared before dir_, so the directory exists before dir_ is built from its path.
ProgramDirTest::ProgramDirTest() : dir_(temp_.Path() + "/") {
  fs::copy_file(SNAPDECK_BINARY, Program());
  // Owner read, write and execute only.
  fs::permissions(Program(), fs::perms::owner_all);
}

CgiResult ProgramDirTest::Request(const std::string& query, const Environment& extra) {
  Environment env = CgiEnvironment(query);
  // Keys in `extra` replace the standard ones.
  for (const auto& [k, v] : extra) env[k] = v;
  return Run(env);
}

CgiResult ProgramDirTest::Run(const Environment& env, const std::string& input) {
  return RunProgram(Program(), env, input);
}

void ProgramDirTest::Write(const std::string& name, const std::string& bytes) const { WriteFile(dir_ + name, bytes); }
std::string ProgramDirTest::Read(const std::string& name) const { return ReadFile(dir_ + name); }
bool ProgramDirTest::Exists(const std::string& name) const { return fs::exists(dir_ + name); }
// The trace file the program keeps in its directory.
std::vector<std::string> ProgramDirTest::TraceLines() const { return SplitCrLf(Read("Snapdeck.tst")); }

std::string HtmlResponse(const std::string& body, bool apacheStatus) {
  // apacheStatus switches from an HTTP status line to a CGI "Status:" header. The length counts
  // the body's bytes.
  return std::string(apacheStatus ? "Status: 200 OK" : "HTTP/1.0 200 OK") +
         "\r\ncontent-type: text/html\r\ncontent-length: " + std::to_string(body.size()) +
         "\r\nConnection: Keep-Alive\r\n\r\n" + body;
}

std::string ApologyBody(const std::string& problem) {
  return "<b>Sorry,</b><br>The banner program could not complete your request <br>\r\n"
         "Problem: " + problem + "\r\n"
         "<br><br><br><p><center><font size=-2>Snapdeck photo gateway</font></center></body></html>\r\n";
}
