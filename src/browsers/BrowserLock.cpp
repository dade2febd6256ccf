/*
 * Tells whether a browser still runs on a profile by reading the lock it leaves there. On the
 * host, Chromium's SingletonLock link names host and process number, which must match this host
 * and a live process; Firefox counts either a held fcntl lock on .parentlock or a lock link naming
 * a live process after ":+". Under Wine, Firefox's parent.lock fcntl lock or merely the presence
 * of Chromium's lockfile counts; other machines never count as running.
 */
#include "browsers/BrowserLock.h"

#include "core/UniqueFd.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace grendix {
namespace {

std::string LinkTarget(const std::string& path) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
  return length <= 0 ? std::string() : std::string(buffer, static_cast<size_t>(length));
}

std::string HostName() {
  char buffer[HOST_NAME_MAX + 1] = {};
  // One byte is held back so the name stays terminated even when truncated.
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
  return buffer;
}

// A process whose number TEXT (all digits) is lives; one of another user's counts.
bool ProcessLives(std::string_view text) {
  // Nine digits at most, so the number fits pid_t.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos)
    return false;
  const long pid = std::strtol(std::string(text).c_str(), nullptr, 10);
  if (pid <= 0) return false;
  // Signal 0 only tests existence; EPERM means the process exists but belongs to another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether another process holds a lock on any part of PATH.
bool FcntlLockHeld(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  TUniqueFd file(fd);
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(file.Get(), F_GETLK, &probe) != 0) return false;
  // F_GETLK leaves l_type as F_UNLCK only when no other process's lock would block a write lock
  // over the whole file, since l_len stays 0.
  return probe.l_type != F_UNLCK;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

bool ChromiumLockHeld(const std::string& lockFolder) {
  const std::string target = LinkTarget(lockFolder + "/SingletonLock");
  // The host name may itself hold "-": the process number follows the last one.
  const size_t dash = target.rfind('-');
  if (dash == std::string::npos || dash == 0) return false;
  return target.substr(0, dash) == HostName() &&
         ProcessLives(std::string_view(target).substr(dash + 1));
}

bool FirefoxLockHeld(const std::string& profile) {
  if (FcntlLockHeld(profile + "/.parentlock")) return true;
  const std::string target = LinkTarget(profile + "/lock");
  const size_t plus = target.rfind(":+");
  return plus != std::string::npos && ProcessLives(std::string_view(target).substr(plus + 2));
}

bool BrowserRuns(const TBrowserObject& object) {
  switch (object.Machine) {
    case mkHost:
      return object.Family == bfFirefox ? FirefoxLockHeld(object.LockFolder)
                                        : ChromiumLockHeld(object.LockFolder);
    case mkWine:
      return object.Family == bfFirefox ? FcntlLockHeld(object.LockFolder + "/parent.lock")
                                        : Exists(object.LockFolder + "/lockfile");
    default:
      return false;
  }
}

}  // namespace grendix
