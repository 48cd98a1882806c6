#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIAudio.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/BaseGameplay/Objects/Smartphone.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/HUD/PauseMenuControl.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace PauseMenuControlTest_cpp {

constexpr float kFrame = 1.0f / 60.0f;
constexpr uint32_t kOnPauseAction = 0xA0000001u;
constexpr uint32_t kOnResumeAction = 0xA0000002u;
constexpr uint32_t kTargetName = 0x7A26E700u;

// The pause control with its two action lists aimed at a recorder, a phone
// recorder that opens on request and closes when the test says so, the pad
// scripted per frame and the reverb volume recorded. One trace holds the
// actions, the reverb calls, the phone's requests and the applied masks.
class PauseControlTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mInput = *gpAPIInput;
        mpSavedInput = gpAPIInput;
        gpAPIInput = &mInput;
        mInput.IsInputDown = [](uint32_t input, uint32_t layers) {
            return Current()->mDown.count(input) != 0 && (layers & PauseMenuControl::kPauseInputLayers) == layers;
        };
        mInput.AddInputMask = [](uint32_t mask) { Current()->mTrace.push_back("mask " + std::to_string(mask)); };
        mInput.RemoveInputMask = [](uint32_t) {};
        mAudio = *gpAPIAudio;
        mpSavedAudio = gpAPIAudio;
        gpAPIAudio = &mAudio;
        mAudio.SetReverbGlobalVolume = [](float volume) {
            Current()->mTrace.push_back("reverb " + std::to_string(static_cast<int>(volume)));
        };

        muiPauseFlagsBefore = GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_MENU);
        muiHUDFlagsBefore = GameStateManager::smHUDManagerFlag.GetCount();
        muiMasksBefore = GameStateManager::smInputMask.GetCount();
        mTarget = Built("target");
        Logic(mTarget)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            Current()->RecordAction(id, data);
            return 1;
        };
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kTargetName, mTarget->GetHandle());
    }
    void TearDown() override
    {
        mControl = nullptr;
        gpAPIInput = mpSavedInput;
        gpAPIAudio = mpSavedAudio;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    static PauseControlTest*& Current()
    {
        static PauseControlTest* current = nullptr;
        return current;
    }

    void RecordAction(uint32_t id, void* data)
    {
        if (id != TriggerUtil::kMsgDoAction || data == nullptr)
            return;
        const auto* context = static_cast<const ActionContext*>(data);
        if (context->mpAction != nullptr)
            mTrace.push_back(context->mpAction->muiTypeId == kOnPauseAction ? "on-pause" : "on-resume");
    }

    void MakePhone()
    {
        mPhone = Built("phone");
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, Smartphone::kObjectName, mPhone->GetHandle());
        Logic(mPhone)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Smartphone::kMsgOpenPhone && data != nullptr) {
                Current()->mhOpener = *static_cast<const GameObjHandle*>(data);
                Current()->mTrace.push_back("phone open");
            }
            return 1;
        };
    }

    // The control with one action in each list, aimed at the target: the
    // header, the unused object name, the two lists, their entries, then
    // the two action records. Offsets count from the field that holds them.
    void MakeControl()
    {
        mArgs = {88, 0x7A26E000u, 1, 0xFFFFFFFFu, (24u - 16u) | (1u << 16), (44u - 20u) | (1u << 16)};
        for (uint32_t link : {64u - 40u, 76u - 60u})
            for (uint32_t word : {20u, 0u, 1u, kTargetName, link})
                mArgs.push_back(word);
        for (uint32_t action : {kOnPauseAction, kOnResumeAction})
            for (uint32_t word : {12u, action, 1u})
                mArgs.push_back(word);
        mControl = Object("PauseMenuControl");
        GLLogicInstance* instance = Instance(mControl);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), instance->mpParamBlock);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        GLLogicMgrBC::PopLogicInstance();
        mTrace.clear();
    }

    // One frame: the control's post-logic update, MENUSTART held if asked.
    void Step(bool start = false, float dt = kFrame)
    {
        if (start)
            mDown.insert(MenuKit::kInputMenuStart);
        GLLogicInstance* instance = Instance(mControl);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        instance->UpdatePostLogicState(dt);
        GLLogicMgrBC::PopLogicInstance();
        mDown.clear();
    }
    // The phone closes: the settings notice, then EXITMENU.
    void ClosePhone()
    {
        mTrace.push_back("phone close");
        GLLogicMgrBC::PushLogicInstance(Instance(mPhone));
        gpAPILogic->SendMessage(mhOpener, nullptr, Smartphone::kMsgMenuClosed, nullptr);
        gpAPILogic->SendMessage(mhOpener, nullptr, Smartphone::kMsgExitMenu, nullptr);
        GLLogicMgrBC::PopLogicInstance();
    }
    PauseMenuControl& Control() { return *As<PauseMenuControl>(mControl); }
    // Counts above what earlier tests of the program left raised.
    unsigned int PauseFlags() const
    {
        return GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_MENU) - muiPauseFlagsBefore;
    }
    unsigned int HUDFlags() const { return GameStateManager::smHUDManagerFlag.GetCount() - muiHUDFlagsBefore; }
    unsigned int Masks() const { return GameStateManager::smInputMask.GetCount() - muiMasksBefore; }

    APIInput mInput;
    APIInput* mpSavedInput = nullptr;
    APIAudio mAudio;
    APIAudio* mpSavedAudio = nullptr;
    std::set<uint32_t> mDown;
    std::vector<uint32_t> mArgs;
    std::vector<std::string> mTrace;
    GOGameObj* mTarget = nullptr;
    GOGameObj* mPhone = nullptr;
    GOGameObj* mControl = nullptr;
    GameObjHandle mhOpener = kNoGameObjHandle;
    unsigned int muiPauseFlagsBefore = 0;
    unsigned int muiHUDFlagsBefore = 0;
    unsigned int muiMasksBefore = 0;
};

