#pragma once
// Registry hives for tests: an empty hive written by the published REGF layout, then keys and
// values added through libhivex's own write calls.

#include "core/Utf16.h"

#include <hivex.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace grendix::test {

inline void PutU16(std::string& bytes, size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

inline void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

inline uint32_t GetU32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// A hive with nothing but its root key: a 4,096-byte base block, then one 4,096-byte bin
// holding the root "nk" cell, its "sk" cell and one free cell for the rest.
inline std::string EmptyHiveBytes() {
  constexpr size_t Block = 4096, Bin = 4096;
  std::string bytes(Block + Bin, '\0');
  std::memcpy(&bytes[0], "regf", 4);
  PutU32(bytes, 0x04, 1);  // primary and secondary sequence numbers agree: no pending write
  PutU32(bytes, 0x08, 1);
  PutU32(bytes, 0x14, 1);  // version 1.3
  PutU32(bytes, 0x18, 3);
  PutU32(bytes, 0x1C, 0);  // primary file
  PutU32(bytes, 0x20, 1);  // direct memory load
  const uint32_t nk = 0x20, sk = 0x20 + 88;
  PutU32(bytes, 0x24, nk);   // root cell, counted from the first bin
  PutU32(bytes, 0x28, Bin);  // size of the bins
  PutU32(bytes, 0x2C, 1);
  uint32_t sum = 0;
  for (size_t at = 0; at < 508; at += 4) sum ^= GetU32(bytes, at);
  if (sum == 0) sum = 1;
  if (sum == 0xFFFFFFFF) sum = 0xFFFFFFFE;
  PutU32(bytes, 0x1FC, sum);

  const size_t bin = Block;
  std::memcpy(&bytes[bin], "hbin", 4);
  PutU32(bytes, bin + 0x04, 0);
  PutU32(bytes, bin + 0x08, Bin);

  // The root key: a used cell (negative size) of 88 bytes, name "ROOT" stored as ASCII.
  const size_t key = bin + nk;
  PutU32(bytes, key, static_cast<uint32_t>(-88));
  std::memcpy(&bytes[key + 4], "nk", 2);
  PutU16(bytes, key + 4 + 0x02, 0x2C);  // hive entry, no delete, compressed name
  PutU32(bytes, key + 4 + 0x10, 0xFFFFFFFF);
  PutU32(bytes, key + 4 + 0x1C, 0xFFFFFFFF);
  PutU32(bytes, key + 4 + 0x20, 0xFFFFFFFF);
  PutU32(bytes, key + 4 + 0x28, 0xFFFFFFFF);
  PutU32(bytes, key + 4 + 0x2C, sk);
  PutU32(bytes, key + 4 + 0x30, 0xFFFFFFFF);
  PutU16(bytes, key + 4 + 0x48, 4);
  std::memcpy(&bytes[key + 4 + 0x4C], "ROOT", 4);

  // Its security cell, linked to itself, with an empty self-relative descriptor.
  const size_t security = bin + sk;
  PutU32(bytes, security, static_cast<uint32_t>(-48));
  std::memcpy(&bytes[security + 4], "sk", 2);
  PutU32(bytes, security + 4 + 0x04, sk);
  PutU32(bytes, security + 4 + 0x08, sk);
  PutU32(bytes, security + 4 + 0x0C, 1);
  PutU32(bytes, security + 4 + 0x10, 20);
  bytes[security + 4 + 0x14] = 1;              // revision
  PutU16(bytes, security + 4 + 0x16, 0x8000);  // self-relative

  const size_t freeCell = security + 48;
  PutU32(bytes, freeCell, static_cast<uint32_t>(bin + Bin - freeCell));
  return bytes;
}

// The hive BYTES as Windows leaves one whose write was cut short: the primary sequence number
// raised past the secondary, the base block's checksum made to match again.
inline void MarkUnfinishedWrite(std::string& bytes) {
  PutU32(bytes, 0x04, GetU32(bytes, 0x08) + 1);
  uint32_t sum = 0;
  for (size_t at = 0; at < 508; at += 4) sum ^= GetU32(bytes, at);
  if (sum == 0) sum = 1;
  if (sum == 0xFFFFFFFF) sum = 0xFFFFFFFE;
  PutU32(bytes, 0x1FC, sum);
}

// Writes a hive at PATH and fills it through libhivex; Commit writes it back.
class THiveBuilder {
 public:
  explicit THiveBuilder(const std::string& path) : FPath(path) {
    std::string bytes = EmptyHiveBytes();
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FHive = hivex_open(path.c_str(), HIVEX_OPEN_WRITE);
    if (!FHive) throw std::runtime_error("libhivex cannot open the empty hive " + path);
  }
  ~THiveBuilder() {
    if (FHive) hivex_close(FHive);
  }
  THiveBuilder(const THiveBuilder&) = delete;
  THiveBuilder& operator=(const THiveBuilder&) = delete;

  // The node of KEY ("A\B\C"), made with its parents when missing.
  hive_node_h Key(const std::string& key) {
    hive_node_h node = hivex_root(FHive);
    size_t pos = 0;
    while (pos < key.size()) {
      size_t end = key.find('\\', pos);
      if (end == std::string::npos) end = key.size();
      std::string name = key.substr(pos, end - pos);
      hive_node_h child = hivex_node_get_child(FHive, node, name.c_str());
      if (!child) child = hivex_node_add_child(FHive, node, name.c_str());
      if (!child) throw std::runtime_error("hivex_node_add_child " + key);
      node = child;
      pos = end + 1;
    }
    return node;
  }

  // A REG_SZ (or REG_EXPAND_SZ) value; VALUE is UTF-8 and stored as UTF-16 as Windows does.
  void SetString(const std::string& key, const std::string& name, const std::string& value,
                 bool expandable = false) {
    std::u16string units = Utf8ToUtf16(value);
    units += u'\0';
    std::string data;
    for (char16_t unit : units) {
      data += static_cast<char>(unit & 0xFF);
      data += static_cast<char>(unit >> 8);
    }
    SetRaw(key, name, expandable ? hive_t_REG_EXPAND_SZ : hive_t_REG_SZ, data);
  }

  void SetRaw(const std::string& key, const std::string& name, hive_type type, std::string data) {
    std::string valueName = name;
    hive_set_value value{valueName.data(), type, data.size(), data.data()};
    if (hivex_node_set_value(FHive, Key(key), &value, 0) != 0)
      throw std::runtime_error("hivex_node_set_value " + key + "\\" + name);
  }

  void Commit() {
    if (hivex_commit(FHive, nullptr, 0) != 0) throw std::runtime_error("hivex_commit " + FPath);
  }

 private:
  std::string FPath;
  hive_h* FHive = nullptr;
};

}  // namespace grendix::test
