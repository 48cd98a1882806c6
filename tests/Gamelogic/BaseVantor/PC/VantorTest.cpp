// The hero in a level with a floor: created from level data, initialised,
// activated, switching modules through the runtime, teleported, paused,
// steered, and answering its messages and actions.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"

namespace VantorTest_cpp {

namespace {

// A module an object hands the hero; it logs its switches.
class HandedModule : public VantorModule {
public:
    // The log is kept by reference, so the vector must be declared before the module and outlive
    // it. Several modules can share one log, which is what lets a test compare the order of
    // switches between modules.
    explicit HandedModule(std::vector<std::string>& log, const char* name) : VantorModule(1, 1), mLog(log), mName(name)
    {}
    uint32_t GetModuleType() const override { return Vantor::VNMODULE_CUSTOMANIM; }
    void Activate(LogicModuleEnabled_MsgData&) override { mLog.push_back(mName + " 128"); }
    void Deactivate(LogicModuleDisabled_MsgData&) override
    {
        // The log entry comes first, so the switch is on record before the module touches the
        // hero.
        mLog.push_back(mName + " 129");
        // Reaches its siblings and the shared data, as hero modules do.
        mbHeroAlive = PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle;
        // The owner is checked before use, since a deactivation may come while no hero is
        // attached.
        if (GetVantor() != nullptr)
            GetVantor()->GetHeadTracking().ClearTarget();
    }

    std::vector<std::string>& mLog;
    std::string mName;
    // Starts false and is written in Deactivate alone. A true value therefore proves two things at
    // once: the module was switched off, and the player data still named a hero at that moment.
    bool mbHeroAlive = false;
};

class VantorTest : public VantorFixture {
protected:
    // Hands a module over by message. The payload is the address of a module pointer, not the
    // module itself, hence the local copy. The answer is 1 even when a dying hero does not take
    // the module; a null module pointer gets 0, so the test for that calls Send directly.
    void Hand(BaseModule* module)
    {
        BaseModule* payload = module;
        EXPECT_EQ(Send(0x2F65B15C, &payload), 1u);
    }

