/*
 * Sends play, stop and end messages to a composite object's animated module and checks what it
 * asks of the animation API. SetUp replaces entries of the resource, animation and game-object
 * tables with functions that log to the running fixture, which they find through Current() because
 * plain function pointers can't carry an instance. MakeAnimated builds an object and runs it until
 * its module is on; PlayRecord then encodes a play action, Act delivers it and End reports that a
 * cue has finished. The byte records stay in the fixture, because an end list can fire long after
 * the action that brought it.
 */
#include "Gamelogic/BaseGameplay/CompositeObject/LogicModules/CompositeObjectAnimated.h"

#include <deque>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "../CompositeObjectFixture.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace CompositeObjectAnimatedTest_cpp {

namespace {

using Animated = CompositeObjectAnimated;
using Play = ParamDescBlocks::CompObjPlayAnimActionArgs;
constexpr uint32_t kWalk = 0xA1;
constexpr uint32_t kJump = 0xA2;
constexpr ResourceHandle kTreeResource = 0x7EE;
constexpr GameObjHandle kSender = 0x5E4D;
// Every cue lasts this long in the tests, so a random start time is a fraction of 4.
constexpr float kAnimDuration = 4.0f;

// The tests fill this by position, as in {kWalk, 1, 0x51}, so the order of the fields matters. It
// is also the order in which PlayRecord writes them.
struct PlayFields {
    uint32_t anim = kWalk;
    uint32_t loop = 0;
    uint32_t endCode = 0; // 0: empty end list
    float blend = 0.0f;
    // This default means that the action names no cue of its own, and the module falls back to its
    // default cue.
    uint32_t cue = 0xFFFFFFFF;
    uint32_t randomStart = 0;
    uint32_t move = 0;
};

class CompositeObjectAnimatedTest : public CompositeObjectFixture {
protected:
    // Holds the running fixture for the fake API functions; null outside a test.
    static CompositeObjectAnimatedTest*& Current()
    {
        static CompositeObjectAnimatedTest* current = nullptr;
        return current;
    }

