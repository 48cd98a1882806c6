// A level placing the rumble manager, the cheats manager and the two debug
// tools: the debug tools remove themselves in the creation step (the time
// scaler's timer killed once, no input mask pushed), the two managers stay
// idle, and loading the level posts nothing and vibrates nothing.
#include <gtest/gtest.h>

#include <map>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Gamelogic/Common/Debug/DebugTimeScaler.h"
#include "Gamelogic/Common/Debug/FrameByFrameManager.h"
#include "Gamelogic/Common/Manager/CheatsManagerKVR300.h"
#include "Gamelogic/Common/Manager/ControllerRumble/RumbleManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace DormantManagersLevelTest_cpp {

namespace {

class DormantManagersLevelTest : public UtilityObjFixture {
protected:
    static DormantManagersLevelTest*& Current()
    {
        static DormantManagersLevelTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mSaved = {gpAPIGameObj, gpAPIInput};
        mGameObj = *gpAPIGameObj;
        smKill = mGameObj.Kill;
        mGameObj.Kill = [](GameObjHandle handle, GetObjParams* params) {
            ++Current()->mKills[GLAPIGameObj::GetGameObj(handle, params)];
            smKill(handle, params);
        };
        mGameObj.TimerKill = [](unsigned int) { ++Current()->muiTimerKills; };
        gpAPIGameObj = &mGameObj;
        mInput.FillNotInit();
        mInput.IsInputDown = [](uint32_t, uint32_t) { return false; };
        mInput.GetInput = [](uint32_t, uint32_t) { return 0.0f; };
        mInput.AddVibrationContinuous = [](uint32_t, VibrationFreqs_e, float) { ++Current()->muiVibrations; };
        gpAPIInput = &mInput;
        muiMasksBefore = GameStateManager::smInputMask.GetCount();
    }

    void TearDown() override
    {
        gpAPIGameObj = mSaved.gameObj;
        gpAPIInput = mSaved.input;
        Current() = nullptr;
        UtilityObjFixture::TearDown();
    }

    // The level's creation step for one object: construction, set-up and
    // post set-up, then its first frame.
    GOGameObj* Place(const char* className)
    {
        GOGameObj* object = Object(className);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        Frame(object, 1.0f / 30.0f);
        return object;
    }

    static inline decltype(APIGameObj::Kill) smKill = nullptr;
    struct Saved {
        APIGameObj* gameObj;
        APIInput* input;
    };
    Saved mSaved{};
    APIGameObj mGameObj{};
    APIInput mInput{};
    std::map<GameObjHandle, uint32_t> mKills;
    uint32_t muiTimerKills = 0;
    uint32_t muiVibrations = 0;
    uint32_t muiMasksBefore = 0;
};

TEST_F(DormantManagersLevelTest, TheLevelLoadsWithoutSideEffects)
{
    GOGameObj* rumble = Place("RumbleManager");
    GOGameObj* cheats = Place("CheatsManagerKVR300");
    GOGameObj* scaler = Place("DebugTimeScaler");
    GOGameObj* stepper = Place("FrameByFrameManager");

    // The two tools are killed while they are created (the time scaler once
    // more by its set-up); the managers are left alone.
    EXPECT_EQ(mKills[scaler->GetHandle()], 2u);
    EXPECT_EQ(mKills[stepper->GetHandle()], 1u);
    EXPECT_EQ(mKills.count(rumble->GetHandle()), 0u);
    EXPECT_EQ(mKills.count(cheats->GetHandle()), 0u);
    EXPECT_NE(scaler->flags & GOGameObj::kFlagKilled, 0u);
    EXPECT_NE(stepper->flags & GOGameObj::kFlagKilled, 0u);
    EXPECT_EQ(As<FrameByFrameManager>(stepper)->GetInputMaskKey(), FrameByFrameManager::kNoInputMask);
    EXPECT_EQ(As<DebugTimeScaler>(scaler)->GetTimeScale(), DebugTimeScaler::kDefaultScale);

    EXPECT_EQ(RumbleManager::smhInstance, rumble->GetHandle());
    EXPECT_EQ(CheatsManagerKVR300::smhMyID, cheats->GetHandle());
    EXPECT_EQ(CurrentState(cheats), CheatsManagerKVR300::STATE_IDLE);
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), muiMasksBefore);
    EXPECT_TRUE(Posted().empty());
    EXPECT_EQ(muiVibrations, 0u);
    EXPECT_EQ(muiTimerKills, 0u);

    // Unloading destroys the time scaler's timer once.
    Instance(scaler)->Terminate();
    EXPECT_EQ(muiTimerKills, 1u);
    Instance(stepper)->Terminate();
    Instance(cheats)->Terminate();
    Instance(rumble)->Terminate();
    EXPECT_EQ(muiTimerKills, 1u);
    EXPECT_EQ(RumbleManager::smhInstance, kNoGameObjHandle);
    EXPECT_EQ(CheatsManagerKVR300::smhMyID, kNoGameObjHandle);
}

} // namespace

} // namespace DormantManagersLevelTest_cpp
