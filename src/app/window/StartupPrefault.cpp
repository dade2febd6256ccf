#include "app/window/StartupPrefault.h"

#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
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

constexpr size_t HeapMargin = 128 * 1024;  // what glibc keeps free at the top of the heap
constexpr size_t MappingStep = 256 * 1024;

// A block that is only freed again; the compiler may not leave the pair out.
void AllocateAndFree(size_t bytes) {
  void* volatile block = std::malloc(bytes);
  std::free(block);
}

}  // namespace

// glibc serves a block from the heap when it is smaller than the largest mapped block freed so
// far, and trims the heap only once its free top reaches twice that. So freeing one mapped block
// a little larger than BYTES lets a block of BYTES come from the heap, and freed, stay there as
// its free top. Setting those thresholds with mallopt() would stop glibc from adjusting them for
// the rest of the process.
TMemoryRange GrowStartupHeap(size_t bytes) {
  char* const before = static_cast<char*>(::sbrk(0));
  AllocateAndFree(bytes + 2 * HeapMargin);
  AllocateAndFree(bytes);
  char* const after = static_cast<char*>(::sbrk(0));
  if (after <= before) return {};
  // The free top, which the next allocations are cut from, ends at the break.
  const size_t top = ::mallinfo2().keepcost;
  return {after - top, top};
}

void EndStartupHeap() {
  ::malloc_trim(HeapMargin);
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
