// The random/sequence container: its bank payload, transition times, the
// positions it chooses from a seeded generator (random with weights and
// avoid-repeat, shuffle, sequence wrapping or turning back, continuous loop
// counts), retries past unplayable children and the play history.
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankMixFixture.h"
#include "SeEngineFixture.h"
#include "SeNodeBlockWriter.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeContainerBaseInfo.h"
#include "SoundEngine/SeAudiolib/CSePlayList.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSeRanSeqCntrTest_cpp {

namespace {

// The first container a test makes gets exactly this id and its children start at kFirstChild. The
// step play test expects the literal ids 0x710 and 0x711 in its trace, so changing either constant
// breaks it.
constexpr SeUniqueID kContainer = 0x700;
constexpr SeUniqueID kFirstChild = 0x710;
// Items that all carry this weight leave m_bIsUsingWeight false; one item a single unit off turns
// it on.
constexpr uint32_t kNeutral = CSePlayList::kDefaultWeight;

// A child that never plays.
class UnplayableNode : public SeRecordingNode {
public:
    using SeRecordingNode::SeRecordingNode;
    bool IsPlayable() const override { return false; }
};

// Field values for one container body, written out by Bytes. The defaults give a random, step,
// global container with no transition time and no avoid-repeat, so a test sets only what it is
// about.
struct Payload {
    int16_t loop = 1;
    float base = 0.0f;
    float min = 0.0f;
    float max = 0.0f;
    uint16_t avoid = 0;
    uint8_t transition = 0;
    uint8_t random = 0;
    // 0 chooses at random and 1 plays in sequence. The random field above matters for mode 0,
    // where 0 is normal and 1 is shuffle.
    uint8_t mode = 0;
    bool reset = true;
    bool backward = false;
    bool continuous = false;
    bool global = true;
    // Child indices; the ids depend on the container made.
    std::vector<uint32_t> children;
    // Pairs of child index and weight. Make appends neutral entries when there are fewer pairs
    // than children, while the child list above stays as the test gave it.
    std::vector<std::pair<uint32_t, uint32_t>> playlist;

