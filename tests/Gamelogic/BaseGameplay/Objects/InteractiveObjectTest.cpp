// A small level of interactive objects: a lever (type 0, the hero must face
// it), a computer that asks for a confirmation and starts a mini game, and
// a web-rush puzzle object. A scripted hero walks among them and drives the
// interactions with the messages of his interaction module; the objects'
// action lists report to a target, the button prompts to a recorder.
#include "Gamelogic/BaseGameplay/Objects/InteractiveObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/Util/EffectCopies.h"
#include "../Trigger/TriggerFixture.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/BaseGameplay/Objects/InteractionParams.h"
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"
#include "Gamelogic/BaseGameplay/Objects/WebSensorModule.h"
#include "Gamelogic/BaseGameplay/Trigger/TriggerHelper.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"

namespace InteractiveObjectTest_cpp {

namespace {

using Module = InteractiveObjectModule;
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr float kStep = 0.1f;
constexpr float kfDegree = 3.14159265f / 180.0f;
constexpr uint32_t kWaiting = 0xFFFF;

// Interaction blocks, by the name that also gives the type.
constexpr uint32_t kLeverBlock = 0xA62E0E44;    // type 0
constexpr uint32_t kComputerBlock = 0x437A5428; // type 2
constexpr uint32_t kPuzzleBlock = 0x26A36EB2;   // type 3
constexpr uint32_t kSensorBlock = Module::kWebSensorBlock;
constexpr uint32_t kFacing = 7;
constexpr uint32_t kOnGround = 0;
constexpr uint32_t kLoopCue = 0x100C;
constexpr ResourceHandle kLoopAnim = 0xA100;
// A lever whose handle reacts (cue 1, 1 s) and returns (cue 2, 1.2 s).
constexpr uint32_t kCueLeverBlock = 0x0B10C;
constexpr uint32_t kCue1 = 0xC001;
constexpr uint32_t kCue2 = 0xC002;
constexpr ResourceHandle kCue1Anim = 0xA001;
constexpr ResourceHandle kCue2Anim = 0xA002;
constexpr float kCue1Duration = 1.0f;
constexpr float kCue2Duration = 1.2f;

// Names of the level's objects.
constexpr uint32_t kLeverName = 0x1E7E;
constexpr uint32_t kComputerName = 0xC0C0;
constexpr uint32_t kPuzzleName = 0x9022;
constexpr uint32_t kSensorName = 0x5E75;
constexpr uint32_t kHeroName = 0x4E0;
constexpr uint32_t kPromptsName = 0x9A0;
constexpr uint32_t kMiniGameName = 0x316A;
constexpr uint32_t kPuzzleTemplateName = 0xFF01;

// The actions each list of the objects fires at the target.
enum Listed : uint32_t {
    HERO_A = 0xA1,
    HERO_B = 0xB1,
    START = 0x51,
    DONE = 0xD1,
    ACTIVE = 0xAC,
    QUIET = 0xDE,
    CUE1_END = 0xC1,
    RESET_END = 0x2E,
    CANCEL_END = 0xCA,
};

struct ObjectFields {
    uint32_t block = kLeverBlock;
    uint32_t confirm = 0;
    uint32_t miniGame = kNone;
    uint32_t puzzle = 0;
    int32_t loopCount = 0;
    float loopDuration = 0.0f;
};

class InteractiveObjectTest : public TriggerFixture {
protected:
    static InteractiveObjectTest*& Current()
    {
        static InteractiveObjectTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        TriggerFixture::SetUp();
        Current() = this;
        mSavedSelector = PlayerData::mbIsWebRushSelectorActive;
        mSavedPrompts = HUDButtonPrompts::smhMyHandle;
        mSavedTemplate = Module::smhWebRushPuzzleFXSource;
        mpPersistence = Persistence();
        mpHero = Recorder("hero", kHeroName);
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        GOGameObj* prompts = Recorder("prompts", kPromptsName);
        HUDButtonPrompts::smhMyHandle = prompts->GetHandle();
        Logic(prompts)->mOnMessage = [](TestLogic&, uint32_t id, void* data) {
            if (id == HUDButtonPrompts::kMsgSetPrompt)
                Current()->mTrace.push_back("on " + std::to_string(static_cast<HUDButtonPromptData*>(data)->priority));
            if (id == HUDButtonPrompts::kMsgRemovePrompt)
                Current()->mTrace.push_back("off " + std::to_string(*static_cast<uint32_t*>(data)));
            return 1u;
        };
        Recorder("prompt notice", Module::kPromptShowObject);
        Recorder("minigame", kMiniGameName);
        AddBlock(kLeverBlock, 2.0f, kFacing);
        AddBlock(kComputerBlock, 2.0f, kOnGround);
        AddBlock(kPuzzleBlock, 3.0f, kOnGround);
        AddBlock(kSensorBlock, 2.0f, kOnGround);
        AddBlock(kCueLeverBlock, 2.0f, kOnGround, kCue1, kCue2);
        InstallResource();
        InstallAnimation();
        mEffectCopies.Install();
        PlayerData::mbIsWebRushSelectorActive = false;
        PlayerData::smuiHeroStateFlags = 1u << kOnGround | 1u << kFacing;
        HeroAt(BXVector3(0.0f, 0.0f, 50.0f), 180.0f);
    }

