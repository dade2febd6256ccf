/*
 * Collects the entries of a machine that start or point at programs, each with the registry keys,
 * values and files that go with it. The constructor opens the registry sources once and keeps
 * their warnings for MachineEntries to hand on. These sources are the SOFTWARE and SYSTEM hives
 * with each profile's NTUSER.DAT, or a prefix's system.reg and user.reg. MachineEntries and
 * ProfileEntries call the Read methods, which append TStartEntry values whose paths are expanded
 * through ProfileVariables and CommandPaths. The host machine is read only through its XDG
 * autostart folders. FFilesRead is shared by the task, shortcut and autostart reads, so MaxFiles
 * bounds all of them together across calls.
 */
#include "leftovers/StartEntryReader.h"

#include "core/AnsiText.h"
#include "core/Errors.h"
#include "core/Path.h"
#include "core/ReadFile.h"
#include "core/UniqueDir.h"
#include "core/UniqueFd.h"
#include "leftovers/CommandPaths.h"
#include "leftovers/DesktopEntry.h"
#include "leftovers/ShellLink.h"
#include "leftovers/TaskFile.h"
#include "platform/SystemFolders.h"
#include "targets/HiveRegistry.h"
#include "targets/WindowsPath.h"
#include "targets/WineRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>
#include <map>

