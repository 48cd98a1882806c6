#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"

#include <cstring>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "../../BaseGameplay/Objects/AntiWebRushZoneBoxes.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEmitter.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/HaloParams.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/FX/ArkelSenseTingle.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/HUD/HUDButtonPrompts.h"
#include "Gamelogic/Common/Manager/TimeScaleManager.h"
#include "Gamelogic/Common/Manager/TimeScaleRequestData.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace VantorWebRushSelectorTest_cpp {

namespace {

using S = VantorWebRushSelector;

constexpr GameObjHandle kTimeScaleManager = 0x7155;
constexpr GameObjHandle kCameraManager = 0xCA3A;
constexpr GameObjHandle kCameraHolder = 0xC401;
constexpr GameObjHandle kWebRushManager = 0x3E5A;
constexpr GameObjHandle kPromptElement = 0x9807;
constexpr GameObjHandle kRushTarget = 0x7A26;
// The hero as its modules address it.
constexpr GameObjHandle kHero = FakeHero::kSelf;
// Frames of 0.1 s: two of them make a hold time of exactly 0.2 s.
constexpr float kFrame = 0.1f;
constexpr float kPressed = 1.0f;
constexpr float kReleased = 0.0f;

// Targeting times (every difficulty alike): base and upgrades 12 to 14.
constexpr float kSelectTimes[4] = {0.5f, 0.6f, 0.7f, 0.8f};
// The slowdown curve: 0.5 at the start of the targeting, 0.9 at its end.
constexpr float kCurveStart = 0.5f;
constexpr float kCurveEnd = 0.9f;

// Named objects of the level, registered before the hero looks them up.
class Level {
public:
    Level()
    {
        mhSelectionCamera = Named(S::kSelectionCameraName, GAMEOBJ_BASE);
        mhCrawlCamera = Named(S::kSelectionCameraCrawlName, GAMEOBJ_BASE);
        mhWebRushCamera = Named(S::kWebRushCameraName, GAMEOBJ_BASE);
    }

    static GameObjHandle Named(uint32_t name, GameObjectTypes_e type)
    {
        auto* object = new GOGameObj(name, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        gpGameObjMgrPtr->Register(object);
        gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        return object->GetHandle();
    }

    GameObjHandle mhSelectionCamera;
    GameObjHandle mhCrawlCamera;
    GameObjHandle mhWebRushCamera;
};

WebRushGhost GhostOn(GameObjHandle object)
{
    WebRushGhost ghost;
    ghost.AimPos.Init(BXVector3(1.0f, 2.0f, 3.0f));
    ghost.LandPos.Init(BXVector3(1.0f, 2.0f, 3.0f));
    ghost.Land = WEBRUSHLAND_GROUND;
    ghost.Register.Object = object;
    return ghost;
}

// A candidate on the screen's diagonal.
WebRushGhost GhostAt(GameObjHandle object, float screen)
{
    WebRushGhost ghost = GhostOn(object);
    ghost.ScreenX = screen;
    ghost.ScreenY = screen;
    return ghost;
}

class VantorWebRushSelectorTest : public ::testing::Test {
protected:
    static VantorWebRushSelectorTest*& Current()
    {
        static VantorWebRushSelectorTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        // Prompt texts are looked up by name; here a string's handle is its name.
        mpPreviousHUD = gpAPIHUD;
        if (gpAPIHUD != nullptr)
            mHUD = *gpAPIHUD;
        else
            mHUD.FillNotInit();
        mHUD.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        gpAPIHUD = &mHUD;
        TimeScaleManager::smhTimeScaleManager = kTimeScaleManager;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smPlayerInfo.mhCameraHolder = kCameraHolder;
        PlayerData::smPlayerInfo.mbSelectionSuppress = 0;
        PlayerData::smPlayerInfo.mbTimeScale = 0;
        PlayerData::smhWebRushManager = kWebRushManager;
        HUDButtonPrompts::smhMyHandle = kPromptElement;
        AntiWebRushZoneBoxes::Clear();
        // The zone test without a point asks where the hero stands.
        PlayerData::smHeroPos = BXMatrix4();
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        PlayerData::mbIsWebRushSelectorActive = false;
        mWorld.mMessages.clear();
        mWorld.mAnswers.clear();
        mDelivered = 0;
        mTrace.clear();
        mInputs.clear();
        mbPermit = true;
        InstallInput();
        AddTimeBlock();
        AddGhostBlock();
        // The selection camera lets itself be registered.
        mWorld.mAnswers[mLevel.mhSelectionCamera] = [](uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kMayRegister)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
        mpPrevious3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.HaloParamsSet = [](GameObjHandle object, GetObjParams*, const HaloParams& halo) {
            Current()->mHalos[object] = halo;
        };
        gpAPI3dObj = &m3dObj;
        mpHero = std::make_unique<FakeHero>();
        S& selector = Selector();
        selector.AddFlags(BaseObject::kFlagActive);
        LogicModuleEnabled_MsgData enabled{nullptr};
        selector.Activate(enabled);
        SwitchStates();
    }

    void TearDown() override
    {
        mpHero.reset();
        gpAPIHUD = mpPreviousHUD;
        gpAPIInput = mpPreviousInput;
        gpAPI3dObj = mpPrevious3dObj;
        TimeScaleManager::smhTimeScaleManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mbSelectionSuppress = 0;
        PlayerData::smhWebRushManager = kNoGameObjHandle;
        HUDButtonPrompts::smhMyHandle = kNoGameObjHandle;
        AntiWebRushZoneBoxes::Clear();
        UpgradeManager::smuiWebRushUpgradesUnlocked = 0;
        PlayerData::mbIsWebRushSelectorActive = false;
        PlayerData::smHeroPos = BXMatrix4();
        S::sbDebugStayActive = false;
        Current() = nullptr;
    }

    S& Selector() { return (**mpHero).GetWebRushSelector(); }
    Vantor& Hero() { return **mpHero; }

