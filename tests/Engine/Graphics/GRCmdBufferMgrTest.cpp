// The command-buffer manager: shader binding through the cache, the default
// state marking only what differs, and draws.
#include "GRCmdTest.h"
#include "ShaderFixture.h"

namespace GRCmdBufferMgrTest_cpp {

namespace {

using Words = std::vector<uint32_t>;

// Loads one small shader for each test and measures binds by the command words they write.
class GRCmdBufferMgrTest : public GRCmdTest {
public:
    void SetUp() override
    {
        GRCmdTest::SetUp();
        mBinary = SmallDvlb();
        ASSERT_TRUE(LoadShader(mShader, mBinary));
    }

    // An empty result means that the cache already held this program and entry.
    Words Bind(uint8_t entry)
    {
        return WordsOf([&] { GRCmdBufferMgr::BindShader(&mShader, entry); });
    }

    // The sizes are in bytes and the command stream is counted in 32-bit words.
    size_t ProgramWords() const { return mShader.PrepareBytes() / 4; }
    size_t ConstantWords(uint8_t entry) const { return mShader.Entry(entry)->constantBytes / 4; }

    std::vector<uint8_t> mBinary;
    GRShader mShader;
};

TEST_F(GRCmdBufferMgrTest, BindingUploadsTheProgramOnceAndEachEntrysConstants)
{
    EXPECT_EQ(Bind(1).size(), ProgramWords() + ConstantWords(1));
    EXPECT_TRUE(Bind(1).empty());
    const Words other = Bind(2);
    // Compared word for word: the second entry's constants and nothing of the program.
    EXPECT_EQ(other, Words(mShader.Entry(2)->constantCmds, mShader.Entry(2)->constantCmds + ConstantWords(2)));

    const GRCmdCache& c = mBuffer->mCache;
    // The cache keeps the entry's own value from the shader, not the index 2 passed to the bind.
    EXPECT_EQ(c.mVShader.entry, 9);
    EXPECT_EQ(c.mVShader.inputCount, 1);
    EXPECT_EQ(c.mVShader.outputMaps[0], 0x1F1F0100u);
    EXPECT_TRUE(c.Dirty(kDirtyVShader) & 0x100);
}

TEST_F(GRCmdBufferMgrTest, TheProgramOnlyEntryThenAnEntryWritesNoSecondProgram)
{
    EXPECT_EQ(Bind(GRCmdBufferMgr::kEntryProgramOnly).size(), ProgramWords());
    // Clears the dirty marks but keeps the cached program, so the marks checked below come from
    // Bind(1) alone.
    mBuffer->mCache.Clean();
    EXPECT_EQ(Bind(1).size(), ConstantWords(1));
    const GRCmdCache& c = mBuffer->mCache;
    EXPECT_EQ(c.mVShader.entry, 4);
    // The mask looks at two bits only: 0x08 must be set and 0x20 clear.
    EXPECT_EQ(c.mVShader.bools & 0x28, 0x08);
    EXPECT_EQ(c.Dirty(kDirtyVShader), 0x1u | 0x2u | 0x4u | 0x8u | 0x20u | 0x40u | 0x80u | 0x100u);

    // The bound program and entry reach the GPU with the next state write.
    GRCmdBufferMgr::DrawElements(true);
    RunActive();
    EXPECT_EQ(host::Gpu().State().program[0], 0x11u);
    EXPECT_EQ(host::Gpu().State().regs[0x2BA] & 0xFFFF, 4u);
}

TEST_F(GRCmdBufferMgrTest, DefaultsMarkOnlyTheGroupsThatDiffer)
{
    GRCmdCache& c = mBuffer->mCache;
    c.Invalidate();
    c.Clean();
    GRCmdBufferMgr::InitDefaultStates(mBuffer);
    // One mask for each dirty word, in order. The shift binds tighter than the or, so the fourth
    // is 0xC0001.
    const uint32_t expected[kDirtyWordCount] = {0x8, 0xC0, 0, 0x1u | 0xCu << 16, 0x1001, 0x1F, 0, 0x40, 0, 0};
    for (uint32_t word = 0; word < kDirtyWordCount; ++word)
        EXPECT_EQ(c.Dirty(GRDirtyWord(word)), expected[word]) << "word " << word;

    // The cache now holds the defaults, so a second run finds no difference and marks nothing.
    c.Clean();
    GRCmdBufferMgr::InitDefaultStates(mBuffer);
    for (uint32_t word = 0; word < kDirtyWordCount; ++word)
        EXPECT_EQ(c.Dirty(GRDirtyWord(word)), 0u) << "word " << word;
}

TEST_F(GRCmdBufferMgrTest, ADrawWithoutStateWritesOnlyTheDrawWords)
{
    mBuffer->mCache.Clean();
    // Leaves one change pending; a draw without state must neither write it nor clear its mark, so
    // that a later state write can still send it.
    mBuffer->mCache.Set(mBuffer->mCache.mCommon.vertexCount, 6u, kDirtyCommon, 0x20);
    const Words words = WordsOf([] { GRCmdBufferMgr::DrawElements(false); });
    EXPECT_EQ(words,
              Words(std::begin(GRCmdBufferMgr::skpuiDrawElementsCmd), std::end(GRCmdBufferMgr::skpuiDrawElementsCmd)));
    EXPECT_EQ(mBuffer->mCache.Dirty(kDirtyCommon), 0x20u);
}

} // namespace

} // namespace GRCmdBufferMgrTest_cpp
