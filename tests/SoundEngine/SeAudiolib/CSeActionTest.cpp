/*
 * Builds play actions from byte records written by SeBankBuilder, then checks what they read,
 * store, draw and launch. A record goes through SetInitialValues into a property bundle and a
 * range bundle. The getters combine the two, drawing from the global random seed only when a range
 * has different ends. Execute looks the target node up by id and calls its Play, which the
 * recording node writes to the trace that the tests compare. The later fixture adds a continuation
 * list shared between the test and its actions, so reference counts show when an action lets go of
 * its list, fades and path.
 */
#include "SoundEngine/SeAudiolib/CSeAction.h"

#include <string>
#include <vector>

#include "SeBankBuilder.h"
#include "SeTestPBIs.h"
#include "SeEngineFixture.h"
#include "SeScriptedMultiPlay.h"
#include "SoundEngine/SeAudiolib/CSeActionPlay.h"
#include "SoundEngine/SeAudiolib/CSeActionPlayAndContinue.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeContinuousPBI.h"
#include "SoundEngine/SeAudiolib/CSeMultiPlayNode.h"
#include "SoundEngine/SeAudiolib/CSePlayList.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/CSePath.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/CSeTransition.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"

namespace CSeActionTest_cpp {

namespace {

constexpr uint16_t kPlay = SeActionType_Play;
constexpr SeUniqueID kNode = 0x300;
using Prop = SeBankBuilder::Prop;
using Range = SeBankBuilder::Range;

// Reference of the engine's generator, stepped apart from it.
struct ReferenceRandom {
    uint32_t state;
    uint32_t Next()
    {
        // The unsigned product wraps at 2^32, as the generator needs. From seed 0xBEEF (48879) the
        // new state is 1873337846, whose upper 16 bits are 28584, the value used in the range
        // cases below.
        state = state * 214013u + 2531011u;
        return (state >> 16) & 0x7FFF;
    }
};

// The fixture owns one reference to each action in mActions. A test that releases such an action
// itself must take it out of the vector first, or TearDown releases it a second time.
class CSeActionTest : public SeEngineTest {
protected:
    // An unindexed play action holding the record.
    CSeAction* Read(const std::vector<uint8_t>& record, SERESULT expected = SE_Success)
    {
        CSeAction* action = CSeAction::Create(kPlay, 0);
        EXPECT_NE(action, nullptr);
        // Stored before the record is parsed, so that an action whose record is refused is still
        // released in TearDown.
        mActions.push_back(action);
        EXPECT_EQ(action->SetInitialValues(record.data(), static_cast<uint32_t>(record.size())), expected);
        return action;
    }

    void TearDown() override
    {
        // Actions go before the base TearDown, while the engine they were created in is still up.
        for (CSeAction* action : mActions)
            action->Release();
        // Swapping with an empty vector gives the buffer back at once, whereas clear() would keep
        // the capacity until the fixture is destroyed.
        std::vector<CSeAction*>().swap(mActions);
        SeEngineTest::TearDown();
    }

    // Plays recorded by the stand-in node.
    static size_t NumPlays()
    {
        size_t count = 0;
        // The comparison yields 0 or 1, so each matching line adds one; other calls logged by the
        // node do not count.
        for (const std::string& line : Trace())
            count += line.find(" play type=") != std::string::npos;
        return count;
    }

