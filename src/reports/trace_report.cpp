// Command L: the trace file as a page.  The request handler keeps the
// trace of the request before and has already added this request's own
// lines when the page is built.
#include "common/common_routines.h"
#include "common/html_escape.h"
#include "common/trace_log.h"
#include "front/banner_unit.h"
#include "front/pages.h"
#include "front/web_calls.h"
#include "platform/file_system.h"
#include "reports/report_lines.h"

void TraceReport() {
  SendReportHead(true);
  const std::string tracePath = TCommonRoutines::ProgramDir() + kTraceFileName;
  if (FileExists(tracePath))
    SendFileLines(tracePath);
  else
    SendLine("No File " + HtmlEscape(tracePath) + "<br>");
  SendFooter();
}
