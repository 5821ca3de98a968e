// The arithmetic of fitting a picture into a box, as the x87 unit does it:
// the ratio is divided in extended precision and kept as a double, and
// every scaled width is an extended-precision product truncated toward zero.
#pragma once

// W / H in extended precision, stored as a double.
double FitRatio(int width, int height);

// The width of the picture scaled to `height`: height x ratio in extended
// precision, truncated toward zero.  ERangeError ("Range check error") when
// that does not fit a signed 32-bit integer.
int ScaledWidth(int height, double ratio);

// The greatest height h from `targetHeight` down to 0 whose scaled width is
// at most `targetWidth` (>= 0): the result of stepping down one height at a
// time, found without taking every step.  Only the width at `targetHeight`
// can raise the range error; the smaller heights give smaller widths.
int LargestFittingHeight(int targetHeight, int targetWidth, double ratio);