    void TearDown() override
    {
        for (GOGameObj* object : mWithBlocks)
            object->paramBlocks = nullptr;
        mEffectCopies.Uninstall();
        gpAPIResource = mpPreviousResource;
        gpAPIAnimation = mpPreviousAnimation;
        PlayerData::mbIsWebRushSelectorActive = mSavedSelector;
        HUDButtonPrompts::smhMyHandle = mSavedPrompts;
        Module::smhWebRushPuzzleFXSource = mSavedTemplate;
        Current() = nullptr;
        TriggerFixture::TearDown();
    }

    // The interaction block: no hero cues but the loop cue, the reach, the
    // hero state, no look object, no object cues, extra, rope points 4 and 5.
    void AddBlock(uint32_t name, float radius, uint32_t heroState, uint32_t cue1 = kNone, uint32_t cue2 = kNone)
    {
        TriggerArgs block(60);
        block.U32(12, kNone).U32(16, kLoopCue).U32(20, kNone).F32(24, radius).U32(28, heroState).U32(32, kNone);
        block.U32(36, cue1).U32(40, cue2).U32(44, 0).U32(48, 4).U32(52, 5).U32(56, kNone);
        const auto stored = mBlockRecords.insert_or_assign(name, block).first;
        mBlocks[name].SetParamBlock(stored->second.Args());
    }

    void InstallResource()
    {
        mpPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t name) -> ResourceHandle {
            if (type == CM_RESOURCE_ANIMATION_CUE && (name == kLoopCue || name == kCue1 || name == kCue2))
                return name;
            return type == CM_RESOURCE_PARAM_BLOCK && Current()->mBlocks.count(name) != 0 ? name : kNoResourceHandle;
        };
        mResource.GetParamBlock = [](ResourceHandle handle, uint32_t index) -> GLParamBlock* {
            const auto found = Current()->mBlocks.find(handle);
            return found != Current()->mBlocks.end() && index == 0 ? &found->second : nullptr;
        };
        mResource.GetResourceType = [](ResourceHandle handle) -> uint32_t {
            return Current()->AnimDuration(handle) > 0.0f ? static_cast<uint32_t>(CM_RESOURCE_HANIM) : 0u;
        };
        gpAPIResource = &mResource;
    }

    // Each cue holds one animation.
    static ResourceHandle AnimOf(ResourceHandle cue)
    {
        if (cue == kLoopCue)
            return kLoopAnim;
        if (cue == kCue1)
            return kCue1Anim;
        return cue == kCue2 ? kCue2Anim : static_cast<ResourceHandle>(kNoResourceHandle);
    }

    float AnimDuration(ResourceHandle anim) const
    {
        return anim == kLoopAnim   ? mfLoopAnimDuration
               : anim == kCue1Anim ? kCue1Duration
               : anim == kCue2Anim ? kCue2Duration
                                   : 0.0f;
    }

