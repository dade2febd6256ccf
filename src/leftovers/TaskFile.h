#pragma once
// A scheduled task's XML file (Windows\System32\Tasks): the programs its actions start. Read by a
// small scanner of the few elements needed, never a general XML reader: the file is outside data.

#include <string>
#include <string_view>
#include <vector>

namespace grendix {

struct TTaskAction {
  std::string Command;    // Exec/Command as written (variables not expanded)
  std::string Arguments;  // Exec/Arguments
};

// A task file may hold at most this many bytes; a real one holds a few kilobytes.
constexpr size_t MaxTaskFileBytes = size_t{1} << 20;

// The Exec actions of the task file BYTES: UTF-16 with a byte-order mark (as Windows writes
// them) or UTF-8. Throws EGrendixError when it is no task (no Task element) or an element the
// reader needs is not closed.
std::vector<TTaskAction> ReadTaskActions(std::string_view bytes);

}  // namespace grendix