    // An action record {size, id, 0, parameters...}.
    uint32_t Act(uint32_t id, std::vector<uint32_t> params)
    {
        // The size is in bytes and counts the three leading words: with the one parameter 0 the
        // record is {16, id, 1, 0}, since 12 + 4 * 1 = 16. With no parameters it is 12.
        std::vector<uint32_t> words = {static_cast<uint32_t>(12 + 4 * params.size()), id, 1};
        words.insert(words.end(), params.begin(), params.end());
        ActionContext context(kNoGameObjHandle, 0);
        // The action points straight into the vector's storage, so every word must be in place
        // before this line and the vector must stay unchanged until HandleAction has returned.
        context.mpAction = reinterpret_cast<const BaseArgs*>(words.data());
        uint32_t result = 0;
        AsHero([&](Vantor& hero) { result = hero.HandleAction(&context); });
        return result;
    }
};

TEST_F(VantorTest, LevelDataCreatesAndPostInitialisesTheHero)
{
    // Creation alone is under test here; the hero is not activated, which is why its main slot is
    // still empty at the end.
    Vantor* hero = CreateHero();
    ASSERT_NE(hero, nullptr);
    const PSModuleTypes_e types[] = {PSMODULE_MOVE_BY_ANIMATION, PSMODULE_REDIRECTOR, PSMODULE_COLLISION_DAMPER,
                                     PSMODULE_FOLLOW_POSITION};
    // Each physics module has a context bit of its own: entry i carries 1 << i, so the fourth one
    // has 8.
    const uint32_t contexts[] = {1, 2, 4, 8};
    // The loop below indexes both vectors up to 3, so a wrong count has to end the test here.
    ASSERT_EQ(mBody.mModuleTypes.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mBody.mModuleTypes[i], types[i]);
        EXPECT_EQ(mBody.mModuleContexts[i], contexts[i]);
        EXPECT_EQ(hero->GetPhysicModule(i), i);
    }
    EXPECT_EQ(mBody.mCenterOfMass.y, 0.92f);
    EXPECT_EQ(PlayerData::smPlayerInfo.mhHero, HeroHandle());
    // Bone 20 goes to the player data's entry 1.
    EXPECT_EQ(PlayerData::smPlayerInfo.mauiBoneIndices[1], 20u);
    // The first initialisation message gave every module the primitive size.
    EXPECT_EQ(hero->GetGroundMove().GetCollisionRadius(), kfColRadius);
    EXPECT_EQ(hero->GetCurrentMainModuleType(), Vantor::VNMODULE_NONE);
}

// The ground cached by the last hero (of another run, whose frame count
// started again) is not taken for the new one's.
TEST_F(VantorTest, ANewHeroForgetsTheCachedGround)
{
    constexpr uint32_t kLastRunFrame = 480;
    // The stale frame is planted before the hero exists, because creating the hero is what has to
    // wipe it. It must differ from kNoCachedFrame, or the check below would pass without any
    // reset.
    VantorModule::smuiCachedGroundDetectFrame = kLastRunFrame;
    ASSERT_NE(CreateHero(), nullptr);
    EXPECT_EQ(VantorModule::smuiCachedGroundDetectFrame, VantorModule::kNoCachedFrame);
}

// Follows a hero from creation to activation and checks the body, the input mask and the module
// slots. The activation needs no separate switch step: the modules are already current when it
// returns.
TEST_F(VantorTest, ActivationSetsTheBodyAndFillsTheSlots)
{
    Vantor* hero = CreateHero();
    ActivateHero();
    EXPECT_EQ(mBody.mfMass, 75.0f);
    // An active hero is in group 14; the pause test below shows deactivation putting it into group
    // 1.
    EXPECT_EQ(mHero->groupId, 14u);
    EXPECT_EQ(BXVector3(mBody.mVelocity).SquaredLength(), 0.0f);
    EXPECT_EQ(mBody.muiFlags & 0x100, 0x100u);
    // The activation mask is the one held, on top of the stack.
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 1u);
    // The hero keeps the key of its mask, not the bits. Comparing keys shows that the top entry is
    // its own; the bits are then looked up through that key, and 161 is 0xA1.
    EXPECT_EQ(GameStateManager::smInputMask.GetTopKey(), hero->GetActiveInputMask());
    EXPECT_EQ(HeldInputMaskBits(hero->GetActiveInputMask()), 161u);
    // Slots 7, 9 and 10 are left out of the table, so this test says nothing about them.
    const struct {
        uint32_t slot;
        BaseObject* module;
    } slots[] = {{0, &hero->GetGroundMove()},   {1, &hero->GetWebRushSelector()}, {2, &hero->GetEnergy()},
                 {3, &hero->GetHeadTracking()}, {4, &hero->GetCombatWebRush()},   {5, &hero->GetCombatGauge()},
                 {6, &hero->GetWebShot()},      {8, &hero->GetEnvColListener()},  {11, &hero->GetFX()}};
    for (const auto& s : slots)
        EXPECT_EQ(hero->GetCurrentModule(s.slot), s.module) << s.slot;
    EXPECT_EQ(hero->GetCurrentState(Vantor::kStateSlot), 0u);
    EXPECT_EQ(hero->GetCurrentMainModuleType(), Vantor::VNMODULE_GROUNDMOVE);
    // The stored power state (4) allows every module.
    EXPECT_EQ(hero->GetAllowedGroup(), Vantor::VNALLOWED_ALL);
}

