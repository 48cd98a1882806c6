#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/Camera3rdCombat.h"
#include "Gamelogic/Common/Camera/CameraCombatDirector.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CameraCombatDirectorTest_cpp {

namespace {

// The director with a combat-camera stand-in (the level's object of type
// 257 by its name, answering whether it frames an enemy from a test field)
// and a camera-manager stand-in answering the slot question from a test
// field. Both write what they receive to one trace.
class CameraCombatDirectorTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        sDirector = this;
        TestLogicClasses::Add("CameraCombatDirector", &GLInstanciateCameraCombatDirector);
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{};
        mCamera = Named("Cam", CameraCombatDirector::kCombatCameraName);
        Logic(mCamera)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            switch (id) {
            case CameraMsg::kMayRegister:
                sDirector->Log("Cam MayRegister");
                *static_cast<uint8_t*>(data) = 1;
                break;
            case Camera3rdCombat::kMsgCombatBegins:
                sDirector->Log("Cam CombatBegins");
                break;
            case Camera3rdCombat::kMsgCombatEnds:
                sDirector->Log("Cam CombatEnds");
                break;
            case Camera3rdCombat::kMsgSetForce:
                sDirector->Log("Cam Force " + std::to_string(*static_cast<const uint8_t*>(data)));
                break;
            case Camera3rdCombat::kMsgHasEnemyToFrame:
                *static_cast<uint8_t*>(data) = sDirector->muiFraming;
                break;
            default:
                break;
            }
            return 1;
        };
        mManager = Named("Manager", 0);
        Logic(mManager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetCameraSlot) {
                auto* query = static_cast<CameraManager::SlotQuery*>(data);
                query->muiPriority = sDirector->muiSlotPriority;
                query->muiLayer = sDirector->muiSlotLayer;
            }
            if (id == CameraMsg::kRegister || id == CameraMsg::kUnregister) {
                const auto* request = static_cast<const RegisterCamData*>(data);
                char line[64];
                std::snprintf(line, sizeof(line), "Manager %s %u %u %s %u",
                              id == CameraMsg::kRegister ? "Register" : "Unregister", request->muiPriority,
                              request->muiLayer, request->mhCamera == sDirector->mCamera->GetHandle() ? "cam" : "?",
                              request->muiTransition);
                sDirector->Log(line);
            }
            return 1;
        };
        CameraManager::smhMyHandle = mManager->GetHandle();
    }

    void TearDown() override
    {
        CameraManager::smhMyHandle = kNoGameObjHandle;
        PlayerData::smPlayerInfo = PlayerData::PlayerInfo{};
        sDirector = nullptr;
        UtilityObjFixture::TearDown();
    }

    GOGameObj* Named(const char* name, uint32_t nameCrc)
    {
        GOGameObj* object = Built(name);
        if (nameCrc != 0)
            mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, nameCrc, object->GetHandle());
        return object;
    }

    void Log(const std::string& line) { mTrace.push_back(line); }

    GOGameObj* MakeDirector()
    {
        mDirector = Game("CameraCombatDirector");
        return mDirector;
    }

    // One frame of the director, then the registrations it posted.
    std::vector<std::string> Step()
    {
        mTrace.clear();
        Frame(mDirector, 1.0f / 30.0f);
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        return mTrace;
    }

    void Fight(bool on, uint8_t power = 4)
    {
        PlayerData::smPlayerInfo.mbCombatStarted = on ? 1 : 0;
        PlayerData::smPlayerInfo.muiPowerState = power;
    }

    void Action(uint32_t id, uint32_t parameter)
    {
        struct {
            BaseArgs header;
            uint32_t muiParameter;
        } action{{sizeof(action), id, 1}, parameter};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = &action.header;
        Send(mDirector, BaseLogic::kMsgDoAction, &context);
    }

    static inline CameraCombatDirectorTest* sDirector = nullptr;
    GOGameObj* mCamera = nullptr;
    GOGameObj* mManager = nullptr;
    GOGameObj* mDirector = nullptr;
    uint8_t muiFraming = 0;
    uint32_t muiSlotPriority = 3;
    uint32_t muiSlotLayer = 0;
    std::vector<std::string> mTrace;
};

