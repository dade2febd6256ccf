#pragma once

#include "core/TextList.h"

#include <string>
#include <vector>

namespace grendix {

struct TCheckFinding {
  int Line;  // from 1
  std::string Message;
};

// What a maintainer must fix in database lines: lines without "=", empty templates, templates
// holding ";", empty display names, "%%...%%" and "[...]" tokens that are no token, and
// templates naming the same folder as an earlier line (short and long codes alike), templates
// that do not start with a token and templates with a ".." component. In line order.
std::vector<TCheckFinding> CheckDatabaseLines(const TTextList& lines);

}  // namespace grendix
