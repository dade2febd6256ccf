#pragma once
// A registry hive written in one go, every cell once, as Windows keeps one. libhivex's own writer
// never reuses a freed cell and copies a key's whole list of subkeys for each subkey it adds: a
// ProfileList of 10,000 entries made through it takes 420 MB, a hundred times what it holds, and
// a benchmark of a scan would time reading that instead of the scan.

#include "core/Utf16.h"
#include "targets/HiveBuilder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace grendix::bench {

class TCompactHive {
 public:
  // A REG_SZ (or REG_EXPAND_SZ) value of KEY ("A\B\C", made with its parents); names are ASCII.
  void SetString(const std::string& key, const std::string& name, const std::string& value,
                 bool expandable = false) {
    std::u16string units = Utf8ToUtf16(value);
    units += u'\0';
    std::string data;
    for (char16_t unit : units) {
      data += static_cast<char>(unit & 0xFF);
      data += static_cast<char>(unit >> 8);
    }
    Key(key).Values.push_back({name, expandable ? 2u : 1u, data});
  }

  void Write(const std::string& path) const {
    using test::PutU16;
    using test::PutU32;
    std::string bins(0x20, '\0');
    const uint32_t security = Cell(bins, SecurityCell());
    PutU32(bins, security + 4 + 0x04, security);
    PutU32(bins, security + 4 + 0x08, security);
    const uint32_t root = WriteKey(bins, FRoot, 0xFFFFFFFF, security, true);
    const size_t used = bins.size();
    bins.resize((used + 4095) / 4096 * 4096, '\0');
    if (bins.size() > used) PutU32(bins, used, static_cast<uint32_t>(bins.size() - used));
    std::memcpy(&bins[0], "hbin", 4);
    PutU32(bins, 0x08, static_cast<uint32_t>(bins.size()));

    std::string base = test::EmptyHiveBytes().substr(0, 4096);
    PutU32(base, 0x24, root);
    PutU32(base, 0x28, static_cast<uint32_t>(bins.size()));
    uint32_t sum = 0;
    for (size_t at = 0; at < 508; at += 4) sum ^= test::GetU32(base, at);
    if (sum == 0) sum = 1;
    if (sum == 0xFFFFFFFF) sum = 0xFFFFFFFE;
    PutU32(base, 0x1FC, sum);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << base << bins;
    if (!out.flush()) throw std::runtime_error("cannot write " + path);
  }

 private:
  struct TValue {
    std::string Name;
    uint32_t Type;
    std::string Data;
  };
  struct TKey {
    std::string Name;
    std::map<std::string, std::unique_ptr<TKey>> Children;  // by their names
    std::vector<TValue> Values;
  };

  TKey& Key(const std::string& path) {
    TKey* key = &FRoot;
    for (size_t pos = 0; pos < path.size();) {
      size_t end = path.find('\\', pos);
      if (end == std::string::npos) end = path.size();
      std::unique_ptr<TKey>& child = key->Children[path.substr(pos, end - pos)];
      if (!child) child = std::make_unique<TKey>(TKey{path.substr(pos, end - pos), {}, {}});
      key = child.get();
      pos = end + 1;
    }
    return *key;
  }

  static std::string SecurityCell() {
    std::string sk(0x14 + 20, '\0');
    std::memcpy(&sk[0], "sk", 2);
    test::PutU32(sk, 0x0C, 1);
    test::PutU32(sk, 0x10, 20);
    sk[0x14] = 1;                    // revision
    test::PutU16(sk, 0x16, 0x8000);  // self-relative
    return sk;
  }

  // Appends a used cell holding DATA; its offset from the first bin.
  static uint32_t Cell(std::string& bins, const std::string& data) {
    const uint32_t at = static_cast<uint32_t>(bins.size());
    const size_t size = (4 + data.size() + 7) / 8 * 8;
    bins.resize(at + size, '\0');
    test::PutU32(bins, at, static_cast<uint32_t>(-static_cast<int32_t>(size)));
    std::memcpy(&bins[at + 4], data.data(), data.size());
    return at;
  }

  static uint32_t WriteKey(std::string& bins, const TKey& key, uint32_t parent, uint32_t security,
                           bool root) {
    using test::PutU16;
    using test::PutU32;
    std::string nk(0x4C + key.Name.size(), '\0');
    std::memcpy(&nk[0], "nk", 2);
    PutU16(nk, 0x02, root ? 0x2C : 0x20);  // compressed name; the root is no delete, hive entry
    PutU32(nk, 0x10, parent);
    PutU32(nk, 0x1C, 0xFFFFFFFF);
    PutU32(nk, 0x20, 0xFFFFFFFF);
    PutU32(nk, 0x28, 0xFFFFFFFF);
    PutU32(nk, 0x2C, security);
    PutU32(nk, 0x30, 0xFFFFFFFF);
    PutU16(nk, 0x48, static_cast<uint16_t>(key.Name.size()));
    std::memcpy(&nk[0x4C], key.Name.data(), key.Name.size());
    const uint32_t at = Cell(bins, nk);
    const size_t fields = at + 4;

    std::vector<uint32_t> children;
    for (const auto& [name, child] : key.Children)
      children.push_back(WriteKey(bins, *child, at, security, false));
    if (!children.empty()) {
      std::string lf(4 + 8 * children.size(), '\0');
      std::memcpy(&lf[0], "lf", 2);
      PutU16(lf, 2, static_cast<uint16_t>(children.size()));
      size_t i = 0;
      for (const auto& [name, child] : key.Children) {
        PutU32(lf, 4 + 8 * i, children[i]);
        std::memcpy(&lf[8 + 8 * i], name.data(), std::min<size_t>(name.size(), 4));
        ++i;
      }
      const uint32_t list = Cell(bins, lf);
      PutU32(bins, fields + 0x14, static_cast<uint32_t>(children.size()));
      PutU32(bins, fields + 0x1C, list);
    }

    if (!key.Values.empty()) {
      std::string offsets(4 * key.Values.size(), '\0');
      for (size_t i = 0; i < key.Values.size(); ++i) {
        const TValue& value = key.Values[i];
        std::string vk(0x14 + value.Name.size(), '\0');
        std::memcpy(&vk[0], "vk", 2);
        PutU16(vk, 0x02, static_cast<uint16_t>(value.Name.size()));
        PutU32(vk, 0x04, static_cast<uint32_t>(value.Data.size()));
        PutU32(vk, 0x08, Cell(bins, value.Data));
        PutU32(vk, 0x0C, value.Type);
        PutU16(vk, 0x10, 1);  // the name is ASCII
        std::memcpy(&vk[0x14], value.Name.data(), value.Name.size());
        PutU32(offsets, 4 * i, Cell(bins, vk));
      }
      PutU32(bins, fields + 0x24, static_cast<uint32_t>(key.Values.size()));
      PutU32(bins, fields + 0x28, Cell(bins, offsets));
    }
    return at;
  }

  TKey FRoot{"ROOT", {}, {}};
};

}  // namespace grendix::bench
