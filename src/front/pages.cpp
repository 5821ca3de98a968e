/*
 * Page pieces written through web_calls: the error page and the report head set the content type
 * to HTML before their first line, and SendFooter closes the body and html elements.
 */
#include "front/pages.h"

#include "front/banner_unit.h"
#include "front/web_calls.h"

void SendFooter() {
  SendLine("<br><br><br><p><center><font size=-2>Snapdeck photo gateway</font></center></body></html>");
}

void SendErrorPage(const std::string& problem) {
  SetContentType("text/html");
  SendLine("<b>Sorry,</b><br>The banner program could not complete your request <br>");
  SendLine("Problem: " + problem);
  SendFooter();
}

void SendReportHead(bool withVersion) {
  SetContentType("text/html");
  SendLine("<html><body bgcolor=\"#FFFFFF\" text=\"#0000AA\">");
  SendLine("<font size=4> - REPORT -</font><p>");
  if (withVersion) SendLine(kVersionText);
}
