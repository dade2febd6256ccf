#include "ReleaseTool.h"

#include <iostream>

int main(int argc, char** argv) {
  return grendix::RunReleaseTool(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                 std::cerr);
}
