#pragma once

#include "core/MessageBoxes.h"

namespace grendix {

// Boxes without an owner window: each is shown non-modal and waited for in a local event loop,
// so the main window stays usable (a running scan's own abort question relies on it).
class TQtMessageBoxes : public TMessageBoxes {
 public:
  int Show(const std::string& text, const std::string& caption, unsigned flags) override;
};

}  // namespace grendix
