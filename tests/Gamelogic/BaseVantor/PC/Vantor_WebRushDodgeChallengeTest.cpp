// The dodge challenge on a fixture "challenge post": a scripted web-rush
// object at the origin whose challenge record gives a dodge-in cue, success
// and failure cues, a 0.5 s warning at a quarter of the time scale, next
// modules fall (success) and none (failure), and action lists aimed at
// recorder objects.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ArgRecord.h"
#include "ContextualLayerShown.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Object/WebRushScripted.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/Vantor_ButtonMash.h"
#include "Gamelogic/BaseVantor/PC/Vantor_StagedEvent.h"
#include "Gamelogic/BaseVantor/PC/Vantor_WebRushDodgeChallenge.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace Vantor_WebRushDodgeChallengeTest_cpp {

using C = Vantor_WebRushDodgeChallenge;
using W = WebRushScripted;

// One step of the fixture's clock, given both to the world's delta time and to FakeHero::Update,
// so the two must stay equal. PressInTime presses after two steps, 0.2 s into the 0.5 s warning,
// and PressTooLate after six, at 0.6 s. A longer step could move the first press past the limit.
constexpr float kFrame = 0.1f;
constexpr uint32_t kPostName = 0x0DC40001;
constexpr uint32_t kCameraManager = 0x0DC40002;
constexpr uint32_t kRecorderBase = 0x0DC4F000;
constexpr uint32_t kActionId = 0x7A0DC001;
constexpr uint32_t kDodgeInCue = 0x0DC4A001;
constexpr uint32_t kSuccessCue = 0x0DC4A002;
constexpr uint32_t kFailCue = 0x0DC4A003;
constexpr float kfWarning = 0.5f;
constexpr float kfScale = 0.25f;

// Recorders of the challenge's action lists.
enum Recorder_e : uint32_t {
    // A recorder's value is both its index in mhRecorders and its offset from kRecorderBase, so
    // the message receiver can be turned back into the list that fired. REC_COUNT has to stay last
    // because it sizes the array and bounds the loops.
    REC_START,
    REC_MISSED,
    REC_PRESSED,
    REC_SUCCESSLEAVE,
    REC_FAILLEAVE,
    REC_END,
    REC_MASHDONE,
    REC_MASHFAILED,
    REC_COUNT,
};

struct ChallengeOptions {
    bool cues = true;
    uint32_t successNext = C::NEXTMODULE_FALL;
    uint32_t failNext = C::NEXTMODULE_NONE;
};

// Each action list is aimed at a different recorder with the same action id, so the receiver alone
// tells which list ran. No land distance is written here, which LandDistanceFallsBackToThePosts
// relies on.
ArgRecord ChallengeRecord(const ChallengeOptions& o)
{
    ArgRecord r(0x7827E9EF, 0x54);
    r.SetActions(C::kArgStartActions, kRecorderBase + REC_START, kActionId);
    r.SetActions(C::kArgMissedActions, kRecorderBase + REC_MISSED, kActionId);
    r.SetActions(C::kArgPressedActions, kRecorderBase + REC_PRESSED, kActionId);
    r.SetActions(C::kArgSuccessLeaveActions, kRecorderBase + REC_SUCCESSLEAVE, kActionId);
    r.SetActions(C::kArgFailLeaveActions, kRecorderBase + REC_FAILLEAVE, kActionId);
    r.SetActions(C::kArgEndActions, kRecorderBase + REC_END, kActionId);
    r.SetActions(C::kArgMashDoneActions, kRecorderBase + REC_MASHDONE, kActionId);
    r.SetActions(C::kArgMashFailedActions, kRecorderBase + REC_MASHFAILED, kActionId);
    r.Set<float>(C::kArgDodgeInBlend, 0.2f);
    r.Set<uint32_t>(C::kArgDodgeInCue, kDodgeInCue);
    // With cues off both fields hold 0xFFFFFFFF, and the end of the dodge-in is then expected to
    // name kNoResourceHandle as the next cue.
    r.Set<uint32_t>(C::kArgSuccessCue, o.cues ? kSuccessCue : 0xFFFFFFFFu);
    r.Set<uint32_t>(C::kArgFailCue, o.cues ? kFailCue : 0xFFFFFFFFu);
    r.Set<uint32_t>(C::kArgSuccessNext, o.successNext);
    r.Set<uint32_t>(C::kArgFailNext, o.failNext);
    r.Set<float>(C::kArgWarningTime, kfWarning);
    r.Set<float>(C::kArgTimeScale, kfScale);
    return r;
}

