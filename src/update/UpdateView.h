#pragma once
// What the update check needs of the main window: the welcome page's update area and the
// window's end. The window implements it; tests script their own.

#include <string>

namespace grendix {

class TUpdateView {
 public:
  virtual ~TUpdateView() = default;

  // The one-shot timer that starts the first check.
  virtual void SetUpdateTimerEnabled(bool enabled) = 0;
  virtual void SetUpdateEnabled(bool enabled) = 0;
  virtual void SetScanNowEnabled(bool enabled) = 0;
  // The update area's progress bar: a marquee, or a bar showing POSITION out of MAX.
  virtual void SetUpdateProgressMarquee(bool marquee) = 0;
  virtual void SetUpdateProgressVisible(bool visible) = 0;
  virtual void SetUpdateProgressMax(int max) = 0;
  virtual void SetUpdateProgressPosition(int position) = 0;
  // Text from the server, shown as it stands.
  virtual void SetDatabaseVersion(const std::string& text) = 0;
  virtual void SetDatabaseVersionVisible(bool visible) = 0;
  // The "Top Adware" box, CR LF after every line; text from the server, shown as it stands.
  virtual void SetTopAdware(const std::string& text) = 0;
  // The welcome page's line about a failed check the user asked for; empty: no line.
  virtual void SetUpdateFailure(const std::string& text) = 0;
  // Closes the main window, which ends the program.
  virtual void CloseMainWindow() = 0;
};

}  // namespace grendix