// Handing a module over makes it the next one; the change happens in Switch. The first switch logs
// "first 128". The second logs "first 129" before "second 128", so the two modules are not active
// at the same time.
TEST_F(VantorTest, AModuleSwitchSends129ToTheOutgoingThen128ToTheIncoming)
{
    CreateHero();
    ActivateHero();
    std::vector<std::string> log;
    HandedModule first(log, "first");
    HandedModule second(log, "second");
    Hand(&first);
    Switch();
    Hand(&second);
    Switch();
    EXPECT_EQ(log, (std::vector<std::string>{"first 128", "first 129", "second 128"}));
    EXPECT_EQ(Hero()->GetCurrentModule(0), &second);
}

TEST_F(VantorTest, HandingAModuleToADyingHeroChangesNothing)
{
    Vantor* hero = CreateHero();
    ActivateHero();
    // Death has to be the running module before the other one is offered, so it is set as next and
    // switched in first.
    AsHero([](Vantor& h) { h.SafeSetNextMainModule(&h.GetDeath()); });
    Switch();
    std::vector<std::string> log;
    HandedModule module(log, "m");
    Hand(&module);
    // Refusal must leave no trace: the module is not registered with the hero, is not queued as
    // next, and a further switch still finds death in the main slot.
    EXPECT_FALSE(module.IsRegisteredWithOwner());
    EXPECT_NE(hero->GetNextModule(0), &module);
    Switch();
    EXPECT_EQ(hero->GetCurrentModule(0), &hero->GetDeath());
    // A message that carries a null module pointer is answered 0, unlike the refused module above,
    // whose message still counted as handled.
    BaseModule* none = nullptr;
    EXPECT_EQ(Send(0x2F65B15C, &none), 0u);
}

// The module sits on the test's stack and outlives the hero, so its state can still be read after
// the object manager is gone.
TEST_F(VantorTest, DestroyingTheHeroSwitchesItsRunningModuleOffWhileEverythingLives)
{
    CreateHero();
    ActivateHero();
    std::vector<std::string> log;
    HandedModule module(log, "m");
    Hand(&module);
    Switch();
    // Resetting the manager destroys the hero with it. The global pointer still names the old
    // manager at that point and is cleared next, before later code can follow it.
    mGameObjMgr.reset();
    gpGameObjMgrPtr = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"m 128", "m 129"}));
    // Together with the last check this fixes the order of destruction: the module is switched off
    // while the player data still holds the hero's handle, and the handle is cleared afterwards.
    EXPECT_TRUE(module.mbHeroAlive);
    EXPECT_FALSE(module.IsRegisteredWithOwner());
    EXPECT_EQ(PlayerData::smPlayerInfo.mhHero, kNoGameObjHandle);
}

// Traced through the heights: from 3.0 the ray runs from 4.5 down to -0.5 and finds the floor.
// From 3.5 it ends exactly at 0, which still counts as a hit. From 4.0 it ends at 0.5, finds
// nothing, and the hero stays at the height asked for.
TEST_F(VantorTest, TeleportLandsOnTheFloorWithinReachOnly)
{
    CreateHero();
    ActivateHero();
    struct Case {
        float height;
        float expectedY;
    };
    // The ray starts 1.5 above the point and is 5 long: it reaches 3.5 below.
    for (const Case& c : {Case{3.0f, 0.0f}, Case{3.5f, 0.0f}, Case{4.0f, 4.0f}, Case{7.0f, 7.0f}}) {
        AsHero([&](Vantor& hero) {
            hero.Teleport(BXVector3(2.0f, c.height, 3.0f), nullptr, Enums::HEROSPAWN_GROUND, kNoGameObjHandle);
        });
        EXPECT_NEAR(HeroPos().y, c.expectedY, 1e-5f) << c.height;
        EXPECT_NEAR(HeroPos().x, 2.0f, 1e-5f);
        // The shared hero matrix must follow the teleport as well; row 3 holds the position, and
        // its element 1 is the height.
        EXPECT_NEAR(PlayerData::smHeroPos.m[3][1], c.expectedY, 1e-5f);
        EXPECT_NEAR(mLastRay.start.y, c.height + 1.5f, 1e-5f);
        EXPECT_EQ(mLastRay.rayVector.y, -5.0f);
    }
}

