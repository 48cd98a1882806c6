// The custom-animation encounter on a fixture "stage": an object whose
// record lists three entries (a held entry with a half-second transition,
// a held entry without one that takes the requester as target and leaves
// at its end, and a play-only entry aimed at another named object).
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ArgRecord.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Object/VantorCustomAnim.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/Vantor_CustomAnim.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace Vantor_CustomAnimTest_cpp {

using C = Vantor_CustomAnim;

// Four frames of 0.125 add up to exactly the 0.5 second transition of the first entry, with no
// rounding error in binary floating point, so the frame on which the transition ends is certain.
constexpr float kFrame = 0.125f;
constexpr uint32_t kStageName = 0x9C5A0001;
constexpr uint32_t kPillarName = 0x9C5A0002;
constexpr uint32_t kRequesterName = 0x9C5A0003;
constexpr uint32_t kRecorderName = 0x9C5A0004;
constexpr uint32_t kHeroBodyName = 0x9C5A0005;
constexpr uint32_t kLeechName = 0x9C5A0006;
constexpr uint32_t kPropName = 0x9C5A0007;
constexpr uint32_t kCameraManager = 0x9C5A0008;
constexpr uint32_t kRecordType = 0x5C0B0003;
constexpr uint32_t kEndAction = 0x7C000001;

// Each entry gets its own cue, for example EntryCue(2) is 0x0E0A0002, so a recorded play or an
// ended animation can be traced back to one entry.
constexpr uint32_t EntryCue(uint32_t entry)
{
    return 0x0E0A0000u + entry;
}

// The values index both the specs rows in BuildRecord and the entries of the record, so the order
// must match in both. ENTRY_COUNT is also the first index that is out of range.
enum Entry_e : uint32_t {
    ENTRY_TRANSITION = 0,
    ENTRY_REQUESTER = 1,
    ENTRY_PILLAR = 2,
    ENTRY_COUNT = 3,
};

// Tests run through Begin, then Play on the module, then Switch and state updates by hand, and
// read the outcome from the module and from the messages and plays kept in mWorld. Members are
// destroyed in reverse order, so the module goes before the record it was given and before the
// hero, and mWorld goes last.
class CustomAnimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        mhStage = Make(kStageName, GAMEOBJ_3DOBJ);
        mhPillar = Make(kPillarName, GAMEOBJ_3DOBJ);
        mhRequester = Make(kRequesterName, GAMEOBJ_BASE);
        mhRecorder = Make(kRecorderName, GAMEOBJ_BASE);
        // Sizes are given for two messages whose payloads the last test reads back. Each has to
        // match the type named in PayloadAs there; the second payload is the module pointer
        // itself, not the module.
        mWorld.mSendSizes[C::kMsgPlay] = sizeof(C::Play_MsgData);
        mWorld.mSendSizes[Vantor::kMsgHandModule] = sizeof(BaseModule*);
        BuildRecord();
    }
    // The player info is static and outlives the fixture, so the camera manager set in SetUp would
    // otherwise still be there for whatever test runs next.
    void TearDown() override { PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle; }

    // Registers a fully active object and binds its handle to type and name. The name binding
    // matters for the pillar, which its entry refers to by kPillarName and not by handle. Tests
    // keep the handle and do not use the pointer again.
    static GameObjHandle Make(uint32_t name, GameObjectTypes_e type)
    {
        auto* object = new GOGameObj(name, type);
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        return object->GetHandle();
    }

    // Space for all three entries is appended first and filled afterwards, because the later loops
    // compute each offset as first + i * kEntrySize and so need the entries back to back. SetArray
    // comes last and points the argument at the first entry with the count.
    void BuildRecord()
    {
        constexpr uint32_t kFieldsEnd = 16;
        mRecord = ArgRecord(kRecordType, kFieldsEnd);
        uint32_t first = 0;
        for (uint32_t i = 0; i < ENTRY_COUNT; ++i) {
            const uint32_t at = mRecord.Append(C::kEntrySize);
            first = i == 0 ? at : first;
        }
        // Rows follow Entry_e. The second row, for example, has no transition, holds, takes the
        // requester as target and leaves at its end; kOwnTarget there is what makes the stage the
        // fallback when no requester is given.
        struct Shape {
            float transition;
            uint32_t target;
            uint32_t hold;
            uint32_t requester;
            uint32_t leave;
        } const specs[ENTRY_COUNT] = {
            {0.5f, C::kOwnTarget, 1, 0, 0},
            {0.0f, C::kOwnTarget, 1, 1, 1},
            {0.0f, kPillarName, 0, 0, 0},
        };
        for (uint32_t i = 0; i < ENTRY_COUNT; ++i) {
            const uint32_t at = first + i * C::kEntrySize;
            mRecord.Set<uint32_t>(at + C::kEntryCue, EntryCue(i));
            mRecord.Set<uint32_t>(at + C::kEntryPlayOnce, i == ENTRY_PILLAR ? 1 : 0);
            mRecord.Set<float>(at + C::kEntryTransitionTime, specs[i].transition);
            mRecord.Set<uint32_t>(at + C::kEntryTarget, specs[i].target);
            mRecord.Set<uint32_t>(at + C::kEntryHold, specs[i].hold);
            mRecord.Set<uint32_t>(at + C::kEntryRequesterTarget, specs[i].requester);
            mRecord.Set<uint32_t>(at + C::kEntryLeaveAtEnd, specs[i].leave);
        }
        // Every entry sends the same action to the same recorder, so EndActionsFired can count
        // ends without knowing which entry ended.
        for (uint32_t i = 0; i < ENTRY_COUNT; ++i)
            mRecord.SetActions(first + i * C::kEntrySize + C::kEntryEndActions, kRecorderName, kEndAction);
        mRecord.SetArray(C::kArgEntries, first, ENTRY_COUNT);
    }

    // The module bound to the stage and switched on by the hero.
    C& Begin()
    {
        // The owner and its record are set before Activate, so the module is already bound when it
        // switches on. The fixture owns the module, and the returned reference is valid until the
        // next Begin or the end of the test.
        mpModule = std::make_unique<C>();
        mpModule->SetOwner(mhStage, mRecord.Args());
        mpModule->RegisterOwner(&**mpHero, nullptr, FakeHero::kSelf);
        mpHero->Run(mpModule.get());
        LogicModuleEnabled_MsgData enabled{nullptr};
        mpModule->Activate(enabled);
        return *mpModule;
    }
    // Deactivate runs while the hero still has the module as its running one; only then is the
    // hero given none.
    void End()
    {
        LogicModuleDisabled_MsgData disabled{nullptr};
        mpModule->Deactivate(disabled);
        mpHero->Run(nullptr);
    }

    // Carries out a pending state change as a state machine would, since nothing else in these
    // tests does it after Play. With no state pending it returns without calling an enter
    // function.
    static void Switch(BaseObject& module)
    {
        BaseObjectStateInfo* info = module.GetStateInfo(0);
        const uint32_t next = info->muiNextState;
        if (next == BaseObject::kNoState)
            return;
        const uint32_t previous = info->muiCurrentState;
        // The request is cleared before the enter function runs, so a state that asks for a
        // successor while entering keeps that request. A special state is stored as kNoState,
        // while the entry below is still looked up by the requested number.
        info->muiNextState = BaseObject::kNoState;
        info->muiCurrentState =
            static_cast<uint16_t>(next >= BaseObject::kFirstSpecialState ? BaseObject::kNoState : next);
        if (const BaseObjectStateEntry* entry = module.GetStateEntry(next); entry != nullptr && entry->mEnter)
            (module.*(entry->mEnter))(previous);
    }

    // Ratios come back in the order the messages were recorded, so back() is the latest one.
    std::vector<float> PostedRatios() const
    {
        std::vector<float> ratios;
        for (const FakeHeroWorld::Message& message : mWorld.Of(C::kMsgTransitionRatio))
            ratios.push_back(FakeHeroWorld::PayloadAs<float>(message));
        return ratios;
    }
    // Counts just the actions addressed to the recorder, so an action sent to another object does
    // not disturb the total.
    uint32_t EndActionsFired() const
    {
        uint32_t fired = 0;
        for (const FakeHeroWorld::Message& message : mWorld.Of(TriggerUtil::kMsgDoAction))
            fired += message.to == mhRecorder ? 1 : 0;
        return fired;
    }

    FakeHeroWorld mWorld;
    std::unique_ptr<FakeHero> mpHero;
    ArgRecord mRecord{0, BaseArgs::kHeaderSize};
    std::unique_ptr<C> mpModule;
    GameObjHandle mhStage = kNoGameObjHandle;
    GameObjHandle mhPillar = kNoGameObjHandle;
    GameObjHandle mhRequester = kNoGameObjHandle;
    GameObjHandle mhRecorder = kNoGameObjHandle;
};