TEST_F(PauseControlTest, PausePhoneCloseResumeGoldenTrace)
{
    MakePhone();
    MakeControl();
    Step();
    Step(true);
    EXPECT_EQ(mhOpener, mControl->GetHandle());
    EXPECT_EQ(PauseFlags(), 1u);
    EXPECT_EQ(HUDFlags(), 1u);
    EXPECT_EQ(Masks(), 1u);
    EXPECT_TRUE(Control().IsHoldingAnything());
    // While the phone is open the control runs no state: presses go nowhere.
    Step(true);
    ClosePhone();
    Step();
    EXPECT_EQ(PauseFlags(), 0u);
    EXPECT_EQ(HUDFlags(), 0u);
    EXPECT_EQ(Masks(), 0u);
    EXPECT_FALSE(Control().IsHoldingAnything());
    const std::vector<std::string> expected = {
        "mask 4", "on-pause", "reverb 0", "phone open", "phone close", "reverb 1", "on-resume", "mask 0",
    };
    EXPECT_EQ(mTrace, expected);
}

// Busy kinds 3 (a movie) and 4 let the game pause; every other kind holds
// the press back, as does a pause already raised.
TEST_F(PauseControlTest, PauseAcceptedOrRefusedByBusyKind)
{
    MakePhone();
    MakeControl();
    for (uint32_t kind = 0; kind < GameStateManager::BUSYFLAG_COUNT; ++kind) {
        SCOPED_TRACE(kind);
        const bool accepted = kind == GameStateManager::BUSYFLAG_MOVIE || kind == GameStateManager::BUSYFLAG_4;
        const unsigned int key = GameStateManager::AddBusyFlag(static_cast<GameStateManager::BusyFlag_e>(kind));
        mhOpener = kNoGameObjHandle;
        Step(true);
        EXPECT_EQ(mhOpener != kNoGameObjHandle, accepted);
        EXPECT_EQ(PauseFlags(), accepted ? 1u : 0u);
        GameStateManager::RemoveBusyFlag(key);
        if (accepted) {
            ClosePhone();
            Step(false, PauseMenuControl::kRearmTime);
        }
    }
    const unsigned int pause = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_LOADINGSCREEN);
    mhOpener = kNoGameObjHandle;
    Step(true);
    EXPECT_EQ(mhOpener, kNoGameObjHandle);
    GameStateManager::RemovePauseFlag(pause);
}

// A press within half a second of running game after a resume is ignored.
TEST_F(PauseControlTest, PressSoonAfterAResumeIsIgnored)
{
    MakePhone();
    MakeControl();
    Step(true);
    ClosePhone();
    Step();
    for (int i = 0; i < 27; ++i)
        Step(false, kFrame);
    mhOpener = kNoGameObjHandle;
    Step(true, kFrame);
    EXPECT_EQ(mhOpener, kNoGameObjHandle);
    Step(true, 0.1f);
    EXPECT_EQ(mhOpener, mControl->GetHandle());
    ClosePhone();
}

// Without a phone nobody would report the close: the press raises nothing
// and fires nothing.
TEST_F(PauseControlTest, MissingPhoneIgnoresThePress)
{
    MakeControl();
    Step(true);
    EXPECT_EQ(PauseFlags(), 0u);
    EXPECT_EQ(Masks(), 0u);
    EXPECT_FALSE(Control().IsHoldingAnything());
    EXPECT_EQ(mTrace, std::vector<std::string>{});
    EXPECT_EQ(CurrentState(mControl), PauseMenuControl::STATE_IDLE);
}

// Destroyed while paused, the control lowers what it holds and only that:
// a HUD-manager flag raised by someone else stays.
TEST_F(PauseControlTest, DestructionLowersWhatIsHeld)
{
    MakePhone();
    MakeControl();
    const unsigned int other = GameStateManager::AddHUDManagerFlag(PauseMenuControl::kHUDManagerFlag);
    Step(true);
    EXPECT_EQ(PauseFlags(), 1u);
    EXPECT_EQ(HUDFlags(), 2u);
    EXPECT_EQ(Masks(), 1u);
    Instance(mControl)->Terminate();
    EXPECT_EQ(PauseFlags(), 0u);
    EXPECT_EQ(HUDFlags(), 1u);
    EXPECT_EQ(Masks(), 0u);
    GameStateManager::RemoveHUDManagerFlag(other);
}

} // namespace PauseMenuControlTest_cpp
