/*
 * Serves one CGI request from an environment list and two file descriptors. The constructor sorts
 * the environment lines, and every variable lookup then takes the first line whose name matches
 * without regard to case. Execute drains the request body, runs the handler, then finishes the
 * response; any exception is logged and answered as an HTML page instead. Output is buffered in
 * body_ and headerQueue_ until FlushOutput. The first flush writes the header once, and
 * headerWritten_ stops it from being written again. Headers queued after that point are cleared
 * without being sent.
 */
#include "platform/http_engine.h"

#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <new>

#include "common/html_escape.h"
#include "platform/errors.h"
#include "platform/random.h"

namespace {

// Casts through unsigned char so that bytes above 127 are valid input for toupper; it changes only
// the copy it takes.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Names that stand in for one another when the first gives nothing.
const std::vector<std::vector<std::string>>& AlternativeNames() {
  // A group is consulted only when the normalised name is one of its members, and its names are
  // tried in the listed order; a name in no group has no fallback.
  static const std::vector<std::vector<std::string>> groups = {
      {"QUERY_STRING", "QUERY"},
      {"HTTP_REFERER", "REFERER"},
      {"REMOTE_ADDR", "REMOTE_ADDRESS", "IP"},
      {"SCRIPT_NAME", "EXECUTABLE_PATH", "URL", "HTTP_URL", "URI"},
      {"REQUEST_METHOD", "METHOD"},
  };
  return groups;
}

std::string LogTimestamp() {
  time_t now = ::time(nullptr);
  tm local {};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

void SortServerVariables(std::vector<std::string>& lines) {
  // strcasecmp compares lower-cased bytes, and exact byte order breaks ties; for example "_x=3"
  // comes before "A=1" because '_' (0x5F) is below 'a' (0x61), and "A=1" comes before "a_b=4"
  // because '=' is below '_'.
  std::stable_sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
    int c = ::strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
  });
}

TGeneralHttpEngine::TGeneralHttpEngine(std::vector<std::string> environment, int inFd, int outFd, int logFd)
    : variables_(std::move(environment)), inFd_(inFd), outFd_(outFd), logFd_(logFd) {
  SortServerVariables(variables_);
}

// A line matches only when its '=' sits exactly at name.size() and the prefix equals name without
// regard to case, so "Http_Host=h" answers "HTTP_HOST"; lines without '=' are skipped, and a
// missing name and an empty value both answer "".
std::string TGeneralHttpEngine::Lookup(const std::string& name) const {
  for (const std::string& line : variables_) {
    std::string::size_type eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (eq == name.size() && ::strncasecmp(line.c_str(), name.c_str(), eq) == 0) return line.substr(eq + 1);
  }
  return {};
}

// Example: "remote-addr" becomes "REMOTE_ADDR"; if that is empty, REMOTE_ADDR, REMOTE_ADDRESS and
// IP are tried in turn, and the first non-empty value is returned.
std::string TGeneralHttpEngine::GetServerVariable(const std::string& name) const {
  std::string key = Upper(name);
  std::replace(key.begin(), key.end(), '-', '_');
  std::replace(key.begin(), key.end(), ' ', '_');
  std::string value = Lookup(key);
  if (!value.empty()) return value;
  for (const auto& group : AlternativeNames()) {
    if (std::find(group.begin(), group.end(), key) == group.end()) continue;
    for (const std::string& alternative : group) {
      value = Lookup(alternative);
      if (!value.empty()) return value;
    }
  }
  return {};
}

void TGeneralHttpEngine::SendLine(const std::string& text) {
  body_ += text;
  body_ += "\r\n";
}

// Appends only the bytes from the stream's position onward and then moves the position to the end,
// so a repeated call adds nothing.
void TGeneralHttpEngine::SendStream(TMemoryStream& stream) {
  const std::string& bytes = stream.Bytes();
  std::size_t from = stream.Position();
  if (from == 0 && body_.empty()) {
    // The whole stream becomes the body: hand the buffer over, no copy.
    body_ = stream.TakeBytes();
    stream.Adopt(std::string());
    return;
  }
  body_.append(bytes, from, std::string::npos);
  stream.SetPosition(stream.Size());
}

// Loops over partial writes and retries on EINTR. Because Execute ignores SIGPIPE, a closed reader
// gives an error return here rather than a signal, and the rest of the output is dropped.
void TGeneralHttpEngine::Emit(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(outFd_, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the server closed the connection: nothing more to do
    data += n;
    left -= static_cast<std::size_t>(n);
  }
}

