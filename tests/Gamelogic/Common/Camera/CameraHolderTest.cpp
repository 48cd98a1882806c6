/*
 * Tests a camera holder by sending it messages and data actions and checking which animation,
 * attachment and fade calls it makes. The fixture swaps the engine's animation and 3D-object call
 * tables for copies whose replaced entries record into the running fixture. SetUp builds and
 * activates one holder from a hand-made parameter block and then empties the play list, so a test
 * sees only the plays it causes itself. Requests sent directly are checked at once, while those
 * posted by actions take effect only after the three flush phases are processed. Expected shake
 * plays are written as short texts giving animation, flags and transition.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraRig.h"
#include "Engine/Animation/AnimType/ANCamera.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CamProperties.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"

namespace CameraHolderTest_cpp {

namespace {

// Shake animations by slot: main, alternative (0: none).
constexpr uint32_t kCalm = 0x5000;
constexpr uint32_t kPaused = 0x5001;
constexpr uint32_t kBaseAnim = 0xBA5E;

// The call tables hold plain function pointers, so the replacement lambdas cannot capture
// anything. They reach the fixture through the static sTest, which means one fixture at a time may
// be active.
class CameraHolderTest : public CameraRig {
protected:
    struct ShakeRecord {
        BaseArgs header;
        uint32_t muiSlot;
        uint32_t muiMain;
        uint32_t muiAlternative;
    };
    // The holder reads this as a raw parameter block, so the field order and widths matter. The
    // shake records follow in the same block and are found through an offset counted from the
    // offset field itself.
    struct HolderArgs {
        BaseArgs header;
        uint32_t muiBaseAnim;
        uint16_t muiShakeOffset;
        uint16_t muiShakeCount;
        uint32_t muiCameraName;
        ShakeRecord maShakes[6];
    };
    // One animation play as the animation stand-in saw it.
    struct PlayRecord {
        uint32_t cue;
        uint32_t anim;
        uint32_t flags;
        uint8_t transition;
        float blend;
        float start;
    };
    // One blender fade: the blender record and the fade values.
    struct FadeRecord {
        // The tree is 0 when the fade addresses the object's own blender, and a cue handle when it
        // addresses the blender of one cue.
        uint32_t tree;
        uint32_t blender;
        uint32_t flags;
        float target;
        float time;
    };

    void SetUp() override
    {
        CameraRig::SetUp();
        // Set before the tables are installed, because each recording lambda dereferences it
        // without a null check.
        sTest = this;
        mAnimationFamily.Init();
        // Starts from the family's initialised table, so the entries not replaced below keep the
        // family's own functions.
        mAnimation = *mAnimationFamily.GetAPI();
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                    const AnimCuePlayParams* play) -> unsigned int {
            sTest->mPlays.push_back(
                {cue.muiNameCRC, play->muiCue, play->muiFlags, play->mucTransition, play->mfTransitionTime,
                 play->mfStartTime});
            // Keeps the last animation played on each cue. AnimCueGetPlaying answers from this
            // map, so the holder sees its own earlier plays as still running until a test
            // overwrites the entry.
            sTest->mPlaying[cue.muiNameCRC] = play->muiCue;
            // One fixed handle for each play. The blender fade test recognises it again as the
            // tree of a fade aimed at a cue.
            return kCueHandle;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) -> unsigned int {
            const auto found = sTest->mPlaying.find(cue.muiNameCRC);
            // A cue that was never played reports no animation, not a zero entry, and the lookup
            // with find adds nothing to the map.
            return found != sTest->mPlaying.end() ? found->second : kNoResourceHandle;
        };
        mAnimation.BlenderSetBlendMode = [](GameObjHandle, GetObjParams*, const BlenderGetParams&, unsigned int) {
            return true;
        };
        mAnimation.BlenderSetFade = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                       const BlenderFadeParams& fade) {
            sTest->mFades.push_back(fade.mfTime);
            sTest->mFadeRecords.push_back(
                {blender.muiTree, blender.muiNameCRC, fade.muiFlags, fade.mfTarget, fade.mfTime});
            return true;
        };
        mAnimation.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            sTest->mStops.push_back(cue.muiNameCRC);
        };
        mAnimation.AnimCueSetAddFactor = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                            float factor) { sTest->mAddFactors.push_back({cue.muiNameCRC, factor}); };
        mpPreviousAnimation = gpAPIAnimation;
        gpAPIAnimation = &mAnimation;
        // The 3D-object calls of the holder's reset are recorded; the camera
        // bone has its own index.
        mpPrevious3dObj = gpAPI3dObj;
        // Copies the current table so the calls not replaced keep working. Without a previous
        // table, the entries left alone stay null from the member's initialiser.
        if (gpAPI3dObj != nullptr)
            m3dObj = *gpAPI3dObj;
        // Records the attachment without performing it, so after a reset the lens is not really a
        // child of the holder in the cases that needed an attach.
        m3dObj.AddChild = [](GameObjHandle parent, GetObjParams*, GameObjHandle child, GetObjParams*,
                             unsigned int bone) -> uint32_t {
            sTest->mAttaches.push_back({GLAPIGameObj::GetGameObj(parent, nullptr), child, bone});
            return 1;
        };
        // Only the camera bone resolves; any other hash gives 0xFFFFFFFF. The index 7 differs from
        // 0, so an attachment to a default bone would show.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int crc) -> unsigned int {
            return crc == CameraHolder::kCameraBone ? kCameraBoneIndex : 0xFFFFFFFFu;
        };
        m3dObj.HierarchyReset = [](GameObjHandle, GetObjParams*, bool flag) {
            sTest->mHierarchyResets.push_back(flag);
        };
        gpAPI3dObj = &m3dObj;

        mArgs.header = {sizeof(HolderArgs), 0x4, 1};
        mArgs.muiBaseAnim = kBaseAnim;
        // The offset is relative to this field, not to the block start. With a 12-byte header the
        // records start at byte 24 and this field is at byte 16, so the value is 8.
        mArgs.muiShakeOffset = offsetof(HolderArgs, maShakes) - offsetof(HolderArgs, muiShakeOffset);
        // Must equal the number of records below and the size of maShakes.
        mArgs.muiShakeCount = 6;
        mArgs.muiCameraName = kLensName;
        // Slots 0 and 2 have an alternative, the others carry 0xFFFFFFFF in its place. Slots 5 to
        // 11 have no record, and slot 12 has one although requests for it are refused, so the
        // range test cannot pass merely because the animation is absent.
        const ShakeRecord records[] = {
            {{24, 0x5, 1}, 0, kCalm, kPaused},     {{24, 0x5, 1}, 1, 0x5101, 0xFFFFFFFF},
            {{24, 0x5, 1}, 2, 0x5102, 0x5202},     {{24, 0x5, 1}, 3, 0x5103, 0xFFFFFFFF},
            {{24, 0x5, 1}, 4, 0x5104, 0xFFFFFFFF}, {{24, 0x5, 1}, 12, 0x5112, 0xFFFFFFFF},
        };
        std::copy(std::begin(records), std::end(records), mArgs.maShakes);
        mHolderObject = Object("CameraHolder");
        gpParamBlockMgrPtr->Create(&mArgs.header, Instance(mHolderObject)->mpParamBlock);
        Instance(mHolderObject)->Constructor();
        Instance(mHolderObject)->Init();
        Instance(mHolderObject)->PostInit();
        // Clears the shared player data so that the handles found there later can only come from
        // the activation below.
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mahCameras[0] = kNoGameObjHandle;
        uint8_t on = 1;
        Send(mHolderObject, CameraMsg::kHolderActivate, &on);
        // A frame of zero length lets the holder run once without using up any shake time.
        Frame(mHolderObject, 0.0f);
        // Drops the plays made by the activation. mPlaying is kept, so the rest animations still
        // count as running.
        mPlays.clear();
    }

    void TearDown() override
    {
        // The tables live inside this fixture, so the global pointers must go back before it is
        // destroyed. They are restored before sTest is cleared, otherwise a late call would reach
        // a lambda with a null fixture.
        gpAPIAnimation = mpPreviousAnimation;
        gpAPI3dObj = mpPrevious3dObj;
        sTest = nullptr;
        CameraRig::TearDown();
    }

    CameraHolder* Holder() { return As<CameraHolder>(mHolderObject); }

    // The argument order differs from ShakeData: here the priority comes before the blend time, so
    // that the blend time can have a default.
    void Shake(uint32_t slot, uint32_t kind, float duration, uint32_t priority, float blend = 0.01f)
    {
        CameraHolder::ShakeData shake{slot, kind, duration, blend, priority};
        Send(mHolderObject, CameraHolder::kMsgShake, &shake);
    }

    // The shake animations played since the last call, as "anim/flags/transition".
    std::vector<std::string> TakeShakePlays()
    {
        std::vector<std::string> plays;
        for (const PlayRecord& play : mPlays) {
            if (play.cue != CameraHolder::kCueShake)
                continue;
            // The longest text is 8 hex digits, 8 hex digits and 3 decimal digits with two
            // separators and the terminator, 22 characters in all, so nothing is cut off.
            char text[48];
            std::snprintf(text, sizeof(text), "%X/%X/%u", play.anim, play.flags, play.transition);
            plays.push_back(text);
        }
        // Empties the whole list, including plays on other cues that were skipped above. A test
        // that wants those must read mPlays first.
        mPlays.clear();
        return plays;
    }

    // A camera object attached to a bone as the 3D-object stand-in saw it.
    struct Attach {
        GameObjHandle parent;
        GameObjHandle child;
        unsigned int bone;
    };

    // Runs a data action on the holder and returns what it posted.
    std::vector<GLPostedMessage*> RunAction(const BaseArgs* action, GameObjHandle sender)
    {
        // Passes the action to the holder directly and expects it to be reported as handled with
        // 1. The messages returned are still waiting, so callers read their payloads before they
        // call Flush.
        ActionContext context(sender, 0);
        context.mpAction = action;
        EXPECT_EQ(Holder()->HandleAction(&context), 1u);
        return Posted();
    }

    // Runs the three flush phases in ascending order, so a message posted for any of them is
    // delivered by one call.
    void Flush()
    {
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    static constexpr unsigned int kCueHandle = 0x77;
    static constexpr unsigned int kCameraBoneIndex = 7;
    static inline CameraHolderTest* sTest = nullptr;
    GLAPIAnimation mAnimationFamily;
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
    std::vector<PlayRecord> mPlays;
    // Maps each cue to its current animation. Tests also write to it to pretend that another
    // animation has taken over a cue.
    std::map<uint32_t, uint32_t> mPlaying;
    // Holds only the times of the fades, in the same order as mFadeRecords, which has the full
    // values.
    std::vector<float> mFades;
    std::vector<FadeRecord> mFadeRecords;
    std::vector<uint32_t> mStops;
    std::vector<std::pair<uint32_t, float>> mAddFactors;
    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    std::vector<Attach> mAttaches;
    std::vector<bool> mHierarchyResets;
    HolderArgs mArgs{};
    GOGameObj* mHolderObject = nullptr;
};

TEST_F(CameraHolderTest, ActivationBindsTheLensAndPlaysTheRestPoses)
{
    EXPECT_EQ(Holder()->GetCameraObject(), mLens->GetHandle());
    EXPECT_EQ(PlayerData::smPlayerInfo.mahCameras[0], mLens->GetHandle());
    EXPECT_EQ(PlayerData::smPlayerInfo.mhCameraHolder, mHolderObject->GetHandle());
    // Read from mPlaying because SetUp has already emptied mPlays.
    EXPECT_EQ(mPlaying[CameraHolder::kCueBase], kBaseAnim);
    EXPECT_EQ(mPlaying[CameraHolder::kCueShake], kCalm);
    EXPECT_EQ(CurrentState(mHolderObject), CameraHolder::kStateActive);
}

TEST_F(CameraHolderTest, HighestLiveEntryPlaysAndTheNextReturnsWhenItEnds)
{
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    // Reads as animation 0x5101, the main one of slot 1, with flags 1 for a loop and transition 1
    // for a blend. A duration of 0 sets no time limit on a loop.
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5101/1/1"});
    // Looping with an alternative: the alternative plays.
    Shake(2, CameraHolder::kKindLoop, 1.0f, 2);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5202/1/1"});
    // A lower request is stored but plays nothing while 2 is on top.
    Shake(3, 0, 0.0f, 1);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    // Uses half of the 1.0 second that the priority-2 shake lasts, so it stays on top and nothing
    // is played again.
    Frame(mHolderObject, 0.5f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    // Now 0.5 + 0.5 reaches the duration of 1.0. Entry 2 ends and the highest live entry is 1,
    // whose slot 3 request of kind 0 plays with the one-shot flags 0x10.
    Frame(mHolderObject, 0.5f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5103/10/1"}) << "entry 1 one-shot";
    EXPECT_FALSE(Holder()->GetShakeEntry(2).IsLive());

    // A priority-0 stop while 1 is live clears entry 0 and plays nothing.
    Shake(0, 0, 0.0f, 0, 0.0f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    EXPECT_FALSE(Holder()->GetShakeEntry(0).IsLive());
    EXPECT_EQ(Holder()->GetShakeEntry(0).mShake.muiSlot, 0u);
}

TEST_F(CameraHolderTest, SlotTenPlaysSlotThreeAndOutOfRangeRequestsAreIgnored)
{
    Shake(10, CameraHolder::kKindLoop, 0.0f, 1);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5103/1/1"});
    Shake(12, CameraHolder::kKindLoop, 0.0f, 2);
    // Priorities run from 0 to 2, so 3 names no entry. Together with slot 12 above, neither
    // request may play or leave a trace in entry 2.
    Shake(1, CameraHolder::kKindLoop, 0.0f, 3);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    EXPECT_FALSE(Holder()->GetShakeEntry(2).IsLive());
    // A slot without animation changes the entry and plays nothing.
    Shake(5, CameraHolder::kKindLoop, 0.0f, 2);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    // The request is valid because slot 5 lies inside the table, so it is stored even though no
    // record gives it an animation.
    EXPECT_EQ(Holder()->GetShakeEntry(2).mShake.muiSlot, 5u);
}

TEST_F(CameraHolderTest, StopReturnsToTheCalmLoop)
{
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    TakeShakePlays();
    // The kind of the stop selects the transition, not its blend time. Blend back gives transition
    // 1 here, while kind 0 below gives the cut, transition 0, although it carries the default
    // blend time of 0.01.
    Shake(0, CameraHolder::kKindBlendBack, 0.0f, 0, 0.3f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5000/1/1"});
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    TakeShakePlays();
    Shake(0, 0, 0.0f, 0);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5000/1/0"});
}

// A stop of the top entry hands the shake cue on: to the live entry below,
// or, with none left, to the calm loop as the stop asks (blended or cut).
TEST_F(CameraHolderTest, StoppingTheTopEntryPlaysTheNewTop)
{
    struct Case {
        const char* name;
        bool lowerLoop;
        uint32_t priority;
        uint32_t stopKind;
        const char* plays;
    };
    // The last case stops with kind 0 and still expects transition 1: the kind of the stop shapes
    // only the return to the calm loop, whereas a live entry below comes back with its own blend.
    const Case cases[] = {
        {"priority 1, blend back", false, 1, CameraHolder::kKindBlendBack, "5000/1/1"},
        {"priority 2, cut back", false, 2, 0, "5000/1/0"},
        {"priority 2 over a priority-0 loop", true, 2, 0, "5101/1/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lowerLoop)
            Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
        Shake(4, CameraHolder::kKindLoop, 0.0f, c.priority);
        TakeShakePlays();
        // Slot 0 means no shake, so this empties the entry of the given priority and leaves the
        // others alone.
        Shake(0, c.stopKind, 0.0f, c.priority, 0.0f);
        EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{c.plays});
        EXPECT_FALSE(Holder()->GetShakeEntry(c.priority).IsLive());
        EXPECT_EQ(Holder()->GetShakeEntry(0).IsLive(), c.lowerLoop);
        // Clears the lower loop as well, so the next case starts with no live entry.
        Shake(0, 0, 0.0f, 0, 0.0f);
        TakeShakePlays();
    }
}

// A one-shot that ends over a live loop is followed by that loop, not by
// the calm loop; with no shake left the calm loop follows.
TEST_F(CameraHolderTest, OneShotEndingOverALoopReturnsToTheLoop)
{
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    Shake(3, 0, 0.0f, 2);
    EXPECT_EQ(TakeShakePlays(), (std::vector<std::string>{"5101/1/1", "5103/10/1"}));
    // The end message works in both directions. The sender fills in the cue and the animation that
    // ended, and the holder writes into the same message what should follow, so no separate play
    // is expected.
    AnimCueEnd_MsgData end;
    end.muiCueName = CameraHolder::kCueShake;
    end.muiEndedAnim = 0x5103;
    Send(mHolderObject, CameraHolder::kMsgAnimEnd, &end);
    EXPECT_EQ(end.muiNextCue, 0x5101u);
    EXPECT_EQ(end.muiFlags, CameraHolder::kPlayLoop);
    EXPECT_EQ(end.mucTransition, CameraHolder::kTransitionBlend);
    // This is the default blend time given with the slot 1 request, which shows that the follow-up
    // uses the settings of the entry it returns to.
    EXPECT_FLOAT_EQ(end.mfTransitionTime, 0.01f);
    EXPECT_FALSE(Holder()->GetShakeEntry(2).IsLive());
    EXPECT_TRUE(Holder()->GetShakeEntry(0).IsLive());

    // Removes the loop at priority 0, so the second one-shot ends with nothing live below it and
    // the calm loop is cut in.
    Shake(0, 0, 0.0f, 0);
    Shake(3, 0, 0.0f, 1);
    AnimCueEnd_MsgData calm;
    calm.muiCueName = CameraHolder::kCueShake;
    calm.muiEndedAnim = 0x5103;
    Send(mHolderObject, CameraHolder::kMsgAnimEnd, &calm);
    EXPECT_EQ(calm.muiNextCue, kCalm);
    EXPECT_EQ(calm.muiFlags, CameraHolder::kPlayLoop);
    EXPECT_EQ(calm.mucTransition, CameraHolder::kTransitionCut);
    EXPECT_FALSE(Holder()->GetShakeEntry(1).IsLive());
}

TEST_F(CameraHolderTest, PausesNestAndTheLastRequestOfEachPriorityWins)
{
    uint8_t pause = 1;
    uint8_t resume = 0;
    Send(mHolderObject, CameraHolder::kMsgShakePause, &pause);
    Send(mHolderObject, CameraHolder::kMsgShakePause, &pause);
    // Two pauses give one play, because only the step from 0 to 1 starts the paused animation.
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5001/1/1"});
    Shake(1, CameraHolder::kKindLoop, 0.0f, 0);
    // Replaces the slot 1 request at the same priority while paused. Requests are stored during a
    // pause but not played.
    Shake(4, CameraHolder::kKindLoop, 0.0f, 0);
    // Takes the count from 2 to 1, so the holder stays paused and the stored requests remain
    // silent. The next resume reaches 0 and plays slot 4, the later of the two.
    Send(mHolderObject, CameraHolder::kMsgShakePause, &resume);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{});
    Send(mHolderObject, CameraHolder::kMsgShakePause, &resume);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5104/1/1"});
    // One resume too many: the count stays at 0 and does not wrap around, so a later pause still
    // starts from 0.
    Send(mHolderObject, CameraHolder::kMsgShakePause, &resume);
    EXPECT_EQ(Holder()->GetPauseCount(), 0u);
}

TEST_F(CameraHolderTest, ShakeLevelByDistance)
{
    GOGameObj* source = Plain(GAMEOBJ_3DOBJ, 0);
    GOGameObj* target = Plain(GAMEOBJ_3DOBJ, 0);
    struct Case {
        float distance;
        uint32_t nearLevel;
        uint32_t farLevel;
        float nearDistance;
        float farDistance;
        uint32_t level;
    };
    // The level is interpolated between the two distances and held at the ends. At 42.5 it is
    // (42.5 - 10) / (75 - 10) = 0.5 of the way from 0 to 4, which is 2. Equal distances leave no
    // span to divide by, so 10 gives the near level and 11 the far level. A result of 12 or more
    // becomes 0.
    const Case cases[] = {
        {42.5f, 0, 4, 10.0f, 75.0f, 2}, {10.0f, 0, 4, 10.0f, 75.0f, 0},  {5.0f, 0, 4, 10.0f, 75.0f, 0},
        {75.0f, 0, 4, 10.0f, 75.0f, 4}, {200.0f, 0, 4, 10.0f, 75.0f, 4}, {10.0f, 1, 4, 10.0f, 10.0f, 1},
        {11.0f, 1, 4, 10.0f, 10.0f, 4}, {0.0f, 14, 4, 10.0f, 75.0f, 0},
        // The last slot of the table, and the first level past it.
        {0.0f, 11, 4, 10.0f, 75.0f, 11}, {0.0f, 12, 4, 10.0f, 75.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        const BXVector3 pos(c.distance, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(target->GetHandle(), nullptr, nullptr, nullptr, &pos);
        // ShakeScale takes the far values before the near ones, the reverse of the case table, so
        // the order must be kept when fields are added.
        const CameraHolder::ShakeScale scale{{source->GetHandle(), PositionHelper::kuiNoBone},
                                             {target->GetHandle(), PositionHelper::kuiNoBone},
                                             c.farLevel,
                                             c.nearLevel,
                                             c.farDistance,
                                             c.nearDistance};
        EXPECT_EQ(CameraHolder::ComputeShakeByDistance(scale), c.level);
    }
}

// A distance shake with a period follows the distance while it lasts.
TEST_F(CameraHolderTest, PeriodicDistanceShakeFollowsTheDistance)
{
    GOGameObj* source = Plain(GAMEOBJ_3DOBJ, 0);
    GOGameObj* target = Plain(GAMEOBJ_3DOBJ, 0);
    const BXVector3 near(0.0f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(target->GetHandle(), nullptr, nullptr, nullptr, &near);
    CameraHolder::ShakeScaleData shake{};
    // Slot 0 is only a starting value here; the slot to play is computed from the distance.
    shake.mShake = {0, CameraHolder::kKindLoop, 0.0f, 0.01f, 0};
    shake.mScale = {{source->GetHandle(), PositionHelper::kuiNoBone},
                    {target->GetHandle(), PositionHelper::kuiNoBone},
                    4,
                    0,
                    75.0f,
                    10.0f};
    // The distance is measured again each time this much frame time has gathered.
    shake.mfPeriod = 0.1f;
    Send(mHolderObject, CameraHolder::kMsgShakeByDistance, &shake);
    // At distance 0 the level is 0: slot 0, looping kind, so its
    // alternative, cut in.
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5001/1/0"});
    EXPECT_TRUE(Holder()->GetShakeEntry(0).IsLive()) << "the distance part keeps it";
    const BXVector3 far(42.5f, 0.0f, 0.0f);
    GLAPIGameObj::SetPos(target->GetHandle(), nullptr, nullptr, nullptr, &far);
    // One frame of 0.1 completes the period. At 42.5 the level is now 2, and a looping slot 2
    // plays its alternative, 0x5202.
    Frame(mHolderObject, 0.1f);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5202/1/1"});
    // A plain request on the same priority drops the distance part.
    Shake(0, 0, 0.0f, 0);
    EXPECT_FALSE(Holder()->GetShakeEntry(0).IsLive());
}

TEST_F(CameraHolderTest, CameraAnimationEndClearsTheAnimatedFovAndTellsTheRequester)
{
    GOGameObj* manager = Manager();
    // Lets the camera manager run once, so that it has a property record for the lens before the
    // animated values are written.
    RunFrame(manager);
    CameraAnimUpdate_MsgData animated{};
    animated.muiFlags = CameraManager::kAnimFlagFov;
    animated.mfFov = 0.5f;
    CameraManager::HandleCameraAnimUpdate(animated);
    const CamProperties* lens = TheManager(manager)->GetProperties().GetRecord(0);
    ASSERT_NE(lens, nullptr);
    // Confirms that the animated field of view is really set, otherwise finding it cleared at the
    // end would prove nothing.
    ASSERT_TRUE(lens->GetEntry(CAMPROPERTY_FOV, CameraManager::kAnimatedFovPriority).IsSet());
    GOGameObj* requester = Traced("Requester", GAMEOBJ_BASE, 0);
    CameraHolder::CameraAnimRequest request{};
    request.mPlay.muiCue = 0xCA11;
    request.mPlay.muiFlags = 0;
    request.mhRequester = requester->GetHandle();
    Send(mHolderObject, CameraHolder::kMsgPlayCameraAnim, &request);
    ASSERT_FALSE(mPlays.empty());
    EXPECT_EQ(mPlays.back().cue, CameraHolder::kCueBase);
    // A request with flags 0 is a one-shot, and the holder adds 0x18 to it.
    EXPECT_EQ(mPlays.back().flags, 0x18u);
    EXPECT_EQ(Holder()->GetCameraAnim(), 0xCA11u);

    AnimCueEnd_MsgData end;
    end.muiCueName = CameraHolder::kCueBase;
    end.muiEndedAnim = 0xCA11;
    Send(mHolderObject, CameraHolder::kMsgAnimEnd, &end);
    EXPECT_EQ(end.muiNextCue, kBaseAnim);
    EXPECT_EQ(end.muiFlags, CameraHolder::kPlayLoop);
    EXPECT_EQ(Received("Requester", CameraHolder::kMsgAnimEnd), 1u);
    EXPECT_FALSE(lens->GetEntry(CAMPROPERTY_FOV, CameraManager::kAnimatedFovPriority).IsSet());

    // A stop naming an animation that no longer plays does nothing.
    mPlaying[CameraHolder::kCueBase] = 0x1234;
    float blend = 0.3f;
    mPlays.clear();
    Send(mHolderObject, CameraHolder::kMsgStopCameraAnim, &blend);
    EXPECT_TRUE(mPlays.empty());
    // Now the remembered and the playing animation agree, so the same stop message returns the cue
    // to the base animation.
    mPlaying[CameraHolder::kCueBase] = 0xCA11;
    Send(mHolderObject, CameraHolder::kMsgStopCameraAnim, &blend);
    ASSERT_EQ(mPlays.size(), 1u);
    EXPECT_EQ(mPlays[0].anim, kBaseAnim);
    EXPECT_EQ(mPlays[0].transition, CameraHolder::kTransitionStop);
    EXPECT_FLOAT_EQ(mPlays[0].blend, 0.3f);
    EXPECT_EQ(Holder()->GetCameraAnim(), kNoResourceHandle);
    ASSERT_FALSE(mFades.empty());
    // The blender fade keeps its own time of 0.2, while the blend of 0.3 from the message goes to
    // the animation play.
    EXPECT_FLOAT_EQ(mFades.back(), 0.2f);
}

// Reset puts the lens back at the origin of the holder's camera bone from
// wherever it hangs, frees the holder itself, clears the shakes and
// restarts the rest animations; it keeps the pause count.
TEST_F(CameraHolderTest, ResetPutsTheLensBackOnTheCameraBone)
{
    enum class From { OtherParent, NoParent, Holder };
    struct Case {
        const char* name;
        From from;
        size_t attaches;
    };
    const Case cases[] = {
        {"other parent", From::OtherParent, 1},
        {"no parent", From::NoParent, 1},
        {"already on the holder", From::Holder, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GOGameObj* other = Plain(GAMEOBJ_3DOBJ, 0);
        // Detaches the lens first, so each case begins from the same place whatever the previous
        // one left behind.
        GLAPIGameObj::LeaveParent(mLens->GetHandle(), nullptr);
        if (c.from == From::OtherParent)
            other->AddChild(mLens);
        if (c.from == From::Holder)
            mHolderObject->AddChild(mLens);
        GOGameObj* carrier = Plain(GAMEOBJ_3DOBJ, 0);
        // Gives the holder a parent of its own, so that the check for no parent after the reset
        // has something to prove.
        carrier->AddChild(mHolderObject);
        const BXVector3 away(3.0f, 4.0f, 5.0f);
        const BXVector3 side(1.0f, 0.0f, 0.0f);
        // Moves and turns the lens away from the pose expected after the reset, so that a reset
        // which left it alone would fail.
        GLAPIGameObj::SetPos(mLens->GetHandle(), nullptr, &side, &side, &away);
        Shake(1, CameraHolder::kKindLoop, 0.0f, 1);
        uint8_t pause = 1;
        Send(mHolderObject, CameraHolder::kMsgShakePause, &pause);
        // Preparing the case can itself cause recorded calls, so the lists are emptied just before
        // the reset.
        mAttaches.clear();
        mHierarchyResets.clear();
        mPlays.clear();

        Send(mHolderObject, CameraMsg::kReset, nullptr);

        ASSERT_EQ(mAttaches.size(), c.attaches);
        if (c.attaches != 0) {
            EXPECT_EQ(mAttaches[0].parent, mHolderObject->GetHandle());
            EXPECT_EQ(mAttaches[0].child, mLens->GetHandle());
            EXPECT_EQ(mAttaches[0].bone, kCameraBoneIndex);
        }
        const GameObjHandle parent = GLAPIGameObj::GetParent(mLens->GetHandle(), nullptr);
        EXPECT_NE(parent, other->GetHandle()) << "the lens left its other parent";
        if (c.from == From::Holder) {
            EXPECT_EQ(parent, mHolderObject->GetHandle());
        }
        EXPECT_EQ(GLAPIGameObj::GetParent(mHolderObject->GetHandle(), nullptr), kNoGameObjHandle);
        EXPECT_EQ(mHierarchyResets, std::vector<bool>{false});
        BXVector3 up, front, pos;
        GLAPIGameObj::GetPos(mLens->GetHandle(), nullptr, nullptr, &up, &front, &pos);
        EXPECT_NEAR(pos.Length(), 0.0f, 1e-6f);
        EXPECT_NEAR(up.y, 1.0f, 1e-6f);
        EXPECT_NEAR(front.z, 1.0f, 1e-6f);
        EXPECT_FALSE(Holder()->GetShakeEntry(1).IsLive());
        EXPECT_EQ(Holder()->GetPauseCount(), 1u) << "reset keeps the pause count";
        ASSERT_EQ(mPlays.size(), 2u);
        // The base cue restarts before the shake cue. The shake cue gets the calm loop and not the
        // paused one, even though the pause count is still 1.
        EXPECT_EQ(mPlays[0].cue, CameraHolder::kCueBase);
        EXPECT_EQ(mPlays[0].anim, kBaseAnim);
        EXPECT_EQ(mPlays[1].cue, CameraHolder::kCueShake);
        EXPECT_EQ(mPlays[1].anim, kCalm);
        for (const PlayRecord& play : mPlays) {
            EXPECT_EQ(play.flags, CameraHolder::kPlayLoop);
            EXPECT_EQ(play.transition, CameraHolder::kTransitionCut);
            EXPECT_FLOAT_EQ(play.blend, 0.0f);
        }
        // Undoes the pause of this case, since the reset keeps the count and the next case would
        // otherwise find 2.
        uint8_t resume = 0;
        Send(mHolderObject, CameraHolder::kMsgShakePause, &resume);
    }
}

// The second cue: a one-shot gets the end flags, a loop keeps its flags;
// the request's transition, blend and start time pass through. Stop and the
// add factor reach the second cue only.
TEST_F(CameraHolderTest, SecondCuePlaysStopsAndTakesTheAddFactor)
{
    struct Case {
        uint32_t flags;
        uint32_t expected;
    };
    // The end flags are added to whatever a one-shot already has: 0 becomes 0x18 and 0x2 becomes
    // 0x2 | 0x18 = 0x1A. A loop is passed on unchanged.
    const Case cases[] = {{0, 0x18}, {CameraHolder::kPlayLoop, CameraHolder::kPlayLoop}, {0x2, 0x1A}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        mPlays.clear();
        CameraHolder::CameraAnimRequest request{};
        request.mPlay.muiCue = 0x5EC0;
        request.mPlay.muiFlags = c.flags;
        request.mPlay.mucTransition = CameraHolder::kTransitionBlend;
        request.mPlay.mfTransitionTime = 0.25f;
        request.mPlay.mfStartTime = 0.5f;
        // Names the wrong cue on purpose. The holder must replace it in the caller's own request,
        // as checked below, and leave the base cue alone.
        request.mGet.muiNameCRC = CameraHolder::kCueBase;
        Send(mHolderObject, CameraHolder::kMsgPlaySecondAnim, &request);
        ASSERT_EQ(mPlays.size(), 1u);
        EXPECT_EQ(mPlays[0].cue, CameraHolder::kCueSecond);
        EXPECT_EQ(mPlays[0].anim, 0x5EC0u);
        EXPECT_EQ(mPlays[0].flags, c.expected);
        EXPECT_EQ(mPlays[0].transition, CameraHolder::kTransitionBlend);
        EXPECT_FLOAT_EQ(mPlays[0].blend, 0.25f);
        EXPECT_FLOAT_EQ(mPlays[0].start, 0.5f);
        EXPECT_EQ(request.mGet.muiNameCRC, CameraHolder::kCueSecond);
        EXPECT_EQ(Holder()->GetCameraAnim(), kNoResourceHandle) << "not a camera animation of the base cue";
    }
    Send(mHolderObject, CameraHolder::kMsgStopSecondAnim, nullptr);
    EXPECT_EQ(mStops, std::vector<uint32_t>{CameraHolder::kCueSecond});
    // The holder takes the factor from the fifth float. The other four hold 9.0, so reading the
    // wrong position would show up.
    float factor[5] = {9.0f, 9.0f, 9.0f, 9.0f, 0.75f};
    Send(mHolderObject, CameraHolder::kMsgSecondAddFactor, factor);
    ASSERT_EQ(mAddFactors.size(), 1u);
    EXPECT_EQ(mAddFactors[0].first, CameraHolder::kCueSecond);
    EXPECT_FLOAT_EQ(mAddFactors[0].second, 0.75f);
}

// Blender fade: -1 names the tree's blender; while a camera animation's
// cue handle is recorded the fade goes to that cue's blender.
TEST_F(CameraHolderTest, BlenderFadeNamesTheBlenderAndTheCue)
{
    struct FadePayload {
        uint32_t muiBlender;
        BlenderFadeParams mFade;
    };
    // The payload is handed over as raw memory, so the blender id of 4 bytes must be followed
    // directly by 20 bytes of fade values, without padding.
    static_assert(sizeof(FadePayload) == 24);
    struct Case {
        const char* name;
        uint32_t blender;
        bool cameraAnim;
        uint32_t tree;
        uint32_t expectedBlender;
    };
    const Case cases[] = {
        {"tree blender", 0xFFFFFFFF, false, 0, CameraHolder::kBlenderId},
        {"named blender", 0x1234, false, 0, 0x1234},
        {"camera animation", 0xFFFFFFFF, true, kCueHandle, CameraHolder::kBlenderId},
        {"camera animation, named blender", 0x1234, true, kCueHandle, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cameraAnim) {
            CameraHolder::CameraAnimRequest request{};
            request.mPlay.muiCue = 0xCA11;
            Send(mHolderObject, CameraHolder::kMsgPlayCameraAnim, &request);
        }
        // Starting a camera animation may fade a blender too, so the list is emptied after it and
        // holds just the requested fade.
        mFadeRecords.clear();
        FadePayload payload{c.blender, {}};
        payload.mFade.muiFlags = 0x3000000;
        payload.mFade.mfTarget = 0.4f;
        payload.mFade.mfTime = 0.6f;
        Send(mHolderObject, CameraHolder::kMsgBlenderFade, &payload);
        ASSERT_EQ(mFadeRecords.size(), 1u);
        EXPECT_EQ(mFadeRecords[0].tree, c.tree);
        EXPECT_EQ(mFadeRecords[0].blender, c.expectedBlender);
        EXPECT_EQ(mFadeRecords[0].flags, 0x3000000u);
        EXPECT_FLOAT_EQ(mFadeRecords[0].target, 0.4f);
        EXPECT_FLOAT_EQ(mFadeRecords[0].time, 0.6f);
        if (c.cameraAnim) {
            // Stopping the camera animation forgets its cue handle.
            mPlaying[CameraHolder::kCueBase] = 0xCA11;
            // The stop also works without a blend time. It has to happen in each animated case, or
            // the recorded handle would carry over into the next one.
            Send(mHolderObject, CameraHolder::kMsgStopCameraAnim, nullptr);
        }
    }
}

// The four shake actions post their request to the holder named in the
// player data for the next flush; what arrives plays as a shake.
TEST_F(CameraHolderTest, ShakeActionsPostTheirRequests)
{
    PlayerData::smPlayerInfo.mhCameraHolder = mHolderObject->GetHandle();
    GOGameObj* sender = Plain(GAMEOBJ_3DOBJ, 0);
    // Finds the message with the given id and expects exactly one. It returns null when there is
    // none, so callers assert on the pointer before they use it.
    const auto one = [](const std::vector<GLPostedMessage*>& posted, uint32_t id) -> const GLPostedMessage* {
        const GLPostedMessage* found = nullptr;
        size_t count = 0;
        for (const GLPostedMessage* message : posted)
            if (message->muiId == id) {
                found = message;
                ++count;
            }
        EXPECT_EQ(count, 1u);
        return found;
    };

    // Start: {slot, kind, duration, 0.01, priority}.
    struct {
        // Four values of 4 bytes follow the 12-byte header, which gives the size of 28 in the
        // header. The action has no blend time; the holder supplies 0.01.
        BaseArgs header;
        uint32_t slot, kind;
        float duration;
        uint32_t priority;
    } start{{28, CameraHolder::kActionStartShake, 1}, 2, CameraHolder::kKindLoop, 1.5f, 1};
    const GLPostedMessage* posted = one(RunAction(&start.header, sender->GetHandle()), CameraHolder::kMsgShake);
    ASSERT_NE(posted, nullptr);
    EXPECT_EQ(posted->mhTarget, mHolderObject->GetHandle());
    // The length is asserted before the payload is read as ShakeData, because the cast itself
    // checks nothing.
    ASSERT_EQ(posted->muiLength, sizeof(CameraHolder::ShakeData));
    const auto* shake = static_cast<const CameraHolder::ShakeData*>(posted->mpPayload);
    EXPECT_EQ(shake->muiSlot, 2u);
    EXPECT_EQ(shake->muiKind, CameraHolder::kKindLoop);
    EXPECT_FLOAT_EQ(shake->mfDuration, 1.5f);
    EXPECT_FLOAT_EQ(shake->mfBlendTime, 0.01f);
    EXPECT_EQ(shake->muiPriority, 1u);
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{}) << "applied at the flush";
    Flush();
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5202/1/1"});
    EXPECT_FLOAT_EQ(Holder()->GetShakeEntry(1).mShake.mfDuration, 1.5f);

    // Custom: slot 9's main animation first, then {9, kind, 0, 0.01, priority}.
    struct {
        // Here the animation lies between kind and priority, so this layout is not a shortened
        // form of the start action.
        BaseArgs header;
        uint32_t kind, anim, priority;
    } custom{{24, CameraHolder::kActionCustomShake, 1}, 0, 0x5999, 2};
    const std::vector<GLPostedMessage*> customPosts = RunAction(&custom.header, sender->GetHandle());
    ASSERT_EQ(customPosts.size(), 2u);
    // The animation must arrive before the shake. The shake plays whatever the custom slot holds
    // at that moment, so in the other order 0x5999 would not be the one that starts.
    EXPECT_EQ(customPosts[0]->muiId, CameraHolder::kMsgCustomShakeAnim);
    EXPECT_EQ(customPosts[1]->muiId, CameraHolder::kMsgShake);
    Flush();
    EXPECT_EQ(TakeShakePlays(), std::vector<std::string>{"5999/10/1"});
    EXPECT_EQ(Holder()->GetShakeEntry(2).mShake.muiSlot, CameraHolder::kSlotCustom);
    EXPECT_FLOAT_EQ(Holder()->GetShakeEntry(2).mShake.mfDuration, 0.0f);

    // Stop: {0, kind, duration, blend 0, priority}.
    struct {
        BaseArgs header;
        // Priority comes before kind in this action, the reverse of the start action and of
        // ShakeData.
        uint32_t priority, kind;
        float duration;
    } stop{{24, CameraHolder::kActionStopShake, 1}, 2, CameraHolder::kKindBlendBack, 0.0f};
    posted = one(RunAction(&stop.header, sender->GetHandle()), CameraHolder::kMsgShake);
    ASSERT_NE(posted, nullptr);
    shake = static_cast<const CameraHolder::ShakeData*>(posted->mpPayload);
    EXPECT_EQ(shake->muiSlot, CameraHolder::kSlotNoShake);
    EXPECT_EQ(shake->muiKind, CameraHolder::kKindBlendBack);
    EXPECT_FLOAT_EQ(shake->mfBlendTime, 0.0f);
    EXPECT_EQ(shake->muiPriority, 2u);
    Flush();
    // The stop empties the top entry.
    EXPECT_FALSE(Holder()->GetShakeEntry(2).IsLive());

    // By distance: -1 names the hero as source and the sender as target;
    // a named object is found among all types, its bone by hash.
    GOGameObj* named = Plain(GAMEOBJ_3DOBJ, 0x7A7A0001);
    // Twelve values of 4 bytes after the 12-byte header make the 60 given as the size. The near
    // values come first here, while the posted ShakeScale has the far ones first.
    struct DistanceArgs {
        BaseArgs header;
        uint32_t source, target;
        float nearDistance, farDistance, period;
        uint32_t nearLevel, farLevel;
        float duration;
        uint32_t priority, sourceBone, targetBone, kind;
    };
    struct DistanceCase {
        const char* name;
        uint32_t source;
        uint32_t target;
        uint32_t targetBone;
        GameObjHandle sourceObject;
        GameObjHandle targetObject;
        uint32_t targetBoneIndex;
    };
    // Each object is looked up only when its id is not -1, and likewise each bone. The second case
    // names the same object on both sides but a bone only for the target, so the source must still
    // come out without a bone.
    const DistanceCase cases[] = {
        {"defaults", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, mHero->GetHandle(), sender->GetHandle(),
         PositionHelper::kuiNoBone},
        {"named", 0x7A7A0001, 0x7A7A0001, CameraHolder::kCameraBone, named->GetHandle(), named->GetHandle(),
         kCameraBoneIndex},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Delivers what the previous case posted, so that the search by id finds only the message
        // of this case.
        Flush();
        DistanceArgs distance{{60, CameraHolder::kActionStartShakeByDistance, 1},
                              c.source,
                              c.target,
                              10.0f,
                              75.0f,
                              0.25f,
                              0,
                              4,
                              2.0f,
                              1,
                              0xFFFFFFFF,
                              c.targetBone,
                              CameraHolder::kKindLoop};
        posted = one(RunAction(&distance.header, sender->GetHandle()), CameraHolder::kMsgShakeByDistance);
        ASSERT_NE(posted, nullptr);
        ASSERT_EQ(posted->muiLength, sizeof(CameraHolder::ShakeScaleData));
        const auto* data = static_cast<const CameraHolder::ShakeScaleData*>(posted->mpPayload);
        // The posted request carries slot 0, because the level depends on the distance and is
        // worked out when the holder receives it.
        EXPECT_EQ(data->mShake.muiSlot, CameraHolder::kSlotNoShake);
        EXPECT_EQ(data->mShake.muiKind, CameraHolder::kKindLoop);
        EXPECT_FLOAT_EQ(data->mShake.mfDuration, 2.0f);
        EXPECT_FLOAT_EQ(data->mShake.mfBlendTime, 0.01f);
        EXPECT_EQ(data->mShake.muiPriority, 1u);
        EXPECT_EQ(data->mScale.mSource.mhObject, c.sourceObject);
        EXPECT_EQ(data->mScale.mSource.muiBone, PositionHelper::kuiNoBone);
        EXPECT_EQ(data->mScale.mTarget.mhObject, c.targetObject);
        EXPECT_EQ(data->mScale.mTarget.muiBone, c.targetBoneIndex);
        EXPECT_EQ(data->mScale.muiFarLevel, 4u);
        EXPECT_EQ(data->mScale.muiNearLevel, 0u);
        EXPECT_FLOAT_EQ(data->mScale.mfFarDistance, 75.0f);
        EXPECT_FLOAT_EQ(data->mScale.mfNearDistance, 10.0f);
        EXPECT_FLOAT_EQ(data->mfPeriod, 0.25f);
        // The gathered time starts at 0, so the first new measurement is due after one full
        // period.
        EXPECT_FLOAT_EQ(data->mfAccumulator, 0.0f);
    }
}

} // namespace

} // namespace CameraHolderTest_cpp
