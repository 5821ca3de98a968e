// The image data file's records and the date text of their expiry.
#include <algorithm>
#include <cstring>
#include <string>

#include "fuzz_targets.h"
#include "reports/image_data_record.h"
#include "reports/short_date.h"

namespace {

// "m/d/yy": month 1 to 12, day 1 to 31, two-digit year.
bool IsShortDate(const std::string& text) {
  unsigned month = 0, day = 0, year = 0;
  int end = 0;
  if (std::sscanf(text.c_str(), "%u/%u/%2u%n", &month, &day, &year, &end) != 3) return false;
  return static_cast<std::size_t>(end) == text.size() && text.substr(text.size() - 3, 1) == "/" && month >= 1 &&
         month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

int FuzzImageData(const std::uint8_t* data, std::size_t size) {
  // The input is a file of records; a last short record is padded with zeros.
  for (std::size_t at = 0; at < size; at += kImageDataRecordSize) {
    ImageDataBytes bytes{};
    std::memcpy(bytes.data(), data + at, std::min(kImageDataRecordSize, size - at));
    const ImageDataRecord record = DecodeImageDataRecord(bytes);
    FUZZ_CHECK(record.FileName.size() == std::min<std::size_t>(bytes[0], kImageDataNameSize));
    FUZZ_CHECK(std::memcmp(record.FileName.data(), bytes.data() + 1, record.FileName.size()) == 0);
    const std::string date = ShortDateText(record.Expires);
    FUZZ_CHECK(date.empty() || IsShortDate(date));
  }
  return 0;
}
