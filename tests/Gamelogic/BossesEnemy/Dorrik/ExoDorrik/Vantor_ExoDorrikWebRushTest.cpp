// The exo-suit boss's hold on the hero: taken by the real hero, it freezes
// him, takes the fight camera before the selector loses its own, drops the
// camera slot first on release, and ends only on the boss side's request.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../../BaseVantor/PC/FakeHero.h"
#include "../../../BaseVantor/PC/FakeHeroWorld.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BossesEnemy/Dorrik/ExoDorrik/Vantor_ExoDorrikWebRush.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace Vantor_ExoDorrikWebRushTest_cpp {

using M = Vantor_ExoDorrikWebRush;

constexpr GameObjHandle kBoss = 0x5B01;
constexpr GameObjHandle kCameraManager = 0x5B02;
constexpr uint32_t kCameraName = 0xE63392C4;
constexpr uint32_t kHeroColFlags = 0x0000A005;
// Shares no bits with kHeroColFlags, so the two can be told apart once merged: 0xA005 | 0x100000
// gives 0x10A005 during the hold, and the release must bring back exactly 0x100000.
constexpr uint32_t kOtherNoCRFlags = 0x00100000;
constexpr float kFrame = 1.0f / 30.0f;

// Runs the module against a hero inside a recorded world. The tests read the effect of the hold
// from the world's gravity, velocity and collision flags, and the order of its actions from the
// recorded messages, which Traffic() turns into text.
class ExoDorrikWebRushTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        // Payload sizes per message id. Traffic() recognises a registration by 16 payload bytes
        // and a slot release by 8, so with a wrong size here those messages would drop out of its
        // list or show up as a mismatch.
        mWorld.mSendSizes[VantorWebRushSelector::kMsgSelectionCamera] = sizeof(uint8_t);
        mWorld.mSendSizes[M::kMsgUnregisterCameraSlot] = sizeof(M::UnregisterCameraSlot_MsgData);
        mWorld.mSendSizes[CameraMsg::kRegister] = sizeof(RegisterCamData);
        // Copies the current table before the pointer is swapped, so the entries not replaced
        // below keep working as they did.
        mPhysic = *gpAPIPhysic;
        mpSavedPhysic = gpAPIPhysic;
        mPhysic.ColPrimCollisionFlagsObjGet = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int {
            return kHeroColFlags;
        };
        mPhysic.SetAngularVelocity = [](GameObjHandle, GetObjParams*, const BUVector3&) {};
        gpAPIPhysic = &mPhysic;
        // Gravity and velocity start out nonzero, so the zeros checked after the hold begins can
        // only come from the module.
        mWorld.mParams.gravity = BUVector3(0.0f, -9.8f, 0.0f);
        mWorld.mVelocity = BUVector3(3.0f, -4.0f, 1.0f);
        mWorld.muiNoCRFlags = kOtherNoCRFlags;
        // The level's fight camera, which accepts registration.
        auto* camera = new GOGameObj(kCameraName, GAMEOBJ_BASE);
        // The camera has to be findable by name before a module's Init runs, since Init is where
        // the module picks up its camera handle. The handle is read back after registration.
        gpGameObjMgrPtr->Register(camera);
        gpGameObjMgrPtr->SetObjectHandle(GAMEOBJ_BASE, kCameraName, camera->GetHandle());
        mhCamera = camera->GetHandle();
        mWorld.mAnswers[mhCamera] = [](uint32_t id, void* data) -> uint32_t {
            // Consent is the byte written through data, not the return value: the refusing camera
            // in a later test also returns 1 but leaves the byte alone, and is not registered.
            if (id == CameraMsg::kMayRegister && data != nullptr)
                *static_cast<uint8_t*>(data) = 1;
            return 1;
        };
    }

    // mPhysic dies with the fixture, so the global pointer must stop referring to it before the
    // next test.
    void TearDown() override { gpAPIPhysic = mpSavedPhysic; }

    // As the hero's web rush does with the listener's answer: owner, then
    // the next main module; the runtime then switches to it.
    void TakeFromRush(M& module)
    {
        // Ownership comes first, then the request to switch, then the switch itself. Activate and
        // the entry into STATE_WAIT follow once the hero already runs the module.
        module.RegisterOwner(&**mpHero, nullptr, FakeHero::kSelf);
        (*mpHero)->SafeSetNextMainModule(&module);
        // A failed ASSERT leaves this helper only; the calling test carries on with a module that
        // was never activated.
        ASSERT_EQ(mpHero->NextMain(), &module);
        mpHero->Run(&module);
        (*mpHero)->SetNextModule(nullptr, Vantor::kMainSlot);
        LogicModuleEnabled_MsgData enabled{nullptr};
        module.Activate(enabled);
        FakeHero::Enter(module, M::STATE_WAIT);
    }
    void Stop(M& module)
    {
        // The module is deactivated while the hero still runs it, and only then is the hero's slot
        // emptied.
        LogicModuleDisabled_MsgData disabled{nullptr};
        module.Deactivate(disabled);
        mpHero->Run(nullptr);
    }

    // The traffic of the hold, in order: "send/post <what> <payload>".
    std::vector<std::string> Traffic() const
    {
        std::vector<std::string> out;
        // Messages matching none of the branches are skipped silently, so an expected list says
        // nothing about other traffic.
        for (const FakeHeroWorld::Message& m : mWorld.mMessages) {
            const std::string how = m.posted ? "post " : "send ";
            // The payload's first byte is the on/off value; an empty payload shows as -1, which
            // cannot be mistaken for 0 or 1.
            if (m.id == VantorWebRushSelector::kMsgSelectionCamera)
                out.push_back(how + "selection " + std::to_string(m.payload.empty() ? -1 : m.payload[0]));
            else if (m.id == CameraMsg::kMayRegister && m.to == mhCamera)
                out.push_back(how + "may-register");
            else if (m.id == CameraMsg::kRegister && m.to == kCameraManager && m.payload.size() == 16) {
                // The payload is raw bytes, so it is copied into a struct rather than cast.
                // Priority 7, layer 0 and transition 3 for the fight camera read "send register 7
                // 0 3 camera"; another camera's handle ends the text in "?".
                RegisterCamData r;
                std::memcpy(&r, m.payload.data(), sizeof(r));
                out.push_back(how + "register " + std::to_string(r.muiPriority) + " " + std::to_string(r.muiLayer) +
                              " " + std::to_string(r.muiTransition) + (r.mhCamera == mhCamera ? " camera" : " ?"));
            } else if (m.id == CameraWebRush::kMsgStepAnimated && m.to == mhCamera)
                out.push_back(how + "step");
            else if (m.id == M::kMsgUnregisterCameraSlot && m.payload.size() == 8) {
                M::UnregisterCameraSlot_MsgData slot;
                std::memcpy(&slot, m.payload.data(), sizeof(slot));
                out.push_back(how + "unregister-slot " + std::to_string(slot.muiPriority) + " " +
                              std::to_string(slot.muiLayer));
            }
        }
        return out;
    }

    // Declared before mpHero, and so destroyed after it: the hero never outlives the world it acts
    // on.
    FakeHeroWorld mWorld;
    APIPhysic mPhysic{};
    APIPhysic* mpSavedPhysic = nullptr;
    std::unique_ptr<FakeHero> mpHero;
    GameObjHandle mhCamera = kNoGameObjHandle;
};