    std::vector<CSeAction*> mActions;
};

TEST_F(CSeActionTest, RecordsReadTheirPropertiesRangesAndConvertDelaysToFrames)
{
    struct Case {
        const char* name;
        std::vector<Prop> props;
        std::vector<Range> ranges;
        int32_t delayFrames;
        SeTimeMs transition;
        float probability;
        bool hasProbability;
    };
    // Delays are written in milliseconds and read back in frames, at 32728 frames per second with
    // the fraction cut off: 250 ms gives 8182, and 1 ms gives 32.728, so 32. Transition times stay
    // in milliseconds. The flat range case reads 40 + 7 = 47.
    const Case cases[] = {
        {"none", {}, {}, 0, 0, 100.0f, false},
        {"delay 1 s", {{SePropID_DelayTime, 1000}}, {}, 32728, 0, 100.0f, false},
        {"delay 1 ms", {{SePropID_DelayTime, 1}}, {}, 32, 0, 100.0f, false},
        // Three ids: the values start right after them, at byte 4.
        {"three props",
         {{SePropID_DelayTime, 250}, {SePropID_TransitionTime, 40}, {SePropID_Probability, SeBankBuilder::Bits(25.5f)}},
         {},
         8182,
         40,
         25.5f,
         true},
        // Two ids: one pad byte before the values; a range with equal ends adds min.
        {"two props and a flat range",
         {{SePropID_TransitionTime, 40}, {SePropID_Probability, SeBankBuilder::Bits(0.0f)}},
         {{SePropID_TransitionTime, 7, 7}},
         0,
         47,
         0.0f,
         true},
        {"negative delay", {{SePropID_DelayTime, static_cast<uint32_t>(-1000)}}, {}, -32728, 0, 100.0f, false},
    };
    for (const Case& c : cases) {
        // Taken before the record is parsed, so a draw made while loading would show up as well as
        // one made by the getters.
        const uint32_t seed = SERANDOM::g_uiRandom;
        CSeAction* action = Read(SeBankBuilder::PlayAction(1, kNode, c.props, c.ranges));
        EXPECT_EQ(action->ElementID(), kNode) << c.name;
        EXPECT_EQ(action->Props().Count(), c.props.size()) << c.name;
        EXPECT_EQ(action->Ranges().Count(), c.ranges.size()) << c.name;
        EXPECT_EQ(action->GetDelayTime(), c.delayFrames) << c.name;
        EXPECT_EQ(action->GetTransitionTime(), c.transition) << c.name;
        // Starts at 0 so that the cases without the property prove that GetProbability writes the
        // default of 100 even when it returns false.
        float probability = 0.0f;
        EXPECT_EQ(action->GetProbability(probability), c.hasProbability) << c.name;
        EXPECT_EQ(probability, c.probability) << c.name;
        EXPECT_EQ(SERANDOM::g_uiRandom, seed) << c.name << ": no range, no draw";
        EXPECT_TRUE(action->WasLoadedFromBank());
        EXPECT_EQ(static_cast<CSeActionPlay*>(action)->FileID(), SeBankBuilder::kNoFileID);
    }
}

TEST_F(CSeActionTest, ShortRecordsFailWithoutBundlesAndReappliedRecordsFreeTheOldOnes)
{
    const std::vector<uint8_t> full = SeBankBuilder::PlayAction(
        1, kNode, {{SePropID_DelayTime, 10}, {SePropID_TransitionTime, 20}}, {{SePropID_DelayTime, 0, 100}});
    // Tries each proper prefix of a valid record, from no bytes at all up to one byte short.
    // Wherever the cut falls, even after the properties were complete, both bundles must end up
    // empty.
    for (size_t size = 0; size < full.size(); ++size) {
        CSeAction* action = Read(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(size)),
                                 SE_InvalidFile);
        EXPECT_EQ(action->Props().Count() + action->Ranges().Count(), 0u) << size;
    }
    // A count far past the body.
    std::vector<uint8_t> overrun = full;
    overrun[10] = 0xFF;
    Read(overrun, SE_InvalidFile);

