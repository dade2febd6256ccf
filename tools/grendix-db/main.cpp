/*
 * Runs grendix-db on the command-line arguments and answers a lone --version itself. If standard
 * output cannot be written, any result becomes deFailure.
 */
#include "DbTool.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  int code = grendix::deOk;
  if (args.size() == 1 && args[0] == "--version")
    std::cout << "grendix-db (Kestrune Grendix) " GRENDIX_VERSION "\n";
  else
    code = grendix::RunDbTool(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? code : grendix::deFailure;
}