TEST_F(ExoDorrikWebRushTest, TypeFlagsAndTheBossItServes)
{
    M module;
    EXPECT_EQ(module.GetModuleType(), 47u);
    EXPECT_EQ(module.GetStateFlag(), 0x400u);
    EXPECT_EQ(module.HandleAnimEnd(nullptr), 0u);
    module.Init(kBoss, nullptr);
    EXPECT_EQ(module.GetOwnerObject(), kBoss);
    EXPECT_EQ(module.GetCamera(), mhCamera);
}

TEST_F(ExoDorrikWebRushTest, HoldFreezesTheHeroAndTakesTheCameraBeforeTheSelectorLosesIt)
{
    M module;
    module.Init(kBoss, nullptr);
    TakeFromRush(module);
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
    EXPECT_EQ(mWorld.mVelocity.x, 0.0f);
    EXPECT_EQ(mWorld.mVelocity.y, 0.0f);
    EXPECT_EQ(module.GetSavedColFlags(), kHeroColFlags);
    EXPECT_EQ(mWorld.muiNoCRFlags, kHeroColFlags | kOtherNoCRFlags);
    // The registration stands before "selection 0": the new camera is in place when the selector
    // gives up its own. The step is posted, the others are sent.
    const std::vector<std::string> held = {"send may-register", "send register 7 0 3 camera", "post step",
                                           "send selection 0"};
    EXPECT_EQ(Traffic(), held);

    mWorld.mMessages.clear();
    Stop(module);
    EXPECT_EQ(mWorld.muiNoCRFlags, kOtherNoCRFlags);
    // The slot is dropped before the selector gets its camera back, with the same priority 7 and
    // layer 0 that were registered.
    const std::vector<std::string> released = {"send unregister-slot 7 0", "send selection 1"};
    EXPECT_EQ(Traffic(), released);
    EXPECT_EQ(module.GetOwner(), nullptr) << "the hero no longer owns it";
    EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f) << "gravity is the next module's business";
}

