#include "support/program_dir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string CgiResult::Header() const {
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

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "snapdeck-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Make everything removable again (tests take permissions away).
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

Environment CgiEnvironment(const std::string& query, const std::string& method) {
  return {{"GATEWAY_INTERFACE", "CGI/1.1"},   {"REQUEST_METHOD", method},
          {"QUERY_STRING", query},            {"SCRIPT_NAME", "/cgi-bin/snapdeck"},
          {"SERVER_SOFTWARE", "TestServer/1.0"}, {"HTTP_HOST", "127.0.0.1"},
          {"REMOTE_ADDR", "127.0.0.1"}};
}

namespace {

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
                     const std::vector<std::string>& args) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (::pipe2(inPipe, O_CLOEXEC) || ::pipe2(outPipe, O_CLOEXEC) || ::pipe2(errPipe, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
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
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (::poll(fds, n, 120000) <= 0) break;
    for (int i = 0; i < n; ++i) {
      if (!fds[i].revents) continue;
      if (fds[i].fd == inFd) {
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
      if (r > 0) {
        into.append(chunk, static_cast<std::size_t>(r));
      } else {
        (fds[i].fd == outPipe[0] ? outOpen : errOpen) = false;
      }
    }
  }
  if (inFd >= 0) ::close(inFd);
  DrainInto(outPipe[0], result.out);
  ::close(outPipe[0]);
  ::close(errPipe[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

ProgramDirTest::ProgramDirTest() : dir_(temp_.path() + "/") {
  fs::copy_file(SNAPDECK_BINARY, Program());
  fs::permissions(Program(), fs::perms::owner_all);
}

CgiResult ProgramDirTest::Request(const std::string& query, const Environment& extra) {
  Environment env = CgiEnvironment(query);
  for (const auto& [k, v] : extra) env[k] = v;
  return Run(env);
}

CgiResult ProgramDirTest::Run(const Environment& env, const std::string& input) {
  return RunProgram(Program(), env, input);
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void ProgramDirTest::Write(const std::string& name, const std::string& bytes) const { WriteFileBytes(dir_ + name, bytes); }
std::string ProgramDirTest::Read(const std::string& name) const { return ReadFileBytes(dir_ + name); }
bool ProgramDirTest::Exists(const std::string& name) const { return fs::exists(dir_ + name); }
std::vector<std::string> ProgramDirTest::TraceLines() const { return SplitCrLf(Read("Snapdeck.tst")); }

std::string HtmlResponse(const std::string& body, bool apacheStatus) {
  return std::string(apacheStatus ? "Status: 200 OK" : "HTTP/1.0 200 OK") +
         "\r\ncontent-type: text/html\r\ncontent-length: " + std::to_string(body.size()) +
         "\r\nConnection: Keep-Alive\r\n\r\n" + body;
}

std::string ApologyBody(const std::string& problem) {
  return "<b>Sorry,</b><br>The banner program could not complete your request <br>\r\n"
         "Problem: " + problem + "\r\n"
         "<br><br><br><p><center><font size=-2>Snapdeck photo gateway</font></center></body></html>\r\n";
}