    CSeAction* action = Read(full);
    // Memory in use with both bundles loaded. Applying the same record again must come back to
    // exactly this figure, which fails if the old bundles are kept beside the new ones; the bare
    // record must then fall below it.
    const uint32_t used = Used();
    ASSERT_EQ(action->SetInitialValues(full.data(), static_cast<uint32_t>(full.size())), SE_Success);
    EXPECT_EQ(Used(), used);
    const std::vector<uint8_t> bare = SeBankBuilder::PlayAction(1, kNode);
    ASSERT_EQ(action->SetInitialValues(bare.data(), static_cast<uint32_t>(bare.size())), SE_Success);
    EXPECT_LT(Used(), used);
    EXPECT_EQ(action->Props().Count(), 0u);
    EXPECT_EQ(action->Ranges().Count(), 0u);
}

TEST_F(CSeActionTest, FactoryMakesNoActionForTypesWithoutAClass)
{
    // A type whose upper byte belongs to a known family can still have no class: 0x0503 makes
    // nothing, so Create has to look at more than the family.
    for (uint16_t type : {0x0000, 0x0500, 0x0503, 0x0C02, 0x0D02, 0x1511, 0x1611, 0x1711, 0x1820, 0x1F00, 0xFF02}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CSeAction::Create(type, 0), nullptr);
    }
    // An action with a nonzero id enters the action index on creation and leaves it on its last
    // release. The actions made with id 0 stay out of it.
    CSeAction* play = CSeAction::Create(kPlay, 7);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(g_pIndex->m_idxActions.Count(), 1u);
    play->Release();
    EXPECT_EQ(g_pIndex->m_idxActions.Count(), 0u);
    // The action must keep the full type it was made with, not just the part that selected its
    // class, because ActionType is compared with the complete value.
    for (uint16_t type : {0x0102, 0x0203, 0x0309, 0x0602, 0x0A03, 0x1204, 0x1901, 0x1C02, 0x1D00, 0x1E09}) {
        CSeAction* action = CSeAction::Create(type, 0);
        ASSERT_NE(action, nullptr) << type;
        EXPECT_EQ(action->ActionType(), type);
        action->Release();
    }
}

TEST_F(CSeActionTest, RangesDrawOnceFromTheSeededGenerator)
{
    struct Case {
        const char* name;
        std::vector<Prop> props;
        std::vector<Range> ranges;
        uint32_t seed;
        int32_t frames;
        bool draws;
    };
    // Range ends are converted to frames before the draw: 100 ms is 3272 and 5 ms is 163, leaving
    // a span of 3109. The last case adds the base of 327 (10 ms), the minimum of 163 and a drawn
    // 2712, which makes 3202.
    const Case cases[] = {
        {"flat range", {}, {{SePropID_DelayTime, 0, 0}}, 0xBEEF, 0, false},
        // r = 28584: trunc(0.5 + 28584 / 32767 x 3272) = 2854.
        {"0 to 100 ms", {}, {{SePropID_DelayTime, 0, 100}}, 0xBEEF, 2854, true},
        // 327 + 163 + trunc(0.5 + 28584 / 32767 x 3109).
        {"10 ms, 5 to 100 ms", {{SePropID_DelayTime, 10}}, {{SePropID_DelayTime, 5, 100}}, 0xBEEF, 3202, true},
    };
    for (const Case& c : cases) {
        CSeAction* action = Read(SeBankBuilder::PlayAction(1, kNode, c.props, c.ranges));
        // Set after Read and right before the getter, so the state compared below reflects this
        // one call.
        SERANDOM::g_uiRandom = c.seed;
        EXPECT_EQ(action->GetDelayTime(), c.frames) << c.name;
        // Stepped once or not at all, the reference must land on the engine's state. This catches
        // a second draw, and also a draw wasted on a flat range, either of which would shift later
        // random results.
        ReferenceRandom reference{c.seed};
        if (c.draws)
            reference.Next();
        EXPECT_EQ(SERANDOM::g_uiRandom, reference.state) << c.name;
    }
}

TEST_F(CSeActionTest, SetSePropStoresValuesAndRanges)
{
    CSeAction* action = Read(SeBankBuilder::PlayAction(1, kNode));
    // The value an absent property already has stores nothing.
    EXPECT_EQ(action->SetSeProp(SePropID_TransitionTime, 0, 0, 0), SE_Success);
    EXPECT_EQ(action->Props().Count(), 0u);
    // With no range stored yet, a zero range stores nothing, so the range bundle stays empty while
    // the value is kept.
    EXPECT_EQ(action->SetSeProp(SePropID_TransitionTime, 30, 0, 0), SE_Success);
    EXPECT_EQ(action->Ranges().Count(), 0u);
    EXPECT_EQ(action->GetTransitionTime(), 30);
    // Both ends are 5, so the result is fixed at 30 + 5 = 35 without depending on the seed.
    EXPECT_EQ(action->SetSeProp(SePropID_TransitionTime, 30, 5, 5), SE_Success);
    EXPECT_EQ(action->GetTransitionTime(), 35);
    // Once a range exists, a zero range replaces it.
    EXPECT_EQ(action->SetSeProp(SePropID_TransitionTime, 40, 0, 0), SE_Success);
    EXPECT_EQ(action->Ranges().Count(), 1u);
    EXPECT_EQ(action->GetTransitionTime(), 40);
    // A delay set this way is taken as frames already: 160 comes back as 160. The same number in a
    // bank record would be milliseconds and would read as 5236 frames.
    EXPECT_EQ(action->SetSeProp(SePropID_DelayTime, 160, 0, 0), SE_Success);
    EXPECT_EQ(action->Props().Count(), 2u);
    EXPECT_EQ(action->GetDelayTime(), 160);
}

