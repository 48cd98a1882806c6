// Command listings, and the per-frame dumps of the commands a run carried.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "GpuTest.h"
#include "gpu/listing.h"

namespace ListingTest_cpp {

namespace {

namespace reg = gpu::reg;

// Goes through an anonymous temporary file because the writer takes a FILE*; baseOffset is added
// to the offsets that open each listed line.
std::string Listing(const Commands& c, uint32_t baseOffset)
{
    std::FILE* out = std::tmpfile();
    gpu::WriteCommandListing(out, c.Words().data(), uint32_t(c.Words().size()), baseOffset);
    // A stream open for update must be repositioned between writing and reading, and the text
    // starts at the beginning.
    std::rewind(out);
    std::string text;
    char line[256];
    // fgets keeps the newline and splits lines over 255 characters, so appending the pieces
    // restores the text exactly.
    while (std::fgets(line, sizeof line, out) != nullptr)
        text += line;
    std::fclose(out);
    return text;
}

TEST(ListingTest, OneLinePerCommandWithNameMaskAndValues)
{
    Commands c;
    c.Reg(reg::kColorAddr, 0x3E00000).Write(reg::kScissorMode, {3, 0x10, 0x20}, 0xF, true).Reg(reg::kBlend, 7, 0x3);
    // Offsets are in bytes and count a header word per command: one value takes 8 bytes (0x40 to
    // 0x48), three take 16 (0x48 to 0x58).
    EXPECT_EQ(Listing(c, 0x40), "000040  11D COLOR_ADDR               mask F      03E00000\n"
                                "000048  065 SCISSOR_MODE             mask F seq  00000003 00000010 00000020\n"
                                "000058  101 BLEND                    mask 3      00000007\n");
}

class CommandDumpTest : public GpuTest {};

TEST_F(CommandDumpTest, ARunWritesItsCommandsRawAndListedPerFrameAndList)
{
    const std::string dir = Root() + "/lists";
    std::filesystem::create_directories(dir);
    host::Config().dumpCmdlistsDir = dir;
    const Commands c = Commands().Reg(reg::kCullMode, 2);
    MakeList();
    Record(c);
    nngxRunCmdlist();

    std::ifstream raw(dir + "/frame_000000_list_1.bin", std::ios::binary);
    // One register write is two words, 8 bytes; if the file is absent these stay zero and the
    // comparison fails.
    std::vector<uint32_t> words(2);
    raw.read(reinterpret_cast<char*>(words.data()), 8);
    EXPECT_EQ(words, c.Words());
    std::ifstream text(dir + "/frame_000000_list_1.txt");
    std::stringstream listing;
    listing << text.rdbuf();
    EXPECT_NE(listing.str().find("CULL_MODE"), std::string::npos);
}

} // namespace

} // namespace ListingTest_cpp
