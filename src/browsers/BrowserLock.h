#pragma once
// Whether a browser runs on a profile, as its own lock says: its settings and extension folders
// must not change under it, it would write its own view back.

#include "browsers/BrowserObject.h"

#include <string>

namespace grendix {

// Chromium on Linux: LOCKFOLDER's SingletonLock is a link to "HOST-PID" naming this host and a
// process that lives.
bool ChromiumLockHeld(const std::string& lockFolder);

// Firefox on Linux: PROFILE's .parentlock is held with fcntl by another process, or its lock
// link "ADDRESS:+PID" names a process that lives.
bool FirefoxLockHeld(const std::string& profile);

// Whether the browser of OBJECT runs on its profile. In a Wine prefix: Chromium's lockfile
// (deleted when it closes) exists, or Firefox's parent.lock is held with fcntl. An offline
// Windows installation runs nothing.
bool BrowserRuns(const TBrowserObject& object);

}  // namespace grendix