TEST_F(VantorTest, SmoothPausesNestAndDeactivationLiftsThem)
{
    Vantor* hero = CreateHero();
    ActivateHero();
    AsHero([](Vantor& h) {
        // Lifting a pause that was not set must leave the count at zero instead of going below it.
        h.SmoothPause(false, 0);
        EXPECT_EQ(h.GetSmoothPauseCount(), 0u);
        // Two pauses are opened, the first with the extra mask bit 0x40 and the second with none.
        // The second must not take the first one's bit away, so the mask held is 0x41: the 0x40
        // asked for plus bit 0x01.
        h.SmoothPause(true, 0x40);
        h.SmoothPause(true, 0);
    });
    EXPECT_NE(hero->GetControlsMask(), Vantor::kNoIndex);
    EXPECT_EQ(HeldInputMaskBits(hero->GetControlsMask()), 0x41u);
    // Disabled controls outrank the activation mask.
    EXPECT_EQ(GameStateManager::smInputMask.GetTopKey(), hero->GetControlsMask());
    EXPECT_FALSE(hero->GetCombat().IsHeroAttackable());
    // The first lift brings the count from 2 to 1, so the controls stay masked. The second brings
    // it to 0, and only then is the mask released and the hero attackable again.
    AsHero([](Vantor& h) { h.SmoothPause(false, 0); });
    EXPECT_NE(hero->GetControlsMask(), Vantor::kNoIndex);
    AsHero([](Vantor& h) { h.SmoothPause(false, 0); });
    EXPECT_EQ(hero->GetControlsMask(), Vantor::kNoIndex);
    EXPECT_TRUE(hero->GetCombat().IsHeroAttackable());
    EXPECT_EQ(mHero->flags & GOGameObj::kFlagPaused, 0u);

    // Deactivating with a pause still open must undo everything that pause did, because no
    // matching lift will follow.
    AsHero([](Vantor& h) {
        h.SmoothPause(true, 0);
        h.Deactivate();
    });
    EXPECT_EQ(hero->GetSmoothPauseCount(), 0u);
    EXPECT_EQ(hero->GetControlsMask(), Vantor::kNoIndex);
    EXPECT_EQ(hero->GetActiveInputMask(), Vantor::kNoIndex);
    // Both the controls mask and the activation mask are gone. A mask left behind would go on
    // blocking input with no hero to remove it.
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), 0u);
    EXPECT_TRUE(hero->GetCombat().IsHeroAttackable());
    EXPECT_EQ(mHero->flags & GOGameObj::kFlagPaused, 0u);
    EXPECT_EQ(mHero->groupId, 1u);
}

// A full mask stack refuses the hero's mask; the hero holds none and asks
// again next time instead of keeping a key that names nothing.
TEST_F(VantorTest, AFullMaskStackLeavesControlsUnmaskedUntilThereIsRoom)
{
    // The hero is created but not activated, so it holds no mask of its own while the stack is
    // being filled.
    Vantor* hero = CreateHero();
    constexpr uint32_t kOtherMaskBits = 0x10;
    constexpr uint32_t kOtherPriority = 0;
    uint32_t last = 0;
    // Fills the stack to its capacity, whatever it held before, and keeps the key of the last mask
    // so that exactly one place can be freed later.
    while (GameStateManager::smInputMask.GetCount() < GameStateManager::InputMask::kuiCapacity)
        last = GameStateManager::smInputMask.AddMask(kOtherMaskBits, kOtherPriority);
    AsHero([](Vantor& h) { h.EnableControls(false, 0x40); });
    EXPECT_EQ(hero->GetControlsMask(), Vantor::kNoIndex);
    // Enabling controls when no mask was granted must not remove someone else's, so the stack has
    // to be as full as before.
    AsHero([](Vantor& h) { h.EnableControls(true, 0); });
    EXPECT_EQ(GameStateManager::smInputMask.GetCount(), GameStateManager::InputMask::kuiCapacity);

    // With one place free the same request succeeds: 0x40 again gives 0x41, and the hero's mask
    // goes on top of the others.
    GameStateManager::smInputMask.RemoveMask(last);
    AsHero([](Vantor& h) { h.EnableControls(false, 0x40); });
    ASSERT_NE(hero->GetControlsMask(), Vantor::kNoIndex);
    EXPECT_EQ(HeldInputMaskBits(hero->GetControlsMask()), 0x41u);
    EXPECT_EQ(GameStateManager::smInputMask.GetTopKey(), hero->GetControlsMask());
}

