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

// What FitBitmap (enlarging allowed) does to a picture of width x height
// pixels, both above 0: it stretches it to `width` x `height` and then, when
// `cut`, keeps its left `keptWidth` columns (the box's width); otherwise
// `keptWidth` is `width`.  Targets below 1 count as 1.  ERangeError as
// ScaledWidth raises it.
struct FitPlan {
  int width = 0;
  int height = 0;
  int keptWidth = 0;
  bool cut = false;
};
FitPlan PlanFit(int targetHeight, int targetWidth, int width, int height);