    // The loop cue holds one animation of mfLoopAnimDuration seconds.
    void InstallAnimation()
    {
        mpPreviousAnimation = gpAPIAnimation;
        mAnimation = *gpAPIAnimation;
        mAnimation.AnimCueResourceGetAnimsCount = [](ResourceHandle cue) -> unsigned int {
            return AnimOf(cue) != kNoResourceHandle ? 1 : 0;
        };
        mAnimation.AnimCueResourceGetAnims = [](ResourceHandle cue, unsigned int max, ResourceHandle* out) {
            if (AnimOf(cue) == kNoResourceHandle || max == 0)
                return 0u;
            *out = AnimOf(cue);
            return 1u;
        };
        mAnimation.AnimationGetDuration = [](ResourceHandle anim) { return Current()->AnimDuration(anim); };
        // The owner's layer plays one cue at a time; the test sets its time.
        mAnimation.AnimCuePlay = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&,
                                    const AnimCuePlayParams* params) -> unsigned int {
            Current()->mPlaying = params->muiCue;
            Current()->mfCueTime = 0.0f;
            Current()->mTrace.push_back("play " + StreamingObjFixture::Hex(params->muiCue));
            return 1;
        };
        mAnimation.AnimCueGetPlaying = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return Current()->mPlaying;
        };
        mAnimation.AnimCueGetPlayingAnim = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) {
            return AnimOf(Current()->mPlaying);
        };
        mAnimation.AnimCueGetStatus = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> unsigned int {
            return 0;
        };
        mAnimation.AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) {
            return Current()->mfCueTime;
        };
        mAnimation.AnimCueSetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&, float time) {
            Current()->mfCueTime = time;
            Current()->mTrace.push_back("time " + std::to_string(time).substr(0, 3));
        };
        gpAPIAnimation = &mAnimation;
    }

    // Each list fires its own action at the target.
    static TriggerArgs ObjectArgs(const ObjectFields& f)
    {
        TriggerArgs args(92);
        args.U32(Module::kArgInteractionBlock, f.block).U32(Module::kArgZone, kNone);
        args.U32(Module::kArgLoopCount, static_cast<uint32_t>(f.loopCount))
            .F32(Module::kArgLoopDuration, f.loopDuration);
        args.U32(Module::kArgHaloObject, kNone).U32(Module::kArgStartEnabled, 1);
        args.U32(Module::kArgNeedsConfirmation, f.confirm).U32(Module::kArgMiniGame, f.miniGame);
        args.U32(Module::kArgPromptObject, kNone).U32(Module::kArgWebRushPuzzle, f.puzzle);
        args.U32(Module::kArgPromptText, kNone);
        const std::pair<size_t, Listed> lists[] = {
            {Module::kArgHeroEventAList, HERO_A},   {Module::kArgHeroEventBList, HERO_B},
            {Module::kArgStartList, START},         {Module::kArgDoneList, DONE},
            {Module::kArgActiveList, ACTIVE},       {Module::kArgDeactivateList, QUIET},
            {Module::kArgCue1EndList, CUE1_END},    {Module::kArgResetEndList, RESET_END},
            {Module::kArgCancelEndList, CANCEL_END}};
        for (const auto& [offset, action] : lists)
            args.List(static_cast<uint32_t>(offset), {{kTarget, action}});
        return args;
    }

    // An object of the level at x on the ground, facing +z.
    GOGameObj* Place(uint32_t name, const ObjectFields& f, float x = 0.0f)
    {
        GOGameObj* object = MakeTrigger("InteractiveObject", ObjectArgs(f), name, false);
        const BXVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f), position(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, &up, &at, &position);
        Instance(object)->PostInit();
        Step(object);
        Fired();
        return object;
    }

    static Module& Obj(GOGameObj* object) { return *As<InteractiveObject>(object)->GetModule(); }

    // The hero at position, turned by yaw degrees from +z.
    void HeroAt(const BXVector3& position, float yaw)
    {
        PlayerData::smHeroPos.SetTranslation(position);
        const BXVector3 up(0.0f, 1.0f, 0.0f), at(std::sin(yaw * kfDegree), 0.0f, std::cos(yaw * kfDegree));
        GLAPIGameObj::SetPos(mpHero->GetHandle(), nullptr, &up, &at, &position);
    }

    void Step(GOGameObj* object)
    {
        Frame(object, kStep);
        Flush();
    }

    void Steps(GOGameObj* object, int count)
    {
        for (int i = 0; i < count; ++i)
            Step(object);
    }

    // The hero's interaction module, as the scripted hero sends it.
    uint32_t Hero(GOGameObj* object, uint32_t id, void* data = nullptr)
    {
        const uint32_t answer = Send(object, id, data);
        Flush();
        return answer;
    }

    std::vector<std::string> Trace()
    {
        std::vector<std::string> trace;
        trace.swap(mTrace);
        return trace;
    }

    // Sends from the objects to the named recorders, in order.
    std::vector<std::string> Sent(const std::string& to)
    {
        std::vector<std::string> sent;
        for (const std::string& line : mLog)
            if (line.rfind("Send " + to + " ", 0) == 0)
                sent.push_back(line.substr(line.size() - 8));
        return sent;
    }

    // What the objects told the hero beyond asking him whether he is busy.
    std::vector<std::string> Relays()
    {
        std::vector<std::string> relays;
        for (const std::string& id : Sent("hero"))
            if (id != StreamingObjFixture::Hex(Module::kMsgHeroInteractionOn) &&
                id != StreamingObjFixture::Hex(Module::kMsgHeroSmoothPaused))
                relays.push_back(id);
        return relays;
    }

    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    APIAnimation mAnimation{};
    APIAnimation* mpPreviousAnimation = nullptr;
    std::map<uint32_t, TriggerArgs> mBlockRecords;
    std::map<uint32_t, GLParamBlock> mBlocks;
    std::vector<GOGameObj*> mWithBlocks;
    std::deque<TriggerArgs> mSensorBlocks;
    std::deque<GLParamBlock> mSensorParams;
    std::deque<GLParamBlockArray> mSensorArrays;
    GOGameObj* mpPersistence = nullptr;
    GOGameObj* mpHero = nullptr;
    std::vector<std::string> mTrace;
    EffectCopies mEffectCopies;
    float mfLoopAnimDuration = 1.0f;
    uint32_t mPlaying = 0xFFFFFFFFu;
    float mfCueTime = 0.0f;
    bool mSavedSelector = false;
    GameObjHandle mSavedPrompts = kNoGameObjHandle;
    GameObjHandle mSavedTemplate = kNoGameObjHandle;
};

} // namespace