TEST_F(VantorTest, ADizzyHeroReadsTheStickMirrored)
{
    CreateHero();
    mafStick[0] = 1.0f;
    mafStick[1] = 0.5f;
    // Being dizzy flips the sign of both axes: (1.0, 0.5) is read as (-1.0, -0.5).
    HealthManager::smbDizzy = true;
    AsHero([](Vantor& hero) {
        const float* input = hero.GetMoveInput();
        EXPECT_EQ(input[0], -1.0f);
        EXPECT_EQ(input[1], -0.5f);
        // Disabling the stick outranks the mirroring: the hero is still dizzy, yet the input reads
        // as zero.
        hero.SetDisableStickInput(true);
        EXPECT_EQ(hero.GetMoveInput()[0], 0.0f);
    });
}

TEST_F(VantorTest, CameraTypesBeyondTheTableStandForTypeOneAndKilledOverridesAreDropped)
{
    Vantor* hero = CreateHero();
    GOGameObj* manager = Plain();
    CameraManager::smhMyHandle = manager->GetHandle();
    GOGameObj* camera = Built("AgreeingCamera");
    // A camera gives its consent by writing 1 to the byte behind the data pointer. The return
    // value 1 just says that the message was handled.
    Logic(camera)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister && data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    // Payload of the override message: the camera type as a byte, then the camera's handle at its
    // aligned offset. Type 40 lies beyond the table, so the handle ends up in entry 1.
    struct {
        uint8_t type;
        uint32_t handle;
    } override{40, camera->GetHandle()};
    EXPECT_EQ(Send(0xB6E55EFC, &override), 1u);
    EXPECT_EQ(hero->GetCameraOverride(1), camera->GetHandle());
    // Drops the messages recorded so far, so that a registration found below must come from the
    // RegisterCamera call.
    mPosted.clear();
    uint32_t registered = 0;
    AsHero([&](Vantor& h) { registered = h.RegisterCamera(static_cast<Vantor::VNCameraType_e>(40)); });
    EXPECT_EQ(registered, camera->GetHandle());
    // The camera manager is asked for type 1's camera at type 1's priority.
    const Posted* posted = FindPosted(CameraMsg::kRegister);
    // Zeroed first: if no message of the right size was posted, the checks below fail on zeros
    // instead of reading indeterminate memory.
    RegisterCamData request{};
    EXPECT_TRUE(posted != nullptr && posted->mBytes.size() == sizeof request);
    if (posted != nullptr && posted->mBytes.size() == sizeof request)
        std::memcpy(&request, posted->mBytes.data(), sizeof request);
    EXPECT_EQ(request.mhCamera, camera->GetHandle());
    EXPECT_EQ(request.muiPriority, hero->GetCameraData(1).muiPriority);
    EXPECT_EQ(hero->GetCameraData(1).muiPriority, 2u);
    EXPECT_EQ(hero->GetCameraData(1).muiLayer, 0u);
    CameraManager::smhMyHandle = kNoGameObjHandle;

    camera->flags |= GOGameObj::kFlagKilled;
    // The camera object still exists but carries the killed flag. The lookup falls back to the
    // camera of the type's own data, and afterwards the override entry is empty, so the dead
    // handle is forgotten and not merely skipped.
    AsHero([&](Vantor& h) { EXPECT_EQ(h.GetCameraHandle(Vantor::VNCAMERA_GROUND), h.GetCameraData(1).mhCamera); });
    EXPECT_EQ(hero->GetCameraOverride(1), kNoGameObjHandle);
}