ArgRecord PostRecord()
{
    ArgRecord r(0x5C0F1E00, 0x80);
    r.Set<float>(W::kArgLandDistance, 3.0f);
    r.Set<uint32_t>(W::kArgUseCamera, 1);
    return r;
}

class DodgeChallengeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mGameObjFamily.Init();
        // The API object belongs to a member of this fixture and dies with it, so the previous
        // global pointer is kept and put back in TearDown. Otherwise the next test would start
        // with a dangling gpAPIGameObj.
        mpSavedGameObj = gpAPIGameObj;
        gpAPIGameObj = mGameObjFamily.GetAPI();
        mhRushCamera = Named(C::kRushCameraName);
        mhPost = Named(kPostName);
        for (uint32_t i = 0; i < REC_COUNT; ++i)
            mhRecorders[i] = Named(kRecorderBase + i);
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        // Answers are looked up by handle, so the camera must have been named first. A question
        // whether it may register is answered by writing 1 through the data pointer; other
        // messages only get the return value 1.
        mWorld.mAnswers[mhRushCamera] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        // Gives the length of this message's payload, so that PressTooLate can compare both
        // recorded bytes with {0, 0}.
        mWorld.mSendSizes[VantorWebRushSelector::kMsgSetRushFlags] = 2;
        mWorld.mfDeltaTime = kFrame;
        ShowAllLayers();
    }

    void TearDown() override
    {
        // The module goes first because it was given a raw pointer to the post and was registered
        // with the hero. The layers and the camera manager handle are static state and are put
        // back for the next test.
        mpModule.reset();
        mpPost.reset();
        mpHero.reset();
        gpAPIGameObj = mpSavedGameObj;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        ShowAllLayers();
    }

    // Creates an object that can be found by name: it is registered first, then its handle is
    // entered under the name. The fixture keeps just the handle and does not delete the object
    // itself.
    static GameObjHandle Named(uint32_t name)
    {
        auto* object = new GOGameObj(name, GAMEOBJ_BASE);
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        return object->GetHandle();
    }

    // The post's challenge module, owned by the hero and switched on.
    C& Make(const ChallengeOptions& options)
    {
        // The old module and post are destroyed before the two records are overwritten, because
        // both were built from the arguments of those records.
        mpModule.reset();
        mpPost.reset();
        mPostRecord = PostRecord();
        mChallenge = ChallengeRecord(options);
        mpPost = std::make_unique<WebRushScripted>(mPostRecord.Args());
        mpModule = std::make_unique<C>();
        mpModule->SetOwner(mpPost.get(), mhPost);
        mpModule->SetDodgeChallengInfo(mChallenge.Args());
        mpModule->RegisterOwner(&Hero(), nullptr, FakeHero::kSelf);
        // Whatever ownership and set-up sent is dropped here, so the counts of a test cover
        // activation and what follows. It also lets a test call Make several times and expect the
        // same counts on each pass.
        mWorld.mMessages.clear();
        mTrace.clear();
        LogicModuleEnabled_MsgData enabled{&Hero().GetWebRush()};
        mpModule->AddFlags(BaseObject::kFlagActive);
        mpModule->Activate(enabled);
        // Activation leaves its states as requests. Switching them here means the caller gets a
        // module that has already entered its link state in slot 0 and the warning in slot 1.
        SwitchStates();
        return *mpModule;
    }

    Vantor& Hero() { return **mpHero; }

    // The runtime's switch of each slot's requested state: exit, then enter.
    void SwitchStates()
    {
        for (uint32_t slot = 0; slot < C::SLOT_COUNT; ++slot) {
            BaseObjectStateInfo* info = mpModule->GetStateInfo(slot);
            if (info->muiNextState == BaseObjectStateInfo::kNoState)
                continue;
            const uint32_t from = info->muiCurrentState;
            const uint32_t request = info->muiNextState;
            // Values from kFirstSpecialState upwards are requests and not states with an entry of
            // their own. They empty the slot: the old state's exit still runs, and the slot ends
            // in kNoState.
            const uint32_t to = request >= BaseObject::kFirstSpecialState ? C::kNoState : request;
            // The request is cleared before the callbacks run, so a new request made by an exit or
            // enter is not lost. One made for the same slot waits for the next call, one made for
            // a higher slot is served later in this loop.
            info->muiNextState = BaseObjectStateInfo::kNoState;
            if (const BaseObjectStateEntry* entry = mpModule->GetStateEntry(from); entry && entry->mExit)
                (mpModule.get()->*(entry->mExit))(to);
            // The current state changes between the two callbacks: the exit still sees the old
            // state as current, the enter already sees the new one.
            info->muiCurrentState = static_cast<uint16_t>(to);
            // Slot and state are packed into one number, slot * 100 + state, so a state entered in
            // slot 1 shows up as 100 plus its value.
            mTrace.push_back(slot * 100 + to);
            if (const BaseObjectStateEntry* entry = mpModule->GetStateEntry(to); entry && entry->mEnter)
                (mpModule.get()->*(entry->mEnter))(from);
        }
    }

    // Both slots run in their current state before any request is served, so a state requested
    // during an update gets its first own update one frame later.
    void Update()
    {
        for (uint32_t slot = 0; slot < C::SLOT_COUNT; ++slot)
            FakeHero::Update(*mpModule, mpModule->GetCurrentState(slot), kFrame);
        SwitchStates();
    }

    // The dodge-in cue ends; the next cue the end record names.
    ResourceHandle EndDodgeIn()
    {
        AnimCueEnd_MsgData end;
        end.muiEndedAnim = kDodgeInCue;
        // The handler answers through the message itself, by writing the cue to chain into
        // muiNextCue. The return value 1 is expected even when no cue follows, so callers have to
        // look at the returned handle.
        EXPECT_EQ(mpModule->HandleAnimEnd(&end), 1u);
        SwitchStates();
        return end.muiNextCue;
    }

    // Gives recorder indices in the order the messages were sent. Action messages to other objects
    // are passed over.
    std::vector<uint32_t> ActionsReached() const
    {
        std::vector<uint32_t> reached;
        for (const FakeHeroWorld::Message& message : mWorld.Of(TriggerUtil::kMsgDoAction))
            for (uint32_t i = 0; i < REC_COUNT; ++i)
                if (message.to == mhRecorders[i])
                    reached.push_back(i);
        return reached;
    }

    size_t Count(uint32_t id) const { return mWorld.Of(id).size(); }

    // Declared first and therefore destroyed last, after the hero, post and module members that
    // send their messages into it.
    FakeHeroWorld mWorld;
    std::unique_ptr<FakeHero> mpHero;
    ArgRecord mPostRecord{0, BaseArgs::kHeaderSize};
    ArgRecord mChallenge{0, BaseArgs::kHeaderSize};
    std::unique_ptr<WebRushScripted> mpPost;
    std::unique_ptr<C> mpModule;
    GameObjHandle mhRushCamera = kNoGameObjHandle;
    GameObjHandle mhPost = kNoGameObjHandle;
    GameObjHandle mhRecorders[REC_COUNT] = {};
    std::vector<uint32_t> mTrace;
    GLAPIGameObj mGameObjFamily;
    APIGameObj* mpSavedGameObj = nullptr;
};

