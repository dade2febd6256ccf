#include "app/TargetRemover.h"

#include "ScanFakes.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace grendix {
namespace {

namespace fs = std::filesystem;
using test::TTempFolder;

// Only what lies strictly below one of the target's own folders reaches the remover that moves
// it, judged where it really stands: a link is judged as the link, a path through a link by
// where the link leads.
TEST(TargetRemover, PassesOnlyObjectsStrictlyBelowAKnownFolder) {
  TTempFolder root;
  for (const char* dir : {"known/obj", "known/deep/er", "other/obj", "outside/far"})
    fs::create_directories(root / dir);
  fs::create_directory_symlink(root / "outside", root / "known/link-out");
  fs::create_directory_symlink("../other", root / "known/through");
  const std::string known = fs::canonical(root / "known").string();

  test::TFakeRemover inner;
  TTargetRemover remover(inner, [&] { return std::vector<std::string>{known}; });
  struct TCase {
    std::string Path;
    std::string Refusal;  // empty: handed on
  } cases[] = {
      {root / "known/obj", ""},
      {root / "known/deep/er", ""},
      {root / "known/link-out", ""},  // the link itself, which the remover moves, not follows
      {root / "known", "not below a known folder of the target"},
      {root / "other/obj", "not below a known folder of the target"},
      {root / "known/through/obj", "not below a known folder of the target"},
      {root / "known/../other/obj", "not below a known folder of the target"},
      {root / "known/absent", "no longer there"},
      {root / "known/obj/.", "not a folder of the target"},
      {"known/obj", "not a folder of the target"},
      {"", "not a folder of the target"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    inner.removed.clear();
    TRemoveResult result = remover.Remove(c.Path, "Name");
    if (c.Refusal.empty()) {
      EXPECT_TRUE(result.Removed);
      EXPECT_EQ(inner.removed, std::vector<std::string>{c.Path});
    } else {
      EXPECT_FALSE(result.Removed);
      EXPECT_EQ(result.Reason, c.Refusal);
      EXPECT_TRUE(inner.removed.empty());
    }
  }
  // Before any scan of the target nothing is known, so nothing goes.
  TTargetRemover unscanned(inner, [] { return std::vector<std::string>(); });
  EXPECT_FALSE(unscanned.Remove(root / "known/obj", "Name").Removed);
}

}  // namespace
}  // namespace grendix