// The camera manager gets the registration of a camera that agrees to it,
// at the type's priority and layer; a camera that does not answer gets none.
TEST_F(VantorTest, ACameraThatAgreesIsRegisteredWithTheCameraManager)
{
    CreateHero();
    GOGameObj* manager = Plain();
    CameraManager::smhMyHandle = manager->GetHandle();
    GOGameObj* agreeing = Built("AgreeingCamera");
    Logic(agreeing)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister && data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    struct Case {
        GameObjHandle camera;
        bool registered;
    };
    // The second camera has no handler that writes the consent byte, so nothing may be posted for
    // it although its override was stored in the same way.
    for (const Case& c : {Case{agreeing->GetHandle(), true}, Case{Plain()->GetHandle(), false}}) {
        struct {
            uint8_t type;
            uint32_t handle;
        } override{1, c.camera};
        Send(0xB6E55EFC, &override);
        // Without this the second case would find the registration posted in the first one.
        mPosted.clear();
        AsHero([](Vantor& h) { h.RegisterCamera(Vantor::VNCAMERA_GROUND); });
        const Posted* posted = FindPosted(CameraMsg::kRegister);
        EXPECT_EQ(posted != nullptr, c.registered);
        RegisterCamData request;
        // Ends the round for the camera that is not registered. If a message was posted with the
        // wrong size, the check inside fails, so the mismatch does not slip through.
        if (posted == nullptr || posted->mBytes.size() != sizeof request) {
            EXPECT_EQ(posted, nullptr);
            continue;
        }
        std::memcpy(&request, posted->mBytes.data(), sizeof request);
        EXPECT_EQ(posted->mhTarget, manager->GetHandle());
        EXPECT_EQ(request.mhCamera, c.camera);
        EXPECT_EQ(request.muiPriority, 2u);
        EXPECT_EQ(request.muiLayer, 0u);
    }
    // The handle is static and would otherwise still name this test's manager after its objects
    // are gone.
    CameraManager::smhMyHandle = kNoGameObjHandle;
}

TEST_F(VantorTest, ClearingTheOverrideOfAnOutOfRangeTypeClearsTypeOne)
{
    Vantor* hero = CreateHero();
    GOGameObj* camera = Plain();
    struct {
        uint8_t type;
        uint32_t handle;
    } override{1, camera->GetHandle()};
    Send(0xB6E55EFC, &override);
    // The clear message carries just the type byte. 200 is beyond the table and is treated as type
    // 1, the entry filled above.
    uint8_t type = 200;
    EXPECT_EQ(Send(0xEDF5CDB4, &type), 1u);
    EXPECT_EQ(hero->GetCameraOverride(1), kNoGameObjHandle);
    for (uint32_t t = 0; t < Vantor::kCameraTypeCount; ++t)
        EXPECT_EQ(hero->GetCameraOverride(t), kNoGameObjHandle) << t;
}

TEST_F(VantorTest, MainModuleTypeQueriesWriteAWholeWord)
{
    CreateHero();
    // The pattern exposes a partial write: if just the low byte were set, 49 would read as
    // 0xAAAAAA31 on a little-endian machine.
    uint32_t answer = 0xAAAAAAAAu;
    EXPECT_EQ(Send(0x0639671F, &answer), 1u);
    // The hero is not active yet and its main slot is empty, so 49 is the answer for no main
    // module. After activation the other query writes 0, with ground movement in the slot.
    EXPECT_EQ(answer, 49u);
    ActivateHero();
    answer = 0xAAAAAAAAu;
    Send(0x6AFE8D59, &answer);
    EXPECT_EQ(answer, 0u);
    // The physics phases count as handled with or without a main module.
    for (uint32_t id : {100u, 101u, 102u, 109u})
        EXPECT_EQ(Send(id, nullptr), 1u) << id;
}