TEST_F(CSeActionTest, ProbabilityDecidesEachPlayWithThirtyBitDraws)
{
    SeRecordingNode* node = MakeNode(kNode);
    node->m_uInstanceFrames = 0;
    SePendingAction pending(nullptr);
    constexpr int kPlays = 40;
    struct Case {
        const char* name;
        std::vector<Prop> props;
        bool draws;
    };
    // Absent and 0 % are settled without touching the generator. 100 % still draws although it
    // cannot fail, so the seed moves on as it does for 50 %.
    const Case cases[] = {
        {"absent", {}, false},
        {"0 %", {{SePropID_Probability, SeBankBuilder::Bits(0.0f)}}, false},
        {"100 %", {{SePropID_Probability, SeBankBuilder::Bits(100.0f)}}, true},
        {"50 %", {{SePropID_Probability, SeBankBuilder::Bits(50.0f)}}, true},
    };
    for (const Case& c : cases) {
        SeCallTrace::Clear();
        CSeAction* action = Read(SeBankBuilder::PlayAction(1, kNode, c.props));
        pending.pAction = action;
        // Preset to the default, so the absent case counts as certain to play whatever
        // GetProbability does with its argument.
        float probability = 100.0f;
        action->GetProbability(probability);
        // Both generators restart from the same seed in each case, which keeps the cases
        // independent of their order.
        SERANDOM::g_uiRandom = 0x5EED;
        ReferenceRandom reference{0x5EED};
        size_t expected = 0;
        for (int i = 0; i < kPlays; ++i) {
            EXPECT_EQ(action->Execute(&pending), SE_Success);
            if (!c.draws) {
                expected += probability != 0.0f;
                continue;
            }
            const uint32_t high = reference.Next();
            // Two 15-bit results make one 30-bit number, the first in the upper half, so the two
            // calls must stay in this order. The largest draw is 2^30 - 1, which scales to just
            // under 100, so 100 % passes each time.
            const uint32_t draw = high << 15 | reference.Next();
            expected += static_cast<double>(draw) / (1u << 30) * 100.0 <= probability;
        }
        EXPECT_EQ(NumPlays(), expected) << c.name;
        EXPECT_EQ(SERANDOM::g_uiRandom, reference.state) << c.name;
        // A loose bound on the 40 plays. It guards against a comparison that always or never
        // passes, which the exact count alone would not reveal if the reference had the same
        // mistake.
        if (probability == 50.0f) {
            EXPECT_GT(expected, 10u);
            EXPECT_LT(expected, 30u);
        }
    }
    // The lookup adds one reference to the one already held, so 2 means that none of the executed
    // plays left a reference behind. The Release below pays this lookup back.
    EXPECT_EQ(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kNode)->RefCount(), 2);
    node->Release();
}

TEST_F(CSeActionTest, PlayOfAMissingNodeIsNotFound)
{
    CSeAction* action = Read(SeBankBuilder::PlayAction(1, kNode));
    SePendingAction pending(nullptr);
    pending.pAction = action;
    // The target is looked up when the action runs, not when its record is read, so loading
    // succeeds and the missing node shows up only here.
    EXPECT_EQ(action->Execute(&pending), SE_IDNotFound);
    EXPECT_TRUE(Trace().empty());
}

