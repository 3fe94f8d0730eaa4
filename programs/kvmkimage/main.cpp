// kvmkimage: builds a Windows installation folder from its plain description.
#include <iostream>
#include <string_view>

#include "platform/image_builder.h"

int main(int argc, char** argv) {
  // --help anywhere on the command line wins, even beside other arguments, and exits 0 before the
  // argument count is checked.
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--help") {
      std::cout << "usage: kvmkimage DESCRIPTION_DIR OUTPUT_DIR\n"
                   "Builds a Windows installation (real hive files, files with attributes,\n"
                   "streams and times) from a description folder; see docs/test-installations.md.\n";
      return 0;
    }
  // Exit codes: 2 for a wrong command line, 1 for any std::exception thrown by buildImage, 0 on
  // success.
  if (argc != 3) {
    std::cerr << "kvmkimage: expected DESCRIPTION_DIR OUTPUT_DIR (see kvmkimage --help)\n";
    return 2;
  }
  try {
    kv::platform::buildImage(argv[1], argv[2]);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "kvmkimage: " << e.what() << "\n";
    return 1;
  }
}