    void InstallInput()
    {
        mpPreviousInput = gpAPIInput;
        mInput = {};
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t index, uint32_t) -> float { return Current()->mInputs[index]; };
        mInput.IsInputDown = [](uint32_t index, uint32_t) -> bool { return Current()->mInputs[index] != 0.0f; };
        gpAPIInput = &mInput;
    }

    void AddTimeBlock()
    {
        std::vector<uint8_t>& block = mWorld.AddBlock(S::kSelectTimeParamsName, 0x50);
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t field = S::kSelectTimeOffsets[i];
            const uint32_t values = 0x20 + i * 12;
            FakeHeroWorld::Set<uint16_t>(block, field, static_cast<uint16_t>(values - field));
            for (uint32_t k = 0; k < 3; ++k)
                FakeHeroWorld::Set<float>(block, values + k * 4, kSelectTimes[i]);
        }
    }

    void AddGhostBlock()
    {
        constexpr uint32_t kKeys = 0x60;
        std::vector<uint8_t>& block = mWorld.AddBlock(S::kGhostParamsName, 0x70);
        FakeHeroWorld::Set<uint32_t>(block, S::kTimeCurveOffset + 4, kKeys - (S::kTimeCurveOffset + 4));
        FakeHeroWorld::Set<uint32_t>(block, S::kTimeCurveOffset + 8, 2);
        const float keys[4] = {0.0f, kCurveStart, 1.0f, kCurveEnd};
        std::memcpy(block.data() + kKeys, keys, sizeof(keys));
        FakeHeroWorld::Set<uint32_t>(block, S::kPuzzleFXSourceOffset, kNoGameObjHandle);
    }

    // The runtime's switch of requested states: exit, then enter.
    void SwitchStates()
    {
        S& selector = Selector();
        for (bool switched = true; switched;) {
            switched = false;
            for (uint32_t slot = 0; slot < S::kSlotCount; ++slot) {
                BaseObjectStateInfo* info = selector.GetStateInfo(slot);
                if (info->muiNextState == BaseObjectStateInfo::kNoState)
                    continue;
                const uint32_t from = info->muiCurrentState;
                const uint32_t request = info->muiNextState;
                const uint32_t to = request >= BaseObject::kFirstSpecialState ? S::kNoState : request;
                info->muiNextState = BaseObjectStateInfo::kNoState;
                if (const BaseObjectStateEntry* entry = selector.GetStateEntry(from); entry && entry->mExit)
                    (selector.*(entry->mExit))(to);
                info->muiCurrentState = static_cast<uint16_t>(to);
                if (slot == S::kMainStateSlot)
                    mTrace.push_back(to);
                if (const BaseObjectStateEntry* entry = selector.GetStateEntry(to); entry && entry->mEnter)
                    (selector.*(entry->mEnter))(from);
                switched = true;
            }
        }
    }

    // One frame: the permission the main module's checks give, the
    // selector's updates, the flush of what it posted to itself, and the
    // switch of the states it asked for.
    void Frame(float webRush, float dt = kFrame)
    {
        mInputs[S::kInputWebRush] = webRush;
        mWorld.mfDeltaTime = dt;
        S& selector = Selector();
        if (mbPermit)
            selector.AllowWebRush(dt);
        for (uint32_t slot = 0; slot < S::kSlotCount; ++slot) {
            const BaseObjectStateEntry* entry = selector.GetStateEntry(selector.GetCurrentState(slot));
            if (entry != nullptr && entry->mUpdate)
                (selector.*(entry->mUpdate))(dt);
        }
        for (; mDelivered < mWorld.mMessages.size(); ++mDelivered) {
            const FakeHeroWorld::Message& message = mWorld.mMessages[mDelivered];
            if (message.posted && message.id == S::kMsgPostUpdateTargetSelect)
                selector.HandleMessage(message.id, nullptr);
        }
        SwitchStates();
    }

    uint32_t State() { return Selector().GetCurrentState(S::kMainStateSlot); }

    // Holds the button until targeting runs.
    void OpenTargeting()
    {
        Frame(kPressed);
        Frame(kPressed);
        ASSERT_EQ(State(), S::STATE_SLOW);
        Frame(kPressed);
        Frame(kPressed);
        ASSERT_EQ(State(), S::STATE_TARGETSELECT);
    }

    std::vector<FakeHeroWorld::Message> Of(uint32_t id) const { return mWorld.Of(id); }

    // The web-rush manager answers every request with these candidates.
    void Offer(std::vector<WebRushGhost> ghosts)
    {
        mWorld.mAnswers[kWebRushManager] = [ghosts](uint32_t id, void* data) -> uint32_t {
            if (id != WebRushGhostManager::kMsgRequestGhost)
                return 0;
            auto* request = static_cast<WebRushGhostRequestData*>(data);
            request->Count = 0;
            for (const WebRushGhost& ghost : ghosts)
                if (request->Count < request->Capacity)
                    request->Ghosts[request->Count++] = ghost;
            return 1;
        };
    }
    // A tap asks the hero for the combat target first.
    size_t Taps() const { return Of(S::kMsgGetCombatTarget).size(); }
    size_t Requests() const { return Of(WebRushGhostManager::kMsgRequestGhost).size(); }
    // One entry per hand-over to the rush (each tells the hero that a rush
    // is about to start), the last one the ghost the rush now heads for.
    std::vector<WebRushGhost> Rushed()
    {
        const size_t count = Of(S::kMsgRushStarting).size();
        return std::vector<WebRushGhost>(count, Hero().GetWebRush().GetNextGhost());
    }

    APIHUD mHUD;
    APIHUD* mpPreviousHUD = nullptr;
    FakeHeroWorld mWorld;
    Level mLevel;
    std::unique_ptr<FakeHero> mpHero;
    APIInput mInput;
    APIInput* mpPreviousInput = nullptr;
    API3dObj m3dObj;
    API3dObj* mpPrevious3dObj = nullptr;
    std::map<uint32_t, float> mInputs;
    std::map<GameObjHandle, HaloParams> mHalos;
    std::vector<uint32_t> mTrace;
    size_t mDelivered = 0;
    bool mbPermit = true;
};

