// The 3D effect object's fade timelines (traced frame by frame), its show
// and hide action lists, the modules its parameter blocks set up, and the
// splash on the camera.
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Util/EffectCopies.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "FXEmitterFixture.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/Objects/FX3dObj.h"
#include "Gamelogic/Common/FX/Objects/FXSplashOnCamera.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace FX3dObjTest_cpp {

namespace {

constexpr uint32_t kName = 0x3D0;
// Stands for an object without a name as well as for an absent animation or bone in the records
// below.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kShownName = 0x5A;
constexpr uint32_t kHiddenName = 0x5B;
constexpr uint32_t kShowAction = 0x7001;
constexpr uint32_t kHideAction = 0x7002;
// A quarter is exact in binary floating point, so phase times such as 0.25, 0.5 and 1.0 add up
// without rounding and the timelines can be compared as text.
constexpr float kStep = 0.25f;

// Builds effect objects on hand-written records and drives them one frame at a time. Two named
// targets receive the show and hide actions, so counting their messages tells how often a list
// ran. The records and blocks are kept in members of the fixture because the objects are given
// pointers into them.
class FX3dObjTest : public UtilityObjFixture {
protected:
    // The engine API is a table of plain function pointers, so the replacement lambdas can capture
    // nothing and reach the fixture through this pointer. SetUp fills it and TearDown clears it; a
    // replaced entry called outside that span would dereference null.
    static FX3dObjTest*& Self()
    {
        static FX3dObjTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Self() = this;
        TestLogicClasses::Add("FX3dObj", &GLInstanciateFX3dObj);
        TestLogicClasses::Add("FXSplashOnCamera", &GLInstanciateFXSplashOnCamera);
        mSaved3d = gpAPI3dObj;
        // The table is copied first, so the entries not replaced below keep working as the base
        // fixture left them.
        m3d = *gpAPI3dObj;
        // Read at call time, so a test can set mfOpacity before the fade-out that starts from it.
        m3d.GetObjectOpacity = [](GameObjHandle, GetObjParams*) { return Self()->mfOpacity; };
        m3d.SetRenderCamMask = [](GameObjHandle, GetObjParams*, uint32_t mask) { Self()->muiMask = mask; };
        gpAPI3dObj = &m3d;
        // Saved by value because the splash tests overwrite the cameras and the hero in this
        // global.
        mSavedPlayer = PlayerData::smPlayerInfo;
        mShown = Named("Shown", kShownName);
        mHidden = Named("Hidden", kHiddenName);
    }

    void TearDown() override
    {
        // The arrays belong to mArrays, so the objects let go of them before the base fixture
        // tears the objects down.
        for (GOGameObj* object : mWithBlocks)
            object->paramBlocks = nullptr;
        UtilityObjFixture::TearDown();
        // The data belongs to a record in mBlockRecords; the block gives up its pointer before it
        // is destroyed.
        for (GLParamBlock& block : mBlocks)
            block.mpData = nullptr;
        // Restored after the base teardown, so objects that call the API while they go still reach
        // the replaced table, with Self() set.
        gpAPI3dObj = mSaved3d;
        PlayerData::smPlayerInfo = mSavedPlayer;
        Self() = nullptr;
    }

    // Registers the object's handle under its hash as well as setting the hash, so that a record
    // holding just the hash can find the object.
    GOGameObj* Named(const char* name, uint32_t crc)
    {
        GOGameObj* object = Built(name);
        object->nameCrc = crc;
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, crc, object->GetHandle());
        return object;
    }