TEST_F(ExoDorrikWebRushTest, ARefusingCameraIsNotRegisteredButStillStepped)
{
    // Answers 1 yet never writes the consent byte, which counts as a refusal.
    mWorld.mAnswers[mhCamera] = [](uint32_t, void*) -> uint32_t { return 1; };
    M module;
    module.Init(kBoss, nullptr);
    TakeFromRush(module);
    const std::vector<std::string> held = {"send may-register", "post step", "send selection 0"};
    EXPECT_EQ(Traffic(), held);
}

TEST_F(ExoDorrikWebRushTest, OnlyARequestMadeWhileHoldingSwitchesTheHero)
{
    M module;
    module.Init(kBoss, nullptr);
    module.RequestGroundMove(); // no hero runs it yet: nothing to request
    EXPECT_EQ(module.GetRequest(), nullptr);
    // Set directly, past the check for a running hero in RequestGroundMove, to leave a request
    // behind from before the hold.
    module.SetRequest(&(*mpHero)->GetJump()); // stale, dropped by the hold's start
    TakeFromRush(module);
    EXPECT_EQ(module.GetRequest(), nullptr);
    FakeHero::Update(module, M::STATE_WAIT, kFrame);
    EXPECT_EQ(mpHero->NextMain(), nullptr) << "held until the boss says";

    module.RequestGroundMove();
    // The request alone does not switch the hero; the next update in STATE_WAIT hands it to him.
    FakeHero::Update(module, M::STATE_WAIT, kFrame);
    EXPECT_EQ(mpHero->NextMain(), &(*mpHero)->GetGroundMove());
}

TEST_F(ExoDorrikWebRushTest, TheBossPlaysOnTheHerosTreeAndReadsHisReferenceBone)
{
    M module;
    module.Init(kBoss, nullptr);
    constexpr GameObjHandle kHeroObject = 0x5B03;
    // Changed after Init, so the expectation holds only if the hero's handle is looked up at the
    // time of the call and not remembered from Init.
    PlayerData::smPlayerInfo.mhHero = kHeroObject;
    EXPECT_EQ(module.HeroAnims().GetObject(), kHeroObject) << "the hero object while no hero runs it";
    PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
    TakeFromRush(module);
    EXPECT_EQ(module.HeroAnims().GetTree(), (*mpHero)->GetAnimTree().GetTree());
    EXPECT_EQ(module.HeroAnims().GetObject(), (*mpHero)->GetAnimTree().GetObject());
    EXPECT_EQ(module.HeroReferenceBone(), (*mpHero)->GetBone(M::kHeroReferenceBone));
}

// The rush's end drops the same camera after the hold took it: the hold
// registers it again while it is not the active one, and leaves it alone
// once it is.
TEST_F(ExoDorrikWebRushTest, TheFightCameraDroppedByTheRushIsTakenAgain)
{
    // Static, so the lambda can read it without a capture and sees the value each case sets.
    static GameObjHandle shActive;
    mWorld.mAnswers[kCameraManager] = [](uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kGetActiveCamHandle && data != nullptr)
            *static_cast<GameObjHandle*>(data) = shActive;
        return 1;
    };
    const GameObjHandle savedManager = CameraManager::smhMyHandle;
    CameraManager::smhMyHandle = kCameraManager;
    M module;
    module.Init(kBoss, nullptr);
    TakeFromRush(module);
    struct Case {
        const char* name;
        GameObjHandle active;
        std::vector<std::string> traffic;
    };
    // Retaking repeats the registration and the step but not "selection 0", which belongs to the
    // start of the hold. With the camera active, an update sends none of the tracked messages, not
    // even a step.
    const Case cases[] = {
        {"dropped", kNoGameObjHandle, {"send may-register", "send register 7 0 3 camera", "post step"}},
        {"active", mhCamera, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shActive = c.active;
        mWorld.mMessages.clear();
        FakeHero::Update(module, M::STATE_WAIT, kFrame);
        EXPECT_EQ(Traffic(), c.traffic);
    }
    CameraManager::smhMyHandle = savedManager;
}

