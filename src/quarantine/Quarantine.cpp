#include "quarantine/Quarantine.h"

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/ReadFile.h"
#include "fs/TreeWalk.h"
#include "quarantine/ProtectedFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace grendix {
namespace {

const char* const RecordName = "record";
// A record holds one path and a few short fields.
constexpr size_t MaxRecordBytes = size_t{1} << 20;
const char* const ObjectName = "object";
constexpr int MaxIdAttempts = 100000;

TQuarantineResult NotRemoved(const std::string& reason) {
  return {false, reason, std::string()};
}

// Creates PATH and every missing level above it (mode 0700: the quarantine holds the user's
// things); throws EInOutError.
void CreateFolders(const std::string& path) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    std::string level = slash == std::string::npos ? path : path.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
      throw EInOutError(SystemErrorText("cannot create " + level, errno), errno);
    if (slash == std::string::npos) break;
  }
}

// Makes a new name in FOLDER durable.
void FlushFolder(const std::string& folder) {
  TUniqueFd fd = OpenDirectory(folder);
  if (::fsync(fd.Get()) != 0)
    throw EInOutError(SystemErrorText("cannot flush " + folder, errno), errno);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool ValidId(const std::string& id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

std::string IdStem(std::time_t time) {
  std::tm parts{};
  char buffer[32];
  if (::gmtime_r(&time, &parts) == nullptr ||
      std::strftime(buffer, sizeof buffer, "%Y%m%d-%H%M%S", &parts) == 0)
    return "0";
  return buffer;
}

// Why the object at PATH may not be moved, or empty text. Sets CANONICAL.
std::string ObjectRefusal(const std::string& path, std::string& canonical) {
  if (path.empty() || path[0] != '/') return "not an absolute path";
  std::string name = SplitPath(path).second;
  if (path == "/") return "protected folder";
  if (name == "." || name == "..") return "path ends in . or ..";
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "not found"
                                               : SystemErrorText("cannot examine", errno);
  if (S_ISLNK(st.st_mode)) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return "not a folder";
  } else if (!S_ISDIR(st.st_mode)) {
    return "not a folder";
  }
  try {
    canonical = CanonicalObjectPath(path);
  } catch (const EGrendixError& error) {
    return error.what();
  }
  return std::string();
}

}  // namespace

TQuarantine::TQuarantine(std::string folder, std::vector<std::string> protectedFolders)
    : FFolder(WithoutTrailingSlashes(std::move(folder))),
      FProtected(std::move(protectedFolders)),
      FClock([] { return std::time(nullptr); }) {}

std::string TQuarantine::FolderIn(const std::string& settingsFolder) {
  return WithoutTrailingSlashes(settingsFolder) + "/Quarantine";
}

void TQuarantine::SetProtectedFolders(std::vector<std::string> protectedFolders) {
  FProtected = std::move(protectedFolders);
}

TQuarantineResult TQuarantine::Quarantine(const std::string& givenPath,
                                          const std::string& displayName) {
  const std::string path = WithoutTrailingSlashes(givenPath);
  std::string canonical;
  if (std::string refusal = ObjectRefusal(path, canonical); !refusal.empty())
    return NotRemoved(refusal);

  const std::string ownFolder = CanonicalFolder(FFolder);
  if (canonical.compare(0, ownFolder.size() + 1, ownFolder + "/") == 0)
    return NotRemoved("already in quarantine");
  std::vector<std::string> protectedFolders = FProtected;
  protectedFolders.push_back(ownFolder);
  if (std::string hit = ProtectedFolderWithin(canonical, protectedFolders); !hit.empty())
    return NotRemoved(hit == canonical ? "protected folder"
                                       : "contains the protected folder " + hit);

  TQuarantineRecord record;
  record.Path = path;
  record.DisplayName = displayName;
  record.Time = FClock();
  record.Size = TreeSize(path);
  std::string idFolder;
  try {
    CreateFolders(FFolder);
    idFolder = NewIdFolder(record.Time, record.Id);
  } catch (const EGrendixError& error) {
    return NotRemoved(error.what());
  }
  const std::string recordPath = idFolder + "/" + RecordName;
  try {
    WriteFileAtomically(recordPath, FormatQuarantineRecord(record), 0600);
    FlushFolder(idFolder);
    FlushFolder(FFolder);
  } catch (const EGrendixError&) {
    ::unlink(recordPath.c_str());
    ::rmdir(idFolder.c_str());
    return NotRemoved("cannot write the quarantine record");
  }

  try {
    FMover.Move(path, idFolder + "/" + ObjectName);
  } catch (const EPartlyMoved& error) {
    return {false, error.what(), record.Id};  // the quarantine holds a whole copy: keep its record
  } catch (const EGrendixError& error) {
    ::unlink(recordPath.c_str());
    ::rmdir(idFolder.c_str());
    return NotRemoved(error.what());
  }
  return {true, std::string(), record.Id};
}