    // With the default flag the object follows the time scale. Each action list holds one entry
    // with its own target, so one run of the show list adds exactly one message to "Shown", and
    // one run of the hide list adds one to "Hidden".
    static FXRecord Args(float fadeIn, float hold, float fadeOut, bool followTimeScale = true)
    {
        FXRecord r(0x3D, 44);
        r.F(FX3dObj::kArgFadeIn, fadeIn).F(FX3dObj::kArgHold, hold).F(FX3dObj::kArgFadeOut, fadeOut);
        r.U(FX3dObj::kArgAnimation, kNoName).U(FX3dObj::kArgFollowTimeScale, followTimeScale ? 1 : 0);
        r.Actions(FX3dObj::kArgShowActions, {{kShownName, kShowAction}});
        r.Actions(FX3dObj::kArgHideActions, {{kHiddenName, kHideAction}});
        return r;
    }

    // Builds and initialises an object of the class on the record; named
    // unless name is -1; with the parameter blocks given.
    GOGameObj* Make(const char* className, const FXRecord& args, uint32_t name = kName,
                    const std::vector<FXRecord>& blocks = {})
    {
        // A deque leaves earlier elements where they are on push_back, so pointers into the record
        // of one object stay valid when a later Make adds another.
        mArgs.push_back(args);
        GOGameObj* object = Object(className);
        // The name decides how the effect ends: a named object is deactivated after its fade-out,
        // one with kNoName is removed.
        object->nameCrc = name;
        if (!blocks.empty()) {
            for (const FXRecord& record : blocks) {
                mBlockRecords.push_back(record);
                mBlocks.emplace_back();
                // The pointer is taken from the stored copy, not from the caller's record, which
                // may be a temporary.
                mBlocks.back().mpData = const_cast<BaseArgs*>(mBlockRecords.back().Args());
                mPointers.push_back(&mBlocks.back());
            }
            mArrays.emplace_back();
            mArrays.back().muiCount = uint32_t(blocks.size());
            if (blocks.size() == 1)
                mArrays.back().mpBlock = mPointers.back();
            else
                mArrays.back().mppBlocks = &mPointers[mPointers.size() - blocks.size()];
            object->paramBlocks = &mArrays.back();
            mWithBlocks.push_back(object);
        }
        // The record and the object's blocks have to be in place before the three life-cycle
        // calls, which run in this order and set the object up from them.
        gpParamBlockMgrPtr->Create(mArgs.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        // Delivers what set-up posted, so the message counts are up to date when the test takes
        // over.
        Flush();
        return object;
    }

    // Runs the three flush phases in order, so that one call delivers a message waiting for any of
    // them.
    void Flush()
    {
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    // One engine frame in small: timers, then the logic, then the posted messages. A killed object
    // is no longer touched, but the queue is still emptied.
    void Step(GOGameObj* object, float dt)
    {
        if (!Killed(object)) {
            object->UpdateTimers(dt);
            // Asked after the timers, so a timer that switches the object off also stops its logic
            // in the same frame.
            if (GLAPIGameObj::IsActive(object->GetHandle(), nullptr))
                Frame(object, dt);
        }
        Flush();
    }

    static FX3dObj* Obj(GOGameObj* object) { return As<FX3dObj>(object); }

    // The orientation is unrotated, so an offset to the right, up or forward of a placed object is
    // a plain offset in x, y or z.
    static void Place(GOGameObj* object, const BUVector3& position)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(0.0f, 0.0f, 1.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &position);
    }

    static BUVector3 PosOf(GOGameObj* object)
    {
        BUVector3 p;
        GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, nullptr, &p);
        return p;
    }

    // "frame: state fade time active shown hidden" per frame.
    std::vector<std::string> Timeline(GOGameObj* object, int frames)
    {
        // Frame numbers start again at 1 on each call, while the shown and hidden counts run on
        // from the object's set-up.
        std::vector<std::string> lines;
        for (int frame = 1; frame <= frames; ++frame) {
            Step(object, kStep);
            char line[128];
            // Checked before the state is read, since a killed object must not be asked for its
            // fade or phase time.
            if (Killed(object)) {
                std::snprintf(line, sizeof(line), "%d: removed", frame);
            } else {
                std::snprintf(line, sizeof(line), "%d: state %u fade %.3f time %.3f active %d shown %zu hidden %zu",
                              frame, CurrentState(object), Obj(object)->GetFade(), Obj(object)->GetPhaseTime(),
                              GLAPIGameObj::IsActive(object->GetHandle(), nullptr) ? 1 : 0,
                              Received("Shown", TriggerUtil::kMsgDoAction),
                              Received("Hidden", TriggerUtil::kMsgDoAction));
            }
            lines.push_back(line);
        }
        return lines;
    }