// A continuous instance made with a plain instance's arguments, outside
// any chain.
class TestContinuousPBI : public CSeContinuousPBI {
public:
    TestContinuousPBI(CSeSoundBase* sound, CSeSource* source, CSeRegisteredObj* obj, const UserParams& user,
                      const PlayHistory& history, SeUniqueID seqID, const PriorityInfoCurrent& priority, uint32_t,
                      CSeLimiter* amLimiter, CSeLimiter* busLimiter)
        : CSeContinuousPBI(sound, source, obj, NoChain(), user, history, false, seqID, nullptr, priority, amLimiter,
                           busLimiter)
    {}

private:
    static ContParams& NoChain()
    {
        // The base constructor takes these parameters by reference and needs an object to bind to.
        // One zero-initialised static serves all test instances.
        static ContParams none{};
        return none;
    }
};

// Container 60 is the break target and has 70 as its child, while 80 lies outside it with node 81
// as the one entry of its playlist. The test keeps its own reference to the list, next to the one
// each action takes in Make.
class CSeActionPlayAndContinueTest : public CSeActionTest {
protected:
    void SetUp() override
    {
        CSeActionTest::SetUp();
        mTarget = MakeContainer(60);
        mInside = MakeContainer(70);
        ASSERT_EQ(mTarget->AddChild(70), SE_Success);
        mOutside = MakeContainer(80);
        MakeNode(81);
        // Node 81 is added to the playlist only and not as a child, which is enough for the
        // container to offer it as its next item.
        ASSERT_EQ(mOutside->m_pPlayList->Add(81, CSePlayList::kDefaultWeight), SE_Success);
        mMulti = SeScriptedMultiPlay::Create(85);
        ASSERT_NE(mMulti, nullptr);
        mObjects.push_back(mMulti);
        mList = CSeContinuationList::Create();
    }
    void TearDown() override
    {
        // Still null if an assertion in SetUp stopped it before the list was created. Actions that
        // hold the list have their own reference and drop it in the base TearDown.
        if (mList)
            mList->Release();
        CSeActionTest::TearDown();
    }

    CSeRanSeqCntr* MakeContainer(SeUniqueID id)
    {
        CSeRanSeqCntr* container = CSeRanSeqCntr::Create(id, CSeRanSeqCntr::ContainerMode_Sequence);
        EXPECT_NE(container, nullptr);
        mObjects.push_back(container);
        return container;
    }

    CSeActionPlayAndContinue* Make()
    {
        auto* action = CSeActionPlayAndContinue::Create(SeActionType_PlayAndContinue, 0, mList);
        mActions.push_back(action);
        // Id 90 belongs to no container in the fixture, so a changed ElementID shows that the
        // action was redirected.
        action->SetElementID(90);
        return action;
    }

    CSeRanSeqCntr* mTarget = nullptr;
    CSeRanSeqCntr* mInside = nullptr;
    CSeRanSeqCntr* mOutside = nullptr;
    SeScriptedMultiPlay* mMulti = nullptr;
    CSeContinuationList* mList = nullptr;
};

