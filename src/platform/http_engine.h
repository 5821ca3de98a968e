// The web engine: reads one CGI request from the environment and standard
// input, calls the request handler, and writes the response to standard
// output.  Under the settings the program uses, the body is buffered and
// the header goes out at the first flush.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_stream.h"

class TGeneralHttpEngine {
 public:
  struct TAllowedMethods {
    bool Get = true;
    bool Post = true;
    bool Put = false;
  };

  // Settings.
  TAllowedMethods AllowedMethods;
  bool AutoHttpHeader = true;
  bool AutoReadInput = true;
  long long AutoReadLimit = -1;  // no limit on the request body
  bool BufferedOutput = true;
  bool CGIAutoTerminate = true;
  bool NoCache = false;
  std::string TempDir = "Temp";
  int BodyStallSeconds = 30;  // a request body that makes no progress this long ends the process
  std::function<void()> OnExecRequest;

  // `environment` holds NAME=value entries; the engine reads the request
  // body from `inFd` and writes the response to `outFd` and its failure log
  // to `logFd`.
  TGeneralHttpEngine(std::vector<std::string> environment, int inFd = 0, int outFd = 1, int logFd = 2);

  // Handles the one request and answers the process's exit code (always 0).
  int Execute();

  // Operations the program calls while it handles the request.
  std::string GetServerVariable(const std::string& name) const;
  const std::vector<std::string>& ServerVariableList() const { return variables_; }
  void SendLine(const std::string& text);
  void FlushOutput();
  void SendStream(TMemoryStream& stream);
  void SetAutoContentType(const std::string& contentType) { contentType_ = contentType; }
  const std::string& AutoContentType() const { return contentType_; }

 private:
  std::string Lookup(const std::string& normalisedName) const;
  void ReadRequestInput();
  void AnswerFailure(const std::string& message);
  void FinishRequest();
  void Emit(const std::string& bytes);
  void EmitLine(const std::string& line) { Emit(line + "\r\n"); }

  std::vector<std::string> variables_;
  int inFd_, outFd_, logFd_;
  std::string contentType_ = "text/html";
  std::string body_;
  std::vector<std::pair<std::string, std::string>> headerQueue_;
  bool headerWritten_ = false;
  bool bodyStarted_ = false;
};

// Sorts environment lines in ascending order without regard to case.
void SortServerVariables(std::vector<std::string>& lines);
