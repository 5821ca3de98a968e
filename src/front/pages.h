// Page pieces shared by the command routines.
#pragma once

#include <string>

// The apology page with a problem text.
void SendErrorPage(const std::string& problem);
// The page footer that closes every page.
void SendFooter();
// Sets the content type to HTML and writes the report head; the status and
// trace pages add the version line.
void SendReportHead(bool withVersion);