using Trace = std::vector<std::string>;

TEST_F(CameraCombatDirectorTest, FindsTheCombatCameraAndJoinsTheRespawnGroup)
{
    MakeDirector();
    EXPECT_EQ(As<CameraCombatDirector>(mDirector)->GetCombatCamera(), mCamera->GetHandle());
    EXPECT_NE(mDirector->groupMask & CameraCombatDirector::kGroupLevelRespawn, 0u);
}

// The registration trace of a fight: combat wanted, the slot kept, the slot
// lost while an enemy is framed, the fight over, a respawn.
TEST_F(CameraCombatDirectorTest, RegistersTheCombatCameraWhileTheHeroFights)
{
    MakeDirector();
    EXPECT_EQ(Step(), Trace{});
    Fight(true);
    EXPECT_EQ(Step(), (Trace{"Cam CombatBegins", "Cam MayRegister", "Manager Register 3 0 cam 3"}));
    EXPECT_TRUE(As<CameraCombatDirector>(mDirector)->IsCombatWanted());
    // Holding its slot, or without an enemy to frame, nothing more.
    muiFraming = 1;
    EXPECT_EQ(Step(), Trace{});
    muiFraming = 0;
    muiSlotPriority = 14;
    muiSlotLayer = 3;
    EXPECT_EQ(Step(), Trace{});
    // Slot lost while an enemy is framed: registered again, without the
    // combat notice.
    muiFraming = 1;
    EXPECT_EQ(Step(), (Trace{"Cam MayRegister", "Manager Register 3 0 cam 3"}));
    // The hero's power state forbids the combat camera.
    Fight(true, 1);
    EXPECT_EQ(Step(), Trace{"Cam CombatEnds"});
    Fight(true, 0);
    EXPECT_EQ(Step(), Trace{});
    Fight(true, 2);
    muiSlotPriority = 3;
    muiSlotLayer = 0;
    EXPECT_EQ(Step(), (Trace{"Cam CombatBegins", "Cam MayRegister", "Manager Register 3 0 cam 3"}));
    // A respawn makes the director decide afresh.
    Send(mDirector, CameraCombatDirector::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(Step(), (Trace{"Cam CombatBegins", "Cam MayRegister", "Manager Register 3 0 cam 3"}));
    Fight(false);
    EXPECT_EQ(Step(), Trace{"Cam CombatEnds"});
}

// Forced, the camera is registered again whenever it lost its slot, fight
// or no fight; the flag is passed on to the camera.
TEST_F(CameraCombatDirectorTest, ForceKeepsTheCameraRegistered)
{
    MakeDirector();
    muiSlotPriority = 14;
    muiSlotLayer = 3;
    EXPECT_EQ(Step(), Trace{});
    mTrace.clear();
    uint8_t on = 1;
    Send(mDirector, CameraCombatDirector::kMsgForce, &on);
    EXPECT_EQ(mTrace, Trace{"Cam Force 1"});
    EXPECT_EQ(Step(), (Trace{"Cam MayRegister", "Manager Register 3 0 cam 3"}));
    mTrace.clear();
    Action(CameraCombatDirector::kActionForce, 0);
    EXPECT_EQ(mTrace, Trace{"Cam Force 0"});
    EXPECT_EQ(Step(), Trace{});
}

// Idling leaves the state: the camera hears that combat ended and is
// unregistered from any slot; the restart action enters again.
TEST_F(CameraCombatDirectorTest, IdleActionUnregistersAndRestartDecidesAgain)
{
    MakeDirector();
    Fight(true);
    Step();
    Action(CameraCombatDirector::kActionIdle, 0);
    EXPECT_EQ(Step(), (Trace{"Cam CombatEnds", "Manager Unregister 14 3 cam 3"}));
    EXPECT_EQ(CurrentState(mDirector), BaseObject::kNoState);
    EXPECT_EQ(Step(), Trace{});
    Action(CameraCombatDirector::kActionActivate, 0);
    EXPECT_EQ(Step(), (Trace{"Cam CombatBegins", "Cam MayRegister", "Manager Register 3 0 cam 3"}));
}

} // namespace

} // namespace CameraCombatDirectorTest_cpp