// The hero walks up to the lever facing it and away again: the prompt of
// priority 6 comes on inside the radius and goes off outside it.
TEST_F(InteractiveObjectTest, PromptFollowsTheHerosWalk)
{
    GOGameObj* lever = Place(kLeverName, {});
    EXPECT_EQ(Obj(lever).GetInteractionType(), 0);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{});
    struct Stop {
        float z;
        std::vector<std::string> trace;
    };
    const Stop walk[] = {{6.0f, {}}, {3.0f, {}}, {1.5f, {"on 6"}}, {0.5f, {}}, {2.5f, {"off 6"}}, {1.0f, {"on 6"}}};
    for (const Stop& stop : walk) {
        HeroAt(BXVector3(0.0f, 0.0f, stop.z), 180.0f);
        Steps(lever, 2);
        EXPECT_EQ(Trace(), stop.trace) << stop.z;
    }
    EXPECT_EQ(Sent("prompt notice"), (std::vector<std::string>{"4FA5942E", "5C5096DF", "4FA5942E"}));
}

// In hero state 7 the hero must face the lever within 60 degrees.
TEST_F(InteractiveObjectTest, FacingTable)
{
    GOGameObj* lever = Place(kLeverName, {});
    struct Case {
        float off;
        bool prompt;
    };
    for (const Case& c : {Case{0.0f, true}, Case{50.0f, true}, Case{-50.0f, true}, Case{70.0f, false},
                          Case{-70.0f, false}, Case{180.0f, false}}) {
        HeroAt(BXVector3(0.0f, 0.0f, 1.5f), 180.0f + c.off);
        Steps(lever, 2);
        EXPECT_EQ(Obj(lever).GetState(), c.prompt ? Module::STATE_CAN_INTERACT : Module::STATE_CANNOT_INTERACT)
            << c.off;
        HeroAt(BXVector3(0.0f, 0.0f, 50.0f), 180.0f);
        Steps(lever, 2);
    }
}