// A tap is a press released within 0.2 s of hold time; a press still held
// when the hold time reaches 0.2 s slows time instead and never taps.
TEST_F(VantorWebRushSelectorTest, TapAndHoldByHoldTime)
{
    struct Case {
        const char* name;
        std::vector<float> frames; // the frame times of the held input
        uint32_t taps;
        bool slowed;
    } const cases[] = {
        {"0.19 s then release", {0.1f, 0.09f}, 1, false},
        {"0.1 s then release", {0.1f}, 1, false},
        {"0.2 s held", {0.1f, 0.1f}, 0, true},
        {"0.3 s held", {0.1f, 0.1f, 0.1f}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (float dt : c.frames)
            Frame(kPressed, dt);
        const bool slowed = State() == S::STATE_SLOW || State() == S::STATE_TARGETSELECT;
        Frame(kReleased);
        Frame(kReleased);
        EXPECT_EQ(Taps(), c.taps);
        EXPECT_EQ(slowed, c.slowed);
    }
}

// A half-pressed button (below 0.3) adds no hold time: no tap on release.
TEST_F(VantorWebRushSelectorTest, ALightTouchIsNoPress)
{
    Frame(0.29f);
    Frame(kReleased);
    EXPECT_EQ(Taps(), 0u);
    EXPECT_EQ(Selector().GetHoldTime(), 0.0f);
}

// The danger-sense tingle's emitter carries the targeting flag from Slow
// until the selector waits again; without a tingle no emitter is touched.
TEST_F(VantorWebRushSelectorTest, TingleEmitterCarriesTheFlagWhileTargeting)
{
    struct FlagCall {
        GameObjHandle emitter;
        uint32_t flags;
        bool added;
    };
    static std::vector<FlagCall> calls;
    calls.clear();
    APIEmitter* previous = gpAPIEmitter;
    APIEmitter emitter = previous != nullptr ? *previous : APIEmitter{};
    emitter.AddFlags = [](GameObjHandle h, GetObjParams*, uint32_t f) { calls.push_back({h, f, true}); };
    emitter.RemoveFlags = [](GameObjHandle h, GetObjParams*, uint32_t f) { calls.push_back({h, f, false}); };
    gpAPIEmitter = &emitter;
    constexpr GameObjHandle kTingle = 0x7199;
    for (const GameObjHandle tingle : {kTingle, kNoGameObjHandle}) {
        SCOPED_TRACE(tingle);
        calls.clear();
        ArkelSenseTingle::smuiTingleFX = tingle;
        Frame(kPressed);
        Frame(kPressed);
        ASSERT_EQ(State(), S::STATE_SLOW);
        if (tingle == kNoGameObjHandle) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].emitter, kTingle);
        EXPECT_EQ(calls[0].flags, S::kTingleTargetingFlag);
        EXPECT_TRUE(calls[0].added);
        Selector().SetNextState(S::STATE_WAITINSTANTGHOST, S::kMainStateSlot);
        SwitchStates();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].flags, S::kTingleTargetingFlag);
        EXPECT_FALSE(calls[1].added);
        Frame(kReleased);
    }
    ArkelSenseTingle::smuiTingleFX = kNoGameObjHandle;
    gpAPIEmitter = previous;
}

// The full cycle: released during Slow, targeting still starts; its first
// frame requests the candidates, takes the centre one and, the button being
// up, rushes to it at once.
TEST_F(VantorWebRushSelectorTest, ReleaseDuringSlowStillRushesToTheCentreCandidate)
{
    Offer({GhostAt(0x11, 0.1f), GhostAt(kRushTarget, 0.5f), GhostAt(0x33, 0.9f)});
    Frame(kPressed);
    Frame(kPressed);
    Frame(kReleased, 0.05f);
    EXPECT_EQ(State(), S::STATE_SLOW);
    Frame(kReleased, 0.06f);
    EXPECT_EQ(State(), S::STATE_TARGETSELECT);
    EXPECT_EQ(Selector().GetCurrentState(S::kDetectiveSlot), S::STATE_DETECTIVEMODE);
    Frame(kReleased);
    ASSERT_EQ(Rushed().size(), 1u);
    EXPECT_EQ(Rushed()[0].Register.Object, kRushTarget);
    EXPECT_EQ(Requests(), 1u);
    EXPECT_EQ(Taps(), 0u);
    const std::vector<uint32_t> trace = {S::STATE_WAITINSTANTGHOST, S::STATE_SLOW, S::STATE_TARGETSELECT,
                                         S::STATE_WAITINSTANTGHOST};
    EXPECT_EQ(mTrace, trace);
    EXPECT_EQ(Selector().GetCurrentState(S::kDetectiveSlot), S::kNoState);
}

// No candidate and no free centre ghost: nothing to rush to.
TEST_F(VantorWebRushSelectorTest, NoCandidateEndsWithoutARush)
{
    uint8_t off = 0;
    Selector().HandleMessage(S::kMsgCentreRush, &off);
    OpenTargeting();
    Frame(kReleased);
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
    EXPECT_TRUE(Rushed().empty());
    EXPECT_EQ(Selector().GetSelected(), -1);
}

