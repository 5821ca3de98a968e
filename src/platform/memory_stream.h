// A growable byte buffer with a read/write position, the holder that
// pictures are written into before they are sent.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

class TMemoryStream {
 public:
  // Appends at the current position, growing the buffer as needed.
  void Write(const void* data, std::size_t count) {
    if (count == 0) return;
    if (position_ + count > bytes_.size()) bytes_.resize(position_ + count);
    std::memcpy(bytes_.data() + position_, data, count);
    position_ += count;
  }
  void Write(const std::string& data) { Write(data.data(), data.size()); }

  std::size_t Size() const { return bytes_.size(); }
  std::size_t Position() const { return position_; }
  void SetPosition(std::size_t position) { position_ = position < bytes_.size() ? position : bytes_.size(); }

  const std::string& Bytes() const { return bytes_; }
  // Hands the whole buffer over (the stream is left empty); used to pass
  // a picture on without copying it.
  std::string TakeBytes() {
    position_ = 0;
    return std::move(bytes_);
  }
  // Takes a buffer over as the stream's contents, positioned at its end.
  void Adopt(std::string bytes) {
    bytes_ = std::move(bytes);
    position_ = bytes_.size();
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};
