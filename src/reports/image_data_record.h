// The records of the image data file: 40 bytes each, little-endian,
// no header and no trailer.
//
//   offset 0   1 byte   length of the file name (0 to 25)
//   offset 1  25 bytes  file name
//   offset 26  2 bytes  alignment, ignored
//   offset 28  4 bytes  show count, signed
//   offset 32  8 bytes  expiry, IEEE double in the OLE date form
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr const char* kImageDataFileName = "ImageData.fil";
inline constexpr std::size_t kImageDataRecordSize = 40;
inline constexpr std::size_t kImageDataNameSize = 25;

using ImageDataBytes = std::array<unsigned char, kImageDataRecordSize>;

struct ImageDataRecord {
  std::string FileName;
  std::int32_t ShowCount = 0;
  double Expires = 0.0;
};

// Decodes one record.  A length byte above 25 gives the whole 25-byte name.
ImageDataRecord DecodeImageDataRecord(const ImageDataBytes& bytes);