// --- Timelines --------------------------------------------------------------------------------

// A press inside the warning: time returns to normal, the success cue is
// chained and the hero falls from the pose reached.
TEST_F(DodgeChallengeTest, PressInTime)
{
    C& module = Make({});
    EXPECT_EQ(mTrace, (std::vector<uint32_t>{C::STATE_LINK, 100 + C::STATE_DODGEWARNING}));
    EXPECT_EQ(Count(VantorWebRushSelector::kMsgButtonMash), 1u);
    EXPECT_EQ(Count(TimeScaleManager::kMsgSetTimeScale), 1u);
    const auto request =
        FakeHeroWorld::PayloadAs<TimeScaleRequestData>(mWorld.Of(TimeScaleManager::kMsgSetTimeScale)[0]);
    EXPECT_FLOAT_EQ(request.mfScale, kfScale);
    EXPECT_EQ(request.muiPriority, 1u);
    EXPECT_EQ(request.mhKey, FakeHero::kSelf);
    EXPECT_FALSE(LayerShown(CONTEXTUALLAYER_SCRIPTED));
    Update();
    Update();
    EXPECT_EQ(module.HandleMessageWhenActive(C::kMsgMashDone, nullptr), 1u);
    // The press alone is only noted as handled; the warning slot is checked after this further
    // update, which closes it and stops the slow motion.
    Update();
    EXPECT_EQ(module.GetCurrentState(C::SLOT_WARNING), C::kNoState);
    EXPECT_EQ(Count(TimeScaleManager::kMsgStopTimeScale), 1u);
    EXPECT_EQ(Count(VantorWebRushSelector::kMsgFailButtonMash), 0u);
    EXPECT_EQ(EndDodgeIn(), kSuccessCue);
    EXPECT_EQ(module.GetCurrentCue(), kSuccessCue);
    AnimCueEnd_MsgData end;
    end.muiEndedAnim = kSuccessCue;
    // The success cue is the last one, and its end is answered with 0, unlike the end of the
    // dodge-in. The module to follow is already chosen at this point, but the hero is told of it
    // only by the update in the swap state.
    EXPECT_EQ(module.HandleAnimEnd(&end), 0u);
    SwitchStates();
    EXPECT_EQ(module.GetNextModule(), &Hero().GetFall());
    Update();
    EXPECT_EQ(mpHero->NextMain(), &Hero().GetFall());
    // The mash-done list runs before the pressed list. The end list is absent here, while a
    // failure without a next module does run it.
    EXPECT_EQ(ActionsReached(), (std::vector<uint32_t>{REC_START, REC_MASHDONE, REC_PRESSED, REC_SUCCESSLEAVE}));
    EXPECT_EQ(Count(TimeScaleManager::kMsgSetTimeScale), 1u);
    EXPECT_EQ(Count(TimeScaleManager::kMsgStopTimeScale), 1u);
}

