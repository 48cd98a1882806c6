// The command checker: each rule has a fixture that breaks it once, and a
// valid draw breaks none.
#include <functional>
#include <string>

#include "GpuTest.h"
#include "host_device_memory.h"

namespace CommandCheckTest_cpp {

namespace {

namespace reg = gpu::reg;

class CommandCheckTest : public GpuTest {};

TEST_F(CommandCheckTest, AValidDrawIsRecordedWithoutIssues)
{
    Run(DrawState().Kick());
    EXPECT_TRUE(host::Gpu().Issues().empty());
    const std::vector<host::DrawRecord> draws = host::Gpu().Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].entry, 5u);
    EXPECT_EQ(draws[0].count, 4u);
    EXPECT_EQ(draws[0].mode, gpu::kPrimitiveStrip);
    EXPECT_EQ(draws[0].viewportWidth, kTargetWidth);
    EXPECT_EQ(draws[0].viewportHeight, kTargetHeight);
    // Draw records hold 32-bit addresses, so the host pointer is narrowed before the comparison.
    EXPECT_EQ(draws[0].colorAddress, uint32_t(reinterpret_cast<uintptr_t>(mColor)));
    EXPECT_FALSE(draws[0].clear);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

TEST_F(CommandCheckTest, TheObserverSeesEachDrawWithItsStateAndASwapStartsTheNextFrame)
{
    std::vector<uint32_t> constants;
    // Runs while the list executes, so the registers it sees are those of the draw at hand. If it
    // ran after the list, the first draw would already show the second one's constant.
    host::Gpu().SetDrawObserver([&](const host::DrawRecord& draw, const host::GpuState& state) {
        EXPECT_EQ(draw.combiners[0].constant, state.regs[gpu::kCombinerStageReg[0] + gpu::kCombinerConstantOffset]);
        constants.push_back(draw.combiners[0].constant);
    });
    Commands c = DrawState();
    c.Reg(gpu::kCombinerStageReg[0] + gpu::kCombinerConstantOffset, 0x11).Kick();
    // The second kick changes one combiner constant and keeps the rest of the state. That is why
    // the state hashes differ and the uniform hashes match.
    c.Reg(gpu::kCombinerStageReg[0] + gpu::kCombinerConstantOffset, 0x22).Kick();
    Run(c);
    EXPECT_EQ(constants, (std::vector<uint32_t>{0x11, 0x22}));
    const std::vector<host::DrawRecord> draws = host::Gpu().Draws();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_NE(draws[0].stateHash, draws[1].stateHash);
    EXPECT_EQ(draws[0].uniformHash, draws[1].uniformHash);

    // The swap moves the two records to the previous frame. The list is still bound, so running it
    // again records its draws under frame 1.
    nngxSwapBuffers(NNGX_DISPLAY_BOTH);
    EXPECT_TRUE(host::Gpu().Draws().empty());
    EXPECT_EQ(host::Gpu().PreviousFrameDraws().size(), 2u);
    nngxRunCmdlist();
    EXPECT_EQ(host::Gpu().Draws().at(0).frame, 1);
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The rule is compared as text with the first issue reported.
struct BrokenCase {
    const char* name;
    const char* rule;
    // Builds the commands of a run from the fixture's valid draw state.
    std::function<Commands(GpuTest&, Commands)> build;
};

class CommandCheckRules : public CommandCheckTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(CommandCheckRules, ReportsTheRuleWithTheListAndRegister)
{
    const BrokenCase& broken = GetParam();
    const GLuint list = MakeList();
    Record(broken.build(*this, DrawState()));
    nngxRunCmdlist();
    const std::vector<host::GpuIssue> issues = host::Gpu().Issues();
    ASSERT_FALSE(issues.empty());
    // Only the first issue is compared, since one broken command may cause more.
    EXPECT_EQ(issues[0].rule, broken.rule) << issues[0].message;
    EXPECT_EQ(issues[0].list, list);
    // glGetError clears the error it returns, so the second call shows that the run left a single
    // one behind.
    EXPECT_EQ(glGetError(), GL_INVALID_OPERATION);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);
}

Commands WithPaddingWord(Commands c)
{
    // One extra word makes three words, so a padding word follows.
    c.Write(reg::kFogData, {1, 2});
    // The last word is now that padding, which has to be zero.
    c.Words().back() = 0xDEAD;
    return c;
}

// Points texture unit 0 at an RGBA8 image and draws. The address register counts in units of 8
// bytes, and the size word holds the width above the height: 24 by 32 gives 0x00180020.
Commands WithTexture(Commands c, uint32_t width, uint32_t height, uint32_t address)
{
    return c.Reg(reg::kTextureConfig, 1)
        .Reg(reg::kTexture0Addr, address >> 3)
        .Reg(reg::kTexture0Border + 1, width << 16 | height)
        .Reg(reg::kTexture0Format, gpu::kTexRGBA8)
        .Kick();
}

// Allocates real device memory, so a case about texture size cannot fail on its address instead.
// Narrowing to 32 bits holds only while device memory lies below 4 GiB.
uint32_t DeviceAddress(size_t bytes)
{
    return uint32_t(reinterpret_cast<uintptr_t>(GpuTest::Device(bytes)));
}

// Each entry takes the valid draw state and changes one thing. The change must break the named
// rule before any other, as the test looks at the first issue.
const BrokenCase kBrokenCases[] = {
    {"NonZeroPadding", "padding", [](GpuTest&, Commands c) { return WithPaddingWord(c).Kick(); }},
    {"CommandPastTheBlock", "padding",
     [](GpuTest&, Commands c) {
         // The header announces four extra words, but the block ends right after it. No Kick
         // follows, because its words would be taken for the missing data.
         c.Words().push_back(0);
         c.Words().push_back(gpu::MakeHeader(reg::kFogData, 0xF, 4));
         return c;
     }},
    {"UnknownRegister", "register", [](GpuTest&, Commands c) { return c.Reg(0x2FF, 1).Kick(); }},
    {"ColourBufferOutsideMemory", "address",
     [](GpuTest&, Commands c) { return c.Reg(reg::kColorAddr, 0x08000000u >> 3).Kick(); }},
    {"TargetNotOfWholeTiles", "address",
     [](GpuTest&, Commands c) { return c.Reg(reg::kFrameBufferSize, 252 | 511u << 12 | 1u << 24).Kick(); }},
    {"IndexBufferOutsideMemory", "address",
     [](GpuTest&, Commands c) { return c.Reg(reg::kIndexBuffer, 0x0FFFFFF0u).Kick(); }},
    {"VertexBufferRunsOutOfMemory", "address",
     [](GpuTest&, Commands c) {
         // A stride so large that the highest index reaches past device memory.
         return c.Write(reg::kVertexBuffer0, {0x01FFFF00u, 0x10, 255u << 16 | 2u << 28}, 0xF, true).Kick();
     }},
    {"TextureNotAPowerOfTwo", "texture",
     [](GpuTest&, Commands c) { return WithTexture(c, 24, 32, DeviceAddress(24 * 32 * 4)); }},
    {"TextureTooLarge", "texture",
     [](GpuTest&, Commands c) { return WithTexture(c, 2048, 8, DeviceAddress(2048 * 8 * 4)); }},
    {"TextureOutsideMemory", "address", [](GpuTest&, Commands c) { return WithTexture(c, 64, 64, 0x08000000u); }},
    {"NoEntryPoint", "entry",
     [](GpuTest&, Commands c) {
         // The same state without its entry-point write.
         Commands stripped;
         const std::vector<uint32_t>& w = c.Words();
         // A command starts on an even word and names its register in the low 16 bits of its
         // second word, so steps of two meet every header. Extra data words are copied in the same
         // pairs, which relies on none of them looking like the entry-point register.
         for (size_t i = 0; i + 1 < w.size(); i += 2)
             if ((w[i + 1] & 0xFFFF) != reg::kVertexEntry) {
                 stripped.Words().push_back(w[i]);
                 stripped.Words().push_back(w[i + 1]);
             }
         return stripped.Kick();
     }},
    {"HalfAUniformVector", "uniform",
     [](GpuTest&, Commands c) {
         // In 32-bit mode a vector takes four words, one per component. Two words leave vector 3
         // half filled when the draw comes.
         return c.Reg(reg::kFloatUniformIndex, 3 | gpu::kFloatUniform32Bit)
             .Write(reg::kFloatUniformData, {1, 2})
             .Kick();
     }},
};

INSTANTIATE_TEST_SUITE_P(Rules, CommandCheckRules, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(CommandCheckTest, AnIssueNamesTheRegisterAndItsOffset)
{
    MakeList();
    // A write of one register takes 8 bytes, so the bad one starts at offset 8. Nothing is drawn,
    // which keeps the count at one issue.
    Record(Commands().Reg(reg::kCullMode, 1).Reg(0x2FE, 1));
    nngxRunCmdlist();
    const std::vector<host::GpuIssue> issues = host::Gpu().Issues();
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].offset, 8u);
    EXPECT_EQ(issues[0].reg, 0x2FE);
    EXPECT_NE(issues[0].message.find("0x2FE"), std::string::npos);
    EXPECT_STREQ(gpu::RegisterName(reg::kColorAddr), "COLOR_ADDR");
    // The registers of one light lie 16 apart, so light 3 is reached by adding 48 to the address
    // for light 0.
    EXPECT_STREQ(gpu::RegisterName(0x14A + 3 * 16), "LIGHT3_ATTN_BIAS");
}

