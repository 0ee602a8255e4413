// Writes a generated list document of about BYTES bytes to FILE; used by compare.sh
// to build its tree of READMEs.
//
//   generate_list FILE BYTES
#include <cstdlib>
#include <fstream>
#include <iostream>

#include "list_document.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: generate_list FILE BYTES\n";
    return 2;
  }
  const std::string text = velmark::make_list_document(std::strtoull(argv[2], nullptr, 10));
  std::ofstream file(argv[1], std::ios::binary);
  file << text;
  return file.good() ? 0 : 1;
}
