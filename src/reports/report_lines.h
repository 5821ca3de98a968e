// Lines of the status and trace pages that carry text from the request,
// the environment or a file: always HTML-escaped, each ended by "<br>".
#pragma once

#include <string>

// Writes the text escaped, followed by "<br>".
void SendEscapedLine(const std::string& text);
// Writes every line of a text file that way, in order.  Raises
// EInOutError when the file cannot be opened or read.
void SendFileLines(const std::string& path);
