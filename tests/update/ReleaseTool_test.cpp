/*
 * Runs the release tool in-process with captured output streams and checks keygen, sign and info
 * against the program's own signature check. Each test starts from a fresh folder with a new key
 * pair and a small setup file. The failure cases check that wrong use or bad input gives the
 * expected exit code, a prefixed message on the error stream, nothing on standard output, an
 * unchanged secret and no new output file.
 */
#include "grendix-release/ReleaseTool.h"

#include "core/TextList.h"
#include "support/TempFolder.h"
#include "update/SetupSignature.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <sstream>

namespace grendix {
namespace {

using ::grendix::test::ReadFile;
using ::grendix::test::TTempFolder;

struct TToolRun {
  int ExitCode;
  std::string Out, Err;
};

// Captures both streams as strings so tests can compare printed output and messages, together with
// the exit code RunReleaseTool returns.
TToolRun RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = RunReleaseTool(args, out, err);
  return {code, out.str(), err.str()};
}

// Strips every trailing CR and LF, so a printed key or signature compares equal whether its line
// ends in LF or CRLF.
std::string Chomp(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

class ReleaseToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every test gets a key pair first; keygen prints the public key, and the secret is expected
    // at keys/publisher.key.
    TToolRun keygen = RunTool({"keygen", FFolder / "keys"});
    ASSERT_EQ(keygen.ExitCode, 0) << keygen.Err;
    FPublicKey = Chomp(keygen.Out);
    FSecret = FFolder / "keys/publisher.key";
    FSetup = FFolder / "GrendixSetup.exe";
    // The explicit length 17 keeps the embedded NUL byte and everything after it; without it the
    // string would end after "MZ".
    FFolder.Write("GrendixSetup.exe", std::string("MZ\0\x90setup bytes\r\n", 17));
  }

  TTempFolder FFolder;
  std::string FPublicKey, FSecret, FSetup;
};

TEST_F(ReleaseToolTest, KeygenWritesAPrivateSecretAndPrintsThePublicKey) {
  struct stat info {};
  ASSERT_EQ(::stat(FSecret.c_str(), &info), 0);
  // Only the owner may read and write the secret.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(Chomp(ReadFile(FFolder / "keys/publisher.pub")), FPublicKey);
  // The public key must decode from base64 to 32 bytes; a failed decode becomes an empty string
  // and fails the check.
  EXPECT_EQ(FromBase64(FPublicKey).value_or("").size(), 32u);
}

TEST_F(ReleaseToolTest, SignPrintsASignatureTheProgramAccepts) {
  TToolRun sign = RunTool({"sign", FSetup, "--key", FSecret});
  ASSERT_EQ(sign.ExitCode, 0) << sign.Err;
  EXPECT_TRUE(VerifySetup(ReadFile(FSetup), Chomp(sign.Out), FPublicKey));
  // One appended byte must make the same signature fail, so the signature covers the file's whole
  // content.
  EXPECT_FALSE(VerifySetup(ReadFile(FSetup) + "x", Chomp(sign.Out), FPublicKey));
}

TEST_F(ReleaseToolTest, InfoWritesVersionSignatureAndNews) {
  FFolder.Write("news.txt", "Top Adware\n1. Foo Toolbar\r\n2. Bar\n");
  TToolRun info = RunTool({"info", "1.9.2015", FFolder / "news.txt", FSetup, "--key", FSecret});
  ASSERT_EQ(info.ExitCode, 0) << info.Err;

  TTextList lines;
  lines.SetText(info.Out);
  // The version, the signature and the three news lines make five lines.
  ASSERT_EQ(lines.Count(), 5);
  EXPECT_EQ(lines[0], "1.9.2015");
  EXPECT_TRUE(VerifySetup(ReadFile(FSetup), lines[1], FPublicKey));
  // News lines come out with CRLF endings whether the input used LF or CRLF.
  EXPECT_EQ(info.Out.substr(info.Out.find("Top")), "Top Adware\r\n1. Foo Toolbar\r\n2. Bar\r\n");

  TToolRun toFile = RunTool({"info", "1.9.2015", FFolder / "news.txt", FSetup, "--key", FSecret,
                             "--out", FFolder / "infoT.txt"});
  ASSERT_EQ(toFile.ExitCode, 0) << toFile.Err;
  EXPECT_EQ(ReadFile(FFolder / "infoT.txt"), info.Out);  // Ed25519 signatures are deterministic
}

