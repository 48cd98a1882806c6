// Command-list chains: growth past the headroom, folding into one run, the
// four-list bound, appending another chain, and the chains' swap and list
// release at the frame flip.
#include "GRCmdTest.h"

namespace GRCmdListTest_cpp {

namespace {

// A small list reaches the headroom after few draws, so the tests can make a chain grow. The draw
// limit ends the loop in DrawUntil even if the chain never does.
constexpr unsigned kSmallList = 4096;
constexpr unsigned kDrawLimit = 1000;

class GRCmdListTest : public GRCmdTest {
public:
    // Draws with vertex counts first, first + 1, ... until the chain's
    // current list is `until` or the chain is full; returns the next count.
    uint32_t DrawUntil(GRCmdBuffer* buffer, uint32_t first, uint8_t until)
    {
        GRCmdBufferMgr::mspActiveCmdBuffer = buffer;
        uint32_t count = first;
        for (; count < first + kDrawLimit; ++count) {
            // The check comes before the draw, so the count returned has not been drawn yet.
            // Giving each draw its own vertex count marks the state dirty each time and lets the
            // tests recognise the draws by number afterwards.
            const GRCmdList& list = buffer->CurrentList();
            if (list.Current() == until || list.IsFull())
                break;
            buffer->mCache.Set(buffer->mCache.mCommon.vertexCount, count, kDirtyCommon, 0x20);
            GRCmdBufferMgr::DrawElements(true);
        }
        return count;
    }

    static std::vector<uint32_t> DrawnCounts()
    {
        std::vector<uint32_t> counts;
        for (const host::DrawRecord& draw : host::Gpu().Draws())
            counts.push_back(draw.count);
        return counts;
    }