// The whole interaction as the hero's module drives it: described, started
// (prompt off, lists), the hero's events, the object's reaction, the end.
TEST_F(InteractiveObjectTest, InteractionMessageSequence)
{
    GOGameObj* lever = Place(kLeverName, {.loopCount = 3});
    HeroAt(BXVector3(0.0f, 0.0f, 1.0f), 180.0f);
    Steps(lever, 2);
    Trace();

    InteractionParams params;
    Hero(lever, Module::kMsgDescribe, &params);
    EXPECT_EQ(params.mhObject, lever->GetHandle());
    EXPECT_EQ(params.mhLoopAnim, kLoopCue);
    EXPECT_EQ(params.muiPlacementKind, kFacing);
    EXPECT_EQ(params.muiLoopCount, 3u);
    EXPECT_EQ(params.mucType, 0);
    EXPECT_EQ(params.muiFlags, 0u);
    uint32_t rope[2] = {2, 0};
    Hero(lever, Module::kMsgRopeAttachPoint, rope);
    EXPECT_EQ(rope[1], 5u);

    Hero(lever, Module::kMsgStartInteraction);
    EXPECT_EQ(Obj(lever).GetState(), Module::STATE_INTERACTING);
    Step(lever);
    EXPECT_EQ(Trace(), std::vector<std::string>{"off 6"});
    Hero(lever, Module::kMsgIntroEnded);
    Hero(lever, Module::kMsgLoopStarted);
    Hero(lever, Module::kMsgOutroStarted);
    Hero(lever, Module::kMsgEndedWithoutOutro);
    Steps(lever, 2);
    EXPECT_EQ(Obj(lever).GetState(), Module::STATE_DONE);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{START, QUIET, HERO_A, CUE1_END, HERO_B, DONE}));
    // Used, it is not offered again.
    HeroAt(BXVector3(0.0f, 0.0f, 1.0f), 180.0f);
    Steps(lever, 2);
    EXPECT_TRUE(Trace().empty());
}

// The computer asks for a confirmation, then starts its mini game and waits:
// left, it is offered again; won, it is done; the hero is told either way.
TEST_F(InteractiveObjectTest, ComputerConfirmsAndStartsItsMiniGame)
{
    GOGameObj* computer = Place(kComputerName, {.block = kComputerBlock, .confirm = 1, .miniGame = kMiniGameName});
    HeroAt(BXVector3(0.0f, 0.0f, 1.0f), 180.0f);
    Steps(computer, 2);
    EXPECT_EQ(Obj(computer).GetState(), Module::STATE_CAN_INTERACT);
    InteractionParams params;
    Hero(computer, Module::kMsgDescribe, &params);
    EXPECT_EQ(params.muiFlags, InteractionParams::kFlagWaitForGo);

    uint8_t ask = 1, confirm = 0;
    Hero(computer, Module::kMsgStartInteraction, &ask);
    EXPECT_EQ(Obj(computer).GetState(), Module::STATE_CONFIRMATION);
    Hero(computer, Module::kMsgStartInteraction, &confirm);
    EXPECT_EQ(Obj(computer).GetState(), kWaiting);
    EXPECT_EQ(Sent("minigame"), std::vector<std::string>{"C6A9EF87"});
    Hero(computer, Module::kMsgMiniGameLeft);
    EXPECT_EQ(Obj(computer).GetState(), Module::STATE_CAN_INTERACT);

    Hero(computer, Module::kMsgStartInteraction, &confirm);
    Hero(computer, Module::kMsgMiniGameWon);
    Steps(computer, 1);
    EXPECT_EQ(Obj(computer).GetState(), Module::STATE_DONE);
    EXPECT_EQ(Relays(), (std::vector<std::string>{"A77178D3", "E9EAA4A0"}));
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{START, QUIET}));
}

// Without return cues a cancel ends at once with its list and the object is
// offered again; a reset from done fires the reset list and re-enables it.
TEST_F(InteractiveObjectTest, CancelAndResetWithoutCues)
{
    GOGameObj* lever = Place(kLeverName, {});
    HeroAt(BXVector3(0.0f, 0.0f, 1.0f), 180.0f);
    Steps(lever, 2);
    Hero(lever, Module::kMsgStartInteraction);
    Hero(lever, Module::kMsgCancel);
    Steps(lever, 1);
    // The hero is still in reach: it is offered to him again at once.
    EXPECT_EQ(Obj(lever).GetState(), Module::STATE_CAN_INTERACT);
    EXPECT_TRUE(Obj(lever).IsEnabled());
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{START, QUIET, CANCEL_END}));

    Hero(lever, Module::kMsgStartInteraction);
    Hero(lever, Module::kMsgEndedWithoutOutro);
    Steps(lever, 1);
    Fired();
    Act(lever, Module::kActionReset);
    Steps(lever, 2);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{QUIET, RESET_END}));
    EXPECT_TRUE(Obj(lever).IsEnabled());
    Steps(lever, 2);
    EXPECT_EQ(Obj(lever).GetState(), Module::STATE_CAN_INTERACT);
}