TEST_F(CommandCheckTest, ListMisuseIsReported)
{
    struct Misuse {
        const char* name;
        std::function<void()> act;
    };
    // Every case makes its own list or unbinds the current one, so none depends on what the case
    // before it left bound.
    const Misuse cases[] = {
        {"write past storage",
         [] {
             MakeList(0x1000, 8);
             // This is 8 bytes more than the list holds.
             nngxMoveCommandbufferPointer(0x1008);
         }},
        {"more than the headroom at once",
         [] {
             MakeList(0x4000, 8);
             // The list has room for 0x1000 bytes, so what is refused is the size of a single
             // step.
             nngxMoveCommandbufferPointer(0x1000);
         }},
        {"too many requests",
         [] {
             MakeList(0x1000, 1);
             // Each Record ends in a flush and uses up a request, and the list has just one.
             Record(Commands().Reg(reg::kCullMode, 1));
             Record(Commands().Reg(reg::kCullMode, 2));
         }},
        {"block larger than the list",
         [] {
             MakeList(0x1000, 8);
             std::vector<uint32_t> words(0x1100 / 4, 0);
             nngxAdd3DCommand(words.data(), GLsizei(words.size() * 4), 1);
         }},
        {"no list bound",
         [] {
             nngxBindCmdlist(0);
             nngxFlush3DCommand();
         }},
        {"saved list cleared before the run",
         [] {
             const GLuint saved = MakeList();
             Record(Commands().Reg(reg::kCullMode, 1));
             MakeList();
             // The runner, made and bound just above, refers to the 8 bytes of the saved list
             // without copying them. Clearing the saved list afterwards leaves the runner pointing
             // at commands that are gone.
             nngxUseSavedCmdlist(saved, 0, 8, 0, 1, 0, 0);
             // Relies on list names being handed out one after the other.
             const GLuint runner = saved + 1;
             nngxBindCmdlist(saved);
             nngxClearCmdlist();
             nngxBindCmdlist(runner);
             nngxRunCmdlist();
         }},
        {"referenced block without end marker",
         [] {
             MakeList();
             auto* block = Device<uint32_t>(16);
             // Two writes of one register fill the 16 bytes, with their headers in words 1 and 3.
             // The run finds no marker to stop at.
             block[1] = block[3] = gpu::MakeHeader(reg::kCullMode);
             nngxAdd3DCommandNoCacheFlush(block, 16);
             nngxRunCmdlist();
         }},
    };
    for (const Misuse& misuse : cases) {
        // Without this, the first rule read below could belong to an earlier case.
        host::Gpu().ClearIssues();
        misuse.act();
        const std::vector<std::string> rules = Rules();
        ASSERT_FALSE(rules.empty()) << misuse.name;
        EXPECT_EQ(rules[0], "list") << misuse.name;
    }
}

