/*
 * Implements grendix-release's keygen, sign and info commands. RunReleaseTool parses every
 * argument after the command once, into positional values plus --key and --out, and each command
 * then checks for the shape it needs. TUsageError marks wrong use, which exits 2 with the usage
 * printed; any other exception exits 1. keygen writes the secret key as base64 of the key bytes.
 * ReadSecretKey reads it back and accepts it only if it decodes to 64 bytes. info joins the
 * version, the setup's signature and the news text with CR LF.
 */
#include "ReleaseTool.h"

#include "core/AtomicFile.h"
#include "core/Errors.h"
#include "core/ReadFile.h"
#include "core/TextList.h"
#include "update/SetupSignature.h"

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>

namespace grendix {
namespace {

constexpr const char* kUsage =
    "usage: grendix-release keygen DIR\n"
    "       grendix-release sign SETUP --key SECRET\n"
    "       grendix-release info VERSION NEWS SETUP --key SECRET [--out FILE]\n"
    "\n"
    "keygen writes DIR/publisher.key (secret, mode 0600) and DIR/publisher.pub and prints the\n"
    "public key, the value for GRENDIX_PUBLISHER_KEY. sign prints the setup's signature, line 2\n"
    "of the info text. info writes the whole info text: VERSION, the signature, then the lines\n"
    "of NEWS, each followed by CR LF; to standard output unless --out is given.\n"
    "\n"
    "SETUP is the signed Debian package the build's package target makes\n"
    "(kestrune-grendix_VERSION_ARCH.deb), published as /downloads/GrendixSetup.exe beside\n"
    "/updr2/infoT.txt. The program saves it as GrendixSetup-XXXXXX.deb, checks its signature\n"
    "and hands it to the desktop's package installer (xdg-open); it never runs it as a program.\n";

// Caught ahead of std::exception in RunReleaseTool, so wrong use gets exit 2 and the usage. Other
// errors get exit 1.
struct TUsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Keys, news and setups: the largest is a setup.
std::string ReadWholeFile(const std::string& path) {
  // size_t{256} << 20 is 256 MiB, the one read limit used for keys, news and setups alike.
  return ReadFile(path, size_t{256} << 20);
}

std::string ReadSecretKey(const std::string& path) {
  std::string text = ReadWholeFile(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::optional<std::string> key = FromBase64(text);
  // One message covers both base64 that does not decode and a decoded key that is not 64 bytes.
  if (!key || key->size() != 64) throw std::runtime_error(path + " holds no secret key");
  return *key;
}

// Positional arguments and the values of "--key" and "--out".
struct TArguments {
  std::vector<std::string> Positional;
  std::string Key;
  std::string Out;
};

// Starts at 1 to skip the command. A repeated --key or --out keeps the last value, and the word
// after either is taken as its value even if it starts with "--". "sign s.deb --key k" gives
// Positional {s.deb} and Key "k".
TArguments Parse(const std::vector<std::string>& args) {
  TArguments parsed;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--key" || args[i] == "--out") {
      if (i + 1 == args.size()) throw TUsageError(args[i] + " needs a value");
      (args[i] == "--key" ? parsed.Key : parsed.Out) = args[i + 1];
      ++i;
    } else {
      parsed.Positional.push_back(args[i]);
    }
  }
  return parsed;
}

void Keygen(const TArguments& args, std::ostream& out) {
  if (args.Positional.size() != 1 || !args.Key.empty() || !args.Out.empty()) {
    throw TUsageError("keygen takes one folder");
  }
  const std::filesystem::path folder = args.Positional[0];
  const std::string secretPath = (folder / "publisher.key").string();
  const std::string publicPath = (folder / "publisher.pub").string();
  // A key that signed released setups must never be lost to a slip of the keyboard.
  if (std::filesystem::exists(secretPath) || std::filesystem::exists(publicPath)) {
    throw std::runtime_error(secretPath + " or " + publicPath + " exists already");
  }
  // Creates the folder and any missing parents before either key is written.
  std::filesystem::create_directories(folder);
  TKeyPair pair = NewKeyPair();
  const std::string publicKey = ToBase64(pair.PublicKey);
  // The secret key gets mode 0600 and the public key 0644, matching the usage text.
  WriteFileAtomically(secretPath, ToBase64(pair.SecretKey) + "\n", 0600);
  WriteFileAtomically(publicPath, publicKey + "\n", 0644);
  out << publicKey << "\n";
}

void Sign(const TArguments& args, std::ostream& out) {
  if (args.Positional.size() != 1 || args.Key.empty() || !args.Out.empty()) {
    throw TUsageError("sign takes a setup program and --key");
  }
  const std::string secret = ReadSecretKey(args.Key);
  out << SignSetup(ReadWholeFile(args.Positional[0]), secret) << "\n";
}

void Info(const TArguments& args, std::ostream& out) {
  if (args.Positional.size() != 3 || args.Key.empty()) {
    throw TUsageError("info takes a version, a news file, a setup program and --key");
  }
  const std::string& version = args.Positional[0];
  if (version.empty() || version.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    throw std::runtime_error("the version must be one line of text");
  }
  // The key is read and checked before the news and setup files, so a bad key fails before the
  // larger reads.
  const std::string secret = ReadSecretKey(args.Key);
  TTextList news;
  news.SetText(ReadWholeFile(args.Positional[1]));
  const std::string text = version + "\r\n" + SignSetup(ReadWholeFile(args.Positional[2]), secret) +
                           "\r\n" + news.Text();
  if (args.Out.empty()) {
    out << text;
  } else {
    // With --out, the text goes only to the file and nothing is printed.
    WriteFileAtomically(args.Out, text);
  }
}

}  // namespace

int RunReleaseTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    // With no arguments the command is empty; Parse then finds nothing and the else branch reports
    // "no command given".
    const std::string command = args.empty() ? "" : args[0];
    const TArguments parsed = Parse(args);
    if (command == "keygen") {
      Keygen(parsed, out);
    } else if (command == "sign") {
      Sign(parsed, out);
    } else if (command == "info") {
      Info(parsed, out);
    } else if (command == "--help" || command == "-h") {
      out << kUsage;
    } else {
      throw TUsageError(command.empty() ? "no command given" : "unknown command " + command);
    }
    // Flushing and then testing the stream turns a failed write to OUT into exit 1, instead of a
    // silent exit 0.
    out.flush();
    return out ? 0 : 1;
  } catch (const TUsageError& error) {
    err << "grendix-release: " << error.what() << "\n" << kUsage;
    return 2;
  } catch (const std::exception& error) {
    err << "grendix-release: " << error.what() << "\n";
    return 1;
  }
}

}  // namespace grendix
