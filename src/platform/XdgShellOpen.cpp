#include "platform/XdgShellOpen.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>

extern char** environ;

namespace grendix {
namespace {

// The file to execute for PROGRAM: as it stands when it names a path, else the first executable
// of that name in $PATH; empty when there is none.
std::string FindProgram(const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos) return program;
  const char* pathVariable = std::getenv("PATH");
  std::string path = pathVariable ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string folder = path.substr(start, end - start);
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::string();
}

// Runs in the grandchild, after fork: only async-signal-safe calls from here on.
[[noreturn]] void ExecDetached(const char* file, char* const* argv) {
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  ::close_range(3, ~0U, 0);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(file, argv, environ);
  ::_exit(127);
}

}  // namespace

TXdgShellOpen::TXdgShellOpen(std::vector<std::string> opener) : FOpener(std::move(opener)) {}

void TXdgShellOpen::Open(const std::string& path) {
  if (FOpener.empty()) return;
  std::string file = FindProgram(FOpener.front());
  if (file.empty()) return;
  // Everything the children need is made before fork: a threaded parent's child may not allocate.
  std::vector<std::string> args = FOpener;
  args.push_back(path);
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  // Double fork: the intermediate child starts a new session, forks the opener and ends at once,
  // so the opener is adopted by init and never becomes our zombie.
  pid_t child = ::fork();
  if (child < 0) return;
  if (child == 0) {
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild == 0) ExecDetached(file.c_str(), argv.data());
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace grendix
