// The older effect support objects: the animation-time object's plays
// (once, counted loop, run-time copy), the emitters an animation event
// restarts, and the listener distance set by a zone or at once.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "FXEmitterFixture.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/FX/Legacy/FXEmitterAnimationTime.h"
#include "Gamelogic/Common/FX/Legacy/FXHandleAnimationMessage.h"
#include "Gamelogic/Common/FX/Legacy/FXListenerDistance.h"
#include "Gamelogic/Common/FX/Legacy/FXManager_deprecated.h"
#include "Gamelogic/Common/Util/AnimEventUtil.h"

namespace FXLegacySupportTest_cpp {

namespace {

// Builds the older effect logic objects on hand-made argument records and checks what they do to
// the engine. SetUp swaps the 3D-object and animation tables for copies whose entries write lines
// into mNotes, and Make starts an object on a stored record. The tests send messages straight to
// the object, call Flush where an effect is posted, and compare notes, received messages or the
// shared listener distance. The second fixture adds a stubbed audio table and one manager object,
// to which Fire delivers action records.
constexpr uint32_t kNoName = 0xFFFFFFFFu;
constexpr uint32_t kName = 0xA70;
constexpr uint32_t kModelName = 0x3D1;
constexpr uint32_t kMaterialName = 0xA1;
constexpr uint32_t kAnimName = 0xB1;
constexpr uint32_t kEmitterA = 0xEA;
constexpr uint32_t kEmitterB = 0xEB;

class FXLegacySupportTest : public UtilityObjFixture {
protected:
    // The stub lambdas capture nothing, so they find the running fixture through this pointer.
    // Returning a reference to the local static lets SetUp assign it and TearDown clear it.
    static FXLegacySupportTest*& Self()
    {
        static FXLegacySupportTest* self = nullptr;
        return self;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Self() = this;
        TestLogicClasses::Add("FXEmitterAnimationTime", &GLInstanciateFXEmitterAnimationTime);
        TestLogicClasses::Add("FXListenerDistance", &GLInstanciateFXListenerDistance);
        TestLogicClasses::Add("FXHandleAnimationMessage", &GLInstanciateFXHandleAnimationMessage);
        mSaved3d = gpAPI3dObj;
        mSavedAnim = gpAPIAnimation;
        mSavedDistance = AnimEventUtil::msfDistanceListener;
        // The table starts as a copy, so entries not replaced below keep the functions they had.
        m3d = *gpAPI3dObj;
        // Known names resolve to 2 here and to 0x40 in the next stub, which is why a play is noted
        // as "play 2 64"; other names give the not-found values.
        m3d.FindMaterialIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            return crc == kMaterialName ? 2 : GLAPI3dObj::kNoIndex;
        };
        m3d.FindMaterialAnimHandleFromCRC = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t crc) {
            return crc == kAnimName ? MaterialAnimHandle{0x40} : kNoMaterialAnimHandle;
        };
        m3d.MaterialAnimPlay = [](GameObjHandle, GetObjParams*, uint32_t material, MaterialAnimHandle anim,
                                  uint32_t mode, GameObjHandle notify, GetObjParams*) {
            Self()->mNotes.push_back("play " + std::to_string(material) + " " + std::to_string(anim) + " mode " +
                                     std::to_string(mode) + (notify == Self()->muiSelf ? " notify self" : ""));
        };
        m3d.MaterialAnimStop = [](GameObjHandle, GetObjParams*, uint32_t material) {
            Self()->mNotes.push_back("stop " + std::to_string(material));
        };
        gpAPI3dObj = &m3d;
        mAnim = *gpAPIAnimation;
        mAnim.TreeInitializeFromResourceID = [](GameObjHandle, GetObjParams*, ResourceHandle) {};
        mAnim.AnimCueStop = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue) {
            Self()->mNotes.push_back("cue stop " + std::to_string(cue.muiNameCRC));
        };
        gpAPIAnimation = &mAnim;
        auto* model = new GOGameObj(0, GAMEOBJ_3DOBJ);
        model->GetHandle();
        model->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(model);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_3DOBJ, kModelName, model->GetHandle());
    }

    // The base tear-down runs first, while the stub tables and Self are still in place for calls
    // made on the way. Only then do the globals go back and the pointer is cleared.
    void TearDown() override
    {
        UtilityObjFixture::TearDown();
        gpAPI3dObj = mSaved3d;
        gpAPIAnimation = mSavedAnim;
        AnimEventUtil::msfDistanceListener = mSavedDistance;
        Self() = nullptr;
    }

    GOGameObj* Make(const char* className, const FXRecord& args, uint32_t name = kName)
    {
        // The stored copy, not the caller's temporary, backs the parameter block. A deque keeps
        // references to its elements valid on push_back, so records of objects made earlier stay
        // where they are.
        mArgs.push_back(args);
        GOGameObj* object = Object(className);
        // Name and muiSelf are set before the start-up calls because the object may begin to play
        // inside them: the first play is already in mNotes when Make returns.
        object->nameCrc = name;
        muiSelf = object->GetHandle();
        gpParamBlockMgrPtr->Create(mArgs.back().Args(), Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    void Flush()
    {
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_1);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_2);
    }

    // No zone, the model's material animated, no cue.
    static FXRecord TimeArgs(bool loop, uint32_t plays)
    {
        FXRecord r(0xA7, 36);
        r.U(FXEmitterAnimationTime::kArgZone, kNoName).U(FXEmitterAnimationTime::kArgObject, kModelName);
        r.U(FXEmitterAnimationTime::kArgAnimation, kNoName);
        r.U(FXEmitterAnimationTime::kArgLoop, loop ? 1 : 0).U(FXEmitterAnimationTime::kArgPlays, plays);
        const uint32_t entry = r.Append({20, 0xA8, 1, kMaterialName, kAnimName});
        return r.Array(FXEmitterAnimationTime::kArgMaterials, entry, 1);
    }

    API3dObj* mSaved3d = nullptr;
    APIAnimation* mSavedAnim = nullptr;
    float mSavedDistance = 0.0f;
    API3dObj m3d{};
    APIAnimation mAnim{};
    GameObjHandle muiSelf = kNoGameObjHandle;
    std::vector<std::string> mNotes;
    std::deque<FXRecord> mArgs;
};

