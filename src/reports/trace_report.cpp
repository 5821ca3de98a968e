// Command L: the trace file as a page.  The request handler keeps the
// trace of the request before and has already added this request's own
// lines when the page is built.
#include "common/common_routines.h"
#include "common/html_escape.h"
#include "common/trace_log.h"
#include "front/banner_unit.h"
#include "front/pages.h"
#include "front/web_calls.h"
#include "platform/errors.h"
#include "platform/file_system.h"
#include "reports/report_lines.h"

namespace {

// Run-time code of a file that does not exist.
constexpr int kFileNotFound = 2;

// Shows the trace's lines; false when there is no trace file.  Every other
// request deletes the trace when it starts, also between the test for the
// file and its opening: a file gone by then counts as missing, as it would
// have a moment earlier, rather than failing the page.
bool SendTraceLines(const std::string& tracePath) {
  if (!FileExists(tracePath)) return false;
  try {
    SendFileLines(tracePath);  // reads the whole file before it sends a line
  } catch (const EInOutError& e) {
    if (e.ErrorCode() != kFileNotFound) throw;
    return false;
  }
  return true;
}

}  // namespace

void TraceReport() {
  SendReportHead(true);
  const std::string tracePath = TCommonRoutines::ProgramDir() + kTraceFileName;
  if (!SendTraceLines(tracePath)) SendLine("No File " + HtmlEscape(tracePath) + "<br>");
  SendFooter();
}
