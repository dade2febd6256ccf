#pragma once
// What the update check needs of the main window: the welcome page's update area and the
// window's end. The window implements it; tests script their own.

#include <string>

namespace grendix {

class TUpdateView {
 public:
  virtual ~TUpdateView() = default;

  virtual void SetTimer2Enabled(bool enabled) = 0;
  virtual void SetButton3Enabled(bool enabled) = 0;  // "Update"
  virtual void SetButton4Enabled(bool enabled) = 0;  // "Scan Now!"
  virtual void SetUb2Marquee(bool marquee) = 0;      // ub2.Mode: pmMarquee / pmNormal
  virtual void SetUb2Visible(bool visible) = 0;
  virtual void SetUb2Max(int max) = 0;
  virtual void SetUb2Position(int position) = 0;
  virtual void SetLabel15(const std::string& text) = 0;  // database version
  virtual void SetLabel15Visible(bool visible) = 0;
  virtual void SetMemo2(const std::string& text) = 0;  // "Top Adware", CR LF after every line
  // Closes the main window, which ends the program.
  virtual void CloseMainWindow() = 0;
};

}  // namespace grendix
