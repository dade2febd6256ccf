#pragma once
// Starts a server program on loopback for one test and stops it again. The program must bind
// 127.0.0.1 on a free port and say which on its standard output.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// A loopback listener that takes connections and never answers them. With QUEUEFULL its queue
// of waiting connections is filled first, so a new connection is never established at all.
// Close() resets the waiting connections.
class TSilentServer {
 public:
  explicit TSilentServer(bool queueFull = false) {
    FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(FSocket, queueFull ? 0 : 4) != 0 ||
        ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      throw std::runtime_error("the silent server did not start");
    }
    FPort = ntohs(address.sin_port);
    // A queue of length 0 holds one connection; a second one makes sure.
    for (int i = 0; queueFull && i < 2; ++i) {
      int client = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(client, reinterpret_cast<sockaddr*>(&address), length);
      FFillers.push_back(client);
    }
    if (queueFull) ::usleep(50000);  // lets the handshakes complete
  }
  ~TSilentServer() {
    Close();
    for (int client : FFillers) ::close(client);
  }
  TSilentServer(const TSilentServer&) = delete;
  TSilentServer& operator=(const TSilentServer&) = delete;

  void Close() {
    if (FSocket >= 0) ::close(FSocket);
    FSocket = -1;
  }
  std::string ConnectTo(const std::string& host) const {
    return host + ":80:127.0.0.1:" + std::to_string(FPort);
  }

 private:
  int FSocket = -1;
  int FPort = 0;
  std::vector<int> FFillers;
};

// The fixture server for unusual answers.
inline TLocalServer StartFixtureServer() {
  return TLocalServer({"python3", GRENDIX_SOURCE_DIR "/tests/update/fixture_server.py"},
                      R"(^(\d+))");
}

// The fixture server for a whole suite. Only the mapped loopback server may be reached, never a
// proxy named in the environment.
inline TLocalServer* StartSuiteFixtureServer() {
  for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
  return new TLocalServer(StartFixtureServer());
}

// A plain static file server over DIRECTORY.
inline std::vector<std::string> StaticServerCommand(const std::string& directory) {
  return {"python3", "-u",        "-m",          "http.server", "0",
          "--bind",  "127.0.0.1", "--directory", directory};
}
inline constexpr const char* kStaticServerPort = R"(port (\d+))";

}  // namespace grendix::test
