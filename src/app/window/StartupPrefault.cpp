#include "app/window/StartupPrefault.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace grendix {

namespace {

#ifndef MADV_POPULATE_READ
constexpr int MADV_POPULATE_READ = 22;
constexpr int MADV_POPULATE_WRITE = 23;
#endif

constexpr size_t DefaultTopPad = 128 * 1024;  // glibc's own margin
constexpr size_t ProbeSize = 64 * 1024;       // below the heap's mmap threshold
constexpr size_t MappingStep = 256 * 1024;

char* ProgramBreak() {
  return static_cast<char*>(::sbrk(0));
}

}  // namespace

TMemoryRange GrowStartupHeap(size_t bytes) {
  if (::mallopt(M_TOP_PAD, static_cast<int>(bytes)) == 0) return {};
  // The next growth of the heap takes the margin along; a few blocks that outgrow what is left
  // of it bring that growth about now. Freed, they join the free top, which stays.
  char* const before = ProgramBreak();
  std::array<void*, 64> probes{};
  size_t count = 0;
  while (count < probes.size() && ProgramBreak() == before) {
    probes[count] = std::malloc(ProbeSize);
    if (probes[count] == nullptr) break;
    ++count;
  }
  for (size_t k = 0; k < count; ++k) std::free(probes[k]);
  char* const after = ProgramBreak();
  if (after <= before) return {};
  // The free top, which the next allocations are cut from, ends at the break.
  const size_t top = ::mallinfo2().keepcost;
  return {after - top, top};
}

void EndStartupHeap() {
  ::mallopt(M_TOP_PAD, static_cast<int>(DefaultTopPad));
  // The heap's own trimming waits for its threshold, which freed large blocks may have raised.
  ::malloc_trim(DefaultTopPad);
}

void Prefault(TMemoryRange range, bool writable) {
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t from = (reinterpret_cast<uintptr_t>(range.From) + page - 1) & ~(page - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(range.From) + range.Length) & ~(page - 1);
  for (uintptr_t at = from; at < to; at += MappingStep) {
    const size_t length = std::min<uintptr_t>(MappingStep, to - at);
    if (::madvise(reinterpret_cast<void*>(at), length,
                  writable ? MADV_POPULATE_WRITE : MADV_POPULATE_READ) != 0 &&
        errno == EINVAL)
      return;  // a kernel without it
  }
}

void PrefaultLibraryCode(std::span<const std::string_view> prefixes) {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const auto& wanted = *static_cast<std::span<const std::string_view>*>(data);
        std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        name.remove_prefix(std::min(name.size(), name.find_last_of('/') + 1));
        if (std::none_of(wanted.begin(), wanted.end(),
                         [&](std::string_view prefix) { return name.starts_with(prefix); }))
          return 0;
        for (int k = 0; k < info->dlpi_phnum; ++k) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[k];
          if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
            Prefault({reinterpret_cast<char*>(info->dlpi_addr + segment.p_vaddr), segment.p_memsz},
                     false);
        }
        return 0;
      },
      &prefixes);
}

}  // namespace grendix
