#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace grendix {

// On the virtual machines we measured, a page fault cost some 10 µs, where mapping the same pages
// in bulk cost about 1 µs each; faults were the larger part of the window's start-up. So start-up
// grows the heap once by what the first paint will use, and the second core maps that memory and
// the code of the libraries that draw while the first core builds the window. Nothing here changes
// what any memory holds, and where the system refuses (an older kernel), the pages simply fault in
// as they are touched.
struct TMemoryRange {
  char* From = nullptr;
  size_t Length = 0;
};

// Grows the main heap so that at least BYTES of it are free at its top, where the next
// allocations come from. Call it on the main thread, before other threads allocate. Returns the
// free top, or an empty range where the heap could not grow.
TMemoryRange GrowStartupHeap(size_t bytes);
// Gives what is left of that back to the system (after the first paint).
void EndStartupHeap();

// Maps RANGE's pages, writable or for reading, a little at a time so that the other threads'
// own mapping changes wait little for it.
void Prefault(TMemoryRange range, bool writable);
// Maps the code of each loaded library whose file name starts with one of PREFIXES.
void PrefaultLibraryCode(std::span<const std::string_view> prefixes);

}  // namespace grendix
