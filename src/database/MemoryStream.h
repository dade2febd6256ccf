#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace grendix {

// A byte buffer with a read position: the whole database file while it is loaded.
class TMemoryStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::string bytes) : FBytes(std::move(bytes)) {}

  size_t Size() const { return FBytes.size(); }
  size_t Position() const { return FPosition; }
  // Positions past the end are clamped to the end.
  void Seek(size_t position) { FPosition = position < FBytes.size() ? position : FBytes.size(); }

  // Copies up to COUNT bytes from the read position into BUFFER and advances past them;
  // returns how many were copied (0 at the end).
  size_t Read(void* buffer, size_t count);
  // The same bytes Read would copy, left where they are.
  std::string_view Take(size_t count) {
    std::string_view taken = Remaining().substr(0, count);
    FPosition += taken.size();
    return taken;
  }
  // Replaces the whole content and sets the read position to 0.
  void Assign(std::string bytes);

  char* Data() { return FBytes.data(); }
  const char* Data() const { return FBytes.data(); }
  const std::string& Bytes() const { return FBytes; }
  // The bytes from the read position to the end.
  std::string_view Remaining() const { return std::string_view(FBytes).substr(FPosition); }
  // Hands the content over; the stream is left empty at position 0.
  std::string Release();

 private:
  std::string FBytes;
  size_t FPosition = 0;
};

}  // namespace grendix