// What the frame's permissions let through: nothing without a permission;
// with backOnly only the rush-back input.
TEST_F(VantorWebRushSelectorTest, PermissionTable)
{
    struct Case {
        const char* name;
        bool permit;
        bool backOnly;
        float back;
        std::vector<float> press; // the web-rush input per frame
        uint32_t taps;
        size_t rushesBack;
        uint32_t state;
    } const cases[] = {
        {"no permission: tap", false, false, 0.0f, {kPressed, kReleased}, 0, 0, S::STATE_WAITINSTANTGHOST},
        {"no permission: hold", false, false, 0.0f, {kPressed, kPressed}, 0, 0, S::STATE_WAITINSTANTGHOST},
        {"no permission: back", false, false, 1.0f, {kReleased}, 0, 0, S::STATE_WAITINSTANTGHOST},
        {"permitted: tap", true, false, 0.0f, {kPressed, kReleased}, 1, 0, S::STATE_WAITINSTANTGHOST},
        {"permitted: hold", true, false, 0.0f, {kPressed, kPressed}, 0, 0, S::STATE_SLOW},
        {"back only: tap", true, true, 0.0f, {kPressed, kReleased}, 0, 0, S::STATE_WAITINSTANTGHOST},
        {"back only: hold", true, true, 0.0f, {kPressed, kPressed, kPressed}, 0, 0, S::STATE_WAITINSTANTGHOST},
        {"back only: back", true, true, 1.0f, {kReleased}, 0, 1, S::STATE_WAITINSTANTGHOST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mpHero->Run(&Hero().GetGroundMove());
        mbPermit = false;
        mInputs[S::kInputWebRushBack] = c.back;
        for (float press : c.press) {
            if (c.permit && c.backOnly)
                Selector().AllowWebRushBackOnly(kFrame);
            else if (c.permit)
                Selector().AllowWebRush(kFrame);
            else
                Selector().HandleMessage(S::kMsgForbid, nullptr);
            Frame(press);
        }
        EXPECT_EQ(Taps(), c.taps);
        EXPECT_EQ(mpHero->NextMain() == &Hero().GetWebRushBack() ? 1u : 0u, c.rushesBack);
        EXPECT_EQ(State(), c.state);
    }
}

// A dodge press raises skipHoldOnce: the next wait step with backWithRush
// serves no hold; the frame after holds as usual. The frame of the dodge
// press itself still serves a tap.
TEST_F(VantorWebRushSelectorTest, SkipHoldOnceAfterADodgePress)
{
    mbPermit = false;
    auto dodgePress = [this] {
        GameObjHandle target = 0xD0D6;
        Selector().HandleMessage(S::kMsgDodge, &target);
        SwitchStates();
        mInputs[S::kInputDodge] = 1.0f;
        Frame(kReleased);
        mInputs[S::kInputDodge] = 0.0f;
        ASSERT_EQ(State(), S::STATE_WAITINSTANTGHOST);
        ASSERT_NE(Selector().GetStateFlags() & S::kSkipHoldOnce, 0);
    };
    // The hold time reaches 0.2 s in the skipping frame: no Slow yet.
    dodgePress();
    Selector().AllowWebRushHoldBefore(kFrame);
    Frame(kPressed, 0.2f);
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
    EXPECT_EQ(Selector().GetStateFlags() & S::kSkipHoldOnce, 0);
    Selector().AllowWebRushHoldBefore(kFrame);
    Frame(kPressed);
    EXPECT_EQ(State(), S::STATE_SLOW);

    // A press released in the frame of the dodge press is still a tap.
    TearDown();
    SetUp();
    mbPermit = false;
    Selector().AllowWebRushHoldBefore(kFrame);
    Frame(kPressed);
    GameObjHandle target = 0xD0D6;
    Selector().HandleMessage(S::kMsgDodge, &target);
    SwitchStates();
    mInputs[S::kInputDodge] = 1.0f;
    Selector().AllowWebRushHoldBefore(kFrame);
    Frame(kReleased);
    EXPECT_EQ(Taps(), 1u);
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
}

// Taps, holds and rush backs are refused inside an anti-web-rush zone.
TEST_F(VantorWebRushSelectorTest, AntiWebRushZoneBlocksTapAndHold)
{
    AntiWebRushZoneBoxes::Add({BXVector3(-1.0f, -1.0f, -1.0f), BXVector3(1.0f, 1.0f, 1.0f)});
    Frame(kPressed);
    Frame(kReleased);
    Frame(kPressed);
    Frame(kPressed);
    Frame(kPressed);
    EXPECT_EQ(Taps(), 0u);
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
}

// Cancelling (input 64) or running out of time ends the targeting without a
// rush; the button still held starts no new hold until it is released.
TEST_F(VantorWebRushSelectorTest, CancelAndTimeOutWaitForRelease)
{
    Offer({GhostAt(kRushTarget, 0.5f)});
    struct Case {
        const char* name;
        bool cancel;
        uint32_t heldFrames;
    } const cases[] = {{"cancel", true, 1}, {"time out", false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Offer({GhostAt(kRushTarget, 0.5f)});
        OpenTargeting();
        mInputs[S::kInputCancel] = c.cancel ? 1.0f : 0.0f;
        for (uint32_t i = 0; i < c.heldFrames; ++i)
            Frame(kPressed);
        mInputs[S::kInputCancel] = 0.0f;
        EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
        EXPECT_NE(Selector().GetModeFlags() & S::kWaitRelease, 0);
        for (int i = 0; i < 4; ++i)
            Frame(kPressed);
        EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
        Frame(kReleased);
        EXPECT_EQ(Selector().GetModeFlags() & S::kWaitRelease, 0);
        EXPECT_TRUE(Rushed().empty());
        EXPECT_EQ(Taps(), 0u);
    }
}

// The targeting time is the first unlocked of upgrades 14, 13, 12, else
// the base time; without the block it is 0 and targeting ends at once.
TEST_F(VantorWebRushSelectorTest, TargetingTimeByUpgrade)
{
    struct Case {
        std::vector<uint32_t> unlocked;
        float time;
    } const cases[] = {
        {{}, kSelectTimes[0]},   {{12}, kSelectTimes[1]},     {{12, 13}, kSelectTimes[2]},
        {{14}, kSelectTimes[3]}, {{12, 14}, kSelectTimes[3]}, {{13}, kSelectTimes[2]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlocked.size());
        TearDown();
        SetUp();
        for (uint32_t upgrade : c.unlocked)
            UpgradeManager::smuiWebRushUpgradesUnlocked |= 1u << upgrade;
        OpenTargeting();
        EXPECT_FLOAT_EQ(Selector().GetSelectDuration(), c.time);
    }
}

TEST_F(VantorWebRushSelectorTest, WithoutTheTimeBlockTargetingEndsAtOnce)
{
    mpHero.reset();
    mWorld.mBlocks.erase(S::kSelectTimeParamsName);
    mpHero = std::make_unique<FakeHero>();
    Selector().AddFlags(BaseObject::kFlagActive);
    LogicModuleEnabled_MsgData enabled{nullptr};
    Selector().Activate(enabled);
    SwitchStates();
    Offer({GhostAt(kRushTarget, 0.5f)});
    OpenTargeting();
    Frame(kReleased);
    EXPECT_EQ(Selector().GetSelectDuration(), 0.0f);
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
    EXPECT_TRUE(Rushed().empty());
}

// The messages of one targeting, in the order that matters: the slowdown
// starts, follows the curve each frame and stops; the camera is registered
// and given back; rumbles pause and resume once each.
TEST_F(VantorWebRushSelectorTest, MessagesOfOneTargeting)
{
    OpenTargeting();
    Frame(kPressed);
    Frame(kReleased);
    ASSERT_EQ(State(), S::STATE_WAITINSTANTGHOST);

    const auto starts = Of(TimeScaleManager::kMsgSetTimeScale);
    ASSERT_EQ(starts.size(), 1u);
    const auto request = FakeHeroWorld::PayloadAs<TimeScaleRequestData>(starts[0]);
    EXPECT_EQ(starts[0].to, kTimeScaleManager);
    EXPECT_EQ(request.mhKey, S::kTimeScaleKey);
    EXPECT_EQ(request.mfScale, TimeScaleManager::kMinScale);
    EXPECT_EQ(request.muiPriority, 4u);
    EXPECT_FLOAT_EQ(request.mfBlendIn, 0.1f);
    EXPECT_FLOAT_EQ(request.mfBlendOut, 0.1f);
    EXPECT_EQ(request.mfHold, TimeScaleManager::kMaxHoldTime);

    // Two targeting frames of 0.1 s out of 0.5 s: progress 0.2 and 0.4.
    const auto retargets = Of(TimeScaleManager::kMsgRetarget);
    ASSERT_EQ(retargets.size(), 2u);
    const float progress[] = {0.2f, 0.4f};
    for (size_t i = 0; i < retargets.size(); ++i) {
        const auto retarget = FakeHeroWorld::PayloadAs<TimeScaleManager::Retarget_MsgData>(retargets[i]);
        EXPECT_EQ(retarget.mhKey, S::kTimeScaleKey);
        EXPECT_NEAR(retarget.mfScale, 1.0f - (kCurveStart + (kCurveEnd - kCurveStart) * progress[i]), 1e-5f);
    }
    // Stopped at once on every return to waiting; blended out over 0.1 s
    // when the targeting ends.
    std::vector<float> blendOuts;
    for (const auto& message : Of(TimeScaleManager::kMsgStopTimeScale)) {
        const auto stop = FakeHeroWorld::PayloadAs<TimeScaleManager::StopTimeScale_MsgData>(message);
        EXPECT_EQ(stop.mhKey, S::kTimeScaleKey);
        blendOuts.push_back(stop.mfBlendOut);
    }
    const std::vector<float> expectedBlendOuts = {TimeScaleManager::kMinBlendTime, 0.1f,
                                                  TimeScaleManager::kMinBlendTime};
    EXPECT_EQ(blendOuts, expectedBlendOuts);

    const auto registered = Of(CameraMsg::kRegister);
    ASSERT_EQ(registered.size(), 1u);
    const auto reg = FakeHeroWorld::PayloadAs<RegisterCamData>(registered[0]);
    EXPECT_EQ(registered[0].to, kCameraManager);
    EXPECT_EQ(reg.muiPriority, 13u);
    EXPECT_EQ(reg.muiLayer, 0u);
    EXPECT_EQ(reg.mhCamera, mLevel.mhSelectionCamera);
    const auto unregistered = Of(CameraMsg::kUnregister);
    ASSERT_EQ(unregistered.size(), 1u);
    const auto unreg = FakeHeroWorld::PayloadAs<RegisterCamData>(unregistered[0]);
    EXPECT_EQ(unreg.muiPriority, 13u);
    EXPECT_EQ(unreg.muiLayer, 0u);
    EXPECT_EQ(unreg.mhCamera, kNoGameObjHandle);

    const auto rumbles = Of(S::kMsgRumblesPaused);
    ASSERT_EQ(rumbles.size(), 2u);
    EXPECT_EQ(rumbles[0].to, kCameraHolder);
    EXPECT_EQ(rumbles[0].payload, std::vector<uint8_t>{1});
    EXPECT_EQ(rumbles[1].payload, std::vector<uint8_t>{0});

    const auto blends = Of(S::kMsgWebRushCamBlend);
    ASSERT_EQ(blends.size(), 1u);
    EXPECT_EQ(blends[0].to, mLevel.mhWebRushCamera);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<float>(blends[0]), 3.0f);
    const auto ends = Of(S::kMsgWebRushCamEnd);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].to, mLevel.mhWebRushCamera);
    EXPECT_FALSE(Hero().IsSelectorActive());
    EXPECT_FALSE(PlayerData::mbIsWebRushSelectorActive);
}

