/*
 * Exercises TRemovalPolicy and the code that consults it. StrictlyInside is checked on its own
 * first. Then twenty policy cases run against each of three machine layouts, sixty instances, each
 * on a fresh temporary tree. In each instance Build lays out the machine's folders, the case's
 * Object function plants links or folders and names the object, and Check's verdict, reason prefix
 * and canonical path are compared; every instance also confirms that outside/srv/data still holds
 * its text. Later tests cover how the policy normalises its folder lists, that Restore re-checks
 * where an object goes back, the refusals of TQuarantineRemover, and CheckChange.
 */
#include "quarantine/RemovalPolicy.h"

#include "core/Path.h"
#include "quarantine/Quarantine.h"
#include "quarantine/QuarantineRemover.h"
#include "support/QuarantineTestTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

namespace grendix {
namespace {

using test::TTempTree;

// Comparison is by whole path components: "/home/ann2" shares the text "/home/ann" but is not
// below it, and being equal never counts as inside. "/" has every other absolute path below it,
// while the relative pair is expected false even though "x" lies below "relative" by components.
TEST(StrictlyInside, OnlyBelowAndNeverTheFolderItself) {
  const struct {
    const char* path;
    const char* folder;
    bool inside;
  } cases[] = {
      {"/home/ann/.config/foo", "/home/ann", true},
      {"/home/ann/.config/foo", "/home/ann/.config", true},
      {"/home/ann", "/home/ann", false},  // the folder itself is not inside it
      {"/home/an", "/home/ann", false},   // a name prefix is not
      {"/home/ann2", "/home/ann", false},
      {"/home", "/home/ann", false},
      {"/tmp", "/", true},
      {"/", "/", false},
      {"relative/x", "relative", false},
  };
  // Each failure names the pair, since the table carries no case names.
  for (const auto& c : cases)
    EXPECT_EQ(StrictlyInside(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

// One machine's folders in a temporary tree: where toolbars live (a known folder), the profiles
// folder, the profile, the settings folder, and a folder outside the machine.
struct TMachine {
  std::string DriveRoot;
  std::string Profiles;
  std::string Profile;
  std::string AppData;  // known, and where the hostile links are planted
  std::string Outside;
  std::string Settings;
  // AppData first, then the shape's two other known folders, added by Build.
  std::vector<std::string> Known;
  // The profiles folder, the profile, AppData and the two other known folders; the drive root is
  // in neither list, so it can only be refused for containing one of them.
  std::vector<std::string> Protected;
};

// The same shape three times: the host (with --root), a Windows installation, a Wine prefix.
struct TMachineShape {
  const char* Name;
  const char* DriveRoot;      // relative to the tree
  const char* Profiles;       // relative to the drive root
  const char* AppData;        // relative to the profile
  const char* OtherKnown[2];  // relative to the drive root
};

// Drive roots and folder names differ per shape, but Build gives all three the same folder roles.
const TMachineShape Shapes[] = {
    {"Host", "root", "home", ".config", {"usr/share", "opt"}},
    {"WindowsInstallation", "win", "Users", "AppData/Roaming", {"ProgramData", "Program Files"}},
    {"WinePrefix", "pfx/drive_c", "users", "AppData/Roaming", {"ProgramData", "Program Files"}},
};

TMachine Build(const TTempTree& t, const TMachineShape& shape) {
  TMachine m;
  // Only the drive root and profiles folder are made canonical and the rest is derived by
  // appending, so expected paths compare equal to the canonical paths the policy reports.
  m.DriveRoot = CanonicalFolder(t.Folder(shape.DriveRoot));
  m.Profiles = CanonicalFolder(t.Folder(std::string(shape.DriveRoot) + "/" + shape.Profiles));
  m.Profile = m.Profiles + "/ann";
  m.AppData = m.Profile + "/" + shape.AppData;
  // t.Folder takes a tree-relative path, so the canonical tree root and its slash are cut off:
  // with the root at /tmp/q, /tmp/q/root/home/ann/.config becomes
  // root/home/ann/.config/Kestrune/Grendix.
  t.Folder(m.AppData.substr(CanonicalFolder(t.Root()).size() + 1) + "/Kestrune/Grendix");
  m.Settings = m.AppData + "/Kestrune/Grendix";
  m.Outside = CanonicalFolder(t.Folder("outside"));
  // The sentinel that every parameterized instance reads back at its end.
  t.File("outside/srv/data", "not ours");
  m.Known = {m.AppData};
  m.Protected = {m.Profiles, m.Profile, m.AppData};
  for (const char* other : shape.OtherKnown) {
    const std::string folder =
        CanonicalFolder(t.Folder(std::string(shape.DriveRoot) + "/" + other));
    m.Known.push_back(folder);
    m.Protected.push_back(folder);
  }
  return m;
}

// One row of the policy table; Canonical is null when an allowed object's canonical path is
// expected to be the path exactly as named.
struct TPolicyCase {
  std::string Name;
  // Plants what the case needs below the machine and gives the object's path.
  std::function<std::string(const TTempTree&, const TMachine&)> Object;
  std::string Refusal;  // how the reason begins; empty: allowed
  // Where an allowed object stands, when not where it was named.
  std::function<std::string(const TMachine&)> Canonical;
};

// The inverse of prefixing the canonical tree root; PATH must start with that root, as every
// machine folder does after Build.
std::string Relative(const TTempTree& t, const std::string& path) {
  return path.substr(CanonicalFolder(t.Root()).size() + 1);
}

const TPolicyCase PolicyCases[] = {
    {"AToolbarBelowAKnownFolder",
     [](const TTempTree& t, const TMachine& m) {
       return t.Folder(Relative(t, m.AppData) + "/Bar");
     },
     "", nullptr},
    {"ALinkToRootMidPath",
     [](const TTempTree& t, const TMachine& m) {
       // The link to "/" lets the named path stay textually below AppData while resolving to
       // Outside/srv.
       t.Link(Relative(t, m.AppData) + "/viaroot", "/");
       return m.AppData + "/viaroot" + m.Outside + "/srv";
     },
     "not below a known folder", nullptr},
    {"ALinkOutMidPath",
     [](const TTempTree& t, const TMachine& m) {
       // The same escape through a link straight to Outside, so the object resolves to
       // Outside/srv.
       t.Link(Relative(t, m.AppData) + "/viaoutside", m.Outside);
       return m.AppData + "/viaoutside/srv";
     },
     "not below a known folder", nullptr},
    {"ALinkAsTheObjectIsJudgedAsTheLink",
     [](const TTempTree& t, const TMachine& m) {
       // The object is the link's own path, not its target, so it is allowed and its canonical
       // form is the path as named.
       return t.Link(Relative(t, m.AppData) + "/linkobject", "/");
     },
     "", nullptr},
    {"ALinkAsTheObjectOutsideIsRefusedThoughItLeadsIn",
     [](const TTempTree& t, const TMachine& m) {
       // The reverse case: the link stands outside, so pointing into AppData does not help it.
       return t.Link("outside/linkin", m.AppData + "/Kestrune");
     },
     "not below a known folder", nullptr},
    {"APathEndingInDotDot",
     [](const TTempTree& t, const TMachine& m) {
       t.Folder(Relative(t, m.AppData) + "/Bar");
       // Refused on the last component's text, although Bar/.. would resolve to AppData itself.
       return m.AppData + "/Bar/..";
     },
     "path ends in . or ..", nullptr},
    {"ADotDotMidPathLeavingTheMachine",
     [](const TTempTree& t, const TMachine& m) {
       t.Folder(Relative(t, m.AppData) + "/Bar");
       std::string up = m.AppData + "/Bar";
       // Thirty steps outnumber the levels of the temporary tree, so the climb ends at the root
       // and the appended Outside path leads out of the machine.
       for (int i = 0; i < 30; ++i) up += "/..";  // beyond "/" stays at "/"
       return up + m.Outside + "/srv";
     },
     "not below a known folder", nullptr},
    {"ADotDotMidPathStayingInside",
     [](const TTempTree& t, const TMachine& m) {
       t.Folder(Relative(t, m.AppData) + "/Bar");
       // Kestrune/.. cancels out, so the expected canonical path is AppData/Bar.
       return m.AppData + "/Kestrune/../Bar";
     },
     "", [](const TMachine& m) { return m.AppData + "/Bar"; }},
    {"TheDriveRoot", [](const TTempTree&, const TMachine& m) { return m.DriveRoot; },
     "contains the protected folder", nullptr},
    {"TheProfilesFolder", [](const TTempTree&, const TMachine& m) { return m.Profiles; },
     "protected folder", nullptr},
    {"TheProfile", [](const TTempTree&, const TMachine& m) { return m.Profile; },
     "protected folder", nullptr},
    {"AKnownFolderItself", [](const TTempTree&, const TMachine& m) { return m.AppData; },
     "protected folder", nullptr},
    {"AProtectedFolderThroughAChainOfLinks",
     [](const TTempTree& t, const TMachine& m) {
       t.Link(Relative(t, m.AppData) + "/l1", "l2");
       t.Link(Relative(t, m.AppData) + "/l2", "l3");
       // l1 and l2 have relative targets resolved inside AppData; only l3 leaves, to the profiles
       // folder, so AppData/l1/ann resolves to the profile.
       t.Link(Relative(t, m.AppData) + "/l3", m.Profiles);
       return m.AppData + "/l1/ann";
     },
     "protected folder", nullptr},
    {"AnAncestorOfTheSettingsFolder",
     [](const TTempTree&, const TMachine& m) { return m.AppData + "/Kestrune"; },
     "contains the protected folder", nullptr},
    {"TheSettingsFolder", [](const TTempTree&, const TMachine& m) { return m.Settings; },
     "protected folder", nullptr},
    {"InsideTheQuarantine",
     [](const TTempTree& t, const TMachine& m) {
       // Below Settings/Quarantine the refusal names the quarantine rather than a protected
       // folder.
       return t.Folder(Relative(t, m.Settings) + "/Quarantine/old/object");
     },
     "already in quarantine", nullptr},
    {"OutsideEveryKnownFolder",
     [](const TTempTree&, const TMachine& m) { return m.Outside + "/srv"; },
     "not below a known folder", nullptr},
    {"AMissingParent", [](const TTempTree&, const TMachine& m) { return m.AppData + "/none/x"; },
     "not found", nullptr},
    {"ARelativePath", [](const TTempTree&, const TMachine&) { return std::string("x/Bar"); },
     "not an absolute path", nullptr},
    {"Root", [](const TTempTree&, const TMachine&) { return std::string("/"); }, "protected folder",
     nullptr},
};

// Each parameter pairs one shape with one case.
class RemovalPolicyTable : public ::testing::TestWithParam<std::tuple<TMachineShape, TPolicyCase>> {
};

TEST_P(RemovalPolicyTable, RefusesTheSameOnEveryMachine) {
  const auto& [shape, c] = GetParam();
  TTempTree t;
  const TMachine m = Build(t, shape);
  // The settings folder is given with a trailing slash; the next test shows it is protected
  // without one, together with its Quarantine folder.
  const TRemovalPolicy policy(m.Known, m.Protected, m.Settings + "/");
  const std::string object = c.Object(t, m);

  const TRemovalCheck check = policy.Check(object);

  if (c.Refusal.empty()) {
    EXPECT_TRUE(check.Allowed) << check.Reason;
    EXPECT_EQ(check.Reason, "");
    EXPECT_EQ(check.Canonical, c.Canonical ? c.Canonical(m) : object);
    // Only the presence of a parent is checked here, not its value.
    EXPECT_TRUE(check.Parent.has_value());
  } else {
    EXPECT_FALSE(check.Allowed) << object;
    // rfind at position 0 is a starts-with test, so a reason may carry more text after the
    // expected beginning.
    EXPECT_EQ(check.Reason.rfind(c.Refusal, 0), 0u) << check.Reason;
  }
  EXPECT_EQ(test::ReadFile(t / "outside/srv/data"), "not ours");
}

INSTANTIATE_TEST_SUITE_P(Machines, RemovalPolicyTable,
                         ::testing::Combine(::testing::ValuesIn(Shapes),
                                            ::testing::ValuesIn(PolicyCases)),
                         [](const auto& info) {
                           // Test names join shape and case, for example
                           // Host_AToolbarBelowAKnownFolder.
                           return std::string(std::get<0>(info.param).Name) + "_" +
                                  std::get<1>(info.param).Name;
                         });

TEST(RemovalPolicy, FoldersAreCanonicalAndTheFixedOnesAlwaysProtected) {
  TTempTree t;
  const std::string root = CanonicalFolder(t.Root());
  t.Folder("real/known");
  // alias leads to real, so alias/known canonicalises to real/known.
  t.Link("alias", t / "real");
  // Of the four known folders only the alias path survives: "/" is dropped, as are the empty and
  // relative entries; the protected entry with ./ and a trailing slash collapses to the same real
  // path.
  const TRemovalPolicy policy({t / "alias/known", "/", "", "relative"}, {t / "alias/./known/"},
                              t / "settings/");

  EXPECT_EQ(policy.KnownFolders(), std::vector<std::string>{root + "/real/known"})
      << "\"/\" is never a known folder, nor is anything not absolute";
  // The protected list also gains "/", the settings folder without its slash and its Quarantine
  // folder, none of which were passed as protected.
  for (const std::string& expected :
       {std::string("/"), root + "/real/known", root + "/settings", root + "/settings/Quarantine"})
    EXPECT_NE(
        std::find(policy.ProtectedFolders().begin(), policy.ProtectedFolders().end(), expected),
        policy.ProtectedFolders().end())
        << expected;
}

// The quarantine takes and restores only what its policy allows.
TEST(RemovalPolicy, RestoreChecksWhereTheObjectGoesBack) {
  TTempTree t;
  t.File("known/bar/a.txt", "alpha");
  const std::string object = CanonicalFolder(t.Root()) + "/known/bar";
  TQuarantine taking(TQuarantine::FolderIn(t / "settings"),
                     TRemovalPolicy({t / "known"}, {}, t / "settings"));
  // Taken under a policy whose known folder holds the object; the result's Id names it for
  // Restore.
  TQuarantineResult result = taking.Quarantine(object, "Bar");
  ASSERT_TRUE(result.Removed) << result.Reason;

  // A second quarantine over the same folder whose only known folder is elsewhere, so putting the
  // object back would place it outside this policy.
  TQuarantine elsewhere(TQuarantine::FolderIn(t / "settings"),
                        TRemovalPolicy({t / "other"}, {}, t / "settings"));
  try {
    elsewhere.Restore(result.Id);
    ADD_FAILURE() << "restored where the policy does not allow";
  } catch (const EGrendixError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot restore " + result.Id + ": " + object + ": not below a known folder");
  }
  // The refused restore leaves the object in the quarantine, from where the first policy can still
  // restore it.
  EXPECT_FALSE(test::Exists(object));
  EXPECT_EQ(taking.Restore(result.Id).Path, object);
  EXPECT_EQ(test::ReadFile(object + "/a.txt"), "alpha");

  // Without a policy every removal is refused and the object stays where it is.
  TQuarantine without(TQuarantine::FolderIn(t / "settings"));
  EXPECT_EQ(without.Quarantine(object, "Bar").Reason, "no removal policy");
  EXPECT_TRUE(test::Exists(object));
}

// A target's objects at their Linux paths: only what lies strictly below one of its own folders
// goes, judged where it really stands: a link as the link, a path through a link by where the
// link leads.
TEST(RemovalPolicy, ATargetsObjectsAreTakenOnlyStrictlyBelowAKnownFolder) {
  namespace fs = std::filesystem;
  TTempTree root;
  for (const char* dir : {"known/obj", "known/deep/er", "other/obj", "outside/far"})
    fs::create_directories(root / dir);
  // link-out points out of known, and through is a relative link that resolves to other.
  fs::create_directory_symlink(root / "outside", root / "known/link-out");
  fs::create_directory_symlink("../other", root / "known/through");
  const std::string known = fs::canonical(root / "known").string();
  TQuarantineRemover remover(TRemovalPolicy({known}, {}, root / "settings"), root / "settings");
  // Only the first three are taken; link-out is moved as the link, through and .. are judged where
  // they lead, and the empty path counts as not absolute.
  struct TCase {
    std::string Path;
    std::string Refusal;  // empty: taken
  } cases[] = {
      {root / "known/obj", ""},
      {root / "known/deep/er", ""},
      {root / "known/link-out", ""},  // the link itself, which is moved, not followed
      {root / "known", "not below a known folder"},
      {root / "other/obj", "not below a known folder"},
      {root / "known/through/obj", "not below a known folder"},
      {root / "known/../other/obj", "not below a known folder"},
      {root / "known/absent", "not found"},
      {root / "known/obj/.", "path ends in . or .."},
      {"known/obj", "not an absolute path"},
      {"", "not an absolute path"},
  };
  // known/obj is moved by its own case, which is why it is recreated before the unscanned remover
  // tries it.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    TRemoveResult result = remover.Remove(c.Path, "Name");
    EXPECT_EQ(result.Removed, c.Refusal.empty());
    EXPECT_EQ(result.Reason, c.Refusal);
  }
  // Neither link was followed: what they lead to is still in place.
  EXPECT_TRUE(fs::is_directory(root / "outside/far"));
  EXPECT_TRUE(fs::is_directory(root / "other/obj"));
  // Before any scan of the target nothing is known, so nothing goes.
  fs::create_directories(root / "known/obj");
  // An empty known list refuses everything, even an existing object.
  TQuarantineRemover unscanned(TRemovalPolicy({}, {}, root / "settings"), root / "settings");
  EXPECT_FALSE(unscanned.Remove(root / "known/obj", "Name").Removed);
}

}  // namespace
}  // namespace grendix

namespace grendix {
namespace {

// Which files a clean may change: those inside a browser's, a policy's or a target's folder as
// they really are, never one a link or a profile path leads elsewhere.
TEST(RemovalPolicy, ChangesOnlyTheSettingsFilesOfTheMachine) {
  TTempTree t;
  const std::string prefs = t.File("target/Users/ann/AppData/Default/Preferences", "{}");
  const std::string outside = t.File("outside/Default/Preferences", "{}");
  t.Link("target/Users/ann/AppData/Linked", t / "outside/Default");
  // A file below settings/Quarantine, refused for lying in the quarantine.
  const std::string kept = t.File("settings/Quarantine/1/object", "{}");
  // The fourth argument lists the folders whose files may be changed.
  const TRemovalPolicy policy({t / "target"}, {}, t / "settings", {t / "target"});
  const struct {
    std::string path;
    std::string refusal;  // empty: allowed
  } cases[] = {
      {prefs, ""},
      {t / "target/Users/ann/AppData/Linked/Preferences", "may change"},  // a link out
      {outside, "may change"},  // a profile path naming a folder elsewhere
      {"/etc/hostname", "may change"},
      {kept, "in the quarantine"},
      {t / "target/Users/ann/AppData/Default/Missing/Preferences", "not found"},
      {"Preferences", "not an absolute path"},
  };
  for (const auto& c : cases) {
    const TRemovalCheck check = policy.CheckChange(c.path);
    EXPECT_EQ(check.Allowed, c.refusal.empty()) << c.path << ": " << check.Reason;
    if (!c.refusal.empty()) {
      // Here the refusal text may appear anywhere in the reason, unlike the prefix match of the
      // policy table.
      EXPECT_NE(check.Reason.find(c.refusal), std::string::npos) << c.path << ": " << check.Reason;
    }
  }
  // The removal rule's known folders allow nothing to be changed by themselves.
  EXPECT_FALSE(TRemovalPolicy({t / "target"}, {}, t / "settings").CheckChange(prefs).Allowed);
}

}  // namespace
}  // namespace grendix
