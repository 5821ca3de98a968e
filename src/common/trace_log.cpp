/*
 * Appends each message as a line to kTraceFileName in the executable's directory.
 */
#include "common/trace_log.h"

#include "common/common_routines.h"
#include "platform/text_file.h"

void TraceLog(const std::string& message) {
  AppendTextLine(TCommonRoutines::ProgramDir() + kTraceFileName, message);
}