// Three plays come from one start and two restarts. Make starts play 1, the first end starts play
// 2, the second play 3, and the third end starts nothing. The count therefore reads 2, 3, 3 after
// the three ends, which is min(end + 1, 3).
TEST_F(FXLegacySupportTest, ALoopOfThreePlaysEndsAfterTheThirdEnd)
{
    GOGameObj* object = Make("FXEmitterAnimationTime", TimeArgs(true, 3));
    auto* logic = As<FXEmitterAnimationTime>(object);
    EXPECT_EQ(logic->GetPlayCount(), 1u);
    EXPECT_EQ(mNotes, (std::vector<std::string>{"play 2 64 mode 4 notify self"}));
    for (uint32_t end = 1; end <= 3; ++end) {
        EXPECT_EQ(Send(object, FXEmitterAnimationTime::kMsgAnimationEnd, nullptr), 1u);
        Flush();
        EXPECT_EQ(logic->GetPlayCount(), std::min(end + 1, 3u)) << "end " << end;
    }
    EXPECT_EQ(mNotes.size(), 3u) << "three plays, no stop";
}

// Both objects use the same one-shot record and differ only in name. With kName the end message
// stops the material and the cue and the object lives on; with kNoName, which marks a run-time
// copy, the object is killed.
TEST_F(FXLegacySupportTest, OnceARunTimeCopyGoesAtTheEndAndANamedObjectStops)
{
    GOGameObj* named = Make("FXEmitterAnimationTime", TimeArgs(false, 0));
    Send(named, FXEmitterAnimationTime::kMsgAnimationEnd, nullptr);
    EXPECT_FALSE(GLAPIGameObj::IsKilled(named->GetHandle(), nullptr));
    EXPECT_EQ(mNotes.back(), "cue stop " + std::to_string(FXEmitterAnimationTime::kCueNode));
    EXPECT_EQ(mNotes[mNotes.size() - 2], "stop 2");

    GOGameObj* copy = Make("FXEmitterAnimationTime", TimeArgs(false, 0), kNoName);
    Send(copy, FXEmitterAnimationTime::kMsgAnimationEnd, nullptr);
    EXPECT_TRUE(GLAPIGameObj::IsKilled(copy->GetHandle(), nullptr));
}