    // The base runs first because the tables changed here are the ones it has set up.
    void SetUp() override
    {
        CompositeObjectFixture::SetUp();
        Current() = this;
        muiSavedSeed = MathUtil::smRandGen.GetState();
        // Kept before the entry is replaced, so that lookups the fake doesn't know go on to the
        // earlier function.
        smBaseFind = mResource.FindResourceFromCRC;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // A cue's handle is simply its name, which lets the later fakes hand it on without a
            // table.
            if (type == CM_RESOURCE_ANIMATION_CUE)
                return crc;
            if (type == CM_RESOURCE_ANIM_TREE && crc == Animated::kDefaultTree)
                return kTreeResource;
            return smBaseFind(type, crc);
        };
        mAnimation.BlendTreeGetCRC = [](GameObjHandle, GetObjParams*) { return Current()->muiTreeCRC; };
        mAnimation.TreeInitializeFromResourceID = [](GameObjHandle, GetObjParams*, ResourceHandle tree) {
            Current()->mLog.push_back("tree " + std::to_string(tree));
        };
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            // Copied during the call, so a test can look at the parameters after the module's own
            // record is gone.
            Current()->mPlays.push_back(*play);
            Current()->mLog.push_back("play " + std::to_string(cue.muiNameCRC));
            return 0;
        };
        mAnimation.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            Current()->mLog.push_back("stop " + std::to_string(cue.muiNameCRC));
        };
        mAnimation.AnimCueChangeFlags = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                           unsigned int flags) {
            Current()->mLog.push_back("flags " + std::to_string(cue.muiNameCRC) + " " + std::to_string(flags));
        };
        mAnimation.AnimCuePause = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue, bool pause) {
            Current()->mLog.push_back((pause ? "pause " : "resume ") + std::to_string(cue.muiNameCRC));
        };
        // Each cue holds one animation, whose handle is the cue's own.
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle) { return 1u; };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int, ResourceHandle* out) {
            out[0] = cue;
            return 1u;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle) { return kAnimDuration; };
        mpPreviousGameObj = gpAPIGameObj;
        // Works on a copy of the table, so just this one entry differs and the shared table stays
        // untouched for other tests.
        mGameObj = *gpAPIGameObj;
        mGameObj.IsKilled = [](GameObjHandle handle, GetObjParams*) { return Current()->mKilled.count(handle) != 0; };
        gpAPIGameObj = &mGameObj;
    }

    void TearDown() override
    {
        // The table pointer goes back first, before the copy it points to disappears with the
        // fixture and before the base tears down with the original functions.
        gpAPIGameObj = mpPreviousGameObj;
        // The generator is shared by the whole program, so its state from before the test is put
        // back.
        MathUtil::smRandGen.SetSeed(muiSavedSeed);
        Current() = nullptr;
        CompositeObjectFixture::TearDown();
    }

    GOGameObj* MakeAnimated()
    {
        // Kept in a deque, because adding a block list for a second object must not move the bytes
        // of the first.
        mBlockLists.push_back({romwriter::ArgsRecordWriter(Gameplay::kAnimatedBlock).Build()});
        GOGameObj* object = Make(mBlockLists.back());
        FlushAll();
        // The layer switches the module on.
        Frame(object, 0.0f);
        // Drops the firing of the object's own activate list, so a test sees just the end lists.
        mFired.clear();
        return object;
    }

    // Builds the action's arguments with an optional end list behind them. The list is written
    // after the fixed fields, once its position is known, and the fields pointing to it are
    // patched afterwards.
    const BaseArgs* PlayRecord(const PlayFields& f)
    {
        romwriter::ArgsRecordWriter w(Animated::kActionPlay);
        // The two 16-bit zeros are the end list's offset and count. Left as they are, they mean an
        // empty list.
        w.U32(f.anim).U32(f.loop).U16(0).U16(0).U32(Bits(f.blend)).U32(f.cue).U32(f.randomStart).U32(f.move);
        if (f.endCode != 0) {
            // Offsets count from the field that holds them, not from the start of the record.
            w.PatchU16(Play::kEndList, static_cast<uint16_t>(w.Pos() - Play::kEndList));
            w.PatchU16(Play::kEndList + 2, 1);
            w.U32(sizeof(GLActionArgs)).U32(kArgsType).U32(1).U32(kListenerHash);
            const uint32_t link = w.Pos();
            w.U16(0).U16(0);
            w.PatchU16(link, static_cast<uint16_t>(w.Pos() - link));
            // The single action of the list. Its end code is what shows up in mFired, without the
            // tag.
            w.U32(BaseArgs::kHeaderSize).U32(kActionTag | f.endCode).U32(1);
        }
        // Stored in the fixture, since the returned pointer must stay good until the end message
        // fires the list.
        mRecords.push_back(w.Build());
        return reinterpret_cast<const BaseArgs*>(mRecords.back().data());
    }

    // The sender travels in the context, and it is the handle the killed-sender test later marks
    // as dead.
    static void Act(GOGameObj* object, const BaseArgs* action, GameObjHandle sender = kSender)
    {
        ActionContext context{sender, 0};
        context.mpAction = action;
        Send(object, BaseLogic::kMsgDoAction, &context);
    }

    void Act(GOGameObj* object, uint32_t id)
    {
        mRecords.push_back(romwriter::ArgsRecordWriter(id).Build());
        Act(object, reinterpret_cast<const BaseArgs*>(mRecords.back().data()));
    }

    // The result tells whether the module was waiting for this end: 2 if so, 0 if it ignored the
    // message.
    static uint32_t End(GOGameObj* object, uint32_t anim)
    {
        AnimCueEnd_MsgData end;
        end.muiCue = anim;
        return Send(object, Animated::kMsgAnimEnd, &end);
    }

    // Valid for objects from MakeAnimated, whose single block is the animated one.
    static Animated* Module(GOGameObj* object) { return static_cast<Animated*>(Modules(object).mapModules[0]); }

    static inline ResourceHandle (*smBaseFind)(CMResourceTypes_e, uint32_t) = nullptr;
    uint32_t muiSavedSeed = 0;
    APIGameObj mGameObj{};
    APIGameObj* mpPreviousGameObj = nullptr;
    // This value stands for an object without a blend tree; any other makes the module leave the
    // tree alone.
    unsigned int muiTreeCRC = 0xFFFFFFFF;
    std::set<GameObjHandle> mKilled;
    std::vector<std::string> mLog;
    std::vector<AnimCuePlayParams> mPlays;
    std::deque<std::vector<uint8_t>> mRecords;
    std::deque<std::vector<std::vector<uint8_t>>> mBlockLists;
};