// Slow left early (cancel): the slowdown stops and the camera is given back
// with the wildcard slot, unless the hero refused it.
TEST_F(VantorWebRushSelectorTest, CancelInSlowUnregistersUnlessTheCameraWasRefused)
{
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused);
        TearDown();
        SetUp();
        mWorld.mAnswers[kHero] = [refused](uint32_t id, void*) -> uint32_t {
            return id == S::kMsgHeroOwnsCamera && refused ? 1 : 0;
        };
        Frame(kPressed);
        Frame(kPressed);
        ASSERT_EQ(State(), S::STATE_SLOW);
        EXPECT_TRUE(Hero().IsSelectorActive());
        mInputs[S::kInputCancel] = 1.0f;
        Frame(kPressed);
        EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
        EXPECT_EQ(Of(CameraMsg::kRegister).size(), refused ? 0u : 1u);
        const auto unregistered = Of(CameraMsg::kUnregister);
        ASSERT_EQ(unregistered.size(), refused ? 0u : 1u);
        if (!refused) {
            const auto unreg = FakeHeroWorld::PayloadAs<RegisterCamData>(unregistered[0]);
            EXPECT_EQ(unreg.muiPriority, 14u);
            EXPECT_EQ(unreg.muiLayer, 3u);
            EXPECT_EQ(unreg.mhCamera, mLevel.mhSelectionCamera);
        }
        EXPECT_FALSE(Of(TimeScaleManager::kMsgStopTimeScale).empty());
        EXPECT_FALSE(Hero().IsSelectorActive());
    }
}

