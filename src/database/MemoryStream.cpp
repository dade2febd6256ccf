/*
 * Reads bytes from a position that Seek, Take and Read all keep within the buffer.
 */
#include "database/MemoryStream.h"

#include <cstring>

namespace grendix {

size_t TMemoryStream::Read(void* buffer, size_t count) {
  size_t available = FBytes.size() - FPosition;
  if (count > available) count = available;
  if (count > 0) std::memcpy(buffer, FBytes.data() + FPosition, count);
  FPosition += count;
  return count;
}

void TMemoryStream::Assign(std::string bytes) {
  FBytes = std::move(bytes);
  FPosition = 0;
}

std::string TMemoryStream::Release() {
  std::string bytes = std::move(FBytes);
  // A moved-from string's state is unspecified; clear makes the stream surely empty.
  FBytes.clear();
  FPosition = 0;
  return bytes;
}

}  // namespace grendix
