// The main form: it carries the web engine and the request handler.
#pragma once

#include <string>
#include <vector>

#include "platform/http_engine.h"

class TMainform {
 public:
  explicit TMainform(std::vector<std::string> environment, int inFd = 0, int outFd = 1, int logFd = 2);

  // Handles the request: resets the request-wide state, traces the request
  // and dispatches on the command letter.
  void GeneralHttpEngine1ExecRequest(void* Sender);

  TGeneralHttpEngine GeneralHttpEngine1;
};

// The one main form of the process.
extern TMainform* Mainform;

// The routine that serves a command letter, or nullptr when no command has it.
using CommandRoutine = void (*)();
CommandRoutine FindCommand(char letter);