TEST_F(VantorTest, CutsceneEndRestoresThePendingModuleOnly)
{
    Vantor* hero = CreateHero();
    ActivateHero();
    uint32_t none = Enums::HEROSPAWN_NONE;
    // Starting the cutscene with no spawn state empties the main slot at the next switch. Its end
    // then has nothing to restore, so the slot stays empty.
    Send(0x1FE209CA, &none);
    EXPECT_TRUE(hero->IsInCutscene());
    Switch();
    EXPECT_EQ(hero->GetCurrentModule(0), nullptr);
    Send(0x9C988044, nullptr);
    Switch();
    EXPECT_FALSE(hero->IsInCutscene());
    EXPECT_EQ(hero->GetCurrentModule(0), nullptr);
    EXPECT_EQ(hero->GetPendingSpawnState(), Enums::HEROSPAWN_NONE);

    uint32_t wallIdle = Enums::HEROSPAWN_WALLIDLE;
    Send(0x1FE209CA, &wallIdle);
    Switch();
    // Upside down: the wall idle refuses; ground movement takes over.
    const BXVector3 up(0.0f, -1.0f, 0.0f);
    const BXVector3 at(0.0f, 0.0f, 1.0f);
    // The current position is passed back in, so the call changes the hero's orientation and
    // leaves it where it stands.
    const BXVector3 pos = HeroPos();
    GLAPIGameObj::SetPos(HeroHandle(), nullptr, &up, &at, &pos);
    Send(0x9C988044, nullptr);
    Switch();
    EXPECT_EQ(hero->GetCurrentModule(0), &hero->GetGroundMove());
    EXPECT_EQ(hero->GetFX().GetKillWebRopesCount(), 2u);
}

TEST_F(VantorTest, PlayerContextActionNotifiesOnlyOnChange)
{
    CreateHero();
    // Notices sent to the hero are counted on their way.
    static uint32_t notices;
    static decltype(APILogic::SendMessage) send;
    notices = 0;
    APILogic* const previous = gpAPILogic;
    // Works on a copy of the function table, so one entry can be replaced while the others go on
    // working as before.
    APILogic counting = *previous;
    send = counting.SendMessage;
    counting.SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
        if (id == PlayerData::kMsgPlayerContextChanged && target == PlayerData::smPlayerInfo.mhHero)
            ++notices;
        return send(target, params, id, data);
    };
    gpAPILogic = &counting;
    PlayerData::smPlayerInfo.muiPlayerContext = 1;
    // The context already is 1, so the action is answered as handled but sends no notice. Changing
    // it to 0 sends exactly one.
    EXPECT_EQ(Act(0xE6F18D60, {1}), 1u);
    EXPECT_EQ(notices, 0u);
    EXPECT_EQ(Act(0xE6F18D60, {0}), 1u);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiPlayerContext, 0u);
    EXPECT_EQ(notices, 1u);
    // The copied table lives on this test's stack, so the global must be put back before
    // returning. The checks above are EXPECT, not ASSERT, so a failure does not leave the test
    // early and skip this line.
    gpAPILogic = previous;
}

TEST_F(VantorTest, ScriptFlagAndPowerStateActions)
{
    Vantor* hero = CreateHero();
    Act(0x460BF546, {});
    EXPECT_TRUE(hero->GetScriptFlag());
    Act(0xF23ECD40, {});
    EXPECT_FALSE(hero->GetScriptFlag());
    // This action needs no parameters. It stores power state 2, and the allowed group changes
    // along with it.
    Act(0xC53AC221, {});
    EXPECT_EQ(PlayerData::smPlayerInfo.muiPowerState, 2u);
    EXPECT_EQ(hero->GetAllowedGroup(), Vantor::VNALLOWED_GROUP4);
}

} // namespace

} // namespace VantorTest_cpp