    // The order and width of the writes are the format SetInitialValues reads, so a field moved
    // here shifts everything after it.
    std::vector<uint8_t> Bytes(SeUniqueID container, SeUniqueID firstChild) const
    {
        SeTestBytes b;
        b.U32(container).Raw(SeNodeBlock().Bytes());
        b.U16(static_cast<uint16_t>(loop)).F32(base).F32(min).F32(max).U16(avoid);
        // The byte after mode is 0 in every payload. The using-weights flag the tests check can
        // therefore only come from the playlist's weights.
        b.U8(transition).U8(random).U8(mode).U8(0).U8(reset).U8(backward).U8(continuous).U8(global);
        b.U32(static_cast<uint32_t>(children.size()));
        for (uint32_t index : children)
            b.U32(firstChild + index);
        // The playlist count has 16 bits, unlike the 32-bit child count above.
        b.U16(static_cast<uint16_t>(playlist.size()));
        for (const auto& [index, weight] : playlist)
            b.U32(firstChild + index).U32(weight);
        return b.Take();
    }
};

// Steps of the generator from one state to another (draws made).
uint32_t DrawsBetween(uint32_t from, uint32_t to)
{
    constexpr uint32_t kMaxDraws = 1000;
    uint32_t state = from;
    for (uint32_t n = 0; n < kMaxDraws; ++n) {
        // Compared before stepping, so equal states give 0 draws. A target not met within 1000
        // steps gives 1000, which no expected count here equals.
        if (state == to)
            return n;
        // The same recurrence the tests use to predict draws; unsigned overflow supplies the
        // modulus of 2^32. A draw is bits 16 to 30 of the new state.
        state = state * 214013u + 2531011u;
    }
    return kMaxDraws;
}

// Make builds a container from a payload, then Picks or Chain records the positions it chooses.
// Tests seed SERANDOM::g_uiRandom after Make and just before choosing, so nothing done while
// building can shift the expected draws.
class CSeRanSeqCntrTest : public SeEngineTest {
protected:
    // The container read from the payload, its children made first (the
    // unplayable ones listed).
    CSeRanSeqCntr* Make(Payload payload, uint32_t numChildren, const std::set<uint32_t>& unplayable = {})
    {
        // Each container of a test has ids of its own.
        constexpr SeUniqueID kIdStep = 0x100;
        // The first container is 0x700 with children from 0x710, the second 0x800 with children
        // from 0x810. The step leaves room for 0xF0 children before the ids run into the next
        // container's.
        const SeUniqueID containerID = kContainer + kIdStep * mMade;
        const SeUniqueID firstChild = kFirstChild + kIdStep * mMade;
        ++mMade;
        for (uint32_t i = 0; i < numChildren; ++i) {
            const SeUniqueID id = firstChild + i;
            if (unplayable.count(i)) {
                // The payload names children by id alone, so this node too has to be in the index
                // before the container is played.
                auto* node = SeNew<UnplayableNode>(g_DefaultPoolId, id, SeRecordingNode::kCategorySound);
                node->AddToIndex();
                mObjects.push_back(node);
            } else {
                MakeNode(id);
            }
            // Fills in only the missing entries: an empty playlist with three children becomes 0,
            // 1, 2 at neutral weight. The payload is a copy, so a test can pass the same one again
            // with another child count.
            if (payload.playlist.size() < numChildren)
                payload.playlist.emplace_back(i, kNeutral);
        }
        // The mode given here is only a starting value. The payload's mode replaces it, as the
        // cases with mode 0 confirm.
        CSeRanSeqCntr* container = CSeRanSeqCntr::Create(containerID, CSeRanSeqCntr::ContainerMode_Sequence);
        EXPECT_NE(container, nullptr);
        // Placed in front of the children added above, so a walk of mObjects from the start meets
        // the container before the nodes it refers to.
        mObjects.insert(mObjects.begin(), container);
        const std::vector<uint8_t> bytes = payload.Bytes(containerID, firstChild);
        // The result is kept rather than asserted, because the duplicate case expects an error and
        // still inspects the container.
        mResult = container->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return container;
    }

    // Positions of n step choices for the object (the child references given back).
    static std::vector<uint16_t> Picks(CSeRanSeqCntr* container, uint32_t n, CSeRegisteredObj* obj = nullptr)
    {
        std::vector<uint16_t> positions;
        for (uint32_t i = 0; i < n; ++i) {
            uint16_t position = 0;
            SeUniqueID id = 0;
            // With a null object the choice state stays with the container, so a later Picks call
            // continues where this one stopped. A null child ends the list early, which callers
            // notice by its size.
            CSeParameterNodeBase* child = container->GetNextToPlay(obj, position, id);
            if (!child)
                break;
            positions.push_back(position);
            child->Release();
        }
        return positions;
    }

    // Positions a continuous chain chooses until it ends.
    static std::vector<uint16_t> Chain(CSeRanSeqCntr* container, SeLoop loop)
    {
        // Well above the longest expected chain of nine items. A chain that fails to end stops
        // here and shows up as a mismatch instead of hanging the test.
        constexpr uint32_t kMaxItems = 40;
        std::vector<uint16_t> positions;
        // Passed into every call, so the chain's progress is carried from item to item. It belongs
        // to this function, which destroys it once the chain is over.
        CSeContainerBaseInfo* info = nullptr;
        for (uint32_t i = 0; i < kMaxItems; ++i) {
            uint16_t position = 0;
            SeUniqueID id = 0;
            CSeParameterNodeBase* child = container->GetNextToPlayContinuous(nullptr, position, id, info, loop);
            if (!child)
                break;
            positions.push_back(position);
            child->Release();
        }
        if (info)
            info->Destroy();
        return positions;
    }

