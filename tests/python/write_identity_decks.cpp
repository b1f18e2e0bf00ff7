// Writes the engine-identity decks into a directory, as NN.dat with the
// status each is made to end with in NN.status, for the module's tests.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/identity_decks.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_identity_decks DIR\n");
    return 2;
  }
  int k = 0;
  for (const dk::test::IdentityDeck& d : dk::test::identity_decks()) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d", k++);
    const std::string base = std::string(argv[1]) + "/" + name;
    std::ofstream(base + ".dat", std::ios::binary) << d.text;
    std::ofstream(base + ".status") << d.status << "\n" << d.name << "\n";
  }
  return 0;
}