TEST_F(CustomAnimTest, TransitionReachesLockPosAfterItsTimeWithTheLastRatioWhole)
{
    C& module = Begin();
    EXPECT_EQ(module.GetEntryCount(), 3u);
    module.Play(ENTRY_TRANSITION, kNoGameObjHandle);
    ASSERT_EQ(module.GetNextState(0), C::STATE_TRANSITION);
    Switch(module);
    // The check comes before each update, so it sees the result of the frame before: after three
    // frames 0.375 of 0.5 seconds have passed, the ratio is 0.75 and the lock state must not be
    // requested yet. The fourth frame reaches 1.0 and requests it.
    for (uint32_t frame = 1; frame <= 4; ++frame) {
        EXPECT_NE(module.GetNextState(0), C::STATE_LOCKPOS) << frame;
        FakeHero::Update(module, C::STATE_TRANSITION, kFrame);
    }
    EXPECT_EQ(module.GetNextState(0), C::STATE_LOCKPOS);
    const std::vector<float> ratios = PostedRatios();
    ASSERT_EQ(ratios.size(), 4u);
    EXPECT_FLOAT_EQ(ratios[0], 0.25f);
    EXPECT_FLOAT_EQ(ratios.back(), 1.0f);
    EXPECT_EQ(mWorld.Of(C::kMsgTransitionRatio).back().posted, true);
}