    API3dObj* mSaved3d = nullptr;
    API3dObj m3d{};
    PlayerDataInfo mSavedPlayer;
    float mfOpacity = 1.0f;
    uint32_t muiMask = 0;
    GOGameObj* mShown = nullptr;
    GOGameObj* mHidden = nullptr;
    // Storage behind the pointers handed to objects and blocks; entries are added during a test
    // and not removed until the fixture is destroyed.
    std::deque<FXRecord> mArgs;
    std::deque<FXRecord> mBlockRecords;
    std::deque<GLParamBlock> mBlocks;
    std::deque<GLParamBlock*> mPointers;
    std::deque<GLParamBlockArray> mArrays;
    std::vector<GOGameObj*> mWithBlocks;
};

// A named object runs through its three phases by itself. The hidden count stays 0 to the end,
// because a timeline that simply runs out does not send the hide actions.
TEST_F(FX3dObjTest, FadesInHoldsAndFadesOutThenANamedObjectDeactivates)
{
    GOGameObj* object = Make("FX3dObj", Args(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Received("Shown", TriggerUtil::kMsgDoAction), 1u) << "shown when activated";
    // The fade-in counts up: 0.25 of 0.5 gives fade 0.5, then 1. The hold counts down from 0.5
    // through 0.25 and 0 to -0.25, and the phase changes on the frame after the time has dropped
    // below zero. The fade-out counts down too, 0.25 of 0.5 giving 0.5, and the object is inactive
    // one frame after reaching 0.
    const std::vector<std::string> expected = {
        "1: state 0 fade 0.500 time 0.250 active 1 shown 1 hidden 0",
        "2: state 0 fade 1.000 time 0.500 active 1 shown 1 hidden 0",
        "3: state 1 fade 1.000 time 0.250 active 1 shown 1 hidden 0",
        "4: state 1 fade 1.000 time 0.000 active 1 shown 1 hidden 0",
        "5: state 1 fade 1.000 time -0.250 active 1 shown 1 hidden 0",
        "6: state 2 fade 0.500 time 0.250 active 1 shown 1 hidden 0",
        "7: state 2 fade 0.000 time 0.000 active 1 shown 1 hidden 0",
        "8: state 65535 fade 0.000 time 0.000 active 0 shown 1 hidden 0",
    };
    EXPECT_EQ(Timeline(object, 8), expected);
}

// With a fade-in of 0 the first frame is already fully visible, though still in state 0. A hold of
// 0 has no end of its own: the time goes on falling below zero, where a hold of 0.5 would have
// ended.
TEST_F(FX3dObjTest, NoFadeInReachesHoldAtOnceAndNoHoldWaitsForHide)
{
    GOGameObj* object = Make("FX3dObj", Args(0.0f, 0.0f, 0.5f));
    std::vector<std::string> lines = Timeline(object, 3);
    EXPECT_EQ(lines[0], "1: state 0 fade 1.000 time 0.250 active 1 shown 1 hidden 0");
    EXPECT_EQ(lines[2], "3: state 1 fade 1.000 time -0.500 active 1 shown 1 hidden 0") << "held until hidden";

    // Hides the object the way an action list of another object would, through a deactivate action
    // instead of a direct message.
    ActionContext hide(kNoGameObjHandle, 0);
    FXRecord action(BaseLogic::kActionDeactivate, 12);
    hide.mpAction = action.Args();
    EXPECT_EQ(Send(object, BaseLogic::kMsgDoAction, &hide), 1u);
    lines = Timeline(object, 4);
    // The first frame is already a fade-out at 0.25 of 0.5, and its flush delivers the hide
    // action. The hidden count stays at 1 in the later frames, so reaching the end does not send
    // the list a second time.
    const std::vector<std::string> expected = {
        "1: state 2 fade 0.500 time 0.250 active 1 shown 1 hidden 1",
        "2: state 2 fade 0.000 time 0.000 active 1 shown 1 hidden 1",
        "3: state 65535 fade 0.000 time 0.000 active 0 shown 1 hidden 1",
        "4: state 65535 fade 0.000 time 0.000 active 0 shown 1 hidden 1",
    };
    EXPECT_EQ(lines, expected);
}

// The fade-out starts from the opacity the engine reports: 0.5 of a fade of 1.0 leaves 0.5 to run.
// One step of 0.25 gives time 0.25 and fade 0.25, the next gives 0. Without a name the object is
// then removed, not deactivated.
TEST_F(FX3dObjTest, FadeOutFromHalfOpacityTakesHalfTheTimeAndACopyGoes)
{
    mfOpacity = 0.5f;
    GOGameObj* object = Make("FX3dObj", Args(0.0f, 0.25f, 1.0f), kNoName);
    const std::vector<std::string> expected = {
        "1: state 0 fade 1.000 time 0.250 active 1 shown 1 hidden 0",
        "2: state 1 fade 1.000 time 0.000 active 1 shown 1 hidden 0",
        "3: state 1 fade 1.000 time -0.250 active 1 shown 1 hidden 0",
        "4: state 2 fade 0.250 time 0.250 active 1 shown 1 hidden 0",
        "5: state 2 fade 0.000 time 0.000 active 1 shown 1 hidden 0",
        "6: removed",
    };
    EXPECT_EQ(Timeline(object, 6), expected);
}

TEST_F(FX3dObjTest, MessagesShowHideAndRestart)
{
    // All times are 0, so changes come from the messages sent here. Make itself has already sent
    // the show actions once, which is why the first explicit show brings that count to 2.
    GOGameObj* object = Make("FX3dObj", Args(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Send(object, FX3dObj::kMsgHide, nullptr), 1u);
    Flush();
    EXPECT_EQ(muiMask, 0u);
    EXPECT_EQ(Received("Hidden", TriggerUtil::kMsgDoAction), 1u);
    EXPECT_NE(Instance(object)->GetLogic()->GetNextState(FX3dObj::SLOT_STATES), uint32_t(FX3dObj::STATE_FADE_OUT))
        << "hiding the render mask keeps the phase";
    EXPECT_EQ(Send(object, FX3dObj::kMsgShow, nullptr), 1u);
    Flush();
    EXPECT_EQ(Received("Shown", TriggerUtil::kMsgDoAction), 2u);
    // Unlike the hide message above, this one ends the phase as well as sending the hide actions.
    EXPECT_EQ(Send(object, FX3dObj::kMsgDeActivate, nullptr), 1u);
    Flush();
    EXPECT_EQ(Received("Hidden", TriggerUtil::kMsgDoAction), 2u);
    // Two frames are needed even for a fade-out of length 0: one spent in the fade-out state and
    // one to leave it.
    Step(object, kStep);
    Step(object, kStep);
    EXPECT_FALSE(GLAPIGameObj::IsActive(object->GetHandle(), nullptr));
    // Restart brings back an object that is already inactive and sends the show actions a third
    // time.
    EXPECT_EQ(Send(object, FX3dObj::kMsgRestart, nullptr), 1u);
    Flush();
    EXPECT_TRUE(GLAPIGameObj::IsActive(object->GetHandle(), nullptr));
    EXPECT_EQ(Received("Shown", TriggerUtil::kMsgDoAction), 3u);
}

// A chaining block with the given number of material entries.
FXRecord ChainingBlock(uint32_t entries)
{
    constexpr uint32_t kEntryStride = 56;
    FXRecord block(FXMatAnimChainingModule::kBlockType, 16);
    // Each entry is 56 bytes, or 14 zeroed words, so two entries append 28 words, the second
    // starting 56 bytes after the first.
    const uint32_t first = block.Append(std::vector<uint32_t>(entries * kEntryStride / 4, 0));
    // Every entry begins with its own stride, as the surface sets in level data do; the remaining
    // words stay zero.
    for (uint32_t i = 0; i < entries; ++i)
        block.U(first + i * kEntryStride, kEntryStride).U(first + i * kEntryStride + 4, 0xB0);
    block.Array(FXMatAnimChainingModule::kArgEntries, first, entries);
    return block;
}

TEST_F(FX3dObjTest, ParameterBlocksSetUpTheModulesAndTheOrientationRunsWhileVisible)
{
    using Orientation = ParamDescBlocks::FXModuleWorldOrientationArgs;
    FXRecord orientation(FXModuleWorldOrientation::kBlockType, 32);
    orientation.U(Orientation::kReference, kShownName).U(Orientation::kBone, kNoName);
    orientation.F(Orientation::kOffsetRight, 0.0f).F(Orientation::kOffsetUp, 1.0f).F(Orientation::kOffsetForward, 2.0f);
    Place(mShown, BUVector3(5.0f, 0.0f, 0.0f));
    // A block of a type neither module here uses comes first, to check that it does not stop the
    // later ones from being read.
    FXRecord other(0x1234, 16);
    GOGameObj* object = Make("FX3dObj", Args(0.0f, 0.25f, 0.0f), kName, {other, ChainingBlock(2), orientation});
    EXPECT_EQ(Obj(object)->GetMatAnimModule().GetChain().GetEntryCount(), 2u);
    EXPECT_EQ(Obj(object)->GetWorldOrientationModule().GetReference(), mShown->GetHandle());
    // The object follows its reference at the offset while it is visible.
    Step(object, kStep);
    // The reference stands unrotated at (5, 0, 0), so the offsets 0 right, 1 up and 2 forward give
    // (5, 1, 2).
    EXPECT_EQ(PosOf(object).x, 5.0f);
    EXPECT_EQ(PosOf(object).y, 1.0f);
    EXPECT_EQ(PosOf(object).z, 2.0f);
    Place(mShown, BUVector3(6.0f, 0.0f, 0.0f));
    Step(object, kStep);
    EXPECT_EQ(PosOf(object).x, 6.0f);
    // Called for its steps alone. With a hold of 0.25 these four frames, after the two above,
    // carry the object past its fade-out.
    Timeline(object, 4);
    EXPECT_FALSE(GLAPIGameObj::IsActive(object->GetHandle(), nullptr));
    Place(mShown, BUVector3(9.0f, 0.0f, 0.0f));
    // Frame is called directly because Step skips an inactive object, which would let the check
    // below pass without testing anything.
    Frame(object, kStep);
    Flush();
    EXPECT_EQ(PosOf(object).x, 6.0f) << "stopped when faded out";
}

TEST_F(FX3dObjTest, AnObjectThatIgnoresTimeScaleTakesItsChildrenAlong)
{
    GOGameObj* child = Built("Child");
    GOGameObj* object = Make("FX3dObj", Args(0.0f, 0.0f, 0.0f, false));
    // The child hung after the set-up still follows; re-reading the record applies it.
    GLAPIGameObj::AddChild(object->GetHandle(), nullptr, child->GetHandle(), nullptr);
    EXPECT_FALSE(GLAPIGameObj::GetScaleWithEngine(object->GetHandle(), nullptr));
    // Still true at this point: hanging the child does not hand on the parent's setting by itself.
    EXPECT_TRUE(GLAPIGameObj::GetScaleWithEngine(child->GetHandle(), nullptr));
    EXPECT_EQ(Send(object, FX3dObj::kMsgReInit, nullptr), 1u);
    EXPECT_FALSE(GLAPIGameObj::GetScaleWithEngine(child->GetHandle(), nullptr));
}

constexpr uint32_t kSplashTemplate = 0x5E;
constexpr uint32_t kTriggerName = 0x7B;

// Adds a camera, a hero, a trigger and a counted effect template. The hero starts 10 units from
// the trigger, outside the distance of 2 in the record, so a test has to move him, send a message
// or run an action to get a splash.
class FXSplashOnCameraTest : public FX3dObjTest {
protected:
    void SetUp() override
    {
        FX3dObjTest::SetUp();
        mCopies.Install();
        mTemplate = EffectCopies::Template(kSplashTemplate, GAMEOBJ_BASE);
        mCamera = Named("Camera", 0xCA);
        mHero = Named("Hero", 0x4E);
        mTrigger = Named("Trigger", kTriggerName);
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = mCamera->GetHandle();
        // Leaves the default lens as the single camera a splash can be hung on.
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_SECOND] = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhHero = mHero->GetHandle();
        Place(mTrigger, BUVector3(10.0f, 0.0f, 0.0f));
        Place(mHero, BUVector3(0.0f, 0.0f, 0.0f));
    }

    void TearDown() override
    {
        // The base goes first, so the objects are torn down while mCopies is still installed. It
        // also restores the player data changed in SetUp.
        FX3dObjTest::TearDown();
        mCopies.Uninstall();
    }

    // A splash of the template 3 in front of the camera, near the trigger
    // within 2.
    static FXRecord SplashArgs(float wait)
    {
        FXRecord r(0x5B, 36);
        r.F(FXSplashOnCamera::kArgTriggerDistance, 2.0f).F(FXSplashOnCamera::kArgWait, wait);
        r.F(FXSplashOnCamera::kArgDistance, 3.0f);
        // A template entry of four words; the first holds its size, 4 * 4 = 16 bytes.
        const uint32_t templ = r.Append({16, 0x5C, 1, kSplashTemplate});
        r.Array(FXSplashOnCamera::kArgTemplate, templ, 1);
        const uint32_t triggers = r.Append({kTriggerName});
        return r.Array(FXSplashOnCamera::kArgTriggers, triggers, 1);
    }

    size_t Splashes() const { return EffectCopies::Of(mTemplate).size(); }

    EffectCopies mCopies;
    GameObjHandle mTemplate = kNoGameObjHandle;
    GOGameObj* mCamera = nullptr;
    GOGameObj* mHero = nullptr;
    GOGameObj* mTrigger = nullptr;
};

TEST_F(FXSplashOnCameraTest, WithoutWaitNearATriggerEveryUpdateSplashesInFrontOfTheCamera)
{
    GOGameObj* splash = Make("FXSplashOnCamera", SplashArgs(0.0f));
    Step(splash, kStep);
    EXPECT_EQ(Splashes(), 0u) << "the hero is far from the trigger";
    // One unit from the trigger at x = 10, inside the trigger distance of 2.
    Place(mHero, BUVector3(9.0f, 0.0f, 0.0f));
    // With a wait of 0 nothing holds the next splash back, so the count of copies equals the
    // number of frames.
    for (size_t frame = 1; frame <= 3; ++frame) {
        Step(splash, kStep);
        EXPECT_EQ(Splashes(), frame);
    }
    const GameObjHandle copy = EffectCopies::Of(mTemplate).back();
    EXPECT_EQ(As<FXSplashOnCamera>(splash)->GetCurrentEffect(), copy);
    const EffectCopies::Placement placed = EffectCopies::PlacementOf(copy);
    EXPECT_EQ(placed.mhParent, mCamera->GetHandle());
    // The record's distance of 3 arrives as z in the placement under the camera.
    EXPECT_EQ(placed.mPosition.z, 3.0f);
}

TEST_F(FXSplashOnCameraTest, AWaitingNamedSplashStopsAfterItsSplashAndAZoneKeepsSplashing)
{
    GOGameObj* splash = Make("FXSplashOnCamera", SplashArgs(1.0f));
    // The hero is still out of range, so the zone message alone causes this splash.
    EXPECT_EQ(Send(splash, FXSplashOnCamera::kMsgZoneEntered, nullptr), 1u);
    Step(splash, kStep);
    EXPECT_EQ(Splashes(), 1u);
    EXPECT_NE(As<FXSplashOnCamera>(splash)->GetFlags() & FXSplashOnCamera::kFlagRunning, 0u);
    Step(splash, kStep);
    Step(splash, kStep);
    EXPECT_EQ(Splashes(), 1u) << "waiting: the named object leaves its state";
    EXPECT_EQ(CurrentState(splash), BaseObject::kNoState);
    // The wait ends; the object is started again.
    EXPECT_EQ(Send(splash, FXSplashOnCamera::kMsgTimer, nullptr), 1u);
    EXPECT_EQ(Send(splash, FXSplashOnCamera::kMsgActivate, nullptr), 1u);
    Step(splash, kStep);
    EXPECT_EQ(Splashes(), 2u);
}

// The splash is started by a posted request: a splash object gone before
// the request is read must not be written to.
TEST_F(FXSplashOnCameraTest, ASplashRemovedBeforeItsRequestIsReadIsLeftAlone)
{
    GOGameObj* splash = Make("FXSplashOnCamera", SplashArgs(0.0f));
    Place(mHero, BUVector3(9.0f, 0.0f, 0.0f));
    // Frame instead of Step, because Step would flush the queue and deliver the request before the
    // object is removed.
    Frame(splash, kStep);
    ASSERT_EQ(Posted().size(), 1u) << "the request waits for the flush";
    GLAPIGameObj::Kill(splash->GetHandle(), nullptr);
    // Carries out the kill now, so the object is really gone when the flush reads its request.
    mGameObjMgr->ProcessKillRequests(false);
    Flush();
    // Either outcome is accepted, a copy or none; what matters is that the flush gets through
    // without the object.
    EXPECT_LE(Splashes(), 1u);
}

TEST_F(FXSplashOnCameraTest, TheShowActionAsksForOneSplashAndLevelRespawnEndsTheEffect)
{
    GOGameObj* splash = Make("FXSplashOnCamera", SplashArgs(0.0f));
    ActionContext show(kNoGameObjHandle, 0);
    FXRecord action(BaseLogic::kActionActivate, 12);
    show.mpAction = action.Args();
    // The hero is out of range here, so the splash comes from the action and the second step must
    // not add another.
    EXPECT_EQ(Send(splash, BaseLogic::kMsgDoAction, &show), 1u);
    Step(splash, kStep);
    Step(splash, kStep);
    EXPECT_EQ(Splashes(), 1u) << "one splash only";
    const GameObjHandle copy = As<FXSplashOnCamera>(splash)->GetCurrentEffect();
    // Without a current effect the checks after the respawn would hold trivially, so the test
    // stops here.
    ASSERT_NE(copy, kNoGameObjHandle);
    EXPECT_EQ(Send(splash, FXSplashOnCamera::kMsgLevelRespawn, nullptr), 1u);
    EXPECT_EQ(As<FXSplashOnCamera>(splash)->GetCurrentEffect(), kNoGameObjHandle);
    EXPECT_EQ(As<FXSplashOnCamera>(splash)->GetFlags(), 0u);
    // Not flushed on purpose: the message has to be still in the queue to be counted.
    EXPECT_EQ(Posted().size(), 1u) << "DeActivate posted to the effect";
}

} // namespace

} // namespace FX3dObjTest_cpp