TEST_F(CompositeObjectAnimatedTest, RegistrationStartsTheDefaultTreeOnlyWithoutOne)
{
    MakeAnimated();
    EXPECT_EQ(mLog, (std::vector<std::string>{"tree " + std::to_string(kTreeResource)}));
    mLog.clear();
    muiTreeCRC = 0x1234;
    MakeAnimated();
    EXPECT_TRUE(mLog.empty());
}

// Looping wins over the end list: the first case has both and gets the loop flag without the end
// notification. A blend time above 0 selects transition 2, and a time of 0 selects transition 0.
TEST_F(CompositeObjectAnimatedTest, PlayFillsTheRecordByLoopAndEndList)
{
    struct Case {
        PlayFields fields;
        uint32_t flags;
        uint8_t transition;
        uint32_t cue;
    };
    const Case cases[] = {
        {{kWalk, 1, 0x51, 0.0f, 0xFFFFFFFF}, AnimCueParams::kLoop, 0, Animated::kDefaultCue},
        {{kWalk, 0, 0x51, 0.25f, 0x77}, AnimCueParams::kNotifyEnd, 2, 0x77},
        {{kJump, 0, 0, 0.0f, 0x77}, 0, 0, 0x77},
    };
    GOGameObj* object = MakeAnimated();
    for (const Case& c : cases) {
        mPlays.clear();
        Act(object, PlayRecord(c.fields));
        ASSERT_EQ(mPlays.size(), 1u);
        const AnimCuePlayParams& p = mPlays[0];
        EXPECT_EQ(p.muiFlags, c.flags);
        EXPECT_EQ(p.muiCue, c.fields.anim);
        EXPECT_EQ(p.mucTransition, c.transition);
        EXPECT_EQ(p.mfTransitionTime, c.fields.blend);
        EXPECT_EQ(p.mfStartTime, 0.0f);
        EXPECT_EQ(p.mfSpeed, 1.0f);
        EXPECT_EQ(p.muiTransitionFlags, 3u);
        EXPECT_EQ(p.muiWord, 5u);
        EXPECT_EQ(p.muiBone, 255u);
        EXPECT_EQ(Module(object)->GetCueId(), c.cue);
    }
}

// A new play replaces the pending list of the one before, so just the latest non-looping play can
// still fire, and it does so once.
TEST_F(CompositeObjectAnimatedTest, EndListFiresOnceForTheLastNonLoopingPlay)
{
    GOGameObj* object = MakeAnimated();
    // A looping play never fires its list.
    Act(object, PlayRecord({kWalk, 1, 0x51}));
    EXPECT_EQ(End(object, kWalk), 0u);
    EXPECT_TRUE(mFired.empty());

    // Two plays in a row: only the second list, at the second's end, once.
    Act(object, PlayRecord({kWalk, 0, 0x51}));
    Act(object, PlayRecord({kJump, 0, 0x52}));
    // The walk ends after the jump has taken over, so its end no longer matches and neither list
    // fires.
    EXPECT_EQ(End(object, kWalk), 0u);
    EXPECT_TRUE(mFired.empty());
    EXPECT_EQ(End(object, kJump), 2u);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{0x52}));
    // The first end used up the list; a repeated message finds nothing to do.
    EXPECT_EQ(End(object, kJump), 0u);
    EXPECT_EQ(mFired, (std::vector<uint32_t>{0x52}));
}

