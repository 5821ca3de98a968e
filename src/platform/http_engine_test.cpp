/*
 * Tests the engine by running requests with output and log written to files in a temporary
 * directory, then checking the exact bytes. They cover variable normalisation and fallbacks,
 * environment ordering, when the header goes out, and how failures before and after a flush are
 * answered and logged.
 */
#include "platform/http_engine.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/errors.h"
#include "support/program_dir.h"

namespace {

// Runs one request through an engine whose output goes to a file.
class EngineRun {
 public:
  // Members are initialised in declaration order, so dir_, the paths and both descriptors exist
  // before engine. An input descriptor of -1 is never read, because no test sets CONTENT_LENGTH.
  explicit EngineRun(std::vector<std::string> env)
      : outPath_(dir_.Path() + "/out"), logPath_(dir_.Path() + "/log"),
        out_(::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)),
        log_(::open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)),
        engine(std::move(env), -1, out_, log_) {}
  ~EngineRun() {
    ::close(out_);
    ::close(log_);
  }
  std::string Output() const { return ReadFile(outPath_); }
  std::string Log() const { return ReadFile(logPath_); }

 private:
  TempDir dir_;
  std::string outPath_, logPath_;
  int out_, log_;

 public:
  TGeneralHttpEngine engine;
};

TEST(GetServerVariable, NormalisesTheNameAndTriesAlternatives) {
  // "query=q1" is found through QUERY, the fallback for QUERY_STRING, by case-insensitive
  // matching; REMOTE_IDENT is absent and belongs to no group, so it answers "".
  EngineRun run({"REMOTE_ADDR=10.1.2.3", "REFERER=http://r/", "query=q1", "URI=/u", "Http_Host=h"});
  TGeneralHttpEngine& e = run.engine;
  EXPECT_EQ(e.GetServerVariable("remote-addr"), "10.1.2.3");
  EXPECT_EQ(e.GetServerVariable("remote addr"), "10.1.2.3");
  EXPECT_EQ(e.GetServerVariable("HTTP_REFERER"), "http://r/");
  EXPECT_EQ(e.GetServerVariable("QUERY_STRING"), "q1");
  EXPECT_EQ(e.GetServerVariable("SCRIPT_NAME"), "/u");
  EXPECT_EQ(e.GetServerVariable("HTTP_HOST"), "h");
  EXPECT_EQ(e.GetServerVariable("REMOTE_IDENT"), "");
}

TEST(GetServerVariable, FirstNonEmptyAlternativeWins) {
  EngineRun run({"REMOTE_ADDR=", "REMOTE_ADDRESS=", "IP=1.1.1.1"});
  EXPECT_EQ(run.engine.GetServerVariable("REMOTE_ADDR"), "1.1.1.1");
}

TEST(ServerVariableList, SortsWithoutRegardToCase) {
  EngineRun run({"b=2", "A=1", "_x=3", "a_b=4", "C=5"});
  std::vector<std::string> expected{"_x=3", "A=1", "a_b=4", "b=2", "C=5"};
  EXPECT_EQ(run.engine.ServerVariableList(), expected);
}

// IIS gets the HTTP/1.0 status line. The first flush writes only the header, so the later type
// change is ignored, and the streamed picture follows without a content length.
TEST(Engine, PictureShapeHasNoLengthAndHeaderComesAtFlush) {
  EngineRun run({"SERVER_SOFTWARE=Microsoft-IIS"});
  run.engine.OnExecRequest = [&] {
    run.engine.SetAutoContentType("image/jpeg");
    TMemoryStream stream;
    stream.Write("\xFF\xD8picture");
    run.engine.FlushOutput();
    EXPECT_EQ(run.Output(), "HTTP/1.0 200 OK\r\ncontent-type: image/jpeg\r\n\r\n");
    run.engine.SetAutoContentType("text/plain");  // too late: no effect
    stream.SetPosition(0);
    run.engine.SendStream(stream);
  };
  EXPECT_EQ(run.engine.Execute(), 0);
  EXPECT_EQ(run.Output(), "HTTP/1.0 200 OK\r\ncontent-type: image/jpeg\r\n\r\n\xFF\xD8picture");
}

// The handler's buffered line and its image type are both dropped; the page escapes the message,
// while the log keeps it raw.
TEST(Engine, FailureBeforeFlushDropsThePageAndAnswersHtml) {
  EngineRun run({"SERVER_NAME=my apache box"});
  run.engine.OnExecRequest = [&] {
    run.engine.SetAutoContentType("image/jpeg");
    run.engine.SendLine("lost");
    throw EFOpenError("C:\\a<b>&\"c\".jpg");
  };
  EXPECT_EQ(run.engine.Execute(), 0);
  EXPECT_EQ(run.Output(),
            "Status: 200 OK\r\ncontent-type: text/html\r\n\r\n"
            "<html><body>Unhandled Exception: Cannot open file C:\\a&lt;b&gt;&amp;&quot;c&quot;.jpg</body></html>\r\n");
  EXPECT_NE(run.Log().find("Unhandled Exception: Cannot open file C:\\a<b>&\"c\".jpg"), std::string::npos);
  EXPECT_EQ(run.Log().back(), '\n');
}

// The header went out under image/gif before the failure, so the HTML page becomes the body under
// that type.
TEST(Engine, FailureAfterFlushBecomesTheBodyUnderThePictureType) {
  EngineRun run({});
  run.engine.OnExecRequest = [&] {
    run.engine.SetAutoContentType("image/gif");
    run.engine.FlushOutput();
    throw std::bad_alloc();
  };
  run.engine.Execute();
  EXPECT_EQ(run.Output(),
            "HTTP/1.0 200 OK\r\ncontent-type: image/gif\r\n\r\n"
            "<html><body>Unhandled Exception: Out of memory</body></html>\r\n");
}

TEST(Engine, AnyFailureKindIsAnswered) {
  EngineRun run({});
  run.engine.OnExecRequest = [] { throw 42; };
  run.engine.Execute();
  EXPECT_NE(run.Output().find("Unhandled Exception: Unknown exception"), std::string::npos);
}

TEST(Engine, LogLineCannotBeSplitByTheMessage) {
  EngineRun run({});
  run.engine.OnExecRequest = [] { throw std::runtime_error("a\r\nforged line"); };
  run.engine.Execute();
  std::string log = run.Log();
  // The only newline is the final one, so the CR and LF in the message were replaced.
  EXPECT_EQ(log.find('\n'), log.size() - 1);
}

}  // namespace
