/*
 * Writes text to the page HTML-escaped, with "<br>" after each line. File contents go out one
 * TextLines line at a time.
 */
#include "reports/report_lines.h"

#include "common/html_escape.h"
#include "front/web_calls.h"
#include "platform/text_file.h"

void SendEscapedLine(const std::string& text) { SendLine(HtmlEscape(text) + "<br>"); }

void SendFileLines(const std::string& path) {
  TextLines lines = ReadTextFile(path);
  while (!lines.Eof()) SendEscapedLine(lines.ReadLine());
}