    static GLint Requests(uint32_t list)
    {
        // Reading the parameter needs the list bound, and it stays bound afterwards. The first
        // test relies on this to run the list it has just asked about.
        GRCmdList::Bind(list);
        GLint requests = 0;
        nngxGetCmdlistParameteri(NNGX_CMDLIST_USED_REQUESTS, &requests);
        return requests;
    }
};

TEST_F(GRCmdListTest, AChainBelowTheThresholdFoldsWithoutJumps)
{
    for (uint32_t count = 1; count <= 3; ++count) {
        mBuffer->mCache.Set(mBuffer->mCache.mCommon.vertexCount, count, kDirtyCommon, 0x20);
        GRCmdBufferMgr::DrawElements(true);
    }
    GRCmdList& list = mBuffer->CurrentList();
    list.Fold();
    EXPECT_TRUE(list.IsFolded());
    EXPECT_EQ(Requests(list.Id(0)), 1);
    nngxRunCmdlist();
    EXPECT_EQ(DrawnCounts(), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(GRCmdListTest, AChainCrossingTheThresholdTwiceRunsItsThreeListsInOrderOnce)
{
    GRCmdBuffer* buffer = StartBuffer(kSmallList);
    // DrawUntil stops as soon as the third list, index 2, becomes current. The extra draw with
    // count end puts a draw into that list, so the run must show 1 to end without a gap or a
    // repeat.
    const uint32_t end = DrawUntil(buffer, 1, 2);
    buffer->mCache.Set(buffer->mCache.mCommon.vertexCount, end, kDirtyCommon, 0x20);
    GRCmdBufferMgr::DrawElements(true);
    GRCmdList& list = buffer->CurrentList();
    ASSERT_EQ(list.Count(), 3);
    list.Fold();
    // Its own segment and one jump into each extra list.
    EXPECT_EQ(Requests(list.Id(0)), 3);
    GRCmdList::Bind(list.Id(0));
    nngxRunCmdlist();
    std::vector<uint32_t> expected;
    for (uint32_t count = 1; count <= end; ++count)
        expected.push_back(count);
    EXPECT_EQ(DrawnCounts(), expected);
    EXPECT_TRUE(host::Gpu().Issues().empty());
}

// List sizes past 255 units of 4 KiB and request counts past 255 units of
// 128 are kept whole, not cut to what a byte holds (256 units became none).
TEST_F(GRCmdListTest, ListsOfMoreThan255UnitsKeepTheirWholeSize)
{
    struct Case {
        unsigned bytes;
        unsigned requests;
    };
    // The third size is one byte over a whole number of units. The last case keeps the normal size
    // and raises the requests to 256 units of 128, which is why the buffers are created directly
    // and not through StartBuffer, whose request count is fixed.
    const Case cases[] = {
        {255 * 4096, kRequests}, {256 * 4096, kRequests}, {300 * 4096 + 1, kRequests}, {kBufferBytes, 256 * 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        GRCmdBuffer* buffer = gpCmdBufferMgrPtr->CreateCmdBuffer(c.bytes, c.requests, false);
        GRCmdList& list = buffer->CurrentList();
        list.ClearCmdList();
        list.BindCurrent();
        GRCmdBufferMgr::mspActiveCmdBuffer = buffer;
        // The draw records of earlier cases are still there, so only those added after this point
        // are compared.
        const size_t before = host::Gpu().Draws().size();
        for (uint32_t count = 1; count <= 3; ++count) {
            buffer->mCache.Set(buffer->mCache.mCommon.vertexCount, count, kDirtyCommon, 0x20);
            GRCmdBufferMgr::DrawElements(true);
        }
        EXPECT_EQ(list.Count(), 1);
        EXPECT_FALSE(list.IsFull());
        list.Fold();
        nngxRunCmdlist();
        const std::vector<uint32_t> counts = DrawnCounts();
        EXPECT_EQ(std::vector<uint32_t>(counts.begin() + long(before), counts.end()), (std::vector<uint32_t>{1, 2, 3}));
        EXPECT_TRUE(host::Gpu().Issues().empty());
    }
}

TEST_F(GRCmdListTest, AFullChainDropsTheRestOfItsRecordingUntilCleared)
{
    GRCmdBuffer* buffer = StartBuffer(kSmallList);
    // No list index reaches 0xFF, since the chain is full at kMaxLists, so this runs until IsFull.
    const uint32_t end = DrawUntil(buffer, 1, 0xFF);
    GRCmdList& list = buffer->CurrentList();
    ASSERT_TRUE(list.IsFull());
    EXPECT_EQ(list.Count(), GRCmdList::kMaxLists);
    // Nothing more is written anywhere.
    EXPECT_TRUE(WordsOf([&] { GRCmdBufferMgr::DrawElements(true); }).empty());
    list.Fold();
    GRCmdList::Bind(list.Id(0));
    nngxRunCmdlist();
    // Every draw before the one that found the chain full.
    EXPECT_EQ(DrawnCounts().size(), end - 2);
    EXPECT_TRUE(host::Gpu().Issues().empty());

    list.ClearCmdList();
    EXPECT_FALSE(list.IsFull());
    EXPECT_EQ(list.Current(), 0);
}

TEST_F(GRCmdListTest, AppendRunsTheOtherChainInside)
{
    GRCmdBuffer* other = StartBuffer(kBufferBytes);
    const float vector[4] = {9, 8, 7, 6};
    other->SetVShaderConstantF(30, vector, 1);
    // The other chain is folded before it is appended. Starting it also left its list bound, so
    // the main buffer's list must be bound again before Append writes into it.
    other->CurrentList().Fold();

    mBuffer->CurrentList().BindCurrent();
    mBuffer->Append(other);
    RunActive();
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(host::Gpu().State().floatUniforms[30][k], vector[k]);
}

TEST_F(GRCmdListTest, FlipSwapsChainsAndGivesBackOneListPerChainEvery1024Frames)
{
    GRCmdBuffer* buffer = StartBuffer(kSmallList);
    // Each pass grows the current chain to three lists and then switches to the other, so both are
    // grown and the first is current again at the end. Clearing a chain empties its recording but
    // keeps its lists: the first step still expects three in each.
    for (int chain = 0; chain < 2; ++chain) {
        DrawUntil(buffer, 1, 2);
        ASSERT_EQ(buffer->CurrentList().Count(), 3);
        buffer->SwitchList();
        buffer->CurrentList().ClearCmdList();
        buffer->CurrentList().BindCurrent();
    }
    const int runsBefore = host::Gpu().ListsRun();
    struct Step {
        uint32_t frame;
        uint8_t chain0, chain1;
    };
    // A flip makes the other chain current, and a chain gives back a list on its own turn. Chain 0
    // therefore drops from 3 to 2 at frame 1024 and chain 1 at 1025; frame 1026 releases nothing,
    // and the next round starts at 2048.
    const Step steps[] = {{1023, 3, 3}, {1024, 2, 3}, {1025, 2, 2}, {1026, 2, 2},
                          {2047, 2, 2}, {2048, 1, 2}, {2049, 1, 1}, {2050, 1, 1}};
    uint8_t expectedChain = buffer->CurrentListIndex();
    for (const Step& step : steps) {
        gpCmdBufferMgrPtr->Flip(false, step.frame);
        expectedChain ^= 1;
        EXPECT_EQ(buffer->CurrentListIndex(), expectedChain);
        EXPECT_EQ(buffer->List(0).Count(), step.chain0) << step.frame;
        EXPECT_EQ(buffer->List(1).Count(), step.chain1) << step.frame;
    }
    // With false as its first argument Flip swaps and releases but runs no list, so the draws
    // recorded above never reach the GPU. With true it runs exactly one.
    EXPECT_EQ(host::Gpu().ListsRun(), runsBefore);
    EXPECT_TRUE(host::Gpu().Draws().empty());

    GRCmdBufferMgr::mspActiveCmdBuffer = buffer;
    gpCmdBufferMgrPtr->Flip(true, 5);
    EXPECT_EQ(host::Gpu().ListsRun(), runsBefore + 1);
}

} // namespace

} // namespace GRCmdListTest_cpp