std::string TQuarantine::NewIdFolder(std::time_t time, std::string& id) const {
  // mkdir is the claim: an id whose folder exists already, for whatever reason, is skipped.
  const std::string stem = IdStem(time);
  for (int n = 1; n <= MaxIdAttempts; ++n) {
    std::string candidate = stem + "-" + std::to_string(n);
    std::string folder = FFolder + "/" + candidate;
    if (::mkdir(folder.c_str(), 0700) == 0) {
      id = candidate;
      return folder;
    }
    if (errno != EEXIST)
      throw EInOutError(SystemErrorText("cannot create " + folder, errno), errno);
  }
  throw EInOutError("no free quarantine id for " + stem, EEXIST);
}

TQuarantineRecord TQuarantine::ReadRecord(const std::string& id) const {
  TQuarantineRecord record =
      ParseQuarantineRecord(ReadFile(FFolder + "/" + id + "/" + RecordName, MaxRecordBytes));
  record.Id = id;  // the folder's name is what Restore is asked for
  return record;
}

std::vector<TQuarantineRecord> TQuarantine::List() const {
  std::vector<TQuarantineRecord> records;
  int fd = ::open(FFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return records;
    throw EInOutError(SystemErrorText("cannot open " + FFolder, errno), errno);
  }
  TUniqueFd folder(fd);
  for (const std::string& id : DirectoryEntries(folder.Get(), FFolder)) {
    try {
      records.push_back(ReadRecord(id));
    } catch (const EGrendixError&) {
      // Not one of ours, or a record that never got finished: nothing to list.
    }
  }
  std::stable_sort(
      records.begin(), records.end(),
      [](const TQuarantineRecord& a, const TQuarantineRecord& b) { return a.Time < b.Time; });
  return records;
}

void TQuarantine::Restore(const std::string& id) {
  const std::string idFolder = FFolder + "/" + id;
  const std::string recordPath = idFolder + "/" + RecordName;
  const std::string objectPath = idFolder + "/" + ObjectName;
  if (!ValidId(id) || !Exists(recordPath))
    throw EGrendixError("No quarantined object has the id " + id);
  TQuarantineRecord record = ReadRecord(id);
  const std::string prefix = "Cannot restore " + id + ": ";
  if (!Exists(objectPath)) throw EGrendixError(prefix + "the quarantine no longer holds it");
  if (record.Path.empty() || record.Path[0] != '/' || record.Path == "/")
    throw EGrendixError(prefix + "its record names no place to go back to");
  if (Exists(record.Path)) throw EGrendixError(prefix + "something now stands at " + record.Path);
  const std::string parent = SplitPath(record.Path).first;
  struct stat st {};
  if (::stat(parent.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw EGrendixError(prefix + "the folder " + parent + " does not exist");
  try {
    FMover.Move(objectPath, record.Path);
  } catch (const EPartlyMoved& error) {
    throw EGrendixError(prefix + "it is back at " + record.Path +
                        ", but the quarantine's copy was removed only in part (" + error.what() +
                        ")");
  } catch (const EGrendixError& error) {
    throw EGrendixError(prefix + error.what());
  }
  if (::unlink(recordPath.c_str()) != 0 || ::rmdir(idFolder.c_str()) != 0)
    throw EGrendixError("Restored " + id + " to " + record.Path +
                        ", but its record could not be removed");
}

}  // namespace grendix