TEST_F(CommandCheckTest, StrictModeEndsTheProgramAtTheFirstIssue)
{
    // In this style the child process starts the test program afresh and runs this test up to the
    // EXPECT_EXIT. The settings must therefore be made in the test body, before that statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    host::Config().gpuStrict = true;
    // The exit happens in the child, so the other tests go on. The first write is valid and takes
    // 8 bytes, hence offset 0x8.
    EXPECT_EXIT(Run(Commands().Reg(reg::kCullMode, 1).Reg(0x2FF, 1)), ::testing::ExitedWithCode(71),
                "gpu: register: list 1 offset 0x8: write to unknown register 0x2FF");
}

TEST_F(CommandCheckTest, PhysicalAddressesAreThoseOfGpuMemoryOnly)
{
    const uintptr_t device = nn::os::GetDeviceMemoryAddress();
    EXPECT_EQ(nngxGetPhysicalAddr(device + 0x100), GLuint(device + 0x100));
    EXPECT_EQ(nngxGetPhysicalAddr(nngxGetVramStartAddr(NNGX_AREA_VRAM_B)), nngxGetVramStartAddr(NNGX_AREA_VRAM_B));
    int local = 0;
    // An address on the stack is no GPU memory and gives 0. The single issue below also shows that
    // the two valid lookups reported nothing.
    EXPECT_EQ(nngxGetPhysicalAddr(reinterpret_cast<uintptr_t>(&local)), 0u);
    EXPECT_EQ(Rules(), std::vector<std::string>{"address"});
}

} // namespace

