// Writes the sample ROM: the game's demo content, built from the same
// package writer the tests use.
#include <cstdio>
#include <string>

#include "support/writer/PackageWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: samplerom OUT_DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    // The main package: a language map and no game objects yet.
    if (!romwriter::WriteRomFile(root, "Data/Main.pak", romwriter::MinimalPackage())) {
        std::fprintf(stderr, "samplerom: cannot write %s/Data/Main.pak\n", root.c_str());
        return 1;
    }
    return 0;
}
