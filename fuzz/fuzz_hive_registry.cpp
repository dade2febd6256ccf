// A registry hive (SOFTWARE, NTUSER.DAT) of arbitrary bytes, opened through libhivex as a target
// opens one, and the look-ups a scan makes on it. libhivex reads a file by its path, so the
// input goes to an in-memory file named through /proc/self/fd.
#include "core/Errors.h"
#include "targets/HiveRegistry.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

int InputFile() {
  static const int fd = [] {
    int made = ::memfd_create("hive", MFD_CLOEXEC);
    if (made < 0) std::abort();
    return made;
  }();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = InputFile();
  if (::ftruncate(fd, 0) != 0) std::abort();
  for (size_t written = 0; written < size;) {
    ssize_t got = ::pwrite(fd, data + written, size - written, static_cast<off_t>(written));
    if (got <= 0) std::abort();
    written += static_cast<size_t>(got);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (const char* mountedAt : {"", "Software"}) {
    try {
      grendix::THiveRegistry hive(path, mountedAt);
      const std::string root = *mountedAt ? std::string(mountedAt) + "\\" : std::string();
      const std::string rootKey = *mountedAt ? std::string(mountedAt) : std::string();
      const std::string profiles = root + "Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
      for (const auto& [sid, image] : hive.SubKeyStrings(profiles, "ProfileImagePath")) {
        (void)hive.StringValue(profiles + "\\" + sid, "ProfileImagePath");
        if (image && image->find('\0') != std::string::npos) std::abort();
      }
      for (const std::string& key :
           {rootKey, root + "Microsoft\\Windows\\CurrentVersion",
            root + "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"}) {
        for (const std::string& sub : hive.SubKeys(key)) {
          const std::string path = key.empty() ? sub : key + "\\" + sub;
          (void)hive.StringValue(path, "");
          (void)hive.SubKeys(path);
        }
        (void)hive.StringValue(key, "ProgramFilesDir");
        (void)hive.StringValue(key, "AppData");
      }
    } catch (const grendix::EGrendixError&) {
      // Not a hive libhivex reads: a target then falls back to the standard layout.
    }
  }
  return 0;
}