// The event's parameter block lists two emitter names, and each emitter found by name has to get
// one repeat and one activate message.
TEST_F(FXLegacySupportTest, TheRestartEventRestartsEachNamedEmitter)
{
    GOGameObj* a = Built("A");
    a->nameCrc = kEmitterA;
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kEmitterA, a->GetHandle());
    GOGameObj* b = Built("B");
    b->nameCrc = kEmitterB;
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kEmitterB, b->GetHandle());
    FXEmitterAnimationTime::EmitterRepeat_MsgData seen{};
    Logic(a)->mOnMessage = [&seen](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == FXEmitterAnimationTime::kMsgEmitterRepeat)
            std::memcpy(&seen, data, sizeof(seen));
        return 1;
    };
    GOGameObj* object = Make("FXEmitterAnimationTime", TimeArgs(false, 0));
    FXRecord list(0xEE, 16);
    const uint32_t names = list.Append({kEmitterA, kEmitterB});
    list.Array(FXEmitterAnimationTime::kEventEmitters, names, 2);
    GLParamBlock block;
    // The block borrows the words of list, so list has to outlive the flush, and the pointer is
    // cleared before the block goes out of scope.
    block.mpData = const_cast<BaseArgs*>(list.Args());
    AnimEvent_MsgData event{0, FXEmitterAnimationTime::kEventRestartEmitters, 0, &block, 0.0f};
    Send(object, FXEmitterAnimationTime::kMsgAnimEvent, &event);
    Flush();
    block.mpData = nullptr;
    for (const char* name : {"A", "B"}) {
        EXPECT_EQ(Received(name, FXEmitterAnimationTime::kMsgEmitterRepeat), 1u) << name;
        EXPECT_EQ(Received(name, FXEmitterAnimationTime::kMsgActivate), 1u) << name;
    }
    EXPECT_EQ(seen.mucOn, 1u);
    EXPECT_EQ(seen.mfFirst, FLT_MAX);
    EXPECT_EQ(seen.mfSecond, FLT_MAX);
    EXPECT_EQ(seen.muiZero, 0u);
}

// In the record the float at offset 12 is the new distance and the word at 16 is the zone name.
// With no zone the distance goes from 40 to 12 while the object starts up, 40 is kept as the saved
// value, and the object ends up inactive.
TEST_F(FXLegacySupportTest, ListenerDistanceWithoutZoneSetsTheDistanceAtOnceAndForGood)
{
    AnimEventUtil::msfDistanceListener = 40.0f;
    GOGameObj* object = Make("FXListenerDistance", FXRecord(0x1D, 20).F(12, 12.0f).U(16, kNoName));
    EXPECT_EQ(AnimEventUtil::msfDistanceListener, 12.0f);
    EXPECT_EQ(As<FXListenerDistance>(object)->GetSavedDistance(), 40.0f);
    EXPECT_FALSE(GLAPIGameObj::IsActive(object->GetHandle(), nullptr));
}

// With a zone name the start-up leaves the distance alone. Entering sets 12 and leaving brings
// back 40, the value from before; the test sends both zone messages itself, so no zone object is
// needed.
TEST_F(FXLegacySupportTest, ListenerDistanceFollowsItsZone)
{
    AnimEventUtil::msfDistanceListener = 40.0f;
    GOGameObj* object = Make("FXListenerDistance", FXRecord(0x1D, 20).F(12, 12.0f).U(16, 0x20E));
    EXPECT_EQ(AnimEventUtil::msfDistanceListener, 40.0f) << "outside the zone";
    Send(object, FXListenerDistance::kMsgZoneEntered, nullptr);
    EXPECT_EQ(AnimEventUtil::msfDistanceListener, 12.0f);
    Send(object, FXListenerDistance::kMsgZoneExited, nullptr);
    EXPECT_EQ(AnimEventUtil::msfDistanceListener, 40.0f);
}

