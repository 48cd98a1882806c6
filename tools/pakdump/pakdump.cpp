// Prints the chunk tree of a package file: type, version, payload size and
// file offset of every chunk. A payload is shown as sub-chunks when it is
// exactly a list of chunks.
#include <cstdio>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"

namespace {

// Bounds the recursion of Walk. The root is printed at depth 0 and its sub-chunks at 1, so the
// deepest line printed is at depth 16.
constexpr int kMaxDepth = 16;

// True when the payload of chunk is, byte for byte, a list of chunks.
bool HoldsSubChunks(const std::vector<unsigned char>& file, const LDChunk& chunk)
{
    // Takes the cursor as the start of the payload, which holds for a chunk that was just read.
    // The position is 64 bits wide, so adding a 32-bit size cannot wrap round and seem to fit.
    unsigned long long pos = chunk.GetCursor();
    // An empty payload would skip the loop and pass the final test, so it is ruled out here.
    if (pos == chunk.GetEnd()) {
        return false;
    }
    while (pos < chunk.GetEnd()) {
        // Without room for a whole header the size field may lie outside the payload, so it must
        // not be read.
        if (pos + LDChunk::kHeaderSize > chunk.GetEnd()) {
            return false;
        }
        // The size is a little-endian word 8 bytes into the header: 10 02 00 00 is 0x210, or 528.
        // The top byte is widened before its shift to keep it out of an int's sign bit.
        const unsigned char* p = file.data() + pos + 8;
        const unsigned long long size =
            p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<unsigned long long>(p[3]) << 24);
        pos += LDChunk::kHeaderSize + size;
    }
    // A last chunk that runs past the end makes this false. Plain data whose bytes happen to add
    // up is still taken for a list.
    return pos == chunk.GetEnd();
}

struct ChunkName {
    unsigned int type;
    const char* name;
};

// Types that name a chunk wherever it stands (the numbers of class data and
// their sub-chunks), and types that do so only at the top of a package or
// of its library container.
constexpr ChunkName kAnywhere[] = {
    {401, "texture header"},
    {613, "logic code"},
    {3200, "parameter block"},
    {3700, "resources list"},
    {4500, "height map"},
    {700, "font"},
    {801, "geometry"},
    {814, "morph data"},
    {820, "sub-models"},
    {821, "morph names"},
    {822, "soft-body data"},
    {900, "hierarchy"},
    {901, "nodes"},
    {903, "collision volumes"},
    {905, "node transforms"},
    {906, "extra data"},
    {911, "constraint groups"},
    {912, "hierarchy flags"},
    {3300, "text style"},
    {3003, "render octree"},
    {3004, "collision map"},
    {3005, "occluders"},
    {3006, "audio occlusion map"},
    {3007, "navigation-mesh map"},
    {3009, "navigation group values"},
    {3011, "navigation octree"},
    {3050, "light grids"},
    {3201, "parameter blocks"},
    {5005, "resource record"},
    {5019, "used list"},
    {5020, "reference array"},
};
constexpr ChunkName kTopLevel[] = {
    {4, "game objects"},
    {5, "hierarchy library"},
    {7, "geometry library"},
    {9, "texture library"},
    {10, "resource libraries"},
    {12, "font library"},
    {17, "package header"},
    {18, "string table library"},
    {19, "HUD window library"},
    {48, "environments"},
    {67, "HUD 3D-object library"},
    {25, "language map"},
    {38, "discardable data"},
    {54, "text style library"},
    {56, "packages information"},
    {8, "logic code library"},
    {50, "parameter block library"},
    {58, "resources list library"},
    {69, "height map library"},
};
// Depth counts from the root at 0, so these names apply to the root, its sub-chunks and theirs.
// Type 4 at depth 3 is printed without a name.
constexpr int kTopLevelDepth = 2;

const char* Name(unsigned int type, int depth)
{
    for (const ChunkName& entry : kAnywhere) {
        if (entry.type == type)
            return entry.name;
    }
    for (const ChunkName& entry : kTopLevel) {
        if (entry.type == type && depth <= kTopLevelDepth)
            return entry.name;
    }
    return nullptr;
}

void Print(const LDChunk& chunk, int depth)
{
    const char* name = Name(chunk.GetType(), depth);
    // The empty string padded to depth * 2 columns makes the indent. Stepping back one header from
    // the cursor gives the chunk's own offset, so a chunk has to be printed before its sub-chunks
    // are read.
    std::printf("%*s%u v%u size %u at %llu%s%s%s\n", depth * 2, "", chunk.GetType(), chunk.GetVersion(),
                chunk.GetSize(), chunk.GetCursor() - LDChunk::kHeaderSize, name != nullptr ? " (" : "",
                name != nullptr ? name : "", name != nullptr ? ")" : "");
}

void Walk(const std::vector<unsigned char>& file, BUStream& stream, LDChunk& parent, int depth)
{
    // The check reads the raw bytes while the loop reads the stream; both must cover the same file
    // from offset 0 for the positions to agree.
    if (depth > kMaxDepth || !HoldsSubChunks(file, parent)) {
        return;
    }
    LDChunk sub;
    // One sub serves all siblings: the recursive call is done with it before the next ReadSub
    // fills it again.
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
    // fread returns 0 both at the end of the file and on an error; ferror tells the two apart.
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
    // The stream takes its size as an unsigned int, so a larger file is refused before the cast
    // below could cut its size short.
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
    // Checked after the walk, so the chunks read up to the failure have already been printed when
    // the exit code becomes 1.
    if (stream.Fail()) {
        std::fprintf(stderr, "pakdump: %s: broken chunk sizes\n", argv[1]);
        return 1;
    }
    return 0;
}