// The handle's return mirrors an interrupted reaction: cancelled 0.3 s
// before the end of its 1 s reaction, the return starts 0.3 s in; its end
// fires the cancel list. A reset from done plays the return from its start
// and fires the reset list at its end.
TEST_F(InteractiveObjectTest, CancelAndResetCues)
{
    GOGameObj* lever = Place(kLeverName, {.block = kCueLeverBlock});
    Hero(lever, Module::kMsgStartInteraction);
    Hero(lever, Module::kMsgLoopStarted);
    EXPECT_EQ(Trace(), std::vector<std::string>{"play 0000C001"});
    mfCueTime = kCue1Duration - 0.3f;
    Hero(lever, Module::kMsgCancel);
    Step(lever);
    EXPECT_EQ(Trace(), (std::vector<std::string>{"play 0000C002", "time 0.3"}));
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{START, QUIET}));
    AnimCueEnd_MsgData end;
    end.muiCue = kCue2;
    Hero(lever, Module::kMsgAnimEnd, &end);
    EXPECT_EQ(Fired(), std::vector<uint32_t>{CANCEL_END});
    EXPECT_EQ(Obj(lever).GetState(), Module::STATE_CANNOT_INTERACT);

    Hero(lever, Module::kMsgStartInteraction);
    Hero(lever, Module::kMsgEndedWithoutOutro);
    Step(lever);
    Fired();
    Act(lever, Module::kActionReset);
    Step(lever);
    EXPECT_EQ(Trace(), std::vector<std::string>{"play 0000C002"});
    EXPECT_EQ(Obj(lever).GetState(), Module::STATE_RESETTING);
    Hero(lever, Module::kMsgAnimEnd, &end);
    EXPECT_EQ(Fired(), (std::vector<uint32_t>{QUIET, RESET_END}));
    EXPECT_EQ(Obj(lever).GetState(), Module::STATE_CANNOT_INTERACT);
}

// A checkpoint keeps the done state: the used lever saves -1 and comes back
// done, the unused computer saves 0 and comes back waiting for the hero.
TEST_F(InteractiveObjectTest, CheckpointRoundTrip)
{
    GOGameObj* lever = Place(kLeverName, {});
    GOGameObj* computer = Place(kComputerName, {.block = kComputerBlock});
    Hero(lever, Module::kMsgStartInteraction);
    Hero(lever, Module::kMsgEndedWithoutOutro);
    Steps(lever, 1);
    for (GOGameObj* object : {lever, computer})
        Send(object, TriggerHelper::kMsgCheckpointReached, nullptr);
    PersistanceSaveData block;
    PersistanceManager::CommittedBlock_MsgData request{&block};
    Send(mpPersistence, PersistanceManager::kMsgCommitMemory, &request);
    Send(mpPersistence, PersistanceManager::kMsgClearMemory, nullptr);
    Send(mpPersistence, PersistanceManager::kMsgLoadCommittedMemory, &request);
    struct Case {
        uint32_t name;
        uint32_t word;
    };
    for (const Case& c : {Case{kLeverName, 0xFFFFFFFFu}, Case{kComputerName, 0}}) {
        PersistanceManager::GetCommittedMemory_MsgData saved{c.name, 0, nullptr};
        Send(mpPersistence, PersistanceManager::kMsgGetCommittedMemory, &saved);
        ASSERT_NE(saved.mpData, nullptr);
        EXPECT_EQ(saved.muiSize, InteractiveObject::kSavedSize);
        uint32_t word = 0;
        std::memcpy(&word, saved.mpData, sizeof(word));
        EXPECT_EQ(word, c.word) << c.name;
    }

    GOGameObj* leverAgain = Place(kLeverName, {});
    GOGameObj* computerAgain = Place(kComputerName, {.block = kComputerBlock});
    EXPECT_EQ(Obj(leverAgain).GetState(), Module::STATE_DONE);
    EXPECT_EQ(Obj(computerAgain).GetState(), Module::STATE_CANNOT_INTERACT);
}

