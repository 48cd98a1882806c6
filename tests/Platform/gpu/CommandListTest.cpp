#include "GpuTest.h"

namespace CommandListTest_cpp {

namespace {

using gpu::MakeHeader;
namespace reg = gpu::reg;

class CommandListTest : public GpuTest {};

TEST_F(CommandListTest, ConsecutiveWritesAndPaddingReachTheRegisters)
{
    // Scissor: three consecutive registers, two extra words and padding.
    // Fog table: one register fed three times, plus padding.
    Commands c;
    Scissor(c, true, 4, 8, 100, 200);
    c.Reg(reg::kFogIndex, 10).Write(reg::kFogData, {0x111, 0x222, 0x333});
    c.Reg(reg::kBlend, 0x12345678, 0x3);
    Run(c);

    const host::GpuState& s = host::Gpu().State();
    EXPECT_EQ(s.regs[reg::kScissorMode], 3u);
    EXPECT_EQ(s.regs[reg::kScissorOrigin], 4u | 8u << 16);
    EXPECT_EQ(s.regs[reg::kScissorEnd], 99u | 199u << 16);
    EXPECT_EQ(s.fog[10], 0x111u);
    EXPECT_EQ(s.fog[11], 0x222u);
    EXPECT_EQ(s.fog[12], 0x333u);
    // Only the two low bytes were enabled.
    EXPECT_EQ(s.regs[reg::kBlend], 0x5678u);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

TEST_F(CommandListTest, UniformsProgramAndTablesGoThroughTheirPorts)
{
    Commands c;
    c.Uniform(7, 1.0f, 2.0f, -3.0f, 0.5f);
    // 24-bit mode: (w << 8 | z >> 16), (z << 16 | y >> 8), (y << 24 | x).
    const uint32_t x = gpu::FloatToFloat24(4.0f), y = gpu::FloatToFloat24(-1.0f), z = gpu::FloatToFloat24(0.25f),
                   w = gpu::FloatToFloat24(8.0f);
    c.Write(reg::kFloatUniformIndex, {9, w << 8 | z >> 16, z << 16 | y >> 8, y << 24 | x}, 0xF, true);
    c.Reg(reg::kProgramIndex, 0).Write(reg::kProgramData, {0xA, 0xB, 0xC});
    c.Reg(reg::kLutIndex, 17u << 8 | 3).Write(reg::kLutData, {0x55, 0x66});
    c.Reg(reg::kFixedAttrIndex, 2).Write(reg::kFixedAttrData, {1, 2, 3}, 0xF, true);
    Run(c);

    const host::GpuState& s = host::Gpu().State();
    EXPECT_EQ(s.floatUniforms[7][0], 1.0f);
    EXPECT_EQ(s.floatUniforms[7][1], 2.0f);
    EXPECT_EQ(s.floatUniforms[7][2], -3.0f);
    EXPECT_EQ(s.floatUniforms[7][3], 0.5f);
    EXPECT_EQ(s.floatUniforms[9][0], 4.0f);
    EXPECT_EQ(s.floatUniforms[9][1], -1.0f);
    EXPECT_EQ(s.floatUniforms[9][2], 0.25f);
    EXPECT_EQ(s.floatUniforms[9][3], 8.0f);
    EXPECT_EQ(s.program[0], 0xAu);
    EXPECT_EQ(s.program[2], 0xCu);
    EXPECT_EQ(s.luts[17][3], 0x55u);
    EXPECT_EQ(s.luts[17][4], 0x66u);
    EXPECT_EQ(s.fixedAttributes[2][2], 3u);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

TEST_F(CommandListTest, ParametersFollowWritesFlushesAndClears)
{
    const GLuint list = MakeList(0x1000, 4);
    GLint top = 0, write = 0, bytes = 0, requests = 0;
    nngxGetCmdlistParameteri(NNGX_CMDLIST_TOP_ADDRESS, &top);
    ASSERT_NE(top, 0);
    Record(Commands().Reg(reg::kCullMode, 1).Reg(reg::kCullMode, 2));
    nngxGetCmdlistParameteri(NNGX_CMDLIST_WRITE_ADDRESS, &write);
    nngxGetCmdlistParameteri(NNGX_CMDLIST_USED_BYTES, &bytes);
    nngxGetCmdlistParameteri(NNGX_CMDLIST_USED_REQUESTS, &requests);
    EXPECT_EQ(write, top + 16);
    EXPECT_EQ(bytes, 16);
    EXPECT_EQ(requests, 1);

    // A block added by copy lands at the write position.
    const Commands block = Commands().Reg(reg::kCullMode, 0);
    nngxAdd3DCommand(block.Data(), block.Bytes(), 1);
    nngxGetCmdlistParameteri(NNGX_CMDLIST_USED_BYTES, &bytes);
    EXPECT_EQ(bytes, 24);
    nngxFlush3DCommand();
    nngxGetCmdlistParameteri(NNGX_CMDLIST_USED_REQUESTS, &requests);
    EXPECT_EQ(requests, 2);

    nngxClearCmdlist();
    nngxGetCmdlistParameteri(NNGX_CMDLIST_USED_BYTES, &bytes);
    nngxGetCmdlistParameteri(NNGX_CMDLIST_WRITE_ADDRESS, &write);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(write, top);
    nngxDeleteCmdlists(1, &list);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// Three lists folded into the first, as a recording that outgrew one list
// is: list 0 jumps into 1 and then 2; the run writes the registers once and
// in recording order, and running the whole chain again repeats it.
TEST_F(CommandListTest, AFoldedChainRunsOnceInOrder)
{
    GLuint lists[3] = {};
    for (GLuint& list : lists) {
        list = MakeList();
        nngxSetCmdlistParameteri(NNGX_CMDLIST_RUN_MODE, 0x300);
    }
    for (uint32_t i = 0; i < 3; ++i) {
        nngxBindCmdlist(lists[i]);
        // Each list writes its number into the fog table and moves the index on.
        Record(Commands().Write(reg::kFogData, {i + 1}));
    }
    for (uint32_t i = 1; i < 3; ++i) {
        nngxBindCmdlist(lists[i]);
        GLint bytes = 0, requests = 0;
        nngxGetCmdlistParameteri(NNGX_CMDLIST_USED_BYTES, &bytes);
        nngxGetCmdlistParameteri(NNGX_CMDLIST_USED_REQUESTS, &requests);
        nngxBindCmdlist(lists[0]);
        nngxUseSavedCmdlist(lists[i], 0, bytes, 0, requests, 0, 0);
    }
    nngxBindCmdlist(lists[0]);
    nngxRunCmdlist();

    const host::GpuState& s = host::Gpu().State();
    EXPECT_EQ(std::vector<uint32_t>(s.fog, s.fog + 4), (std::vector<uint32_t>{1, 2, 3, 0}));
    EXPECT_EQ(host::Gpu().ListsRun(), 1);
    nngxRunCmdlist();
    EXPECT_EQ(std::vector<uint32_t>(s.fog, s.fog + 7), (std::vector<uint32_t>{1, 2, 3, 1, 2, 3, 0}));
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// Other requests keep their place after the commands written before them,
// even when those were not flushed yet.
TEST_F(CommandListTest, RequestsRunAfterTheCommandsWrittenBeforeThem)
{
    auto* block = Device<uint32_t>(64);
    MakeList();
    Record(Commands().Reg(reg::kFogIndex, 0).Write(reg::kFogData, {7}), false);
    // A referenced block ends at its end marker: what follows is not run.
    Commands referenced;
    referenced.Write(reg::kFogData, {8}).Reg(reg::kEndMarker, gpu::kEndMarkerValue).Write(reg::kFogData, {99});
    std::memcpy(block, referenced.Data(), size_t(referenced.Bytes()));
    nngxAdd3DCommandNoCacheFlush(block, referenced.Bytes());
    Record(Commands().Write(reg::kFogData, {9}));
    nngxRunCmdlist();

    const host::GpuState& s = host::Gpu().State();
    EXPECT_EQ(std::vector<uint32_t>(s.fog, s.fog + 4), (std::vector<uint32_t>{7, 8, 9, 0}));
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

} // namespace

namespace {

// The shader upload's preamble: writes with byte mask 0 change nothing, the
// geometry stage is switched off through bytes 0 and 3 of 0x229.
TEST_F(CommandListTest, TheShaderPreambleIsAcceptedAndChangesOnlyWhatItEnables)
{
    std::vector<uint32_t> words = {0, 0x900251};
    words.insert(words.end(), 10, 0);
    for (int i = 0; i < 2; ++i) {
        words.push_back(0);
        words.push_back(0x1D00200);
        words.insert(words.end(), 30, 0);
        if (i == 0) {
            words.push_back(0);
            words.push_back(0x90229);
        }
    }
    const uint32_t tail[] = {0, 0x10244, 0, 0xF0252, 0xA0000000, 0xA0289};
    words.insert(words.end(), std::begin(tail), std::end(tail));
    ASSERT_EQ(words.size(), 84u);
    Commands c;
    c.Reg(reg::kVertexBase, 0x1234).Reg(reg::kGeometryMode, 0xFFFFFFFF);
    c.Words().insert(c.Words().end(), words.begin(), words.end());
    Run(c);

    const host::GpuState& s = host::Gpu().State();
    EXPECT_EQ(s.regs[reg::kVertexBase], 0x1234u);
    EXPECT_EQ(s.regs[reg::kGeometryMode], 0x00FFFF00u);
    EXPECT_EQ(s.regs[reg::kGeometryMisc], 0xA0000000u & 0xFF00FF00u);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// The distance-attenuation block as the lighting pass builds it: per table
// an index write and 256 entries through the data port, then flush,
// invalidate and the end marker with two padding words.
TEST_F(CommandListTest, ALookupTableBlockFillsItsTablesAndStopsAtItsMarker)
{
    constexpr uint32_t kTables = 8, kFirstTable = 16, kBlockBytes = 8352;
    std::vector<uint32_t> words;
    for (uint32_t t = 0; t < kTables; ++t) {
        words.push_back((kFirstTable + t) << 8);
        words.push_back(gpu::MakeHeader(reg::kLutIndex));
        words.push_back(t * 1000);
        words.push_back(gpu::MakeHeader(reg::kLutData, 0xF, 255));
        for (uint32_t k = 1; k < gpu::kLutEntries; ++k)
            words.push_back(t * 1000 + k);
        words.push_back(0);
    }
    const uint32_t end[] = {1,
                            gpu::MakeHeader(reg::kFrameBufferFlush),
                            1,
                            gpu::MakeHeader(reg::kFrameBufferInvalidate),
                            gpu::kEndMarkerValue,
                            gpu::MakeHeader(reg::kEndMarker),
                            0,
                            0};
    words.insert(words.end(), std::begin(end), std::end(end));
    ASSERT_EQ(words.size() * 4, kBlockBytes);
    auto* block = Device<uint32_t>(kBlockBytes);
    std::memcpy(block, words.data(), kBlockBytes);
    MakeList();
    nngxAdd3DCommandNoCacheFlush(block, kBlockBytes);
    nngxRunCmdlist();

    const host::GpuState& s = host::Gpu().State();
    EXPECT_EQ(s.luts[16][0], 0u);
    EXPECT_EQ(s.luts[16][255], 255u);
    EXPECT_EQ(s.luts[23][1], 7001u);
    EXPECT_EQ(s.luts[24][0], 0u);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// The renderer's indexed draw: ten commands, one kick.
TEST_F(CommandListTest, TheDrawBlockKicksOneDraw)
{
    const uint32_t draw[] = {0, 0x10253, 1, 0xF025F, 0, 0x10245, 1, 0xF022F, 1, 0x10245,
                             1, 0xF0231, 0, 0x8025E, 0, 0x8025E, 1, 0xF0111, 1, 0xF0110};
    Commands c = DrawState();
    c.Words().insert(c.Words().end(), std::begin(draw), std::end(draw));
    MakeList();
    nngxAdd3DCommand(c.Data(), c.Bytes(), 1);
    nngxFlush3DCommand();
    nngxRunCmdlist();
    EXPECT_EQ(host::Gpu().Draws().size(), 1u);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

} // namespace

} // namespace CommandListTest_cpp
