// Command L, the trace page, run as a web server runs it.
#include <string>

#include "support/program_dir.h"
#include "support/report_page.h"

namespace {

class TraceReportTest : public ProgramDirTest {};

TEST_F(TraceReportTest, ShowsThePreviousRequestThenItsOwnLinesAsText) {
  // This earlier request leaves its lines in the trace file. Its query and referer carry &, <, >
  // and ", which the report must show as entities.
  Request("X&<q>", {{"HTTP_REFERER", "http://evil/<script>\"x\"&y</script>"}});
  // REMOTE_IDENT is set only here, so the earlier request's line shows it empty.
  CgiResult r = Request("L", {{"HTTP_REFERER", "http://ref/"}, {"REMOTE_IDENT", "me"}});
  const std::string body = std::string(kReportHead) + kVersionLine +
                           // the request before
                           "Query_string X&amp;&lt;q&gt;<br>\r\n"
                           "Referer http://evil/&lt;script&gt;&quot;x&quot;&amp;y&lt;/script&gt;<br>\r\n"
                           "Remote Adr 127.0.0.1<br>\r\n"
                           "ScriptName /cgi-bin/snapdeck<br>\r\n"
                           "Remote IDENT <br>\r\n"
                           "REQUEST Method GET<br>\r\n"
                           "Here= 127.0.0.1/cgi-bin/snapdeck<br>\r\n"
                           // this request
                           "Query_string L<br>\r\n"
                           "Referer http://ref/<br>\r\n"
                           "Remote Adr 127.0.0.1<br>\r\n"
                           "ScriptName /cgi-bin/snapdeck<br>\r\n"
                           "Remote IDENT me<br>\r\n"
                           "REQUEST Method GET<br>\r\n"
                           "Here= 127.0.0.1/cgi-bin/snapdeck<br>\r\n" +
                           kFooterLine;
  // The whole response is compared byte for byte, headers included.
  EXPECT_EQ(r.out, HtmlResponse(body));
  EXPECT_EQ(r.exitCode, 0);
  // The trace file now holds seven lines for each of the two requests.
  EXPECT_EQ(TraceLines().size(), 14u);
}

TEST_F(TraceReportTest, OwnLinesAloneWhenNoTraceWasLeft) {
  CgiResult r = Request("L");
  std::vector<std::string> lines = SplitCrLf(r.Body());
  // Two head lines, the version line, this request's seven lines and the footer make eleven lines.
  ASSERT_EQ(lines.size(), 2u + 1u + 7u + 1u);
  EXPECT_EQ(lines[3], "Query_string L<br>");
  EXPECT_EQ(lines[9], "Here= 127.0.0.1/cgi-bin/snapdeck<br>");
}

}  // namespace