// The warning runs out: the selector is told the mash failed, a later
// press does not count, and failure (code 0) ends the challenge in place,
// clearing the selector's permissions.
TEST_F(DodgeChallengeTest, PressTooLate)
{
    C& module = Make({});
    // The warning's 0.5 s have passed after six frames of 0.1 s.
    for (int frame = 0; frame < 6; ++frame)
        Update();
    EXPECT_EQ(module.GetCurrentState(C::SLOT_WARNING), C::kNoState);
    EXPECT_EQ(Count(VantorWebRushSelector::kMsgFailButtonMash), 1u);
    EXPECT_EQ(Count(TimeScaleManager::kMsgStopTimeScale), 1u);
    // The late press is still reported as handled, but kFlagDodged stays clear, so the dodge-in's
    // end chains the failure cue.
    EXPECT_EQ(module.HandleMessageWhenActive(C::kMsgMashDone, nullptr), 1u);
    EXPECT_EQ(module.GetFlags() & C::kFlagDodged, 0u);
    EXPECT_EQ(EndDodgeIn(), kFailCue);
    // From here on only the ending is recorded. The start and missed lists are dropped, which is
    // why the expected actions begin with the fail-leave list.
    mWorld.mMessages.clear();
    AnimCueEnd_MsgData end;
    end.muiEndedAnim = kFailCue;
    module.HandleAnimEnd(&end);
    SwitchStates();
    EXPECT_EQ(module.GetNextModule(), nullptr);
    EXPECT_EQ(module.GetCurrentState(C::SLOT_MAIN), C::kNoState);
    EXPECT_EQ(mpHero->NextMain(), nullptr);
    const auto flags = mWorld.Of(VantorWebRushSelector::kMsgSetRushFlags);
    ASSERT_EQ(flags.size(), 1u);
    EXPECT_EQ(flags[0].payload, (std::vector<uint8_t>{0, 0}));
    EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_SCRIPTED));
    EXPECT_EQ(ActionsReached(), (std::vector<uint32_t>{REC_FAILLEAVE, REC_END}));
    EXPECT_NE(module.GetFlags() & C::kFlagEnded, 0u);
    // The switch-off does not repeat the end work.
    mWorld.mMessages.clear();
    LogicModuleDisabled_MsgData disabled{nullptr};
    module.Deactivate(disabled);
    EXPECT_TRUE(ActionsReached().empty());
    EXPECT_EQ(Count(TimeScaleManager::kMsgStopTimeScale), 0u);
}