TEST_F(FXLegacySupportTest, TheAnimationMessageObjectLeavesEverythingToTheBase)
{
    GOGameObj* object = Make("FXHandleAnimationMessage", FXRecord(0x1E, 12));
    EXPECT_EQ(Send(object, 0x12345678, nullptr), 0u);
}

// Adds the manager and a stubbed audio table to the fixture above. The looping-sound list is
// static data of the manager class, so its count is set to 0 before and after each test.
class FXManagerDeprecatedTest : public FXLegacySupportTest {
protected:
    static FXManagerDeprecatedTest*& Me()
    {
        static FXManagerDeprecatedTest* me = nullptr;
        return me;
    }

    void SetUp() override
    {
        FXLegacySupportTest::SetUp();
        Me() = this;
        TestLogicClasses::Add("FXManager_deprecated", &GLInstanciateFXManager_deprecated);
        mSavedAudio = gpAPIAudio;
        mAudio = *gpAPIAudio;
        // Stops are collected in order, and 0x77 is the one handle that reports a non-zero state
        // in the next stub, so any other handle in the list counts as ended.
        mAudio.StopHandle = [](AudioHandle h, StopHandleModes_e) { Me()->mStopped.push_back(h); };
        mAudio.GetHandleState = [](AudioHandle h) -> uint32_t { return h == 0x77 ? 1u : 0u; };
        gpAPIAudio = &mAudio;
        FXManager_deprecated::muiSoundsCount = 0;
        mManager = Make("FXManager_deprecated", FXRecord(0xFD, 12));
    }

    void TearDown() override
    {
        FXManager_deprecated::muiSoundsCount = 0;
        FXLegacySupportTest::TearDown();
        gpAPIAudio = mSavedAudio;
        Me() = nullptr;
    }

    // Sends one action to the manager and returns its reply. The context is local and gone after
    // the call, while the record belongs to the caller and must last until Flush if the action is
    // posted.
    uint32_t Fire(const FXRecord& record, GameObjHandle acting = kNoGameObjHandle)
    {
        ActionContext context(acting, 0);
        context.mpAction = record.Args();
        return Send(mManager, BaseLogic::kMsgDoAction, &context);
    }

    APIAudio* mSavedAudio = nullptr;
    APIAudio mAudio{};
    std::vector<AudioHandle> mStopped;
    GOGameObj* mManager = nullptr;
};