// The web-rush selector hides the lever's prompt but keeps the puzzle object
// available; the puzzle effect shows while the selector is up.
TEST_F(InteractiveObjectTest, WebRushSelectorAndPuzzle)
{
    const GameObjHandle puzzleFX = EffectCopies::Template(kPuzzleTemplateName, GAMEOBJ_EMITTER);
    Module::smhWebRushPuzzleFXSource = puzzleFX;
    GOGameObj* lever = Place(kLeverName, {});
    GOGameObj* puzzle = Place(kPuzzleName, {.block = kPuzzleBlock, .puzzle = 1});
    HeroAt(BXVector3(0.0f, 0.0f, 1.0f), 180.0f);
    Steps(lever, 2);
    Steps(puzzle, 2);
    EXPECT_EQ(Trace(), std::vector<std::string>{"on 6"});
    EXPECT_EQ(Obj(puzzle).GetState(), Module::STATE_CAN_INTERACT);

    PlayerData::mbIsWebRushSelectorActive = true;
    Steps(lever, 2);
    Steps(puzzle, 2);
    EXPECT_EQ(Trace(), std::vector<std::string>{"off 6"});
    EXPECT_EQ(Obj(lever).GetState(), Module::STATE_CANNOT_INTERACT);
    EXPECT_EQ(Obj(puzzle).GetState(), Module::STATE_CAN_INTERACT);
    // One effect for each object, placed as the object (it is its own
    // prompt object): at the origin, facing +z.
    const std::vector<GameObjHandle> spawned = EffectCopies::Of(puzzleFX);
    ASSERT_EQ(spawned.size(), 2u);
    for (const GameObjHandle effect : spawned) {
        EXPECT_TRUE(GLAPIGameObj::IsActive(effect, nullptr));
        const EffectCopies::Placement placed = EffectCopies::PlacementOf(effect);
        EXPECT_EQ(placed.mhParent, kNoGameObjHandle);
        EXPECT_FLOAT_EQ(placed.mPosition.SquaredLength(), 0.0f);
        EXPECT_FLOAT_EQ(placed.mAt.z, 1.0f);
        mNames[effect] = "puzzle fx";
    }

    struct Answer {
        GOGameObj* object;
        uint32_t id;
        uint8_t expected;
    };
    for (const Answer& a : {Answer{puzzle, Module::kMsgWebRushAvailable, 1},
                            Answer{lever, Module::kMsgWebRushAvailable, 1}, Answer{puzzle, Module::kMsgCanInteract, 0},
                            Answer{puzzle, Module::kMsgWebRushLand, 9}, Answer{lever, Module::kMsgWebRushLand, 3}}) {
        uint8_t answer = 9;
        Hero(a.object, a.id, &answer);
        EXPECT_EQ(answer, a.expected) << std::hex << a.id;
    }

    // The puzzle lands the hero one unit in front of it, facing it.
    Module::WebRushLanding landing{};
    Hero(puzzle, Module::kMsgGetGhostData, &landing);
    EXPECT_EQ(landing.mPoint.GetObjHandle(), puzzle->GetHandle());
    const BXVector3 point = landing.mPoint.GetPos();
    EXPECT_NEAR(point.z, 1.0f, 1e-5f);
    EXPECT_NEAR(landing.mOri.GetAt().z, -1.0f, 1e-5f);

    PlayerData::mbIsWebRushSelectorActive = false;
    Steps(puzzle, 1);
    EXPECT_EQ(Sent("puzzle fx"), (std::vector<std::string>{"7058A819"}));
}