// The red halos follow the latest list: the same list twice changes
// nothing, an empty list removes every halo, and the end of targeting
// removes what is left.
TEST_F(VantorWebRushSelectorTest, UnreachableHalosFollowTheList)
{
    auto show = [this](std::vector<GameObjHandle> targets) {
        WebRushUnreachableTargetsData data{};
        for (size_t i = 0; i < targets.size(); ++i)
            data.mahTargets[i] = targets[i];
        data.muiCount = static_cast<uint32_t>(targets.size());
        mHalos.clear();
        Selector().HandleMessage(S::kMsgUnreachable, &data);
    };
    auto listed = [this] {
        const auto& list = Selector().GetUnreachableTargets();
        return std::vector<GameObjHandle>(list.begin(), list.end());
    };
    show({0xA1, 0xA2, 0xA3});
    EXPECT_EQ(listed(), (std::vector<GameObjHandle>{0xA1, 0xA2, 0xA3}));
    ASSERT_EQ(mHalos.size(), 3u);
    EXPECT_EQ(mHalos[0xA2].on, 1);
    EXPECT_EQ(mHalos[0xA2].red, 1.0f);
    EXPECT_EQ(mHalos[0xA2].value, 1.0f);
    EXPECT_EQ(mHalos[0xA2].tag, 3u);

    show({0xA1, 0xA2, 0xA3});
    EXPECT_TRUE(mHalos.empty());
    EXPECT_EQ(listed(), (std::vector<GameObjHandle>{0xA1, 0xA2, 0xA3}));

    // 0xA1 leaves (the last takes its place), 0xA4 arrives.
    show({0xA2, 0xA4, 0xA3});
    EXPECT_EQ(listed(), (std::vector<GameObjHandle>{0xA3, 0xA2, 0xA4}));
    ASSERT_EQ(mHalos.size(), 2u);
    EXPECT_EQ(mHalos[0xA1].on, 0);
    EXPECT_EQ(mHalos[0xA1].red, 0.0f);
    EXPECT_EQ(mHalos[0xA4].on, 1);

    show({});
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(mHalos.size(), 3u);

    show({0xB1});
    mHalos.clear();
    const BaseObjectStateEntry* detective = Selector().GetStateEntry(S::STATE_DETECTIVEMODE);
    (Selector().*(detective->mExit))(S::kNoState);
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(mHalos[0xB1].on, 0);
}

// A list claiming more targets than it holds is read up to its capacity.
TEST_F(VantorWebRushSelectorTest, AnOverlongUnreachableCountIsBounded)
{
    WebRushUnreachableTargetsData data{};
    for (uint32_t i = 0; i < WebRushUnreachableTargetsData::kMaxTargets; ++i)
        data.mahTargets[i] = 0x100 + i;
    data.muiCount = 0xFFFFFFFFu;
    Selector().HandleMessage(S::kMsgUnreachable, &data);
    EXPECT_EQ(Selector().GetUnreachableTargets().GetCount(), WebRushUnreachableTargetsData::kMaxTargets);
}

// A one-press dodge: requested by an object, served on the dodge press
// (the hero is told with the object), then back to waiting. Ignored while
// targeting.
TEST_F(VantorWebRushSelectorTest, DodgeWait)
{
    GameObjHandle target = 0xD0D6;
    Selector().HandleMessage(S::kMsgDodge, &target);
    SwitchStates();
    EXPECT_EQ(State(), S::STATE_WAITDODGEINSTANT);
    Frame(kReleased);
    EXPECT_EQ(State(), S::STATE_WAITDODGEINSTANT);
    mInputs[S::kInputDodge] = 1.0f;
    Frame(kReleased);
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
    const auto dodges = Of(S::kMsgHeroDodge);
    ASSERT_EQ(dodges.size(), 1u);
    EXPECT_EQ(dodges[0].to, kHero);
    EXPECT_NE(Selector().GetStateFlags() & S::kSkipHoldOnce, 0);
    EXPECT_EQ(Selector().GetModeFlags() & S::kDodgePending, 0);

    mInputs[S::kInputDodge] = 0.0f;
    OpenTargeting();
    Selector().HandleMessage(S::kMsgDodge, &target);
    Frame(kPressed);
    EXPECT_EQ(State(), S::STATE_TARGETSELECT);
    EXPECT_EQ(Selector().GetModeFlags() & S::kDodgePending, 0);
}