// Levels are handled from the last item back to the first. An item inside container 60 is popped;
// the first one outside decides the result. If it has a next item, the action is redirected there
// and BreakToNode returns false; otherwise it returns true and the action is to be removed.
TEST_F(CSeActionPlayAndContinueTest, BreakPopsLevelsInsideTheTargetAndStopsAtANextItemOutside)
{
    struct Item {
        CSeRanSeqCntr* container;
        bool multiPlay;
    };
    struct Case {
        const char* name;
        std::vector<Item> items;
        // Plays the outside container still has.
        int16_t outsideLoops;
        bool removed;
        uint32_t itemsLeft;
        SeUniqueID element;
        uint32_t historyLeft;
    };
    // In the third case 70 is popped and 80 still has a play left, so the action moves on to node
    // 81. With no plays left, the fourth case keeps the item for 80 but reports removal and leaves
    // the element at 90.
    const Case cases[] = {
        {"all inside", {{mInside, false}, {mTarget, false}}, 1, true, 0, 90, 0},
        {"multi-play empties", {{mOutside, false}, {nullptr, true}}, 1, true, 0, 90, 3},
        {"next item outside", {{mOutside, false}, {mInside, false}}, 1, false, 1, 81, 2},
        {"nothing next outside", {{mOutside, false}, {mInside, false}}, 0, true, 1, 90, 2},
    };
    for (const Case& c : cases) {
        // The cases share one list, and a break that stops outside the target leaves an item in
        // it, so leftovers are cleared first.
        while (!mList->IsEmpty())
            mList->RemoveLast();
        for (const Item& item : c.items) {
            CSeContinueListItem* added = mList->AddLast();
            ASSERT_NE(added, nullptr);
            added->SetContainer(item.container);
            if (item.multiPlay)
                added->SetMultiPlayNode(mMulti);
            added->m_LoopingInfo = SeLoop{c.outsideLoops, false, false};
        }
        CSeActionPlayAndContinue* action = Make();
        PlayHistory history{};
        history.HistArray.uiArraySize = 3;
        // A nonzero position, so that the 0 expected after a redirection proves the entry was
        // rewritten. Each pop cuts the history back to the nearest continuous level: 3 entries
        // become 2 after the first pop and 0 after the second.
        history.HistArray.aCntrHist[1] = 6;
        // Level 1 plays continuously: leaving level 2 stops there.
        history.arrayIsContinuous = 0x2;
        action->SetHistory(history);
        EXPECT_EQ(action->BreakToNode(60, nullptr, nullptr), c.removed) << c.name;
        EXPECT_EQ(action->ElementID(), c.element) << c.name;
        EXPECT_EQ(action->History().HistArray.uiArraySize, c.historyLeft) << c.name;
        // The action's pointer is null once its list has been emptied, which counts as no items
        // left.
        EXPECT_EQ(action->ContinuationList() ? action->ContinuationList()->Length() : 0u, c.itemsLeft) << c.name;
        if (!c.removed) {
            // The outside container's only item sits at position 0.
            EXPECT_EQ(action->History().HistArray.aCntrHist[c.historyLeft - 1], 0u) << c.name;
        }
        // An emptied list is let go.
        EXPECT_EQ(action->ContinuationList() == nullptr, c.itemsLeft == 0) << c.name;
    }
}

TEST_F(CSeActionPlayAndContinueTest, ExecuteFadesThePreviousInstanceOutAndPlaysContinuously)
{
    MakeNode(90)->m_uInstanceFrames = 0;
    struct Case {
        SeTransitionMode mode;
        // The curve the previous instance fades out along.
        SeCurveInterpolation stop;
    };
    // The mode of the previous instance picks the curve for both sides: the new play receives the
    // number listed here, and the outgoing fade runs along its reciprocal.
    const Case cases[] = {
        {SeTransitionMode_CrossFadeAmp, SeCurveInterpolation(4)},
        {SeTransitionMode_CrossFadePower, SeCurveInterpolation(1)},
    };
    for (const Case& c : cases) {
        SeCallTrace::Clear();
        SeTestPBIs instances;
        CSeContinuousPBI* previous = instances.MakeOf<TestContinuousPBI>(1);
        previous->m_eTransitionMode = c.mode;
        CSeActionPlayAndContinue* action = Make();
        // One reference is the fixture's and one the action's. The count of 1 at the end of the
        // loop shows that Execute, not the action's destruction, gave the second one back.
        EXPECT_EQ(mList->m_iRefCount, 2);
        // The 120 ms given here must turn up twice: as the fade-in time of the new play in the
        // trace, and in buffer ticks as the duration of the previous instance's fade.
        action->SetFadeBack(previous, 120);
        EXPECT_FALSE(action->NeedNotifyDelay());
        action->SetSequenceID(12);
        action->StartAsPaused();
        SePendingAction pending(nullptr);
        pending.pAction = action;
        pending.UserParam.PlayingID = 3;
        pending.LaunchFrameOffset = 200;
        const uint32_t playEvents = CSeLEngineCmds::m_ulPlayEventID;
        EXPECT_EQ(action->Execute(&pending), SE_Success);
        EXPECT_EQ(CSeLEngineCmds::m_ulPlayEventID, playEvents + 1);
        // The previous instance fades out over the cross-fade.
        const CSeTransition* fade = previous->m_PBTrans.pvPSTrans;
        ASSERT_NE(fade, nullptr);
        EXPECT_TRUE(previous->m_bWasPreStopped);
        EXPECT_TRUE(previous->m_PBTrans.bIsPSTransFading);
        EXPECT_EQ(fade->m_eTarget, TransTarget_Stop);
        EXPECT_EQ(fade->m_eFadeCurve, SeReciprocalCurve(c.stop));
        EXPECT_EQ(fade->m_fDurationInBufferTick, static_cast<float>(SeMsToBufferTicks(120)));
        previous->_Stop(SePBIStopMode_Normal, true, false);
        const auto lines = Trace();
        ASSERT_EQ(lines.size(), 1u);
        // Cuts off everything up to the first space, so that the comparison starts at the node.
        // The rest carries the values set above: 0x5a is id 90, seq is 12, pid is 3, offset is
        // 200, and state=1 comes from StartAsPaused.
        EXPECT_EQ(lines[0].substr(lines[0].find(' ') + 1),
                  "node=0x5a play type=1 instigator=0 obj=4294967295 ms=120 curve=" +
                      std::string(c.mode == SeTransitionMode_CrossFadePower ? "1" : "4") +
                      " pid=3 custom=0 externals=0 hist=0 state=1 offset=200 cont=1 seq=12 first=0");
        // The list is dropped once played.
        EXPECT_EQ(action->ContinuationList(), nullptr);
        EXPECT_EQ(mList->m_iRefCount, 1);
    }
}

