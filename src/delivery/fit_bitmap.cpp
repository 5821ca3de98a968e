// FitBitmap, StretchBitmap and CropBitmap: bringing the working bitmap of
// command Z to the size of the requested box.
#include "delivery/fit_bitmap.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "front/mainform.h"
#include "platform/bitmap.h"
#include "platform/errors.h"

static_assert(std::numeric_limits<long double>::digits == 64,
              "the widths need the x87 extended format (64-bit significand)");

double FitRatio(int width, int height) {
  return static_cast<double>(static_cast<long double>(width) / static_cast<long double>(height));
}

int ScaledWidth(int height, double ratio) {
  const long double product = static_cast<long double>(height) * static_cast<long double>(ratio);
  // Truncation toward zero fits 32 bits exactly when the product lies
  // strictly between INT32_MIN - 1 and INT32_MAX + 1.
  if (!(product > -2147483649.0L && product < 2147483648.0L)) throw ERangeError();
  return static_cast<int>(product);
}

int LargestFittingHeight(int targetHeight, int targetWidth, double ratio) {
  if (ScaledWidth(targetHeight, ratio) <= targetWidth) return targetHeight;
  // The scaled width never decreases as the height grows (the ratio is not
  // negative and rounding keeps the order), and it is 0 at height 0; so the
  // step-by-step search stops at the boundary that bisection finds.
  int fits = 0, tooWide = targetHeight;
  while (tooWide - fits > 1) {
    const int middle = fits + (tooWide - fits) / 2;
    if (ScaledWidth(middle, ratio) <= targetWidth)
      fits = middle;
    else
      tooWide = middle;
  }
  return fits;
}

void TMainform::FitBitmap(int targetHeight, int targetWidth, TBitmap& bitmap, bool allowEnlarge) {
  targetHeight = std::max(targetHeight, 1);
  targetWidth = std::max(targetWidth, 1);
  // An empty picture (a zero-byte source) has no ratio; it stays empty and
  // goes out as an empty picture.
  if (bitmap.Empty()) return;
  const double ratio = FitRatio(bitmap.Width(), bitmap.Height());

  if (targetHeight < bitmap.Height()) {
    // Taller than the box: the box's height, then the left part that fits.
    StretchBitmap(targetHeight, ScaledWidth(targetHeight, ratio), bitmap);
    if (bitmap.Width() > targetWidth) CropBitmap(0, 0, targetWidth, targetHeight, bitmap);
    return;
  }
  if (!allowEnlarge) return;
  const int height = LargestFittingHeight(targetHeight, targetWidth, ratio);
  StretchBitmap(height, ScaledWidth(height, ratio), bitmap);
}

void TMainform::StretchBitmap(int newHeight, int newWidth, TBitmap& bitmap) {
  // The result is built beside the picture and takes its place: a white
  // picture of the new size in the same format, with the old picture
  // stretched over all of it.  The size is checked before anything of it is
  // allocated.
  TBitmap stretched;
  stretched.SetPixelFormat(bitmap.PixelFormat());
  stretched.Palette() = bitmap.Palette();
  stretched.SetSize(newWidth, newHeight);
  stretched.FillWhite();
  stretched.StretchDraw(bitmap, newWidth, newHeight);
  bitmap = std::move(stretched);
}

void TMainform::CropBitmap(int top, int left, int right, int bottom, TBitmap& bitmap) {
  const long long height = static_cast<long long>(bottom) - top;
  const long long width = static_cast<long long>(right) - left;
  if (height < 1 || width < 1) return;
  // The size of the cut, not its far edge, is compared with the picture.
  if (bitmap.Height() < height || bitmap.Width() < width) return;
  // A cut that fails leaves the picture as it was, uncut.
  try {
    TBitmap cut;
    cut.SetPixelFormat(TPixelFormat::pf16bit);
    cut.SetSize(static_cast<int>(width), static_cast<int>(height));
    cut.FillWhite();
    // Positions beyond the picture (or beyond 32 bits) read as black.
    auto at = [](long long position) {
      return position <= std::numeric_limits<int>::max() ? static_cast<int>(position) : -1;
    };
    for (int y = 0; y < cut.Height(); ++y)
      for (int x = 0; x < cut.Width(); ++x)
        cut.SetPixel(x, y, bitmap.GetPixel(at(static_cast<long long>(left) + x), at(static_cast<long long>(top) + y)));
    bitmap = std::move(cut);
  } catch (const std::exception&) {
  }
}
