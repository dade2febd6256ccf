#pragma once
// Message boxes go through this one hook, so windows show them and tests answer them in advance.

#include <string>

namespace grendix {

// Flags and answers keep the values of the design's message boxes.
enum : unsigned {
  MB_OK = 0x00,
  MB_YESNO = 0x04,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONINFORMATION = 0x40,
};
enum : int { IDOK = 1, IDYES = 6, IDNO = 7 };

class TMessageBoxes {
 public:
  virtual ~TMessageBoxes() = default;
  // Shows TEXT without an owner window and returns the button pressed. Only IDYES is consent.
  virtual int Show(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// For a run with nobody to ask: every question is answered No, every notice passed over.
class TNeverAsk : public TMessageBoxes {
 public:
  int Show(const std::string&, const std::string&, unsigned flags) override {
    return (flags & MB_YESNO) ? IDNO : IDOK;
  }
};

}  // namespace grendix