// Records nothing; stands for the pending action owning the fades.
class NullUser : public ITransitionable {
public:
    void TransUpdateValue(int32_t, float, bool) override {}
};

// The fades end with the engine, after the test's body: their users outlive it.
NullUser creator;
// The user that the action signs up on each fade it is given. The creator stays signed up as well,
// so a fade has two users while the action holds it and one afterwards.
NullUser owner;

TEST_F(CSeActionPlayAndContinueTest, FadesAndPathAreHeldUntilPlayedOrDestroyed)
{
    const TransitionParameters fade{&creator, TransTarget_Play, 0.0f, 1.0f, 100, SeCurveInterpolation_Linear,
                                    false, false};
    CSeTransition* playStop = g_pTransitionManager->AddTransitionToList(fade, false, TC_Fade);
    CSeTransition* pauseResume = g_pTransitionManager->AddTransitionToList(fade, false, TC_Fade);
    ASSERT_NE(playStop, nullptr);
    ASSERT_NE(pauseResume, nullptr);
    CSeActionPlayAndContinue* action = Make();
    // Handing the fade over registers the owner as its second user. The flag marks it as still
    // fading, which is what makes Resume drop the pause/resume fade below.
    ASSERT_EQ(action->SetPlayStopTransition(playStop, true, &owner), SE_Success);
    ASSERT_EQ(action->SetPauseResumeTransition(pauseResume, true, &owner), SE_Success);
    EXPECT_EQ(playStop->m_iNumUsers, 2u);
    EXPECT_TRUE(action->m_PBTrans.bIsPSTransFading);
    // A resume drops a fading pause/resume fade.
    action->Resume();
    EXPECT_EQ(pauseResume->m_iNumUsers, 1u);
    EXPECT_EQ(action->m_PBTrans.pvPRTrans, nullptr);
    EXPECT_FALSE(action->m_PBTrans.bIsPRTransFading);

    CSePath* path = g_pPathManager->AddPathToList();
    ASSERT_NE(path, nullptr);
    action->SetPathInfo(SePathInfo{path, 80});
    EXPECT_EQ(path->m_iPotentialUsers, 1u);
    // The path belongs to container 80, which the action keeps alive for as long as it may still
    // start the path.
    EXPECT_EQ(mOutside->RefCount(), 2);
    MakeNode(90)->m_uInstanceFrames = 0;
    SePendingAction pending(nullptr);
    pending.pAction = action;
    EXPECT_EQ(action->Execute(&pending), SE_Success);
    // Played: the path has no user left and goes; its owner is let go.
    EXPECT_EQ(g_pPathManager->NumPaths(), 0u);
    EXPECT_EQ(mOutside->RefCount(), 1);
    // Destroyed: the owner leaves the fade it still uses.
    mActions.pop_back();
    // Already taken out of mActions, so TearDown will not release it again. This drops the last
    // reference and destroys the action here, where the user count can still be checked.
    action->Release();
    EXPECT_EQ(playStop->m_iNumUsers, 1u);
}

} // namespace

} // namespace CSeActionTest_cpp
