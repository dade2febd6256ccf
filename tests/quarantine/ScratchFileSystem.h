#pragma once
// A folder on another file system than the temporary folder's, for moves that cannot be a
// rename: a tmpfs mounted in a private mount namespace of this test process (needs root), else
// /dev/shm when it is a device of its own.

#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace grendix::test {

struct TScratchFileSystem {
  std::string Path;    // empty when none could be had
  std::string WhyNot;  // then why
};

inline dev_t DeviceOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_dev : 0;
}

inline const TScratchFileSystem& ScratchFileSystem() {
  static const TScratchFileSystem scratch = [] {
    TScratchFileSystem result;
    const std::string temp = std::filesystem::temp_directory_path().string();
    std::string why;
    if (::unshare(CLONE_NEWNS) != 0) {
      why = "no private mount namespace (unshare: " + std::string(strerror(errno)) + ")";
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      why = "mounts cannot be made private here";
    } else {
      std::string folder = temp + "/grendix-fs-XXXXXX";
      if (::mkdtemp(folder.data()) != nullptr &&
          ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=256m,mode=0755") == 0) {
        result.Path = folder;
        static std::string mounted = folder;
        std::atexit([] {
          ::umount2(mounted.c_str(), MNT_DETACH);
          ::rmdir(mounted.c_str());
        });
        return result;
      }
      why = "no tmpfs could be mounted";
    }
    struct stat shm {};
    if (::stat("/dev/shm", &shm) == 0 && shm.st_dev != DeviceOf(temp) &&
        ::access("/dev/shm", W_OK) == 0) {
      result.Path = "/dev/shm";
      return result;
    }
    result.WhyNot = why + ", and /dev/shm is not a separate, writable file system";
    return result;
  }();
  return scratch;
}

}  // namespace grendix::test
