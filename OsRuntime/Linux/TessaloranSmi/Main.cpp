// tessaloran-smi on a Linux target: the real system, the real port.
#include <iostream>
#include <string>
#include <vector>

#include "LinuxSystem.h"
#include "TessaloranSmi.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  tessaloran::os::LinuxSystem system;
  return tessaloran::os::RunTessaloranSmi(arguments, system, std::cin, std::cout, std::cerr);
}