// A button-mash dodge shows its prompt; the dodge press ends it with
// success, the hero gets the target, and the prompt goes.
TEST_F(VantorWebRushSelectorTest, ButtonMashWait)
{
    mWorld.mSendSizes[S::kMsgHeroButtonMashDone] = sizeof(GameObjHandle);
    mWorld.mSendSizes[HUDButtonPrompts::kMsgSetPrompt] = sizeof(HUDButtonPromptData);
    mWorld.mSendSizes[HUDButtonPrompts::kMsgRemovePrompt] = sizeof(uint32_t);
    GameObjHandle none = kNoGameObjHandle;
    Selector().HandleMessage(S::kMsgButtonMash, &none);
    SwitchStates();
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);

    GameObjHandle target = 0xB0B0;
    Selector().HandleMessage(S::kMsgButtonMash, &target);
    SwitchStates();
    ASSERT_EQ(State(), S::STATE_WAITDODGEBUTTONMASHINSTANT);
    const auto shown = Of(HUDButtonPrompts::kMsgSetPrompt);
    ASSERT_EQ(shown.size(), 1u);
    const auto prompt = FakeHeroWorld::PayloadAs<HUDButtonPromptData>(shown[0]);
    EXPECT_EQ(shown[0].to, kPromptElement);
    EXPECT_EQ(prompt.priority, 8u);
    EXPECT_EQ(prompt.kind, 1u);
    EXPECT_EQ(prompt.text, 0x23274D05u);
    EXPECT_EQ(prompt.secondText, 0x4E962D73u);

    mInputs[S::kInputDodge] = 1.0f;
    Frame(kReleased);
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
    const auto done = Of(S::kMsgHeroButtonMashDone);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<GameObjHandle>(done[0]), target);
    EXPECT_TRUE(Of(S::kMsgHeroButtonMashFailed).empty());
    EXPECT_EQ(Selector().GetButtonMashTarget(), kNoGameObjHandle);
    const auto hidden = Of(HUDButtonPrompts::kMsgRemovePrompt);
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<uint32_t>(hidden[0]), 8u);
}