TEST_F(CustomAnimTest, PlayOnlyEntryLeavesNoStateRunning)
{
    C& module = Begin();
    module.Play(ENTRY_PILLAR, kNoGameObjHandle);
    // No Switch is made here, so this reads the request that Play itself left: for an entry
    // without hold it is the first special state, not one of the module's own.
    EXPECT_EQ(module.GetNextState(0), BaseObject::kFirstSpecialState);
    ASSERT_FALSE(mWorld.mPlays.empty());
    EXPECT_EQ(mWorld.mPlays.back().cue, C::kHeroFullBodySlot);
    EXPECT_EQ(mWorld.mPlays.back().resource, EntryCue(ENTRY_PILLAR));
    EXPECT_EQ(mWorld.mPlays.back().flags, 1u);
}

// The requester counts only for the entry that asks for it, and without one the stage is used. One
// module serves all cases, so each Play must replace the target before it: the third case has to
// go from the requester back to the stage.
TEST_F(CustomAnimTest, TargetRules)
{
    struct Case {
        uint32_t entry;
        GameObjHandle requester;
        GameObjHandle target;
    } const cases[] = {
        {ENTRY_TRANSITION, mhRequester, mhStage},
        {ENTRY_REQUESTER, mhRequester, mhRequester},
        {ENTRY_REQUESTER, kNoGameObjHandle, mhStage},
        {ENTRY_PILLAR, mhRequester, mhPillar},
    };
    C& module = Begin();
    for (const Case& c : cases) {
        module.Play(c.entry, c.requester);
        EXPECT_EQ(module.GetTarget(), c.target) << c.entry;
        EXPECT_EQ(module.GetCurrentEntry(), c.entry);
    }
}

TEST_F(CustomAnimTest, IndexBeyondTheEntriesChangesNothing)
{
    C& module = Begin();
    module.Play(ENTRY_REQUESTER, mhRequester);
    // Drops the play of the valid entry, so that the empty list at the end speaks for the two bad
    // indices alone.
    mWorld.mPlays.clear();
    module.Play(ENTRY_COUNT, kNoGameObjHandle);
    // Read as a signed number this is -1, which would pass a plain "less than 3" check; the index
    // has to be compared unsigned.
    module.Play(0xFFFFFFFFu, kNoGameObjHandle);
    EXPECT_EQ(module.GetCurrentEntry(), static_cast<uint32_t>(ENTRY_REQUESTER));
    EXPECT_EQ(module.GetTarget(), mhRequester);
    EXPECT_TRUE(mWorld.mPlays.empty());
}

TEST_F(CustomAnimTest, AnimEndFiresTheEntrysActionsAndLeavesWhenItSaysSo)
{
    C& module = Begin();
    module.Play(ENTRY_TRANSITION, kNoGameObjHandle);
    // Play leaves the transition state pending. Without this step the check for kNoState below
    // would see that request and not the effect of the animation's end.
    Switch(module);
    AnimCueEnd_MsgData end;
    end.muiEndedAnim = EntryCue(ENTRY_TRANSITION);
    EXPECT_EQ(module.HandleAnimEnd(&end), 1u);
    EXPECT_EQ(EndActionsFired(), 1u);
    EXPECT_EQ(module.GetNextState(0), BaseObject::kNoState);
    // The current entry is still ENTRY_TRANSITION, yet this end makes the module leave. The entry
    // is thus found by the cue that ended, not by the one last played.
    end.muiEndedAnim = EntryCue(ENTRY_REQUESTER);
    module.HandleAnimEnd(&end);
    EXPECT_EQ(EndActionsFired(), 2u);
    EXPECT_EQ(module.GetNextState(0), C::STATE_TRANSITIONOUT);
}