    // Result of the latest Make; each further Make overwrites it.
    SERESULT mResult = SE_Fail;
    uint32_t mMade = 0;
};

TEST_F(CSeRanSeqCntrTest, PayloadFieldsWeightsAndDuplicates)
{
    struct Case {
        const char* name;
        uint8_t mode;
        std::vector<std::pair<uint32_t, uint32_t>> playlist;
        SERESULT result;
        uint16_t length;
        bool weights;
    };
    // A repeated item is refused in random mode, leaving one entry, but is allowed in a sequence.
    // Even in the refused case the other fields must have been read, since the checks below run
    // for all four cases.
    const Case cases[] = {
        {"neutral weights", 0, {{0, kNeutral}, {1, kNeutral}}, SE_Success, 2, false},
        {"one weight off", 0, {{0, kNeutral}, {1, kNeutral - 1}}, SE_Success, 2, true},
        {"random duplicate", 0, {{0, kNeutral}, {0, kNeutral}}, SE_ElementAlreadyInList, 1, false},
        {"sequence duplicate", 1, {{0, kNeutral}, {0, kNeutral}}, SE_Success, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Payload payload;
        payload.loop = 3;
        payload.base = 20.0f;
        payload.min = -5.0f;
        payload.max = 5.0f;
        payload.avoid = 2;
        payload.transition = 3;
        payload.random = 1;
        payload.mode = c.mode;
        payload.backward = true;
        payload.global = false;
        payload.children = {0, 1};
        payload.playlist = c.playlist;
        CSeRanSeqCntr* container = Make(payload, 2);
        EXPECT_EQ(mResult, c.result);
        EXPECT_EQ(container->GetPlaylistLength(), c.length);
        const CSeRanSeqCntr::CoreRanSeqCntr& p = container->m_RanSeqParams;
        EXPECT_EQ(p.m_bIsUsingWeight, c.weights);
        EXPECT_EQ(container->m_Loop, 3);
        EXPECT_EQ(p.m_TransitionTime.m_base, 20.0f);
        EXPECT_EQ(p.m_TransitionTime.m_mod.m_min, -5.0f);
        EXPECT_EQ(p.m_wAvoidRepeatCount, 2u);
        EXPECT_EQ(p.m_eTransitionMode, 3u);
        EXPECT_EQ(p.m_eRandomMode, 1u);
        EXPECT_EQ(p.m_eMode, c.mode);
        EXPECT_TRUE(p.m_bIsRestartBackward);
        EXPECT_FALSE(p.m_bIsGlobal);
        EXPECT_EQ(container->Children(), 2u);
    }
}

// A body cut anywhere in the container's fields or lists is refused.
TEST_F(CSeRanSeqCntrTest, TruncatedPayloadIsRefused)
{
    Payload payload;
    payload.children = {0};
    payload.playlist = {{0, kNeutral}};
    MakeNode(kFirstChild);
    const std::vector<uint8_t> bytes = payload.Bytes(kContainer, kFirstChild);
    // From the loop count to the end this body has 42 bytes: 24 of fields, 8 for the child list
    // and 10 for the playlist. The cuts leave only the id, stop right after the loop count, split
    // the playlist count, and drop the last byte of the weight.
    for (size_t cut : {size_t{4}, bytes.size() - 40, bytes.size() - 9, bytes.size() - 1}) {
        CSeRanSeqCntr* container = CSeRanSeqCntr::Create(kContainer, CSeRanSeqCntr::ContainerMode_Sequence);
        ASSERT_NE(container, nullptr);
        EXPECT_NE(container->SetInitialValues(bytes.data(), static_cast<uint32_t>(cut)), SE_Success) << cut;
        container->Release();
    }
}

TEST_F(CSeRanSeqCntrTest, TransitionTimeDrawsOnlyForARange)
{
    struct Case {
        float base, min, max;
        uint32_t draws;
        float expected;
    };
    constexpr uint32_t kSeed = 12345;
    // For seed 12345 the draw is 7584, so the ranged case expects 10 + 7584 / 32767 * 100, about
    // 33.15.
    const uint32_t draw = (kSeed * 214013u + 2531011u) >> 16 & 0x7FFF;
    // Equal limits add a fixed offset without touching the generator. In the first case 20 - 50
    // would be negative, and the time is held at 0.
    const Case cases[] = {
        {20.0f, -50.0f, -50.0f, 0, 0.0f},
        {20.0f, 30.0f, 30.0f, 0, 50.0f},
        {10.0f, 0.0f, 100.0f, 1, 10.0f + static_cast<float>(draw) / 32767.0f * 100.0f},
    };
    for (const Case& c : cases) {
        Payload payload;
        payload.base = c.base;
        payload.min = c.min;
        payload.max = c.max;
        CSeRanSeqCntr* container = Make(payload, 1);
        SERANDOM::g_uiRandom = kSeed;
        EXPECT_FLOAT_EQ(container->TransitionTime(nullptr), c.expected) << c.min;
        EXPECT_EQ(DrawsBetween(kSeed, SERANDOM::g_uiRandom), c.draws);
    }
}

// Seeded choices: each case's positions are pinned (worked out by hand from
// the generator for the first picks, the rest by a separate model of the
// rules), one draw per pick.
TEST_F(CSeRanSeqCntrTest, RandomChoicesRespectAvoidRepeatAndCycles)
{
    struct Case {
        const char* name;
        uint8_t random;
        uint16_t avoid;
        uint32_t items;
        uint32_t seed;
        std::vector<uint16_t> golden;
        // Number of consecutive picks that must all differ. Avoiding two items gives 3; shuffle
        // gives 2, because an item may return soon after a new cycle begins, as in 1, 0, 2, 0.
        uint32_t window;
    };
    // Seed 1 draws 41, 18467, 6334. Of four items 41 % 4 picks 1; of the remaining 0, 2, 3 the
    // index 18467 % 3 = 2 picks 3; of 0 and 2 the index 6334 % 2 = 0 picks 0. In the last case the
    // avoid count exceeds the playlist, so after two picks one item is eligible and the order 1,
    // 2, 0 repeats.
    const Case cases[] = {
        {"normal, avoid 2", 0, 2, 4, 1, {1, 3, 0, 1, 3, 0, 1, 2, 0, 1, 3, 2}, 3},
        {"shuffle, avoid 0", 1, 0, 3, 7, {1, 0, 2, 0, 2, 1, 0, 1, 2, 0, 1, 2}, 2},
        {"normal, avoid 10 of 3", 0, 10, 3, 99, {1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Payload payload;
        payload.random = c.random;
        payload.avoid = c.avoid;
        CSeRanSeqCntr* container = Make(payload, c.items);
        SERANDOM::g_uiRandom = c.seed;
        const std::vector<uint16_t> picks = Picks(container, static_cast<uint32_t>(c.golden.size()));
        EXPECT_EQ(picks, c.golden);
        // A draw is made for every pick, even when a single item is eligible.
        EXPECT_EQ(DrawsBetween(c.seed, SERANDOM::g_uiRandom), c.golden.size());
        // No item repeats within the window.
        for (size_t i = 0; i < picks.size(); ++i) {
            for (size_t j = i + 1; j < picks.size() && j < i + c.window; ++j)
                EXPECT_NE(picks[i], picks[j]) << i << "," << j;
        }
        auto* info = static_cast<CSeRandomInfo*>(container->m_pGlobalContainerInfo);
        ASSERT_NE(info, nullptr);
        // At least one item must stay eligible however large the avoid count is, otherwise nothing
        // could be chosen.
        EXPECT_LE(info->m_listAvoid.Length(), c.items - 1);
    }
}

// Shuffle plays each item once per cycle.
TEST_F(CSeRanSeqCntrTest, ShufflePlaysEachItemOncePerCycle)
{
    Payload payload;
    payload.random = 1;
    CSeRanSeqCntr* container = Make(payload, 3);
    // The container keeps its state between seeds. Nine picks are exactly three cycles of three,
    // so every seed starts on a fresh cycle.
    for (uint32_t seed : {1u, 2u, 3u, 1000u}) {
        SERANDOM::g_uiRandom = seed;
        const std::vector<uint16_t> picks = Picks(container, 9);
        ASSERT_EQ(picks.size(), 9u);
        for (size_t cycle = 0; cycle < 3; ++cycle)
            EXPECT_EQ(std::set<uint16_t>(picks.begin() + 3 * cycle, picks.begin() + 3 * cycle + 3),
                      (std::set<uint16_t>{0, 1, 2}))
                << seed;
        // Across a cycle boundary the last item must not come straight back: picks 2 and 3 differ,
        // as do picks 5 and 6.
        for (size_t cycle = 1; cycle < 3; ++cycle)
            EXPECT_NE(picks[3 * cycle - 1], picks[3 * cycle]) << seed;
    }
}

// Weights 100000 and 50000: a value below 100000 chooses the first item.
// Items of weight 0 only: the draw counts each eligible item once instead
// of dividing by a remaining weight of 0.
TEST_F(CSeRanSeqCntrTest, WeightedChoiceAndAllZeroWeights)
{
    Payload payload;
    payload.playlist = {{0, 100000}, {1, 50000}};
    CSeRanSeqCntr* container = Make(payload, 2);
    ASSERT_TRUE(container->m_RanSeqParams.m_bIsUsingWeight);
    for (uint32_t seed = 1; seed < 40; ++seed) {
        uint32_t state = seed * 214013u + 2531011u;
        const uint32_t r1 = state >> 16 & 0x7FFF;
        state = state * 214013u + 2531011u;
        const uint32_t r2 = state >> 16 & 0x7FFF;
        // The total weight of 150000 is beyond one 15-bit draw, so two are joined into 30 bits.
        // Seed 1 gives 41 * 32768 + 18467 = 1361955, and modulo 150000 that is 11955, below
        // 100000, so item 0 is chosen.
        const uint32_t r = (r1 * 32768 + r2) % 150000;
        SERANDOM::g_uiRandom = seed;
        EXPECT_EQ(Picks(container, 1), std::vector<uint16_t>{static_cast<uint16_t>(r < 100000 ? 0 : 1)}) << seed;
    }

    payload.playlist = {{0, 0}, {1, 0}};
    container = Make(payload, 2);
    std::set<uint16_t> seen;
    for (uint32_t seed = 1; seed < 20; ++seed) {
        SERANDOM::g_uiRandom = seed;
        const std::vector<uint16_t> picks = Picks(container, 1);
        ASSERT_EQ(picks.size(), 1u) << seed;
        // Two eligible items counted once each make the choice the draw modulo 2. Seed 1 draws 41
        // and picks item 1; seed 3 draws 48 and picks item 0.
        EXPECT_EQ(picks[0], ((seed * 214013u + 2531011u) >> 16 & 0x7FFF) % 2) << seed;
        seen.insert(picks[0]);
    }
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(CSeRanSeqCntrTest, ContinuousChainsCountTheirLoops)
{
    struct Case {
        const char* name;
        uint8_t mode;
        uint8_t random;
        bool backward;
        uint32_t items;
        SeLoop loop;
        std::vector<uint16_t> golden;
    };
    // Turning back does not repeat the end items: one ping-pong loop over three items is 0, 1, 2,
    // 1, 0, and the second continues from that 0 with 1, 2, 1, 0. Wrapping twice gives 2 * 3 = 6
    // items, and a single item simply repeats once per loop.
    const Case cases[] = {
        {"sequence ping-pong, loop 2", 1, 0, true, 3, {2, true, false}, {0, 1, 2, 1, 0, 1, 2, 1, 0}},
        {"sequence wrap, loop 2", 1, 0, false, 3, {2, true, false}, {0, 1, 2, 0, 1, 2}},
        {"sequence, no loop", 1, 0, false, 3, {1, false, false}, {0, 1, 2}},
        {"one item, loop 3", 1, 0, false, 1, {3, true, false}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Payload payload;
        payload.mode = c.mode;
        payload.random = c.random;
        payload.backward = c.backward;
        payload.continuous = true;
        CSeRanSeqCntr* container = Make(payload, c.items);
        EXPECT_EQ(Chain(container, c.loop), c.golden);
    }
}

TEST_F(CSeRanSeqCntrTest, ContinuousShufflePlaysEachItemOnceThenEnds)
{
    Payload payload;
    payload.random = 1;
    payload.continuous = true;
    CSeRanSeqCntr* container = Make(payload, 2);
    for (uint32_t seed : {1u, 5u, 77u}) {
        SERANDOM::g_uiRandom = seed;
        // A loop count of 1 ends the chain after one full cycle, so two items give two positions
        // in either order.
        const std::vector<uint16_t> chain = Chain(container, SeLoop{1, false, false});
        EXPECT_EQ(chain.size(), 2u) << seed;
        EXPECT_EQ(std::set<uint16_t>(chain.begin(), chain.end()), (std::set<uint16_t>{0, 1})) << seed;
    }
}

// Normal random with an unplayable child: the walk finds the next eligible
// playable one; a one-item playlist makes no record and draws nothing.
TEST_F(CSeRanSeqCntrTest, StepChoiceSkipsUnplayableChildren)
{
    Payload payload;
    // The playlist still lists all three items; only the child at position 1 reports itself
    // unplayable.
    CSeRanSeqCntr* container = Make(payload, 3, {1});
    for (uint32_t seed = 1; seed < 30; ++seed) {
        SERANDOM::g_uiRandom = seed;
        const std::vector<uint16_t> picks = Picks(container, 1);
        ASSERT_EQ(picks.size(), 1u) << seed;
        EXPECT_NE(picks[0], 1u) << seed;
    }

    container = Make(payload, 1);
    constexpr uint32_t kSeed = 4;
    SERANDOM::g_uiRandom = kSeed;
    EXPECT_EQ(Picks(container, 3), (std::vector<uint16_t>{0, 0, 0}));
    // An unchanged state proves no draw was made, since a single step from 4 would alter it.
    EXPECT_EQ(SERANDOM::g_uiRandom, kSeed);
    EXPECT_EQ(container->m_pGlobalContainerInfo, nullptr);

    // Every child unplayable: the step play fails.
    container = Make(payload, 2, {0, 1});
    // Make does not object to unplayable children; the failure appears only when Play finds
    // nothing to choose.
    SePBIParams params{};
    params.pInstigator = container;
    EXPECT_EQ(container->Play(params), SE_Fail);
}

// Levels past 32 are only counted: nothing is written beyond the array and
// the continuity mask keeps its 32 bits.
TEST_F(CSeRanSeqCntrTest, PlayHistoryBeyond32LevelsOnlyCounts)
{
    PlayHistory history{};
    // Odd levels are marked continuous, which sets bits 1, 3, up to 31 and gives 0xAAAAAAAA.
    // Levels 32 to 39 raise the size to 40 while slot 31 keeps its value.
    for (uint16_t level = 0; level < 40; ++level)
        CSeRanSeqCntr::PushHistory(history, level, level % 2 == 1);
    EXPECT_EQ(history.HistArray.uiArraySize, 40u);
    EXPECT_EQ(history.HistArray.aCntrHist[31], 31u);
    EXPECT_EQ(history.arrayIsContinuous, 0xAAAAAAAAu);
}

// A step play pushes the chosen position and plays that child.
TEST_F(CSeRanSeqCntrTest, StepPlayPlaysTheChosenChildOneLevelDeeper)
{
    Payload payload;
    payload.mode = 1;
    CSeRanSeqCntr* container = Make(payload, 2);
    SeCallTrace::Clear();
    // Three plays of two items show that the position is kept between plays and wraps: 0, 1, then
    // 0 again.
    for (int i = 0; i < 3; ++i) {
        SePBIParams params{};
        params.pInstigator = container;
        params.userParams.PlayingID = 1;
        EXPECT_EQ(container->Play(params), SE_Success);
    }
    std::vector<std::string> nodes;
    for (const std::string& line : SeCallTrace::Lines()) {
        // Ten characters cover "node=" and a three-digit hex id such as 0x710. The " 1" is added
        // when the child was played with one history level, the one pushed by the container.
        if (line.find(" play ") != std::string::npos)
            nodes.push_back(line.substr(line.find("node="), 10) + (line.find("hist=1") != std::string::npos ? " 1" : ""));
    }
    EXPECT_EQ(nodes, (std::vector<std::string>{"node=0x710 1", "node=0x711 1", "node=0x710 1"}));
    EXPECT_EQ(container->ID(), kContainer);
}


// Played through the rig: a shuffle container of eight bank sounds, each a
// one-frame click of its own level, played eight times: every play is heard
// as a different click.
class CSeRanSeqCntrMixTest : public SeBankMixTest {};

TEST_F(CSeRanSeqCntrMixTest, EightPlaysOfAShuffleContainerSoundEightDifferentClicks)
{
    constexpr uint32_t kBank = 820;
    constexpr uint32_t kClicks = 8;
    constexpr SeUniqueID kSounds = 0x900;
    constexpr int16_t kLevelStep = 500;
    // A click lasts one frame. Mixing three and keeping the loudest peak counts the click
    // whichever of them it falls in.
    constexpr uint32_t kFramesPerPlay = 3;
    constexpr SeGameObjectID kObj = 5;
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media;
    Payload payload;
    payload.random = CSeRanSeqCntr::RandomMode_Shuffle;
    for (uint32_t i = 0; i < kClicks; ++i) {
        objects.push_back({kHircSound, SeBankBuilder::Sound(kSounds + i, i + 1)});
        // Levels run from 500 to 4000, so each sound can be told apart by its peak alone. The
        // media is at the mixer's own rate and holds one constant value.
        const auto level = static_cast<int16_t>(kLevelStep * (i + 1));
        media.push_back({i + 1, SeMonoPCM16Media(std::vector<int16_t>(SE_LE_FRAMES, level), SE_CORE_SAMPLERATE)});
        payload.children.push_back(i);
        payload.playlist.emplace_back(i, kNeutral);
    }
    constexpr uint8_t kHircRanSeq = 5;
    // Added after the sounds it names, the same children-first order Make uses.
    objects.push_back({kHircRanSeq, payload.Bytes(kContainer, kSounds)});
    ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    // Adds a reference, as does the object lookup below; both are released at the end of the test.
    CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->NodeCategory(), CSeRanSeqCntr::kCategoryRanSeqCntr);
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    ASSERT_NE(obj, nullptr);

    // The seed fixes the order of the clicks, but the comparison is between sets and does not
    // depend on that order.
    SERANDOM::g_uiRandom = 2024;
    std::set<int16_t> heard;
    for (uint32_t play = 0; play < kClicks; ++play) {
        SePBIParams params{};
        params.pInstigator = container;
        params.pGameObj = obj;
        params.userParams.PlayingID = play + 1;
        ASSERT_EQ(container->Play(params), SE_Success) << play;
        int16_t peak = 0;
        for (uint32_t f = 0; f < kFramesPerPlay; ++f)
            peak = std::max(peak, MixFrame());
        // A click heard twice would leave fewer than eight values in the set, so equality with the
        // expected set also proves that no sound was repeated or skipped.
        heard.insert(peak);
    }
    std::set<int16_t> expected;
    // Each click comes out at its level times 1/sqrt(2), rounded: 500 gives 354 and 4000 gives
    // 2828.
    for (uint32_t i = 0; i < kClicks; ++i)
        expected.insert(static_cast<int16_t>(std::lrint(kLevelStep * (i + 1) * 0.70710677f)));
    EXPECT_EQ(heard, expected);
    obj->Release();
    container->Release();
}

} // namespace

} // namespace CSeRanSeqCntrTest_cpp