// Forty adds are each accepted, but the count stops at the limit. Pruning then drops the ended
// handles and closes the gaps: the live sounds in slots 3 and 31 move to 0 and 1 and the count
// becomes 2. Stopping stops both and leaves the count at 0.
TEST_F(FXManagerDeprecatedTest, TheLoopingSoundListHoldsAtMost32AndPrunesEndedSounds)
{
    EXPECT_FALSE(GLAPIGameObj::IsActive(mManager->GetHandle(), nullptr));
    EXPECT_EQ(Fire(FXRecord(FXManager_deprecated::kActionPruneSounds, 12)), 1u) << "an empty list";
    EXPECT_EQ(FXManager_deprecated::muiSoundsCount, 0u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(Fire(FXRecord(FXManager_deprecated::kActionAddLoopingSound, 12)), 1u);
    EXPECT_EQ(FXManager_deprecated::muiSoundsCount, FXManager_deprecated::kMaxLoopingSounds);
    // Two live sounds among ended ones: the live ones stay.
    FXManager_deprecated::mhLoopingSounds[3] = 0x77;
    FXManager_deprecated::mhLoopingSounds[31] = 0x77;
    EXPECT_EQ(Send(mManager, FXManager_deprecated::kMsgPruneSounds, nullptr), 1u);
    ASSERT_EQ(FXManager_deprecated::muiSoundsCount, 2u);
    EXPECT_EQ(FXManager_deprecated::mhLoopingSounds[0], 0x77u);
    EXPECT_EQ(FXManager_deprecated::mhLoopingSounds[1], 0x77u);
    EXPECT_EQ(Send(mManager, FXManager_deprecated::kMsgStopSounds, nullptr), 1u);
    EXPECT_EQ(mStopped, (std::vector<AudioHandle>{0x77, 0x77}));
    EXPECT_EQ(FXManager_deprecated::muiSoundsCount, 0u);
}

// An action names its target by the word at offset 16, or works on the acting object from the
// context. Acting is passed by handle, so it has a name but no entry in the name table.
TEST_F(FXManagerDeprecatedTest, ActionsActivateObjectsAndNameTheActingObject)
{
    GOGameObj* target = Built("Target");
    target->nameCrc = 0x7A;
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, 0x7A, target->GetHandle());
    GOGameObj* acting = Built("Acting");
    acting->nameCrc = 0xAC;
    // A plain object: activated when the flag is 0.
    EXPECT_EQ(Fire(FXRecord(FXManager_deprecated::kActionPauseOrActivate, 20).U(12, 1).U(16, 0x7A)), 1u);
    EXPECT_FALSE(GLAPIGameObj::IsActive(target->GetHandle(), nullptr));
    EXPECT_EQ(Fire(FXRecord(FXManager_deprecated::kActionActivateObject, 20).U(12, 1).U(16, 0x7A)), 1u);
    EXPECT_TRUE(GLAPIGameObj::IsActive(target->GetHandle(), nullptr));
    // The action writes into the record it is given: the word at 28 starts as kNoName and comes
    // back as 0xAC, the name of the acting object. Hence a named local instead of a temporary.
    FXRecord named(FXManager_deprecated::kActionNameAt28, 32);
    named.U(28, kNoName);
    EXPECT_EQ(Fire(named, acting->GetHandle()), 1u);
    EXPECT_EQ(named.W(28), 0xACu);
    EXPECT_EQ(Fire(FXRecord(0x30DF7473, 12)), 1u) << "accepted";
    EXPECT_EQ(Fire(FXRecord(0x12345678, 12)), 0u);
}

// The word at 16 chooses the outcome: 0 sends the deactivate message to child and parent, 1 kills
// both. Either way the work is posted, so nothing reaches the objects until Flush.
TEST_F(FXManagerDeprecatedTest, APostedKillDeactivatesChildrenThenTheObjectOrKillsThemAll)
{
    GOGameObj* parent = Built("Parent");
    parent->nameCrc = 0x9A;
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, 0x9A, parent->GetHandle());
    GOGameObj* child = Built("Child");
    GLAPIGameObj::AddChild(parent->GetHandle(), nullptr, child->GetHandle(), nullptr);
    // The records stay, as package data does, until the flush.
    FXRecord deactivate(FXManager_deprecated::kActionKillObject, 20);
    deactivate.U(12, 0x9A).U(16, 0);
    FXRecord kill(FXManager_deprecated::kActionKillObject, 20);
    kill.U(12, 0x9A).U(16, 1);
    EXPECT_EQ(Fire(deactivate), 1u);
    EXPECT_EQ(Received("Child", FXManager_deprecated::kMsgDeActivate), 0u) << "not before the flush";
    Flush();
    EXPECT_EQ(Received("Child", FXManager_deprecated::kMsgDeActivate), 1u);
    EXPECT_EQ(Received("Parent", FXManager_deprecated::kMsgDeActivate), 1u);
    EXPECT_FALSE(GLAPIGameObj::IsKilled(parent->GetHandle(), nullptr));
    Fire(kill);
    Flush();
    EXPECT_TRUE(GLAPIGameObj::IsKilled(parent->GetHandle(), nullptr));
    EXPECT_TRUE(GLAPIGameObj::IsKilled(child->GetHandle(), nullptr));
}

} // namespace

} // namespace FXLegacySupportTest_cpp
