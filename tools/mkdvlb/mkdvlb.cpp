// Writes the renderer's uber-shader binary to a file:
//   mkdvlb OUT.shbin            the binary itself
//   mkdvlb --source OUT.cpp     a C++ source that carries it as the engine's
//                               built-in shader data
#include <cstdio>
#include <cstring>

#include "support/writer/UberShaderWriter.h"

namespace {

constexpr size_t kWordsPerLine = 8;

bool WriteBinary(FILE* out, const std::vector<uint8_t>& binary)
{
    return std::fwrite(binary.data(), 1, binary.size(), out) == binary.size();
}

bool WriteSource(FILE* out, const std::vector<uint8_t>& binary)
{
    // Rounds up so that a tail of one to three bytes still gets a word: 10 bytes give (10 + 3) / 4
    // = 3 words.
    const size_t words = (binary.size() + 3) / 4;
    std::fprintf(out, "// Written by mkdvlb: the renderer's uber-shader binary.\n");
    std::fprintf(out, "#include \"Engine/Graphics/3ds/Shaders/GRUberShaderData.h\"\n\n");
    std::fprintf(out, "const unsigned pUberShader_VSHData[] = {\n");
    for (size_t i = 0; i < words; ++i) {
        uint32_t word = 0;
        // The last word copies only the bytes that are left, 2 of them for 10 bytes; word starts
        // at zero, so the rest of it is zero padding.
        const size_t bytes = binary.size() - i * 4 < 4 ? binary.size() - i * 4 : 4;
        std::memcpy(&word, binary.data() + i * 4, bytes);
        std::fprintf(out, "%s0x%08Xu,%s", i % kWordsPerLine == 0 ? "    " : " ", word,
                     i % kWordsPerLine == kWordsPerLine - 1 || i + 1 == words ? "\n" : "");
    }
    // The size is in bytes and leaves the padding out, so it can be less than four times the
    // array's length.
    std::fprintf(out, "};\n\nconst unsigned kuiUberShader_VSHDataSize = %zuu;\n", binary.size());
    return std::ferror(out) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool source = argc == 3 && std::strcmp(argv[1], "--source") == 0;
    if (argc != 2 && !source) {
        std::fprintf(stderr, "usage: mkdvlb OUT.shbin | mkdvlb --source OUT.cpp\n");
        return 2;
    }
    const char* path = argv[argc - 1];
    const std::vector<uint8_t> binary = writer::WriteUberShader();
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return 1;
    }
    const bool ok = source ? WriteSource(out, binary) : WriteBinary(out, binary);
    // fclose stands first in the test so that the file is closed even after a failed write. Its
    // result counts too, since buffered output may reach the file only then.
    return std::fclose(out) == 0 && ok ? 0 : 1;
}
