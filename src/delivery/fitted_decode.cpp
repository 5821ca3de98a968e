#include "delivery/fitted_decode.h"

#include <optional>
#include <vector>

#include "delivery/fit_bitmap.h"
#include "front/mainform.h"
#include "platform/bitmap.h"
#include "platform/errors.h"
#include "platform/jpeg_image.h"

namespace {

// The fit of a width x height picture when it can be sampled straight from
// the decoder; nothing when the full decode and FitBitmap must decide.
std::optional<FitPlan> SampledFit(int targetHeight, int targetWidth, int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  FitPlan plan;
  try {
    plan = PlanFit(targetHeight, targetWidth, width, height);
  } catch (const ERangeError&) {
    return std::nullopt;  // raised after the decode, as FitBitmap raises it
  }
  if (plan.width <= 0 || plan.height <= 0 || !TBitmap::WithinLimits(plan.width, plan.height)) return std::nullopt;
  return plan;
}

// Where each of `count` target pixels of a stretch from `size` pixels to
// `stretched` pixels comes from.
std::vector<int> Samples(int count, int size, int stretched) {
  std::vector<int> at(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) at[static_cast<std::size_t>(i)] = TBitmap::StretchSource(i, size, stretched);
  return at;
}

}  // namespace

void DecodeFitted(const TJPEGImage& jpeg, int targetHeight, int targetWidth, TBitmap& bitmap) {
  if (jpeg.Empty()) {
    bitmap = TBitmap();
    return;
  }
  const std::optional<FitPlan> plan = SampledFit(targetHeight, targetWidth, jpeg.Width(), jpeg.Height());
  if (!plan) {
    jpeg.DecodeTo(bitmap);
    TMainform::FitBitmap(targetHeight, targetWidth, bitmap, true);
    return;
  }
  TBitmap fitted;
  jpeg.DecodeSampled(fitted, Samples(plan->height, jpeg.Height(), plan->height),
                     Samples(plan->keptWidth, jpeg.Width(), plan->width));
  // The samples are the stretched picture's pixels already; the stretch at
  // its own size gives the bitmap the stretch's format and palette.
  TMainform::StretchBitmap(plan->height, plan->keptWidth, fitted);
  if (plan->cut) TMainform::CropBitmap(0, 0, plan->keptWidth, plan->height, fitted);
  bitmap = std::move(fitted);
}
