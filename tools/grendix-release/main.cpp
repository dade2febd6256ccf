/*
 * Runs grendix-release on the command-line arguments and answers a lone --version here. It exits 1
 * if standard output cannot be written.
 */
#include "ReleaseTool.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << "grendix-release (Kestrune Grendix) " GRENDIX_VERSION "\n";
    std::cout.flush();
    return std::cout ? 0 : 1;
  }
  return grendix::RunReleaseTool(args, std::cout, std::cerr);
}
