// The trace file: one line per event of the current request, in the
// program directory.  Command L shows it.
#pragma once

#include <string>

// Name of the trace file inside the program directory.
inline constexpr const char* kTraceFileName = "Snapdeck.tst";

// Appends one line to the trace file; raises EInOutError when it cannot.
void TraceLog(const std::string& message);
