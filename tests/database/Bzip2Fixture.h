#pragma once
// bzip2 streams and text for the loader's tests, made with libbz2 directly so that the tests do
// not stand on the code they check.

#include <bzlib.h>

#include <random>
#include <stdexcept>
#include <string>

namespace grendix::test {

// BLOCKSIZE is bzip2's level: blocks of BLOCKSIZE * 100,000 bytes of text.
inline std::string Bzip2(const std::string& text, int blockSize = 9) {
  std::string out(text.size() + text.size() / 50 + 1024, '\0');
  auto size = static_cast<unsigned>(out.size());
  int result = BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(text.data()),
                                        static_cast<unsigned>(text.size()), blockSize, 0, 0);
  if (result != BZ_OK) throw std::runtime_error("bzip2 failed");
  out.resize(size);
  return out;
}

// Database-like lines of random letters, which bzip2 cannot squeeze much: BYTES long at least.
inline std::string RandomLines(size_t bytes, unsigned seed = 1) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < bytes) {
    text += "%%af%%\\";
    size_t length = 8 + random() % 40;
    for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + random() % 26);
    text += "=;Name " + std::to_string(random() % 100000) + ";\r\n";
  }
  return text;
}

}  // namespace grendix::test