// The test allocator starts every block on a 128-byte boundary; the lookup
// gives each block kBlockBytes bytes, or none when that is 0.
class DeviceBlockCheckTest : public CommandCheckTest {
protected:
    static constexpr uintptr_t kBlockAlign = 128;
    // Static because the lookup is a plain function and can carry no state. The value outlasts a
    // test, so each test sets it before drawing.
    static inline uint64_t sBlockBytes = 0;

    static bool Lookup(uintptr_t address, uintptr_t& start, uint64_t& size)
    {
        // Rounds down to the block's start: 0x1234 gives 0x1200.
        start = address & ~(kBlockAlign - 1);
        size = sBlockBytes;
        // Answers for the one address asked about. Whether the whole range fits is decided by the
        // checker from the start and size returned.
        return sBlockBytes != 0 && address < start + size;
    }
    void TearDown() override
    {
        // The lookup is shared by the whole program and would otherwise stay in force for later
        // tests.
        host::SetDeviceBlockLookup(nullptr);
        CommandCheckTest::TearDown();
    }
};

// DrawState's draw reads 4 bytes of indices and 64 of vertices (highest
// index 3 at a stride of 16, plus one 16-byte vertex).
TEST_F(DeviceBlockCheckTest, ADrawWhoseRangesLeaveTheirAllocationIsRefused)
{
    struct Case {
        const char* name;
        uint64_t blockBytes;
        bool drawn;
    };
    // A block of 64 bytes holds the indices and just holds the vertices. At 63 the indices still
    // fit and the vertices do not, and at 0 the indices already fail.
    const Case cases[] = {
        {"every range inside its block", 64, true},
        {"the vertices one byte past their block", 63, false},
        {"no block holds the indices", 0, false},
    };
    host::SetDeviceBlockLookup(&Lookup);
    for (const Case& c : cases) {
        host::Gpu().ClearIssues();
        sBlockBytes = c.blockBytes;
        // The count runs on from case to case, so the difference tells whether this draw ran.
        const uint64_t before = host::Gpu().DrawsRun();
        Run(DrawState().Kick());
        EXPECT_EQ(host::Gpu().DrawsRun() - before, c.drawn ? 1u : 0u) << c.name;
        const std::vector<host::GpuIssue> issues = host::Gpu().Issues();
        if (c.drawn) {
            EXPECT_TRUE(issues.empty()) << c.name;
            continue;
        }
        // With size 0 the vertices have no block either, yet one issue is expected: the check ends
        // at the first range refused.
        ASSERT_EQ(issues.size(), 1u) << c.name;
        EXPECT_EQ(issues[0].rule, "address") << c.name;
        EXPECT_NE(issues[0].message.find("not inside one device-memory allocation"), std::string::npos)
            << c.name << ": " << issues[0].message;
    }
}

TEST_F(DeviceBlockCheckTest, StrictModeEndsTheProgramAtADrawLeavingItsAllocation)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    host::SetDeviceBlockLookup(&Lookup);
    // The 4 bytes of indices still fit, so the message is about the 64 bytes of vertices. The
    // pattern leaves the address open because it depends on the allocation.
    sBlockBytes = 63;
    host::Config().gpuStrict = true;
    EXPECT_EXIT(Run(DrawState().Kick()), ::testing::ExitedWithCode(71),
                "vertex buffer at 0x[0-9A-F]+ \\(64 bytes\\) is not inside one device-memory allocation");
}

} // namespace CommandCheckTest_cpp