TEST_F(CustomAnimTest, LeavingKeepsTheHerosEarlierAttachmentsAndTellsTheOwner)
{
    const GameObjHandle body = Make(kHeroBodyName, GAMEOBJ_3DOBJ);
    const GameObjHandle leech = Make(kLeechName, GAMEOBJ_3DOBJ);
    // The leech is attached before Begin and the prop after it, and that order is the whole test:
    // End must kill what was added during the encounter and spare what the hero already carried.
    GLAPIGameObj::AddChild(body, nullptr, leech, nullptr);
    PlayerData::smPlayerInfo.mhHero = body;
    Begin();
    const GameObjHandle prop = Make(kPropName, GAMEOBJ_3DOBJ);
    GLAPIGameObj::AddChild(body, nullptr, prop, nullptr);
    End();
    EXPECT_FALSE(GLAPIGameObj::IsKilled(leech, nullptr));
    EXPECT_TRUE(GLAPIGameObj::IsKilled(prop, nullptr));
    const std::vector<FakeHeroWorld::Message> stops = mWorld.Of(C::kMsgStopAnim);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].to, mhStage);
    // No camera was registered: none is released.
    EXPECT_TRUE(mWorld.Of(CameraMsg::kUnregister).empty());
    // TearDown resets only the camera manager, so the hero handle is put back here.
    PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
}

TEST_F(CustomAnimTest, ObjectHandsTheModuleOverAndAsksForTheEntry)
{
    VantorCustomAnim stage(mRecord.Args());
    ActionContext leave(mhRequester, 0);
    ArgRecord leaveAction(VantorCustomAnim::kActionLeave, 16);
    leave.mpAction = leaveAction.Args();
    // Leaving before anything was played still counts as handled, but must not create a module.
    EXPECT_EQ(stage.HandleAction(&leave), 1u);
    EXPECT_EQ(stage.GetModule(), nullptr);

    ActionContext play(mhRequester, 0);
    ArgRecord playAction(VantorCustomAnim::kActionPlay, 16);
    playAction.Set<uint32_t>(VantorCustomAnim::kActionIndexField, ENTRY_REQUESTER);
    play.mpAction = playAction.Args();
    EXPECT_EQ(stage.HandleAction(&play), 1u);
    ASSERT_NE(stage.GetModule(), nullptr);
    const std::vector<FakeHeroWorld::Message> handed = mWorld.Of(Vantor::kMsgHandModule);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<BaseModule*>(handed[0]), stage.GetModule());
    const std::vector<FakeHeroWorld::Message> asked = mWorld.Of(C::kMsgPlay);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].to, FakeHero::kSelf);
    const C::Play_MsgData request = FakeHeroWorld::PayloadAs<C::Play_MsgData>(asked[0]);
    EXPECT_EQ(request.muiIndex, static_cast<uint32_t>(ENTRY_REQUESTER));
    EXPECT_EQ(request.mhRequester, mhRequester);
    // The hero module plays what it is asked.
    C::Play_MsgData payload = request;
    // The test delivers the recorded request by hand. It passes a copy because request is const
    // and the handler takes a mutable pointer. A null payload is answered with 0 below.
    EXPECT_EQ(stage.GetModule()->HandleMessage(C::kMsgPlay, &payload), 1u);
    EXPECT_EQ(stage.GetModule()->GetTarget(), mhRequester);
    EXPECT_EQ(stage.GetModule()->HandleMessage(C::kMsgPlay, nullptr), 0u);
    // A second request hands the same module again and the message plays
    // directly.
    uint32_t index = ENTRY_PILLAR;
    EXPECT_EQ(stage.HandleMessage(VantorCustomAnim::kMsgPlayAnim, &index), 1u);
    // The count includes the first handover, as the recorded messages are not cleared in between.
    EXPECT_EQ(mWorld.Of(Vantor::kMsgHandModule).size(), 2u);
    EXPECT_EQ(stage.GetModule()->GetTarget(), mhPillar);
    // Now that a module exists, leaving needs no payload and asks it for the transition out.
    stage.HandleMessage(VantorCustomAnim::kMsgLeave, nullptr);
    EXPECT_EQ(stage.GetModule()->GetNextState(0), C::STATE_TRANSITIONOUT);
}

} // namespace Vantor_CustomAnimTest_cpp
