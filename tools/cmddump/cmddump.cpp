// Prints a command-list dump (the .bin files --dump-cmdlists writes: 32-bit
// little-endian command words) one command a line, with register names.
#include <cstdio>
#include <vector>

#include "gpu/listing.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: cmddump FILE.bin\n");
        return 2;
    }
    std::FILE* in = std::fopen(argv[1], "rb");
    if (in == nullptr) {
        std::fprintf(stderr, "cmddump: cannot open %s\n", argv[1]);
        return 1;
    }
    std::vector<uint32_t> words;
    uint32_t word = 0;
    while (std::fread(&word, sizeof word, 1, in) == 1)
        words.push_back(word);
    std::fclose(in);
    gpu::WriteCommandListing(stdout, words.data(), uint32_t(words.size()), 0);
    return 0;
}
