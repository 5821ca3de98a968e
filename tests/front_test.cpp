// The program run as a web server runs it: apology pages, status line,
// trace lines, and failures answered by the exception page.
#include <sys/stat.h>

#include <filesystem>

#include "support/program_dir.h"

namespace {

class FrontTest : public ProgramDirTest {};

TEST_F(FrontTest, UnknownCommandsGetTheApologyPage) {
  // Commands match exactly. An empty query, lower-case letters, a leading space and a
  // percent-encoded letter are all unknown, because the query is not decoded.
  for (const char* query : {"", "i", "z&100x100", "l", "X", " I", "%49"}) {
    CgiResult r = Request(query);
    EXPECT_EQ(r.out, HtmlResponse(ApologyBody("Unknown GET"))) << query;
    EXPECT_EQ(r.exitCode, 0);
  }
}

TEST_F(FrontTest, EveryMethodButGetIsRefused) {
  // Only the exact method GET passes. Lower-case get and an empty method get the POST apology as
  // well.
  for (const char* method : {"POST", "HEAD", "PUT", "get", "DELETE", ""}) {
    Environment env = CgiEnvironment("I", method);
    CgiResult r = Run(env);
    EXPECT_EQ(r.out, HtmlResponse(ApologyBody("Unknown POST Command."))) << method;
    EXPECT_EQ(r.exitCode, 0);
    // A refused request draws nothing, so no history file appears.
    EXPECT_FALSE(Exists("Snapdeck.usd"));
  }
}

TEST_F(FrontTest, PostBodyIsReadAndIgnored) {
  Environment env = CgiEnvironment("I", "POST");
  std::string body(1 << 20, 'b');  // larger than a pipe holds
  env["CONTENT_LENGTH"] = std::to_string(body.size());
  env["CONTENT_TYPE"] = "application/x-www-form-urlencoded";
  CgiResult r = Run(env, body);
  EXPECT_EQ(r.out, HtmlResponse(ApologyBody("Unknown POST Command.")));
  EXPECT_EQ(r.exitCode, 0);
}

// The status line is sent when SERVER_SOFTWARE contains Apache in any letter case, Netscape or
// Stronghold. SERVER_NAME is tested only when SERVER_SOFTWARE is empty.
TEST_F(FrontTest, StatusLineFollowsTheServerSoftware) {
  struct Case {
    Environment extra;
    bool statusHeader;
  } cases[] = {
      {{{"SERVER_SOFTWARE", "Apache/2.4.57 (Debian)"}}, true},
      {{{"SERVER_SOFTWARE", "my aPaChE clone"}}, true},
      {{{"SERVER_SOFTWARE", "Netscape-Enterprise/6.0"}}, true},
      {{{"SERVER_SOFTWARE", "Stronghold/3.0"}}, true},
      {{{"SERVER_SOFTWARE", "lighttpd/1.4.69"}}, false},
      {{{"SERVER_SOFTWARE", ""}, {"SERVER_NAME", "apache.example"}}, true},
      {{{"SERVER_SOFTWARE", "nginx"}, {"SERVER_NAME", "apache.example"}}, false},
      {{{"SERVER_SOFTWARE", ""}}, false},
  };
  for (const auto& c : cases) {
    CgiResult r = Request("q", c.extra);
    EXPECT_EQ(r.out, HtmlResponse(ApologyBody("Unknown GET"), c.statusHeader))
        << testing::PrintToString(c.extra);
  }
}

TEST_F(FrontTest, WritesTheSevenRequestLines) {
  // Trace text is stored as received, with < and > left unescaped.
  CgiResult r = Request("Q&x<y>", {{"HTTP_REFERER", "http://ref/<b>"},
                                   {"REMOTE_ADDR", "192.0.2.7"},
                                   {"SCRIPT_NAME", "/cgi-bin/sd"},
                                   {"REMOTE_IDENT", "ident"},
                                   {"HTTP_HOST", "host:8080"}});
  // Here= joins HTTP_HOST and SCRIPT_NAME with nothing between them.
  std::vector<std::string> expected{
      "Query_string Q&x<y>",  "Referer http://ref/<b>", "Remote Adr 192.0.2.7",
      "ScriptName /cgi-bin/sd", "Remote IDENT ident",   "REQUEST Method GET",
      "Here= host:8080/cgi-bin/sd"};
  EXPECT_EQ(TraceLines(), expected);
  // The 21 bytes are the 19 characters of the first line plus CR LF.
  EXPECT_EQ(Read("Snapdeck.tst").substr(0, 21), "Query_string Q&x<y>\r\n");
}

TEST_F(FrontTest, TraceUsesAlternativeVariableNames) {
  // With the usual CGI names absent, METHOD, QUERY, REFERER, IP and URL fill the same lines. URL
  // also gives the script name, and with no host Here= holds only the URL.
  Environment env = {{"GATEWAY_INTERFACE", "CGI/1.1"}, {"METHOD", "GET"},     {"QUERY", "q"},
                     {"REFERER", "r"},                 {"IP", "10.0.0.1"},   {"URL", "/u"}};
  CgiResult r = Run(env);
  EXPECT_EQ(r.out, HtmlResponse(ApologyBody("Unknown GET")));
  std::vector<std::string> expected{"Query_string q", "Referer r",         "Remote Adr 10.0.0.1", "ScriptName /u",
                                    "Remote IDENT ",  "REQUEST Method GET", "Here= /u"};
  EXPECT_EQ(TraceLines(), expected);
}

TEST_F(FrontTest, OnlyUpperCaseLKeepsThePreviousTrace) {
  // Every request except upper-case L rewrites the trace from its start. L appends its seven lines
  // after the old one, even under POST, which makes eight here.
  Write("Snapdeck.tst", "old line\r\n");
  Request("l");
  EXPECT_EQ(TraceLines().front(), "Query_string l");
  Write("Snapdeck.tst", "old line\r\n");
  Request("L", {{"REQUEST_METHOD", "POST"}});
  std::vector<std::string> lines = TraceLines();
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "old line");
  EXPECT_EQ(lines[1], "Query_string L");
}

TEST_F(FrontTest, UnwritableTraceFileGivesTheExceptionPage) {
  std::filesystem::create_directory(Dir() + "Snapdeck.tst");  // cannot be opened as a file
  // When the trace cannot be opened, the exception page has no content-length and the exit code
  // stays 0. The message is also written to standard error.
  CgiResult r = Request("I");
  EXPECT_EQ(r.out,
            "HTTP/1.0 200 OK\r\ncontent-type: text/html\r\n\r\n"
            "<html><body>Unhandled Exception: File access denied</body></html>\r\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.err.find("Unhandled Exception: File access denied"), std::string::npos);
}

TEST_F(FrontTest, OutsideAWebServerOptionsGetUsage) {
  // Without a CGI environment the arguments are options. --help prints usage, --version prints the
  // revision line, and an unknown option exits with 2.
  CgiResult help = RunProgram(Program(), {}, "", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Usage: snapdeck"), std::string::npos);
  CgiResult version = RunProgram(Program(), {}, "", {"--version"});
  EXPECT_EQ(version.out, "Snapdeck Rev. 1.01\n");
  EXPECT_EQ(RunProgram(Program(), {}, "", {"--bogus"}).exitCode, 2);
  // Under a web server the arguments are query words and are ignored.
  CgiResult served = RunProgram(Program(), CgiEnvironment("x"), "", {"--help"});
  EXPECT_EQ(served.out, HtmlResponse(ApologyBody("Unknown GET")));
}

}  // namespace
