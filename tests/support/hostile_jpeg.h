// Test support: JPEG files made hostile from good ones.
#pragma once

#include <string>

// The same picture claiming another frame size in its frame header
// (baseline, extended or progressive).
std::string WithFrameSize(std::string jpeg, int width, int height);

// A progressive file whose first scan is repeated `count` times: libjpeg
// only warns about the repetitions, so without a limit it would work
// through any number of them.
std::string RepeatFirstScan(const std::string& jpeg, int count);
