#pragma once
// Starts a server program on loopback for one test and stops it again. The program must bind
// 127.0.0.1 on a free port and say which on its standard output.

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

namespace grendix::test {

class TLocalServer {
 public:
  // ARGS is the command; PORTPATTERN's first group is the port in the program's first lines.
  TLocalServer(std::vector<std::string> args, const std::string& portPattern) {
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(out[1]);
    FOutput = ::fdopen(out[0], "r");
    std::regex pattern(portPattern);
    char line[512];
    while (FPort == 0 && std::fgets(line, sizeof line, FOutput)) {
      std::smatch match;
      std::string text(line);
      if (std::regex_search(text, match, pattern)) FPort = std::stoi(match[1]);
    }
    if (FPort == 0) {
      Stop();
      throw std::runtime_error("the test server did not start: " + args.front());
    }
  }
  ~TLocalServer() { Stop(); }
  TLocalServer(const TLocalServer&) = delete;
  TLocalServer& operator=(const TLocalServer&) = delete;

  int Port() const { return FPort; }
  // curl's connect-to entry that sends HOST:80 here.
  std::string ConnectTo(const std::string& host) const {
    return host + ":80:127.0.0.1:" + std::to_string(FPort);
  }

 private:
  void Stop() {
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      ::waitpid(FPid, nullptr, 0);
      FPid = -1;
    }
    if (FOutput) {
      std::fclose(FOutput);
      FOutput = nullptr;
    }
  }

  pid_t FPid = -1;
  FILE* FOutput = nullptr;
  int FPort = 0;
};

// The fixture server for unusual answers.
inline TLocalServer StartFixtureServer() {
  return TLocalServer({"python3", GRENDIX_SOURCE_DIR "/tests/update/fixture_server.py"},
                      R"(^(\d+))");
}

// A plain static file server over DIRECTORY.
inline std::vector<std::string> StaticServerCommand(const std::string& directory) {
  return {"python3", "-u",        "-m",          "http.server", "0",
          "--bind",  "127.0.0.1", "--directory", directory};
}
inline constexpr const char* kStaticServerPort = R"(port (\d+))";

}  // namespace grendix::test
