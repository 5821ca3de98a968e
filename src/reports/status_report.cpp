// Command S: the status page.  Shows the version, every variable of the
// process environment, the directory named in the query and the photo
// directory list.  It chooses no photo directory and traces nothing.
#include "common/common_routines.h"
#include "common/html_escape.h"
#include "front/banner_unit.h"
#include "front/pages.h"
#include "front/query_reader.h"
#include "front/web_calls.h"
#include "platform/file_system.h"
#include "reports/report_lines.h"
#include "reports/secret_mask.h"
#include "selection/photo_dir_list.h"

void StatusReport() {
  SendReportHead(true);
  for (std::size_t i = 0; i < ServerVariableList().size(); ++i) SendEscapedLine(MaskSecret(ServerVariableList()[i]));

  RequestedDir = NextQueryToken();
  SendLine("PhotoDir " + HtmlEscape(RequestedDir) + "<br>");

  const std::string listPath = TCommonRoutines::ProgramDir() + kPhotoDirListName;
  if (FileExists(listPath)) {
    SendLine("File " + HtmlEscape(listPath) + "<br>");
    SendFileLines(listPath);
  } else {
    SendLine("Did not find " + HtmlEscape(listPath) + "<br>");
  }
  SendFooter();
}
