// Prints the chunk tree of a package file: type, version, payload size and
// file offset of every chunk. A payload is shown as sub-chunks when it is
// exactly a list of chunks.
#include <cstdio>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"

namespace {

constexpr int kMaxDepth = 16;

// True when the payload of chunk is, byte for byte, a list of chunks.
bool HoldsSubChunks(const std::vector<unsigned char>& file, const LDChunk& chunk)
{
    unsigned long long pos = chunk.GetCursor();
    if (pos == chunk.GetEnd()) {
        return false;
    }
    while (pos < chunk.GetEnd()) {
        if (pos + LDChunk::kHeaderSize > chunk.GetEnd()) {
            return false;
        }
        const unsigned char* p = file.data() + pos + 8;
        const unsigned long long size = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long long>(p[3]) << 24);
        pos += LDChunk::kHeaderSize + size;
    }
    return pos == chunk.GetEnd();
}

void Print(const LDChunk& chunk, int depth)
{
    std::printf("%*s%u v%u size %u at %llu\n", depth * 2, "", chunk.GetType(), chunk.GetVersion(), chunk.GetSize(),
                chunk.GetCursor() - LDChunk::kHeaderSize);
}

void Walk(const std::vector<unsigned char>& file, BUStream& stream, LDChunk& parent, int depth)
{
    if (depth > kMaxDepth || !HoldsSubChunks(file, parent)) {
        return;
    }
    LDChunk sub;
    while (parent.ReadSub(sub, stream)) {
        Print(sub, depth);
        Walk(file, stream, sub, depth + 1);
    }
}

bool ReadFile(const char* path, std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return false;
    }
    unsigned char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pakdump FILE.pak\n");
        return 2;
    }
    std::vector<unsigned char> bytes;
    if (!ReadFile(argv[1], bytes) || bytes.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "pakdump: cannot read %s\n", argv[1]);
        return 1;
    }
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk root;
    if (!root.Read(stream)) {
        std::fprintf(stderr, "pakdump: %s: no root chunk, or it runs past the file\n", argv[1]);
        return 1;
    }
    Print(root, 0);
    Walk(bytes, stream, root, 1);
    if (stream.Fail()) {
        std::fprintf(stderr, "pakdump: %s: broken chunk sizes\n", argv[1]);
        return 1;
    }
    return 0;
}
