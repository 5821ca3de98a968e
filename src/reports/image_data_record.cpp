/*
 * Decodes one fixed 40-byte record field by field, reading the numbers byte by byte, so the host's
 * byte order never matters.
 */
#include "reports/image_data_record.h"

#include <algorithm>
#include <bit>

namespace {

constexpr std::size_t kNameOffset = 1;
constexpr std::size_t kShowCountOffset = 28;
constexpr std::size_t kExpiresOffset = 32;

template <typename Unsigned>
Unsigned LittleEndianAt(const ImageDataBytes& bytes, std::size_t offset) {
  Unsigned value = 0;
  // Shifts in the bytes from the highest offset down. Bytes 04 03 02 01 become 0x01020304.
  for (std::size_t i = sizeof(Unsigned); i-- > 0;) value = static_cast<Unsigned>(value << 8 | bytes[offset + i]);
  return value;
}

}  // namespace

ImageDataRecord DecodeImageDataRecord(const ImageDataBytes& bytes) {
  ImageDataRecord record;
  // A length byte of 200 reads only 25 name bytes, never the later fields.
  const std::size_t length = std::min<std::size_t>(bytes[0], kImageDataNameSize);
  record.FileName.assign(reinterpret_cast<const char*>(bytes.data() + kNameOffset), length);
  record.ShowCount = std::bit_cast<std::int32_t>(LittleEndianAt<std::uint32_t>(bytes, kShowCountOffset));
  record.Expires = std::bit_cast<double>(LittleEndianAt<std::uint64_t>(bytes, kExpiresOffset));
  return record;
}
