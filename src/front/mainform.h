// The main form: it carries the web engine and the request handler.
#pragma once

#include <string>
#include <vector>

#include "platform/http_engine.h"

class TBitmap;

class TMainform {
 public:
  explicit TMainform(std::vector<std::string> environment, int inFd = 0, int outFd = 1, int logFd = 2);

  // Handles the request: resets the request-wide state, traces the request
  // and dispatches on the command letter.
  void GeneralHttpEngine1ExecRequest(void* Sender);

  // The bitmap routines of command Z; they use nothing of the form.
  // Fits the picture into a targetWidth x targetHeight box (see fit_bitmap.cpp).
  static void FitBitmap(int targetHeight, int targetWidth, TBitmap& bitmap, bool allowEnlarge);
  // Resamples the picture to newWidth x newHeight by nearest neighbour.
  static void StretchBitmap(int newHeight, int newWidth, TBitmap& bitmap);
  // Keeps columns left to right - 1 and rows top to bottom - 1 as a 5-6-5 picture.
  static void CropBitmap(int top, int left, int right, int bottom, TBitmap& bitmap);

  TGeneralHttpEngine GeneralHttpEngine1;
};

// The one main form of the process.
extern TMainform* Mainform;

// The routine that serves a command letter, or nullptr when no command has it.
using CommandRoutine = void (*)();
CommandRoutine FindCommand(char letter);