void TGeneralHttpEngine::FlushOutput() {
  std::string out;
  if (!headerWritten_ && !bodyStarted_) {
    bool statusQueued = std::any_of(headerQueue_.begin(), headerQueue_.end(), [](const auto& h) {
      return Upper(h.first).rfind("HTTP/1.", 0) == 0;
    });
    if (!statusQueued) {
      std::string software = GetServerVariable("SERVER_SOFTWARE");
      if (software.empty()) software = GetServerVariable("SERVER_NAME");
      software = Upper(software);
      bool statusHeader = software.find("NETSCAPE") != std::string::npos ||
                          software.find("APACHE") != std::string::npos ||
                          software.find("STRONGHOLD") != std::string::npos;
      out += statusHeader ? "Status: 200 OK\r\n" : "HTTP/1.0 200 OK\r\n";
    }
    bool typeQueued = std::any_of(headerQueue_.begin(), headerQueue_.end(), [](const auto& h) {
      return ::strcasecmp(h.first.c_str(), "content-type") == 0;
    });
    if (!typeQueued) out += "content-type: " + contentType_ + "\r\n";
  }
  if (!headerWritten_) {
    // A queued pair with an empty value is written as a bare line, which lets a full status line
    // be queued under its name.
    for (const auto& [name, value] : headerQueue_) out += value.empty() ? name + "\r\n" : name + ": " + value + "\r\n";
    out += "\r\n";
    headerWritten_ = true;
  }
  Emit(out);
  if (!body_.empty()) {
    Emit(body_);
    bodyStarted_ = true;
  }
  headerQueue_.clear();
  body_.clear();
  // Releases the buffer's memory so that a large body sent in pieces does not keep its peak size.
  body_.shrink_to_fit();
}

void TGeneralHttpEngine::FinishRequest() {
  bool lengthQueued = std::any_of(headerQueue_.begin(), headerQueue_.end(), [](const auto& h) {
    return ::strcasecmp(h.first.c_str(), "content-length") == 0;
  });
  // Adds a length only if no body bytes have gone out yet. When the header went out at an earlier
  // flush, FlushOutput discards these entries, so that response carries no length.
  if (!body_.empty() && !bodyStarted_ && !lengthQueued) {
    headerQueue_.emplace_back("content-length", std::to_string(body_.size()));
    headerQueue_.emplace_back("Connection", "Keep-Alive");
  }
  FlushOutput();
}

void TGeneralHttpEngine::AnswerFailure(const std::string& message) {
  // One line for the server's error log; line breaks in the message would
  // let a request forge further log lines.
  std::string logged = message;
  std::replace(logged.begin(), logged.end(), '\r', ' ');
  std::replace(logged.begin(), logged.end(), '\n', ' ');
  std::string logLine = LogTimestamp() + " [request " + std::to_string(MillisecondsSinceMidnightUtc() ^ ::getpid()) +
                        "] Unhandled Exception: " + logged + "\n";
  ssize_t ignored = ::write(logFd_, logLine.data(), logLine.size());
  (void)ignored;

  body_.clear();
  headerQueue_.clear();
  // Queued directly so that the content type set by the handler, such as an image type, does not
  // label the error page; after the header is out, the page follows under the type already sent.
  if (!headerWritten_) headerQueue_.emplace_back("content-type", "text/html");
  SendLine("<html><body>Unhandled Exception: " + HtmlEscape(message) + "</body></html>");
  FlushOutput();
}

void TGeneralHttpEngine::ReadRequestInput() {
  const std::string method = GetServerVariable("REQUEST_METHOD");
  if (method == "GET" && !AllowedMethods.Get) throw Exception("Method not allowed (GET)");
  if (method == "POST" && !AllowedMethods.Post) throw Exception("Method not allowed (POST)");
  const std::string lengthText = Lookup("CONTENT_LENGTH");
  if (lengthText.empty()) return;
  char* end = nullptr;
  errno = 0;
  long long length = std::strtoll(lengthText.c_str(), &end, 10);
  // A missing, unparsable or non-positive CONTENT_LENGTH means there is no body to drain; a
  // positive AutoReadLimit is checked only after parsing succeeds.
  if (errno != 0 || end == lengthText.c_str() || length <= 0) return;
  if (AutoReadLimit > 0 && length > AutoReadLimit) throw Exception("Content length exceeds allowed limit");
  // The program has no use for a request body: read it and throw it away,
  // so the server is not left writing into a closed pipe.
  char chunk[16384];
  while (length > 0) {
    pollfd p {inFd_, POLLIN, 0};
    // With the default of 30 seconds the wait is 30000 ms; a timeout ends the process at once,
    // without sending any response.
    int ready = ::poll(&p, 1, BodyStallSeconds * 1000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) ::_exit(0);  // the body made no progress: give up on the request
    if (ready < 0) return;
    ssize_t n = ::read(inFd_, chunk, static_cast<std::size_t>(std::min<long long>(length, sizeof chunk)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    length -= n;
  }
}

// bad_alloc is caught before std::exception, which it derives from, so it gets its own message;
// each path returns 0.
int TGeneralHttpEngine::Execute() {
  ::signal(SIGPIPE, SIG_IGN);
  try {
    if (AutoReadInput) ReadRequestInput();
    if (OnExecRequest) OnExecRequest();
    FinishRequest();
  } catch (const std::bad_alloc&) {
    AnswerFailure("Out of memory");
  } catch (const std::exception& e) {
    AnswerFailure(e.what());
  } catch (...) {
    AnswerFailure("Unknown exception");
  }
  return 0;
}