// The loop count handed to the hero: LoopCount without a duration, else the
// loops that fill it; a loop animation of no length counts by LoopCount, and
// a duration beyond the s32 range is clamped.
TEST_F(InteractiveObjectTest, LoopCountFromTheDuration)
{
    struct Case {
        float duration;
        float animDuration;
        uint32_t loops;
    };
    const Case cases[] = {{0.0f, 1.0f, 4},  {2.5f, 1.0f, 3},
                          {2.0f, 1.0f, 2},  {2.5f, 0.0f, 4},
                          {2.5f, 1e-7f, 4}, {1e30f, 1.0f, static_cast<uint32_t>(std::numeric_limits<int32_t>::max())}};
    for (const Case& c : cases) {
        mfLoopAnimDuration = c.animDuration;
        GOGameObj* lever = Place(kLeverName, {.loopCount = 4, .loopDuration = c.duration});
        InteractionParams params;
        Hero(lever, Module::kMsgDescribe, &params);
        EXPECT_EQ(params.muiLoopCount, c.loops) << c.duration << " " << c.animDuration;
    }
}

// The web sensor keeps the values of its object's first parameter block;
// the hero reads them by index, actions change them by key.
TEST_F(InteractiveObjectTest, WebSensorValues)
{
    constexpr uint32_t kKeyA = 0x4EA, kKeyB = 0x4EB, kUnknownKey = 0x4EF;
    struct Setup {
        uint32_t entries;
        std::vector<std::pair<uint32_t, uint32_t>> reads;
    };
    // Nine entries keep the first eight; an index at or past the values used
    // answers 0.
    for (const Setup& s : {Setup{2, {{0, 5}, {1, 9}, {2, 0}}}, Setup{9, {{7, 107}, {8, 0}, {1000000, 0}}}}) {
        std::vector<SubRecordLayout> entries;
        for (uint32_t i = 0; i < s.entries; ++i)
            entries.push_back({20,
                               {{12, i == 0   ? kKeyA
                                     : i == 1 ? kKeyB
                                              : 0x500 + i},
                                {16, i < 2 ? 5 + 4 * i : 100 + i}},
                               {}});
        mSensorBlocks.push_back(TriggerArgs(16).Records(WebSensorModule::kBlockEntries, entries));
        mSensorParams.emplace_back();
        mSensorParams.back().SetParamBlock(mSensorBlocks.back().Args());
        mSensorArrays.emplace_back();
        mSensorArrays.back().muiCount = 1;
        mSensorArrays.back().mpBlock = &mSensorParams.back();

        GOGameObj* sensor = MakeTrigger("InteractiveObject", ObjectArgs({.block = kSensorBlock}), kSensorName, false);
        sensor->paramBlocks = &mSensorArrays.back();
        mWithBlocks.push_back(sensor);
        Instance(sensor)->PostInit();
        ASSERT_TRUE(As<InteractiveObject>(sensor)->IsWebSensor());
        const auto& module = static_cast<const WebSensorModule&>(Obj(sensor));
        EXPECT_EQ(module.GetValueCount(), std::min(s.entries, WebSensorModule::kMaxValues));
        EXPECT_EQ(Obj(sensor).GetInteractionType(), InteractionParams::kTypeWebSensor);
        for (const auto& [index, value] : s.reads) {
            uint32_t asked = index;
            EXPECT_EQ(Hero(sensor, WebSensorModule::kMsgGetValue, &asked), value) << index;
        }
        InteractionParams params;
        Hero(sensor, Module::kMsgDescribe, &params);
        EXPECT_EQ(params.mpParamBlock, &mSensorParams.back());
    }

    GOGameObj* sensor = mWithBlocks.front();
    uint32_t setB[5] = {20, WebSensorModule::kActionSetValue, 1, 77, kKeyB};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(setB);
    EXPECT_EQ(Send(sensor, TriggerUtil::kMsgDoAction, &context), 1u);
    uint32_t one = 1;
    EXPECT_EQ(Hero(sensor, WebSensorModule::kMsgGetValue, &one), 77u);
    // An unknown key is left to the interactive-object actions.
    setB[4] = kUnknownKey;
    Send(sensor, TriggerUtil::kMsgDoAction, &context);
    EXPECT_EQ(Hero(sensor, WebSensorModule::kMsgGetValue, &one), 77u);
    uint32_t disable[3] = {12, Module::kActionDisable, 1};
    context.mpAction = reinterpret_cast<const BaseArgs*>(disable);
    Send(sensor, TriggerUtil::kMsgDoAction, &context);
    EXPECT_FALSE(Obj(sensor).IsEnabled());
}

} // namespace InteractiveObjectTest_cpp
