// The program's request-wide state and the routines the dispatch table names.
#pragma once

#include <string>

#include "common/trace_log.h"

// The part of the query string not yet consumed by the query reader.
extern std::string QueryRest;
// The photo directory chosen in this request, once one is chosen.
extern std::string PhotoDir;
// The directory named in the query string.
extern std::string RequestedDir;

// Command routines, one per command letter.
void ImageDataReport();  // C
void SendRandomImage();  // I
void TraceReport();      // L
void SendLastImage();    // P
void StatusReport();     // S
void SendSizedImage();   // Z

// The program's version as the status and trace pages show it.
inline constexpr const char* kVersionText = "Snapdeck Rev. 1.01";
