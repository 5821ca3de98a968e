/*
 * Maps each command letter to its routine and runs one request per call of the handler. The
 * constructor configures the web engine and hooks OnExecRequest to GeneralHttpEngine1ExecRequest.
 * The handler resets the request-wide strings, loads QueryRest from QUERY_STRING, takes the
 * command letter, traces the request, refuses anything but GET, and then looks the letter up in
 * kCommands.
 */
#include "front/mainform.h"

#include "common/common_routines.h"
#include "front/banner_unit.h"
#include "front/pages.h"
#include "front/query_reader.h"
#include "front/web_calls.h"
#include "platform/file_system.h"
#include "platform/random.h"

TMainform* Mainform = nullptr;

namespace {

struct Command {
  char letter;
  CommandRoutine routine;
};

const Command kCommands[] = {
    {'C', ImageDataReport}, {'I', SendRandomImage}, {'L', TraceReport},
    {'P', SendLastImage}, {'S', StatusReport}, {'Z', SendSizedImage},
};

}  // namespace

// Linear search; a letter no entry has, such as the blank that NextQueryChar gives for an empty
// query, yields nullptr.
CommandRoutine FindCommand(char letter) {
  for (const Command& command : kCommands)
    if (command.letter == letter) return command.routine;
  return nullptr;
}

TMainform::TMainform(std::vector<std::string> environment, int inFd, int outFd, int logFd)
    : GeneralHttpEngine1(std::move(environment), inFd, outFd, logFd) {
  GeneralHttpEngine1.AllowedMethods = {true, true, false};
  GeneralHttpEngine1.SetAutoContentType("text/html");
  GeneralHttpEngine1.BufferedOutput = true;
  GeneralHttpEngine1.CGIAutoTerminate = true;
  GeneralHttpEngine1.NoCache = false;
  GeneralHttpEngine1.TempDir = "Temp";
  // The lambda holds this, so the engine may call it only while the form lives.
  GeneralHttpEngine1.OnExecRequest = [this] { GeneralHttpEngine1ExecRequest(&GeneralHttpEngine1); };
}

void TMainform::GeneralHttpEngine1ExecRequest(void* /*Sender*/) {
  Rng().Randomize();
  PhotoDir.clear();
  RequestedDir.clear();
  const std::string traceFile = TCommonRoutines::ProgramDir() + kTraceFileName;
  QueryRest = GetServerVariable("QUERY_STRING");
  const char letter = NextQueryChar();
  // Only command L keeps the earlier trace file, so it can report the previous request; every
  // other request starts a fresh file before the TraceLog lines below.
  if (letter != 'L') DeleteFile(traceFile);

  TraceLog("Query_string " + GetServerVariable("QUERY_STRING"));
  TraceLog("Referer " + GetServerVariable("HTTP_REFERER"));
  TraceLog("Remote Adr " + GetServerVariable("REMOTE_ADDR"));
  TraceLog("ScriptName " + GetServerVariable("SCRIPT_NAME"));
  TraceLog("Remote IDENT " + GetServerVariable("REMOTE_IDENT"));
  TraceLog("REQUEST Method " + GetServerVariable("REQUEST_METHOD"));
  TraceLog("Here= " + GetServerVariable("HTTP_HOST") + GetServerVariable("SCRIPT_NAME"));

  // This check comes after the trace lines, so refused requests are still traced.
  if (GetServerVariable("REQUEST_METHOD") != "GET") {
    SendErrorPage("Unknown POST Command.");
    return;
  }
  CommandRoutine routine = FindCommand(letter);
  if (!routine) {
    SendErrorPage("Unknown GET");
    return;
  }
  routine();
}
