// Test support: small JPEG files made on the spot.
#pragma once

#include <string>

// A baseline greyscale JPEG of the given size (a diagonal gradient), as
// the bytes of a file.
std::string MakeTestJpeg(int width, int height);