TEST_F(CompositeObjectAnimatedTest, AKilledSenderSuppressesTheEndList)
{
    GOGameObj* object = MakeAnimated();
    Act(object, PlayRecord({kWalk, 0, 0x51}));
    mKilled.insert(kSender);
    // The end still counts as handled, with the same 2 as before; it is the firing that is left
    // out.
    EXPECT_EQ(End(object, kWalk), 2u);
    EXPECT_TRUE(mFired.empty());
}

TEST_F(CompositeObjectAnimatedTest, CueControlsActOnlyAfterAPlay)
{
    GOGameObj* object = MakeAnimated();
    mLog.clear();
    // Before the first play there is no cue to act on, so all four actions must pass without a
    // call.
    for (uint32_t id :
         {Animated::kActionStop, Animated::kActionStopLooping, Animated::kActionPause, Animated::kActionResume})
        Act(object, id);
    EXPECT_TRUE(mLog.empty());
    // Cue 0x77 is 119 in decimal, the number in the log below. Ending the loop clears the cue's
    // flags to 0 instead of stopping it.
    Act(object, PlayRecord({kWalk, 1, 0, 0.0f, 0x77}));
    for (uint32_t id :
         {Animated::kActionStop, Animated::kActionStopLooping, Animated::kActionPause, Animated::kActionResume})
        Act(object, id);
    EXPECT_EQ(mLog, (std::vector<std::string>{"play 119", "stop 119", "flags 119 0", "pause 119", "resume 119"}));
}

TEST_F(CompositeObjectAnimatedTest, RandomStartTakesOneGeneratorStep)
{
    GOGameObj* object = MakeAnimated();
    MathUtil::smRandGen.SetSeed(42);
    // A twin generator with the same seed predicts the draw. A draw of 16384 would give a fraction
    // of about 0.5 and so a start time of about 2.
    RandGen expected(42);
    const float fraction = static_cast<float>(expected.Rand()) * 3.05185e-5f;
    PlayFields fields;
    fields.randomStart = 1;
    Act(object, PlayRecord(fields));
    ASSERT_EQ(mPlays.size(), 1u);
    EXPECT_FLOAT_EQ(mPlays[0].mfStartTime, fraction * kAnimDuration);
    // Equal states show that the play took exactly one step, so other users of the generator
    // aren't shifted further.
    EXPECT_EQ(MathUtil::smRandGen.GetState(), expected.GetState());
}

TEST_F(CompositeObjectAnimatedTest, MoveByAnimationHoldsItsContextUntilAPlayWithout)
{
    GOGameObj* object = MakeAnimated();
    uint32_t mask = 0;
    // The need is reported whether or not a moving play is running, since none has been started
    // yet.
    EXPECT_EQ(Send(object, CompositeObject::kMsgPhysicsMask, &mask), 2u);
    EXPECT_EQ(mask, CompositeObjectPhysicHelper::kNeedMoveByAnimation);
    PlayFields moving;
    moving.move = 1;
    Act(object, PlayRecord(moving));
    EXPECT_EQ(AsComposite(object)->GetPhysicHelper().GetContextCount(Animated::kMoveByAnimationContext), 1u);
    EXPECT_EQ(muiContext & 2u, 2u);
    // The second play without movement must not release the context again; the count stays at 0.
    Act(object, PlayRecord(PlayFields{}));
    Act(object, PlayRecord(PlayFields{}));
    EXPECT_EQ(AsComposite(object)->GetPhysicHelper().GetContextCount(Animated::kMoveByAnimationContext), 0u);
    EXPECT_EQ(muiContext & 2u, 0u);
}

} // namespace

} // namespace CompositeObjectAnimatedTest_cpp