TEST_F(VantorWebRushSelectorTest, ButtonMashFailsByActionOrMessage)
{
    mWorld.mSendSizes[S::kMsgHeroButtonMashFailed] = sizeof(GameObjHandle);
    struct Case {
        const char* name;
        uint32_t message;
        size_t failures;
    } const cases[] = {{"fail", S::kMsgFailButtonMash, 1}, {"drop", S::kMsgDropButtonMash, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mWorld.mSendSizes[S::kMsgHeroButtonMashFailed] = sizeof(GameObjHandle);
        // The action's third word names the target.
        BaseArgs action{sizeof(BaseArgs), S::kActionButtonMash, 0xB0B1};
        ActionContext context(0x5E4D, 0);
        context.mpAction = &action;
        EXPECT_EQ(Selector().HandleAction(&context), 1u);
        SwitchStates();
        ASSERT_EQ(State(), S::STATE_WAITDODGEBUTTONMASHINSTANT);
        Selector().HandleMessage(c.message, nullptr);
        SwitchStates();
        EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
        const auto failed = Of(S::kMsgHeroButtonMashFailed);
        ASSERT_EQ(failed.size(), c.failures);
        if (c.failures != 0) {
            EXPECT_EQ(FakeHeroWorld::PayloadAs<GameObjHandle>(failed[0]), 0xB0B1u);
        }
        EXPECT_EQ(Selector().GetModeFlags() & S::kButtonMashPending, 0);
    }
}

// The permission answers and the switches other objects send.
TEST_F(VantorWebRushSelectorTest, PermissionEntriesAndAnswers)
{
    auto allowed = [this] {
        uint8_t out = 0xEE;
        Selector().HandleMessage(S::kMsgGetAllowed, &out);
        return out;
    };
    auto airborne = [this] {
        uint8_t out = 0xEE;
        Selector().HandleMessage(S::kMsgGetAirborne, &out);
        return out;
    };
    S& s = Selector();
    EXPECT_EQ(allowed(), 1);
    s.HandleMessage(S::kMsgForbid, nullptr);
    EXPECT_EQ(allowed(), 0);
    EXPECT_FALSE(s.AllowWebRushAirborne(kFrame));
    EXPECT_EQ(airborne(), 1);
    EXPECT_FALSE(s.AllowWebRushBackOnly(kFrame));
    EXPECT_EQ(s.GetAllowFlags(), S::kAllow | S::kBackOnly);
    EXPECT_FALSE(s.AllowWebRush(kFrame));
    EXPECT_EQ(s.GetAllowFlags(), S::kAllow | S::kBackWithRush);
    EXPECT_FALSE(s.AllowWebRush(false, true, false));
    EXPECT_EQ(s.GetAllowFlags(), S::kAllow | S::kNoHold);
    EXPECT_FALSE(s.AllowWebRush(kFrame));
    EXPECT_EQ(s.GetAllowFlags(), S::kAllow | S::kBackWithRush | S::kNoHold);
    EXPECT_FALSE(s.AllowWebRush(false, false, false));
    EXPECT_EQ(allowed(), 0);

    // A frame's update consumes the permissions.
    Frame(kReleased);
    EXPECT_EQ(allowed(), 0);
    EXPECT_EQ(airborne(), 0);

    const uint8_t flags[2] = {1, 1};
    s.HandleMessage(S::kMsgSetRushFlags, const_cast<uint8_t*>(flags));
    EXPECT_NE(s.GetModeFlags() & S::kAlwaysAllow, 0);
    EXPECT_NE(s.GetAllowFlags() & S::kBackWithRush, 0);
    uint8_t off = 0;
    s.HandleMessage(S::kMsgCentreRush, &off);
    EXPECT_EQ(s.GetConfigFlags() & S::kCentreRushEnabled, 0);
    uint8_t on = 1;
    s.HandleMessage(S::kMsgBackBlocked, &on);
    EXPECT_NE(s.GetStateFlags() & S::kBackBlocked, 0);
    PositionHelper threat(BXVector3(4.0f, 5.0f, 6.0f));
    s.HandleMessage(S::kMsgForcedThreat, &threat);
    EXPECT_NE(s.GetConfigFlags() & S::kForcedThreatValid, 0);
    s.HandleMessage(S::kMsgClearForcedThreat, nullptr);
    EXPECT_EQ(s.GetConfigFlags() & S::kForcedThreatValid, 0);
    // Null payloads are ignored.
    EXPECT_EQ(s.HandleMessage(S::kMsgCentreRush, nullptr), 0u);
    EXPECT_EQ(s.HandleMessage(S::kMsgUnreachable, nullptr), 0u);
}

// Rush back: refused on the photo and rush-back modules, when blocked or
// not allowed; a ceiling always allows it.
TEST_F(VantorWebRushSelectorTest, CanWebRushBackTable)
{
    struct Case {
        const char* name;
        bool photo;
        bool blocked;
        bool allowed;
        bool can;
    } const cases[] = {
        {"free", false, false, true, true},
        {"photo", true, false, true, false},
        {"blocked", false, true, true, false},
        {"not allowed", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S& s = Selector();
        mpHero->Run(c.photo ? static_cast<BaseObject*>(&Hero().GetPhoto()) : &Hero().GetGroundMove());
        uint8_t blocked = c.blocked ? 1 : 0;
        s.HandleMessage(S::kMsgBackBlocked, &blocked);
        s.SetRushBackAllowed(c.allowed);
        EXPECT_EQ(s.CanWebRushBack(), c.can);
        EXPECT_EQ(s.CheckWebRushBack(), c.can);
    }
}

// The rush back asks the ghost manager; indoors a failed search falls back
// to the retreat, whose ghost goes to the rush; else the rush back takes
// the ghost, valid or not, and starts unless it is indoors without one.
TEST_F(VantorWebRushSelectorTest, PerformWebRushBackRoutes)
{
    struct Case {
        const char* name;
        uint32_t context;
        bool wallIdle;
        bool backFound;
        bool retreatFound;
        size_t rushed;
        size_t rushedBack;
    } const cases[] = {
        {"outdoors, found", 0, false, true, false, 0, 1},
        {"outdoors, none", 0, false, false, true, 0, 1},
        {"indoors, none, retreat", 1, false, false, true, 1, 0},
        {"indoors, none, no retreat", 1, false, false, false, 0, 0},
        {"wall idle outdoors", 0, true, true, true, 0, 0},
        {"wall idle indoors", 1, true, false, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        mpHero->Run(c.wallIdle ? static_cast<BaseObject*>(&Hero().GetWallIdle()) : &Hero().GetGroundMove());
        mWorld.mAnswers[kWebRushManager] = [c](uint32_t id, void* data) -> uint32_t {
            auto* ghost = static_cast<WebRushGhost*>(data);
            const bool found = id == WebRushGhostManager::kMsgWebRushBack ? c.backFound : c.retreatFound;
            *ghost = found ? GhostOn(kRushTarget) : WebRushGhost();
            return 1;
        };
        Selector().PerformWebRushBack();
        ASSERT_EQ(Rushed().size(), c.rushed);
        EXPECT_EQ(mpHero->NextMain() == &Hero().GetWebRushBack() ? 1u : 0u, c.rushedBack);
        if (c.rushed != 0) {
            EXPECT_EQ(Rushed()[0].Option78, 0);
            EXPECT_EQ(Rushed()[0].CutMode, 2);
        }
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
    }
}

// Message 0x8B54ED3E goes on to the hero, whose runtime hands it back to
// its modules: the nested arrival must stop, not send again.
TEST_F(VantorWebRushSelectorTest, MessageForTheHeroIsPassedOnOnce)
{
    uint32_t arrivals = 0;
    mWorld.mAnswers[kHero] = [this, &arrivals](uint32_t id, void* data) -> uint32_t {
        if (id != S::kMsgToHero || ++arrivals > 3)
            return 0;
        return Selector().HandleMessage(id, data);
    };
    EXPECT_EQ(Selector().HandleMessage(S::kMsgToHero, nullptr), 1u);
    EXPECT_EQ(arrivals, 1u);
    EXPECT_EQ(Selector().HandleMessage(S::kMsgToHero, nullptr), 1u);
    EXPECT_EQ(arrivals, 2u);
}

TEST_F(VantorWebRushSelectorTest, ActionsTable)
{
    const GameObjHandle dodger = Level::Named(0xD1D1, GAMEOBJ_3DOBJ);
    BaseArgs dodge{sizeof(BaseArgs), S::kActionDodge, 0xD1D1};
    ActionContext context(0x5E4D, 0);
    context.mpAction = &dodge;
    EXPECT_EQ(Selector().HandleAction(&context), 1u);
    SwitchStates();
    EXPECT_EQ(State(), S::STATE_WAITDODGEINSTANT);
    EXPECT_EQ(Selector().GetDodgeTarget(), dodger);

    BaseArgs end{sizeof(BaseArgs), S::kActionEndDodge, 1};
    context.mpAction = &end;
    EXPECT_EQ(Selector().HandleAction(&context), 1u);
    SwitchStates();
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
    EXPECT_EQ(Selector().GetModeFlags() & S::kDodgePending, 0);

    BaseArgs other{sizeof(BaseArgs), 0x0BADBEEF, 1};
    context.mpAction = &other;
    EXPECT_EQ(Selector().HandleAction(&context), 0u);
}

// With selection suppressed, a hold runs the targeting without candidates
// and ends on release with the button to be released first.
TEST_F(VantorWebRushSelectorTest, SuppressedSelectionRunsInputsOnly)
{
    Frame(kPressed);
    Frame(kPressed);
    ASSERT_EQ(State(), S::STATE_SLOW);
    PlayerData::smPlayerInfo.mbSelectionSuppress = 1;
    Frame(kPressed);
    Frame(kPressed);
    EXPECT_EQ(State(), S::STATE_INPUTS);
    Frame(kPressed);
    EXPECT_EQ(State(), S::STATE_INPUTS);
    Frame(kReleased);
    EXPECT_EQ(State(), S::STATE_WAITINSTANTGHOST);
    EXPECT_NE(Selector().GetModeFlags() & S::kWaitRelease, 0);
    EXPECT_EQ(Requests(), 0u);
    EXPECT_EQ(Of(CameraMsg::kUnregister).size(), 1u);
    EXPECT_EQ(Of(S::kMsgWebRushCamEnd).size(), 1u);
}

} // namespace

} // namespace VantorWebRushSelectorTest_cpp