// The boss goes first at a level's end: the hero must hold nothing of it,
// whether it still holds him or the runtime has already exited it without
// a switch (his object unregistered), which leaves his slot naming it.
TEST_F(ExoDorrikWebRushTest, ABossGoingLeavesNothingOfItInTheHerosSlots)
{
    struct Case {
        const char* name;
        bool exitedFirst;
    };
    // His object is there while the boss goes.
    APIGameObj objects = gpAPIGameObj != nullptr ? *gpAPIGameObj : APIGameObj{};
    APIGameObj* saved = gpAPIGameObj;
    static GameObjHandle shHero;
    // Assigned separately because a static's initialiser would run only once, even if the test is
    // repeated in the same process.
    shHero = PlayerData::smPlayerInfo.mhHero;
    objects.GetGameObj = [](GameObjHandle handle, GetObjParams*) {
        return handle == shHero ? handle : kNoGameObjHandle;
    };
    gpAPIGameObj = &objects;
    for (const Case& c : {Case{"holding him", false}, Case{"exited without a switch", true}}) {
        SCOPED_TRACE(c.name);
        // Held by pointer so the module can be destroyed inside the loop while the hero lives on,
        // and his slot checked afterwards.
        auto module = std::make_unique<M>();
        module->Init(kBoss, nullptr);
        TakeFromRush(*module);
        mpHero->Run(module.get());
        module->AddFlags(BaseObject::kFlagActive);
        if (c.exitedFirst) {
            module->RemoveFlags(BaseObject::kFlagActive);
            // Unlike Stop(), the hero's slot is not emptied after the Deactivate, so it still
            // names the module when LeaveHero() runs.
            LogicModuleDisabled_MsgData disabled{nullptr};
            module->Deactivate(disabled);
        }
        // Drops what the Deactivate above already sent. LeaveHero() must then release the camera
        // itself when the hold was live, and send nothing tracked when it had been exited.
        mWorld.mMessages.clear();
        module->LeaveHero();
        EXPECT_EQ((*mpHero)->GetStateInfo(Vantor::kMainSlot)->mpCurrentModule, nullptr);
        EXPECT_EQ(mpHero->NextMain(), nullptr);
        EXPECT_FALSE(module->IsRegisteredWithOwner());
        const std::vector<std::string> released = {"send unregister-slot 7 0", "send selection 1"};
        EXPECT_EQ(Traffic(), c.exitedFirst ? std::vector<std::string>{} : released);
        EXPECT_EQ(mWorld.muiNoCRFlags, kOtherNoCRFlags) << "released once, as a switch away would";
        module.reset();
        EXPECT_EQ((*mpHero)->GetMainModule(), nullptr);
    }
    gpAPIGameObj = saved;
}

// A hero whose object went first is not touched.
TEST_F(ExoDorrikWebRushTest, ABossGoingAfterTheHeroLeavesHimAlone)
{
    M module;
    module.Init(kBoss, nullptr);
    TakeFromRush(module);
    mpHero->Run(&module);
    APIGameObj objects = gpAPIGameObj != nullptr ? *gpAPIGameObj : APIGameObj{};
    APIGameObj* saved = gpAPIGameObj;
    // No handle resolves to an object, the hero's included, which is how LeaveHero() finds him
    // gone.
    objects.GetGameObj = [](GameObjHandle, GetObjParams*) { return kNoGameObjHandle; };
    gpAPIGameObj = &objects;
    mWorld.mMessages.clear();
    module.LeaveHero();
    gpAPIGameObj = saved;
    EXPECT_EQ((*mpHero)->GetStateInfo(Vantor::kMainSlot)->mpCurrentModule, &module);
    EXPECT_TRUE(Traffic().empty());
    // The slot still points to the module, a local destroyed at the end of this test while the
    // hero lives on in the fixture, so it is detached first.
    Stop(module);
}

} // namespace Vantor_ExoDorrikWebRushTest_cpp
