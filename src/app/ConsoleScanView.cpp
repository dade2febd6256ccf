#include "app/ConsoleScanView.h"

namespace grendix {

void TConsoleScanView::LogLineAdded(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), FOut);
  std::fputc('\n', FOut);
  std::fflush(FOut);
}

}  // namespace grendix