// Without a failure cue the end of the dodge-in moves on at once.
TEST_F(DodgeChallengeTest, NoCuesSwitchAtTheDodgeInEnd)
{
    ChallengeOptions options;
    options.cues = false;
    options.failNext = C::NEXTMODULE_GROUNDMOVE;
    C& module = Make(options);
    // Nothing was pressed and the warning has not run out, and still the failure branch is taken.
    // Its next module is set and the swap state entered within this one call, with gravity already
    // applied; the hero changes module in the update that follows.
    const ResourceHandle next = EndDodgeIn();
    EXPECT_EQ(next, kNoResourceHandle);
    EXPECT_EQ(module.GetNextModule(), &Hero().GetGroundMove());
    EXPECT_EQ(module.GetCurrentState(C::SLOT_MAIN), C::STATE_SWAPMODULE);
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, C::kfGravity);
    Update();
    EXPECT_EQ(mpHero->NextMain(), &Hero().GetGroundMove());
}

// Switched off in the middle of the warning: the slow motion is ended once,
// whether or not the warning's exit runs as well.
TEST_F(DodgeChallengeTest, SwitchOffDuringTheWarningEndsTheSlowMotionOnce)
{
    for (bool exitRuns : {false, true}) {
        C& module = Make({});
        Update();
        LogicModuleDisabled_MsgData disabled{&Hero().GetFall()};
        EXPECT_EQ(module.HandleMessage(LogicModuleDisabled_MsgData::kMsgId, &disabled), 1u);
        if (exitRuns) {
            // A special request makes SwitchStates run the warning's exit and empty the slot. The
            // exit comes after the switch-off has already stopped the slow motion, and must not
            // send a second stop.
            module.SetNextState(BaseObject::kFirstSpecialState, C::SLOT_WARNING);
            SwitchStates();
        }
        EXPECT_EQ(Count(TimeScaleManager::kMsgSetTimeScale), 1u) << exitRuns;
        EXPECT_EQ(Count(TimeScaleManager::kMsgStopTimeScale), 1u) << exitRuns;
        EXPECT_TRUE(LayerShown(CONTEXTUALLAYER_SCRIPTED));
    }
}

// --- Ropes and distances ----------------------------------------------------------------------

TEST_F(DodgeChallengeTest, ButtonMashAndStagedEventTakeTheRopes)
{
    {
        C& module = Make({});
        const GameObjHandle first = module.GetWebRope(0);
        Vantor_ButtonMash mash;
        LogicModuleDisabled_MsgData disabled{&mash};
        // The receiver of the ropes is taken from the message's next module, here the button mash
        // on the stack.
        module.DestroyAllWepRopes(&disabled);
        EXPECT_EQ(mash.GetWebRope(0), first);
    }
    {
        C& module = Make({});
        const GameObjHandle first = module.GetWebRope(0);
        const GameObjHandle second = module.GetWebRope(1);
        Vantor_StagedEvent staged;
        LogicModuleDisabled_MsgData disabled{&staged};
        module.DestroyAllWepRopes(&disabled);
        EXPECT_EQ(staged.GetWebRope(0), first);
        EXPECT_EQ(staged.GetWebRope(1), second);
        // After the hand-over the module's own slot is empty, so the rope has one holder.
        EXPECT_EQ(module.GetWebRope(0), kNoGameObjHandle);
    }
}

TEST_F(DodgeChallengeTest, LandDistanceFallsBackToThePosts)
{
    C& module = Make({});
    EXPECT_FLOAT_EQ(module.GetLandDistance(), 3.0f);
    // The challenge's own value wins over the post's: 3.0 comes from PostRecord while the field is
    // unset, and 1.5 after the changed record is handed over again.
    mChallenge.Set<float>(C::kArgLandDistance, 1.5f);
    module.SetDodgeChallengInfo(mChallenge.Args());
    EXPECT_FLOAT_EQ(module.GetLandDistance(), 1.5f);
}

} // namespace Vantor_WebRushDodgeChallengeTest_cpp