// Wrong use and bad input: an exit code, a message and nothing written or changed.
struct TFailureCase {
  const char* Name;
  std::vector<std::string> Args;  // "@" stands for the test's folder
  int ExitCode;
};

class ReleaseToolFailureTest : public ReleaseToolTest,
                               public ::testing::WithParamInterface<TFailureCase> {};

TEST_P(ReleaseToolFailureTest, StopsWithoutWritingAnything) {
  FFolder.Write("news.txt", "News\n");
  FFolder.Write("notakey", "not a key\n");
  const std::string secretBefore = ReadFile(FSecret);
  std::vector<std::string> args;
  for (const std::string& arg : GetParam().Args) {
    // Replaces a leading @ with the folder's path, so "@/keys" becomes the folder's path followed
    // by "/keys".
    args.push_back(arg.starts_with("@") ? FFolder.Path() + arg.substr(1) : arg);
  }
  TToolRun run = RunTool(args);
  EXPECT_EQ(run.ExitCode, GetParam().ExitCode);
  EXPECT_TRUE(run.Out.empty());
  // Every failure message carries the tool's name as a prefix.
  EXPECT_NE(run.Err.find("grendix-release: "), std::string::npos);
  EXPECT_EQ(ReadFile(FSecret), secretBefore);
  EXPECT_FALSE(std::filesystem::exists(FFolder / "out.txt"));
}

// The cases expecting 2 are command-line misuse (no or unknown command, a missing option value or
// argument); those expecting 1 have valid arguments but a missing, existing or unusable file or a
// bad version.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseToolFailureTest,
    ::testing::Values(
        TFailureCase{"NoCommand", {}, 2}, TFailureCase{"UnknownCommand", {"publish"}, 2},
        TFailureCase{"KeyWithoutValue", {"sign", "@/GrendixSetup.exe", "--key"}, 2},
        TFailureCase{"SignWithoutKey", {"sign", "@/GrendixSetup.exe"}, 2},
        TFailureCase{"InfoMissingNews",
                     {"info", "1.9.2015", "@/GrendixSetup.exe", "--key", "@/keys/publisher.key"},
                     2},
        TFailureCase{"KeygenOverAnExistingKey", {"keygen", "@/keys"}, 1},
        TFailureCase{"MissingSetup", {"sign", "@/missing.exe", "--key", "@/keys/publisher.key"}, 1},
        TFailureCase{"MissingKeyFile", {"sign", "@/GrendixSetup.exe", "--key", "@/keys/none"}, 1},
        TFailureCase{"NotAKey", {"sign", "@/GrendixSetup.exe", "--key", "@/notakey"}, 1},
        TFailureCase{"PublicKeyForSecret",
                     {"sign", "@/GrendixSetup.exe", "--key", "@/keys/publisher.pub"},
                     1},
        TFailureCase{"VersionOfTwoLines",
                     {"info", "1.9.2015\r\nx", "@/news.txt", "@/GrendixSetup.exe", "--key",
                      "@/keys/publisher.key", "--out", "@/out.txt"},
                     1},
        TFailureCase{"OutIntoMissingFolder",
                     {"info", "1.9.2015", "@/news.txt", "@/GrendixSetup.exe", "--key",
                      "@/keys/publisher.key", "--out", "@/none/out.txt"},
                     1}),
    [](const ::testing::TestParamInfo<TFailureCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace grendix
