// Writes the renderer's uber-shader binary to a file: mkdvlb OUT.shbin
#include <cstdio>

#include "support/writer/UberShaderWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdvlb OUT.shbin\n");
        return 2;
    }
    const std::vector<uint8_t> binary = writer::WriteUberShader();
    FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    const bool ok = std::fwrite(binary.data(), 1, binary.size(), out) == binary.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