namespace grendix {
namespace {

constexpr const char* CurrentVersion = "\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* ApprovedKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";
constexpr const char* TaskCacheKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Schedule\\TaskCache";

bool HasSubKey(const TRegistryView& view, const std::string& key, const std::string& name) {
  for (const std::string& sub : view.SubKeys(key))
    if (SameText(sub, name)) return true;
  return false;
}

bool HasValue(const TRegistryView& view, const std::string& key, const std::string& name) {
  for (const auto& [value, text] : view.ValueStrings(key))
    if (SameText(value, name)) return true;
  return false;
}

// The regular files below DIR (not through links), with their paths relative to it, at most
// MAXDEPTH folders down; stops once BUDGET is spent.
void WalkFiles(const std::string& dir, const std::string& relative, int depth, size_t& budget,
               const std::function<void(const std::string&, const std::string&)>& visit) {
  // A folder that cannot be opened is skipped silently. Names are sorted so that the order of
  // visits, and which files the budget reaches, do not depend on the directory's own order.
  TUniqueDir handle = OpenDir(dir);
  if (!handle) return;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(handle.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (budget == 0) return;
    const std::string path = dir + "/" + name;
    // SHOWN joins with backslashes, the Windows form that task names and shortcut labels use.
    const std::string shown = relative.empty() ? name : relative + "\\" + name;
    struct stat info {};
    // lstat does not follow links, so a link to a file or folder is neither visited nor entered.
    // Anything that is neither a folder nor a regular file is passed over.
    if (::lstat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      // At depth 0 subfolders are not entered, so a caller passing MaxDepth reaches that many
      // levels below DIR.
      if (depth > 0) WalkFiles(path, shown, depth - 1, budget, visit);
    } else if (S_ISREG(info.st_mode)) {
      // The budget is spent before the visit, so a visit that rejects the file still costs one.
      --budget;
      visit(path, shown);
    }
  }
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

std::vector<std::string> SplitEnvironmentList(const char* value, const char* fallback) {
  // An unset or empty variable takes FALLBACK. Empty items between colons are dropped: "/a::/b"
  // gives "/a" and "/b".
  std::string text = value && *value ? value : fallback;
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find(':', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) parts.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

}  // namespace

// Only XDG_CONFIG_DIRS is read, giving each listed folder's autostart subfolder. With the variable
// unset or empty, /etc/xdg/autostart is the only folder.
TAutostartPlaces TAutostartPlaces::FromEnvironment() {
  TAutostartPlaces places;
  for (const std::string& dir : SplitEnvironmentList(std::getenv("XDG_CONFIG_DIRS"), "/etc/xdg"))
    places.MachineFolders.push_back(dir + "/autostart");
  return places;
}

// One registry file of the machine and how its keys are named.
struct TStartEntryReader::TSource {
  std::shared_ptr<const TRegistryView> View;
  // The constructor sets Hive or Wine, pointing into the object that View owns, and a copy of the
  // source shares that object.
  const THiveRegistry* Hive = nullptr;
  const TWineRegistry* Wine = nullptr;
  std::string File;    // canonical
  std::string Mount;   // the key the file's root stands for ("Software", "System"), or none
  std::string Label;   // "SOFTWARE", "NTUSER.DAT of bob", "user.reg"
  std::string Prefix;  // a Wine prefix's

  // KEY (a path as the view is asked) and value NAME as a part a clean takes.
  TLeftoverPart Part(const std::string& key, std::optional<std::string> name) const {
    // The first component is dropped when the file has a mount, since that component names the
    // file's root. With Mount "Software", the key "Software\X\Run" is stored as "X\Run". A Wine
    // source has no mount, so its keys stay whole.
    std::vector<std::string> parts = SplitKeyPath(key);
    std::string inFile;
    for (size_t i = Mount.empty() ? 0 : 1; i < parts.size(); ++i)
      inFile += (inFile.empty() ? "" : "\\") + parts[i];
    TLeftoverPart part;
    part.Kind = Wine ? lpWine : lpHive;
    part.File = File;
    part.Entry = {inFile, std::move(name)};
    part.Prefix = Prefix;
    part.Shown = EntryText({key, part.Entry.Name}) + " in " + Label;
    return part;
  }

  std::optional<uint32_t> Dword(const std::string& key, const std::string& name) const {
    // A hive answers directly. A Wine value counts only when it is a DWORD of exactly four bytes,
    // read little-endian, so the bytes 01 00 00 00 give 1.
    if (Hive) return Hive->DwordValue(key, name);
    const TWineRegistry::TValue* value = Wine ? Wine->Value(key, name) : nullptr;
    if (!value || value->Type != rvDword || value->Data.size() != 4) return std::nullopt;
    uint32_t number = 0;
    for (int i = 3; i >= 0; --i)
      number = number << 8 | static_cast<unsigned char>(value->Data[static_cast<size_t>(i)]);
    return number;
  }
};

TStartEntryReader::TStartEntryReader(TMachine& machine, TAutostartPlaces places)
    : FMachine(machine), FPlaces(std::move(places)), FRealRoot(RealPath(machine.Path())) {
  // The host gets no registry sources.
  if (machine.Kind() == mkHost) return;
  auto hive = [&](const std::optional<std::string>& path, const std::string& mount,
                  const std::string& label) -> std::unique_ptr<TSource> {
    // A file that Usable rejects, or that fails to load, yields no source, and the reason goes to
    // FOpenWarnings. The mount is passed on so that keys are asked from the root the hive stands
    // for.
    std::optional<std::string> usable =
        Usable(path, "The " + label + " registry hive", FOpenWarnings);
    if (!usable) return nullptr;
    try {
      auto source = std::make_unique<TSource>();
      auto view = std::make_shared<THiveRegistry>(*usable, mount);
      source->Hive = view.get();
      source->View = std::move(view);
      source->File = *usable;
      source->Mount = mount;
      source->Label = label;
      return source;
    } catch (const EGrendixError& error) {
      FOpenWarnings.push_back(std::string(error.what()) + ": its start entries are not read");
      return nullptr;
    }
  };
  auto wine = [&](const std::string& name) -> std::unique_ptr<TSource> {
    std::optional<std::string> usable =
        Usable(machine.Path() + "/" + name, "The registry file " + name, FOpenWarnings);
    if (!usable) return nullptr;
    try {
      auto source = std::make_unique<TSource>();
      auto view = std::make_shared<TWineRegistry>(TWineRegistry::Load(*usable));
      source->Wine = view.get();
      source->View = std::move(view);
      source->File = *usable;
      source->Label = name;
      source->Prefix = machine.Path();
      return source;
    } catch (const EGrendixError& error) {
      FOpenWarnings.push_back("Not read: " + *usable + ": " + ErrorMessage(error));
      return nullptr;
    }
  };
  if (machine.Kind() == mkWine) {
    // A prefix keeps its machine keys and services in system.reg, so FSystem is a copy of the same
    // source and shares its loaded view.
    FSoftware = wine("system.reg");
    if (FSoftware) {
      FSystem = std::make_unique<TSource>(*FSoftware);
    }
    FWineUser = wine("user.reg");
    return;
  }
  std::unique_ptr<SystemFolders> folders = machine.Folders(0, machine.Views().back());
  const std::string windows = folders ? folders->WindowsFolder() : std::string();
  std::optional<std::string> config = machine.Resolve(windows + "\\System32\\config");
  auto inConfig = [&](const char* name) -> std::optional<std::string> {
    return config ? FindEntry(*config, name) : std::nullopt;
  };
  FSoftware = hive(inConfig("SOFTWARE"), "Software", "SOFTWARE");
  FSystem = hive(inConfig("SYSTEM"), "System", "SYSTEM");
  // FUsers gets one slot per profile, null where no usable NTUSER.DAT exists, so ProfileEntries
  // can index it by profile number.
  for (const TMachineProfile& profile : machine.Profiles()) {
    std::optional<std::string> ntuser = FindEntry(profile.LinuxFolder, "NTUSER.DAT");
    FUsers.push_back(ntuser ? hive(ntuser, "", "NTUSER.DAT of " + profile.Name) : nullptr);
  }
}

TStartEntryReader::~TStartEntryReader() = default;

// A file is accepted only if lstat finds it, its real path lies strictly inside the machine's real
// root, and what it resolves to is a regular file. The real path is returned, so later reads use
// the resolved name.
std::optional<std::string> TStartEntryReader::Usable(const std::optional<std::string>& path,
                                                     const std::string& what,
                                                     std::vector<std::string>& warnings) {
  struct stat info {};
  if (!path || ::lstat(path->c_str(), &info) != 0) {
    // The target has said so of every file but SYSTEM, which only this reads.
    if (what.find("SYSTEM") != std::string::npos)
      warnings.push_back(what + " is missing: its services are not read");
    return std::nullopt;
  }
  const std::string real = RealPath(*path);
  if (real.empty() || !StrictlyInside(real, FRealRoot)) {
    warnings.push_back(what + " leads out of " + FMachine.Path() + ": not read");
    return std::nullopt;
  }
  if (::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    warnings.push_back(what + " is not a regular file: not read");
    return std::nullopt;
  }
  return real;
}

std::vector<std::string> TStartEntryReader::Expanded(const std::vector<std::string>& commands,
                                                     size_t profile, TRegistryBits view) const {
  // The variables are those of PROFILE as a program of VIEW sees them. Paths named by several
  // commands are kept once, in the order first seen.
  const TVariables variables = ProfileVariables(FMachine, profile, view);
  std::vector<std::string> paths;
  for (const std::string& command : commands)
    for (std::string& path : CommandPaths(ExpandVariables(command, variables)))
      if (std::find(paths.begin(), paths.end(), path) == paths.end())
        paths.push_back(std::move(path));
  return paths;
}

void TStartEntryReader::ReadRun(const TSource& source, const std::string& owner, size_t profile,
                                std::vector<TStartEntry>& entries) {
  const TRegistryView& view = *source.View;
  // The 32-bit keys under Wow6432Node are read with the 32-bit view, so their variables expand as
  // a 32-bit program sees them.
  std::vector<std::pair<std::string, TRegistryBits>> roots = {
      {"Software", FMachine.Views().back()}};
  if (FMachine.Is64Bit()) roots.push_back({"Software\\Wow6432Node", rb32});
  // The owner "the machine" leaves Profiles empty; any other owner becomes its only profile.
  const std::vector<std::string> profiles =
      owner == "the machine" ? std::vector<std::string>() : std::vector<std::string>{owner};
  for (const auto& [root, bits] : roots) {
    const bool wow = root != "Software";
    const std::string suffix = " of " + owner + (wow ? " (32-bit)" : "");
    const std::string base = root + CurrentVersion;
    struct TRunKey {
      const char* Key;
      const char* Label;
      const char* Approved;  // the StartupApproved key of its values, if any
    };
    // Only Run values have a StartupApproved twin: "Run" for the native key and "Run32" for the
    // 32-bit one. The twin value of the same name is taken along when present.
    const TRunKey keys[] = {{"Run", "Run", wow ? "Run32" : "Run"},
                            {"RunOnce", "RunOnce", nullptr},
                            {"Policies\\Explorer\\Run", "Policies Run", nullptr}};
    for (const TRunKey& key : keys) {
      const std::string full = base + "\\" + key.Key;
      for (const auto& [name, text] : view.ValueStrings(full)) {
        // Values that are not strings, or are empty, are skipped.
        if (!text || text->empty()) continue;
        TStartEntry entry;
        entry.What = std::string(key.Label) + " value " + name + suffix;
        entry.Command = *text;
        entry.Paths = Expanded({*text}, profile, bits);
        entry.Profiles = profiles;
        entry.Parts.push_back(source.Part(full, name));
        if (key.Approved) {
          const std::string approved = std::string(ApprovedKey) + "\\" + key.Approved;
          if (HasValue(view, approved, name)) entry.Parts.push_back(source.Part(approved, name));
        }
        entries.push_back(std::move(entry));
      }
    }
    // RunOnceEx: numbered subkeys whose values are commands or "dll|function|arguments".
    const std::string onceEx = base + "\\RunOnceEx";
    for (const std::string& sub : view.SubKeys(onceEx))
      for (const auto& [name, text] : view.ValueStrings(onceEx + "\\" + sub)) {
        if (!text || text->empty()) continue;
        std::vector<std::string> pieces;
        size_t pos = 0;
        // Split on '|' with empty pieces dropped, so "a.dll|Go|x" gives three commands, each
        // expanded and searched for paths on its own.
        while (pos <= text->size()) {
          size_t end = text->find('|', pos);
          if (end == std::string::npos) end = text->size();
          if (end > pos) pieces.push_back(text->substr(pos, end - pos));
          pos = end + 1;
        }
        TStartEntry entry;
        entry.What = "RunOnceEx value " + sub + "\\" + (name.empty() ? "(default)" : name) + suffix;
        entry.Command = *text;
        entry.Paths = Expanded(pieces, profile, bits);
        entry.Profiles = profiles;
        // The part is this one value of the numbered subkey, not the whole subkey.
        entry.Parts.push_back(source.Part(onceEx + "\\" + sub, name));
        entries.push_back(std::move(entry));
      }
  }
}

void TStartEntryReader::ReadUninstall(const TSource& source, const std::string& owner,
                                      size_t profile, std::vector<TStartEntry>& entries) {
  const TRegistryView& view = *source.View;
  std::vector<std::pair<std::string, TRegistryBits>> roots = {
      {"Software", FMachine.Views().back()}};
  if (FMachine.Is64Bit()) roots.push_back({"Software\\Wow6432Node", rb32});
  for (const auto& [root, bits] : roots) {
    const std::string uninstall = root + CurrentVersion + "\\Uninstall";
    for (const std::string& sub : view.SubKeys(uninstall)) {
      const std::string key = uninstall + "\\" + sub;
      std::vector<std::string> commands;
      std::string shown;
      // InstallLocation and DisplayIcon are quoted before going through CommandPaths, so a path
      // with blanks is taken whole rather than tried as runs. UninstallString goes in as stored.
      if (auto location = view.StringValue(key, "InstallLocation"); location && !location->empty())
        commands.push_back("\"" + *location + "\"");
      if (auto command = view.StringValue(key, "UninstallString"); command && !command->empty()) {
        commands.push_back(*command);
        shown = *command;
      }
      if (auto icon = view.StringValue(key, "DisplayIcon"); icon && !icon->empty())
        commands.push_back("\"" + WithoutIconIndex(*icon) + "\"");
      // A key with none of the three values is skipped.
      if (commands.empty()) continue;
      TStartEntry entry;
      entry.What =
          "Uninstall entry " + sub + " of " + owner + (root == "Software" ? "" : " (32-bit)");
      // The shown command is UninstallString when present, else the first of the other commands in
      // its quotes.
      entry.Command = shown.empty() ? commands.front() : shown;
      entry.Paths = Expanded(commands, profile, bits);
      if (owner != "the machine") entry.Profiles = {owner};
      // The part is the whole uninstall subkey.
      entry.Parts.push_back(source.Part(key, std::nullopt));
      entries.push_back(std::move(entry));
    }
  }
}

void TStartEntryReader::ReadServices(std::vector<TStartEntry>& entries) {
  if (!FSystem) return;
  const TRegistryView& view = *FSystem->View;
  std::string controlSet = "System\\CurrentControlSet";
  // The control set comes from Select\Current when it is 1 to 999, written with three digits: 1
  // gives "System\ControlSet001". Otherwise CurrentControlSet is asked.
  if (std::optional<uint32_t> current = FSystem->Dword("System\\Select", "Current");
      current && *current > 0 && *current < 1000) {
    char name[32];
    std::snprintf(name, sizeof name, "System\\ControlSet%03u", *current);
    controlSet = name;
  }
  const std::string services = controlSet + "\\Services";
  for (const auto& [name, image] : view.SubKeyStrings(services, "ImagePath")) {
    if (!image || image->empty()) continue;
    std::string command = *image;
    if (command.starts_with("\\??\\")) command.erase(0, 4);
    if (AnsiLowerCase(command).starts_with("\\systemroot\\"))
      command = "%SystemRoot%" + command.substr(11);
    else if (!DriveLetter(command) && command.front() != '\\' && command.front() != '"' &&
             command.front() != '%')
      command = "%SystemRoot%\\" + command;  // a driver's path counts from the Windows folder
    TStartEntry entry;
    entry.What = "Service " + name;
    entry.Command = *image;
    // Services belong to the machine, so they use profile 0 and the native view.
    entry.Paths = Expanded({command}, 0, FMachine.Views().back());
    entry.Parts.push_back(FSystem->Part(services + "\\" + name, std::nullopt));
    entries.push_back(std::move(entry));
  }
}

void TStartEntryReader::ReadTasks(std::vector<TStartEntry>& entries,
                                  std::vector<std::string>& warnings) {
  const TRegistryBits view = FMachine.Views().back();
  std::unique_ptr<SystemFolders> folders = FMachine.Folders(0, view);
  if (!folders) return;
  const std::string windows = folders->WindowsFolder();
  // Walks the System32\Tasks folder of the Windows folder. A file that fails to parse is warned
  // about and skipped; one with no actions is skipped silently.
  std::optional<std::string> tasks = FMachine.Resolve(windows + "\\System32\\Tasks");
  if (!tasks) return;
  // What is left of the shared file count. What the walk spends is added to FFilesRead at the end.
  size_t budget = MaxFiles > FFilesRead ? MaxFiles - FFilesRead : 0;
  const size_t before = budget;
  const TVariables variables = ProfileVariables(FMachine, 0, view);
  WalkFiles(*tasks, "", MaxDepth, budget, [&](const std::string& path, const std::string& name) {
    std::vector<TTaskAction> actions;
    try {
      actions = ReadTaskActions(ReadFile(path, MaxTaskFileBytes));
    } catch (const EGrendixError& error) {
      warnings.push_back("Not read: the scheduled task " + path + ": " + ErrorMessage(error));
      return;
    }
    if (actions.empty()) return;
    const std::string taskName = "\\" + name;
    TStartEntry entry;
    entry.What = "Scheduled task " + taskName;
    for (const TTaskAction& action : actions) {
      std::string program = ExpandVariables(action.Command, variables);
      // The program is taken as one path with its enclosing quotes stripped, not split at blanks
      // as a command line would be.
      if (program.size() >= 2 && program.front() == '"' && program.back() == '"')
        program = program.substr(1, program.size() - 2);
      entry.Command += (entry.Command.empty() ? "" : "; ") + action.Command +
                       (action.Arguments.empty() ? "" : " " + action.Arguments);
      entry.Paths.push_back(program);
      // The leading empty quoted word stands for the program, and AddOnce drops it, so every
      // argument is scanned for full paths instead of being tried as a program.
      for (std::string& argument :
           CommandPaths("\"\" " + ExpandVariables(action.Arguments, variables)))
        entry.Paths.push_back(std::move(argument));
    }
    // Its cache keys go with the file: either left alone makes Windows call the task corrupt.
    if (FSoftware) {
      const TRegistryView& registry = *FSoftware->View;
      // The Tree key mirrors the task's relative path: the task file "A\B" has the key
      // "...\TaskCache\Tree\A\B". It is found by listing the subkeys of its parent.
      const std::string tree = std::string(TaskCacheKey) + "\\Tree" + taskName;
      const size_t cut = tree.rfind('\\');
      if (HasSubKey(registry, tree.substr(0, cut), tree.substr(cut + 1))) {
        entry.Parts.push_back(FSoftware->Part(tree, std::nullopt));
        // The Tree key's Id value names the task's subkey in each of the lists. Each such subkey
        // that exists is taken along.
        if (std::optional<std::string> id = registry.StringValue(tree, "Id"); id && !id->empty())
          for (const char* list : {"Tasks", "Boot", "Logon", "Plain"}) {
            const std::string key = std::string(TaskCacheKey) + "\\" + list;
            if (HasSubKey(registry, key, *id))
              entry.Parts.push_back(FSoftware->Part(key + "\\" + *id, std::nullopt));
          }
      }
    }
    TLeftoverPart file;
    file.Kind = lpFile;
    file.File = path;
    file.Shown = "task file " + path;
    entry.Parts.push_back(std::move(file));
    entries.push_back(std::move(entry));
  });
  FFilesRead += before - budget;
}

void TStartEntryReader::ReadShortcuts(const std::string& windowsFolder, const std::string& label,
                                      const std::string& owner, size_t profile,
                                      const TSource* approved, std::vector<TStartEntry>& entries,
                                      std::vector<std::string>& warnings) {
  // Walks a Windows folder of the machine for .lnk files and makes an entry for each one that has
  // a target.
  if (windowsFolder.empty()) return;
  std::optional<std::string> folder = FMachine.Resolve(windowsFolder);
  if (!folder) return;
  std::unique_ptr<SystemFolders> folders = FMachine.Folders(profile, FMachine.Views().back());
  const bool common = owner == "the machine";
  std::optional<std::string> startup =
      FMachine.Resolve(folders->SpecialFolder(common ? CSIDL_COMMON_STARTUP : CSIDL_STARTUP));
  // The startup folder is recognised by comparing real paths, so a walk of any folder that
  // contains it also picks up its StartupApproved values from APPROVED.
  const std::string realStartup = startup ? RealPath(*startup) : std::string();
  const TVariables variables = ProfileVariables(FMachine, profile, FMachine.Views().back());
  size_t budget = MaxFiles > FFilesRead ? MaxFiles - FFilesRead : 0;
  const size_t before = budget;
  WalkFiles(*folder, "", MaxDepth, budget, [&](const std::string& path, const std::string& name) {
    // Matched without regard to case, so "X.LNK" counts.
    if (!EndsWithNoCase(name, ".lnk")) return;
    TShellLink link;
    try {
      link = ReadShellLink(ReadFile(path, MaxShellLinkBytes));
    } catch (const EGrendixError& error) {
      warnings.push_back("Not read: the shortcut " + path + ": " + ErrorMessage(error));
      return;
    }
    // A shortcut without a target is skipped.
    if (link.Target.empty()) return;
    TStartEntry entry;
    entry.What = "Shortcut " + label + "\\" + name + " of " + owner;
    entry.Command = link.Target + (link.Arguments.empty() ? "" : " " + link.Arguments);
    entry.Paths.push_back(ExpandVariables(link.Target, variables));
    for (std::string& argument : CommandPaths("\"\" " + ExpandVariables(link.Arguments, variables)))
      entry.Paths.push_back(std::move(argument));
    if (!common) entry.Profiles = {owner};
    // FILENAME is the last component of the host path, the name the StartupFolder value carries.
    const std::string fileName = path.substr(path.rfind('/') + 1);
    // This applies only to a shortcut directly in the startup folder, whose parent folder's real
    // path must equal the startup folder's.
    if (approved && !realStartup.empty() &&
        RealPath(path.substr(0, path.rfind('/'))) == realStartup) {
      const std::string key = std::string(ApprovedKey) + "\\StartupFolder";
      if (HasValue(*approved->View, key, fileName))
        entry.Parts.push_back(approved->Part(key, fileName));
    }
    TLeftoverPart file;
    file.Kind = lpFile;
    file.File = path;
    file.Shown = "shortcut " + path;
    entry.Parts.push_back(std::move(file));
    entries.push_back(std::move(entry));
  });
  FFilesRead += before - budget;
}

void TStartEntryReader::ReadAutostart(const std::string& folder, const TMachineProfile* profile,
                                      std::vector<TStartEntry>& entries,
                                      std::vector<std::string>& warnings) {
  const std::string owner = profile ? profile->Name : std::string("the machine");
  const std::string real = RealPath(folder);
  if (real.empty()) return;
  // Root reads every user's folder: a link one of them sets must not pass another's files off
  // as theirs.
  if (profile && real != folder && !StrictlyInside(real, RealPath(profile->LinuxFolder))) {
    warnings.push_back("The autostart folder " + folder + " of " + owner + " leads out of " +
                       profile->LinuxFolder + ": not read");
    return;
  }
  // Each real folder is read once. A folder that resolves to one already read is skipped, because
  // FAutostartFolders remembers them across calls.
  if (std::find(FAutostartFolders.begin(), FAutostartFolders.end(), real) !=
      FAutostartFolders.end())
    return;
  FAutostartFolders.push_back(real);
  // O_NOFOLLOW refuses a link as the last component.
  TUniqueFd opened(::open(real.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!opened.Valid()) return;
  // A link put on the way since RealPath looked would open another folder than the one checked.
  char link[PATH_MAX];
  const std::string self = "/proc/self/fd/" + std::to_string(opened.Get());
  const ssize_t length = ::readlink(self.c_str(), link, sizeof link);
  // A failed or empty readlink counts as a change too.
  if (length <= 0 || std::string(link, static_cast<size_t>(length)) != real) {
    warnings.push_back("The autostart folder " + folder + " of " + owner +
                       " changed while it was opened: not read");
    return;
  }
  // fdopendir takes a duplicate, so OPENED and HANDLE each close their own descriptor.
  TUniqueDir handle(::fdopendir(::dup(opened.Get())));
  if (!handle) return;
  // DIR lets every entry below be looked at and opened relative to the checked folder, never
  // through the path again.
  const int dir = ::dirfd(handle.get());
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(handle.get())) {
    std::string name = entry->d_name;
    // Only names ending in ".desktop" are taken, with case counting.
    if (name.ends_with(".desktop")) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    // The shared file count is checked before each file, and once MaxFiles is reached the rest of
    // the folder is left unread.
    if (FFilesRead >= MaxFiles) return;
    const std::string path = real + "/" + name;
    // Never opened unless a regular file: opening a device can act on it.
    struct stat info {};
    if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
      continue;
    // O_NONBLOCK keeps the open from waiting should the entry have become a FIFO since fstatat.
    // The fstat after opening checks that the descriptor itself holds a regular file.
    TUniqueFd file(
        ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    // A file is counted only once it has passed both checks.
    ++FFilesRead;
    std::vector<std::string> words;
    try {
      words = ReadDesktopExec(ReadFromStart(file.Get(), path, MaxDesktopEntryBytes));
    } catch (const EGrendixError& error) {
      warnings.push_back("Not read: the autostart file " + path + ": " + ErrorMessage(error));
      continue;
    }
    TStartEntry entry;
    entry.What = "Autostart file " + name + " of " + owner;
    entry.LinuxPaths = true;
    if (profile) entry.Profiles = {owner};
    size_t first = 0;
    // A leading env, bare or as /usr/bin/env, and the NAME=value words after it are skipped: "env
    // A=1 /opt/x/run --y" starts at "/opt/x/run".
    if (!words.empty() && (words[0] == "env" || words[0] == "/usr/bin/env"))
      for (first = 1; first < words.size() && words[first].find('=') != std::string::npos;) ++first;
    for (size_t i = first; i < words.size(); ++i) {
      entry.Command += (entry.Command.empty() ? "" : " ") + words[i];
      // Only absolute words become paths, while Command keeps every word from FIRST on.
      if (words[i].starts_with("/")) entry.Paths.push_back(words[i]);
    }
    // An entry that names no absolute path is dropped.
    if (entry.Paths.empty()) continue;
    TLeftoverPart part;
    part.Kind = lpFile;
    part.File = path;
    part.Shown = "autostart file " + path;
    entry.Parts.push_back(std::move(part));
    entries.push_back(std::move(entry));
  }
}

std::vector<TStartEntry> TStartEntryReader::MachineEntries(std::vector<std::string>& warnings) {
  std::vector<TStartEntry> entries;
  // The warnings gathered while opening the sources are handed over once; a later call no longer
  // repeats them.
  for (std::string& warning : FOpenWarnings) warnings.push_back(std::move(warning));
  FOpenWarnings.clear();
  // On the host only the XDG machine folders are read. Any other machine gives its Run and
  // Uninstall keys, services, tasks and common Desktop and Start Menu shortcuts, in that order.
  if (FMachine.Kind() == mkHost) {
    for (const std::string& folder : FPlaces.MachineFolders)
      ReadAutostart(folder, nullptr, entries, warnings);
    return entries;
  }
  if (FSoftware) {
    ReadRun(*FSoftware, "the machine", 0, entries);
    ReadUninstall(*FSoftware, "the machine", 0, entries);
  }
  ReadServices(entries);
  ReadTasks(entries, warnings);
  std::unique_ptr<SystemFolders> folders = FMachine.Folders(0, FMachine.Views().back());
  if (!folders) return entries;
  // The common shortcuts check StartupApproved against SOFTWARE.
  ReadShortcuts(folders->SpecialFolder(CSIDL_COMMON_DESKTOPDIRECTORY), "Common Desktop",
                "the machine", 0, FSoftware.get(), entries, warnings);
  ReadShortcuts(folders->SpecialFolder(CSIDL_COMMON_STARTMENU), "Common Start Menu", "the machine",
                0, FSoftware.get(), entries, warnings);
  return entries;
}

std::vector<TStartEntry> TStartEntryReader::ProfileEntries(size_t profile,
                                                           std::vector<std::string>& warnings) {
  std::vector<TStartEntry> entries;
  // PROFILE must be a valid index, since Profiles().at throws otherwise.
  const std::string owner = FMachine.Profiles().at(profile).Name;
  if (FMachine.Kind() == mkHost) {
    // The profile's own folder, as its machine gives it: on every user's machine the process's
    // environment is root's alone.
    std::unique_ptr<SystemFolders> folders = FMachine.Folders(profile, FMachine.Views().back());
    const std::string startup = folders ? folders->SpecialFolder(CSIDL_STARTUP) : std::string();
    if (!startup.empty())
      if (std::optional<std::string> folder = FMachine.Resolve(startup))
        ReadAutostart(*folder, &FMachine.Profiles().at(profile), entries, warnings);
    return entries;
  }
  // A prefix has one user.reg, whatever folders its users have.
  const TSource* user = FMachine.Kind() == mkWine ? (profile == 0 ? FWineUser.get() : nullptr)
                                                  : FUsers.at(profile).get();
  // In a prefix only profile 0 reads user.reg, and the other profiles get shortcuts alone.
  if (user) {
    ReadRun(*user, owner, profile, entries);
    ReadUninstall(*user, owner, profile, entries);
  }
  std::unique_ptr<SystemFolders> folders = FMachine.Folders(profile, FMachine.Views().back());
  if (!folders) return entries;
  // The profile's own registry file, when it has one, also serves for the StartupApproved values
  // of its shortcuts.
  ReadShortcuts(folders->SpecialFolder(CSIDL_DESKTOPDIRECTORY), "Desktop", owner, profile, user,
                entries, warnings);
  ReadShortcuts(folders->SpecialFolder(CSIDL_STARTMENU), "Start Menu", owner, profile, user,
                entries, warnings);
  const std::string appData = folders->SpecialFolder(CSIDL_APPDATA);
  // The Quick Launch folder is walked only when the profile has an application data folder.
  if (!appData.empty())
    ReadShortcuts(appData + "\\Microsoft\\Internet Explorer\\Quick Launch", "Quick Launch", owner,
                  profile, user, entries, warnings);
  return entries;
}

}  // namespace grendix
