/*
 * Runs the web-shot module against a fake hero and a fake world, from a shot request through its
 * timed states to the projectile launch record. The fixture puts its own camera, input and package
 * tables behind the engine's global pointers and restores the former ones at teardown. Lambdas in
 * those tables capture nothing, so they reach the running test through one static pointer that
 * must be set before they are called. A test requests a state, lets the fixture perform the
 * switch, advances time in fixed frames, and then checks the module's state or the messages the
 * fake world recorded.
 */
#include "Gamelogic/BaseVantor/PC/VantorWebShot.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Animation/BlenderFadeState.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"
#include "Gamelogic/BaseVantor/PC/ShootWebShotArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace VantorWebShotTest_cpp {

namespace {

using WS = VantorWebShot;

// A frame of exactly 1/16 s, so that windows end on whole frames.
constexpr float kFrame = 0.0625f;
// No object is created for these two handles. Messages to the camera manager are answered by a
// function installed in SetUp.
constexpr GameObjHandle kCameraManager = 0xCA3B;
constexpr GameObjHandle kCameraHolder = 0xC402;
constexpr uint32_t kPackage = 0;
// The fake GetInput maps these two indices to the stick's x and y; other indices read 0.
constexpr uint32_t kInputMoveX = 51;
constexpr uint32_t kInputMoveY = 52;
// An angle in radians, since the look-at test feeds half of it straight to std::tan.
constexpr float kFov = 1.0f;
constexpr float kAspect = 1.5f;
// Radians per degree: 90 times this is about 1.5708.
constexpr float kfDegree = 3.1415927f / 180.0f;

// A main module of the test's type and situation bits.
class MainModule : public VantorModule {
public:
    explicit MainModule(uint32_t type, uint32_t flags = 0) : VantorModule(1, 1), muiType(type), muiFlags(flags) {}
    uint32_t GetModuleType() const override { return muiType; }
    uint32_t GetStateFlag() override { return muiFlags; }

private:
    uint32_t muiType;
    uint32_t muiFlags;
};

// The hero at the origin facing +z, the render camera 5 behind and 2 up
// looking along +z, three registered targets (ahead, ahead to the right,
// behind), and the projectile template in an active package.
class VantorWebShotTest : public ::testing::Test {
public:
    // Returns a reference to a function-local static, so SetUp can assign through it and TearDown
    // can clear it. It is null outside a running test.
    static VantorWebShotTest*& Current()
    {
        static VantorWebShotTest* current = nullptr;
        return current;
    }

protected:
    // The order matters: the package must be active before objects are placed in it, the camera
    // object must exist before its handle is stored, and the target list must be empty before the
    // three targets register.
    void SetUp() override
    {
        Current() = this;
        mpPreviousPackages = gpPackageMgrPtr;
        mPackageMgr = std::make_unique<PKPackageMgr>();
        mPackage = std::make_unique<PKPackage>(*mPackageMgr);
        mPackage->Preload(kPackage, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        // The state bits are switched by hand, so the package counts as active without a load
        // having to run.
        mPackage->ClearState(PKPackage::kStateQueued);
        mPackage->SetState(PKPackage::kStateActive);
        mPackageMgr->EnterPackage(kPackage, mPackage.get());
        gpPackageMgrPtr = mPackageMgr.get();
        // Can run before the camera object exists, because the lambdas read mhCamera when they are
        // called, not when they are installed.
        InstallCameraAndInput();
        // The size per message id must match the type a test later reads with PayloadAs, for
        // example 1 byte for kMsgWebShooterFiring, which is read as uint8_t. A new message whose
        // payload is checked needs an entry here.
        mWorld.mSendSizes[WS::kMsgLaunchProjectile] = sizeof(SimpleProjectileData);
        mWorld.mSendSizes[WS::kMsgTargetFramed] = 1;
        mWorld.mSendSizes[WS::kMsgWebShooterFiring] = 1;
        mWorld.mSendSizes[WS::kMsgProjectileTarget] = sizeof(GameObjHandle);
        mWorld.mSendSizes[WS::kMsgProjectileThrown] = sizeof(GameObjHandle);
        mWorld.mSendSizes[Camera3rd::kMsgCameraPanToPoint] = sizeof(CameraPanToPointData);
        // The template gets a name, so Object also enters it in the manager's name table, where it
        // can be found by type and name.
        mhTemplate = Object(WS::kShotTemplateName, static_cast<GameObjectTypes_e>(WS::kShotTemplateType),
                            BXVector3(0.0f, 0.0f, 0.0f));
        mhCamera = Object(0, GAMEOBJ_3DOBJ, BXVector3(0.0f, 2.0f, -5.0f));
        // Only this camera entry is saved for TearDown; the other handles set here go back to
        // kNoGameObjHandle instead.
        mSavedCameras[0] = PlayerData::smPlayerInfo.mahCameras[0];
        PlayerData::smPlayerInfo.mahCameras[0] = mhCamera;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smPlayerInfo.mhCameraHolder = kCameraHolder;
        CameraManager::smhMyHandle = kCameraManager;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        mpHero = std::make_unique<FakeHero>();
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        mGround = std::make_unique<MainModule>(Vantor::VNMODULE_GROUNDMOVE);
        mpHero->Run(mGround.get());
        // The list is static and outlives a test, so it is emptied before this test's targets go
        // in.
        WebshotTargetModule::smTargetList.Clear();
        // Measured from the hero, the targets lie 20 ahead, 25 away at about 37 degrees to the
        // right (15 across, 20 forward), and 20 behind, which is also behind the camera at z = -5.
        mhAhead = Target(BXVector3(0.0f, 0.0f, 20.0f));
        mhRight = Target(BXVector3(15.0f, 0.0f, 20.0f));
        mhBehind = Target(BXVector3(0.0f, 0.0f, -20.0f));
        // Answers the query for the active camera with the fixture's camera object; a return of 0
        // leaves the data untouched.
        mWorld.mAnswers[kCameraManager] = [](uint32_t id, void* data) -> uint32_t {
            if (id != CameraMsg::kGetActiveCamHandle)
                return 0;
            *static_cast<GameObjHandle*>(data) = Current()->mhCamera;
            return 1;
        };
        mWorld.mAnswers[mhCamera] = [](uint32_t id, void* data) -> uint32_t {
            if (id != CameraMsg::kGetCameraInput)
                return 0;
            // Copies both floats, so the sender's buffer must hold two. The values are read at the
            // time of the query, which lets a test move the camera stick between frames.
            std::memcpy(data, Current()->mafCameraInput, sizeof(Current()->mafCameraInput));
            return 1;
        };
        mpHero->Run(mGround.get());
        LogicModuleEnabled_MsgData enabled{nullptr};
        Shot().Activate(enabled);
        SwitchStates();
        // Drops what the setup itself sent, so that message counts in a test start from zero.
        mWorld.mMessages.clear();
    }

    // The tables, the package manager and the world are members that die after this function, so
    // the global pointers are put back here while they still exist.
    void TearDown() override
    {
        // Main modules of a test may live on its stack.
        mpHero->Run(nullptr);
        // The hero goes while the fake tables and Current() are still in place, so calls made
        // during its destruction still find them.
        mpHero.reset();
        WebshotTargetModule::smTargetList.Clear();
        PlayerData::smPlayerInfo.mahCameras[0] = mSavedCameras[0];
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        CameraManager::smhMyHandle = kNoGameObjHandle;
        gpAPICamera = mpPreviousCamera;
        gpAPIInput = mpPreviousInput;
        gpPackageMgrPtr = mpPreviousPackages;
        Current() = nullptr;
    }

    // Value-initialises both tables and calls FillNotInit before the assignments, so the entries
    // set here replace whatever it put there. The former pointers are kept for TearDown.
    void InstallCameraAndInput()
    {
        mCamera = {};
        mCamera.FillNotInit();
        mCamera.GetRenderCam = [](uint32_t) -> GameObjHandle { return Current()->mhCamera; };
        mCamera.GetFOVAngle = [](GameObjHandle, GetObjParams*) -> float { return kFov; };
        mCamera.GetAspectRatio = [](GameObjHandle, GetObjParams*) -> float { return kAspect; };
        mpPreviousCamera = gpAPICamera;
        gpAPICamera = &mCamera;
        mInput = {};
        mInput.FillNotInit();
        mInput.GetInput = [](uint32_t index, uint32_t) -> float {
            const float* stick = Current()->mafStick;
            return index == kInputMoveX ? stick[0] : index == kInputMoveY ? stick[1] : 0.0f;
        };
        mpPreviousInput = gpAPIInput;
        gpAPIInput = &mInput;
    }

    // Creates an object with identity rotation at the given position and hands it to the object
    // manager; the fixture keeps nothing but the handle. A name of 0 means unnamed.
    GameObjHandle Object(uint32_t name, GameObjectTypes_e type, const BXVector3& at)
    {
        auto* object = new GOGameObj(name, type);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        // The same index under which SetUp entered the active package, so the object belongs to a
        // package that is in.
        object->packageIndex = kPackage;
        object->worldMatrix = BXMatrix4::sIdentity;
        object->worldMatrix.SetRow(3, at);
        gpGameObjMgrPtr->Register(object);
        // Unnamed objects skip the name table; otherwise the targets and the camera would share
        // the entry for name 0.
        if (name != 0)
            gpGameObjMgrPtr->SetObjectHandle(type, name, object->GetHandle());
        return object->GetHandle();
    }

    // Registers in the static target list, which TearDown clears. Tests may add targets in mid-run
    // this way.
    GameObjHandle Target(const BXVector3& at)
    {
        const GameObjHandle handle = Object(0, GAMEOBJ_3DOBJ, at);
        WebshotTargetModule::RegisterTarget(handle);
        return handle;
    }

    // Two steps: the first star opens the unique_ptr, the second is FakeHero's own operator giving
    // the Vantor.
    Vantor& Hero() { return **mpHero; }
    WS& Shot() { return Hero().GetWebShot(); }

    // The runtime's switch of the requested state: exit, then enter.
    void SwitchStates()
    {
        // An enter or exit function may request a further state, so the loop follows such chains,
        // up to four switches per call. The bound keeps two states that request each other from
        // hanging the test.
        for (int guard = 0; guard < 4; ++guard) {
            BaseObjectStateInfo* info = Shot().GetStateInfo(0);
            if (info->muiNextState == BaseObjectStateInfo::kNoState)
                return;
            const uint32_t from = info->muiCurrentState;
            const uint32_t to = info->muiNextState;
            // Cleared before the exit and enter calls, so a request they make survive and is taken
            // up by the next pass.
            info->muiNextState = BaseObjectStateInfo::kNoState;
            // Exit runs while the old state is still current and is told the new one; enter runs
            // after the change and is told the old one. A state without an entry or without that
            // function is passed over.
            if (const BaseObjectStateEntry* entry = Shot().GetStateEntry(from); entry && entry->mExit)
                (Shot().*(entry->mExit))(to);
            info->muiCurrentState = static_cast<uint16_t>(to);
            if (const BaseObjectStateEntry* entry = Shot().GetStateEntry(to); entry && entry->mEnter)
                (Shot().*(entry->mEnter))(from);
        }
    }

    // One frame: the current state's update, then the switch it asked for. A state requested
    // during the update is therefore current when this returns.
    void Update(float dt = kFrame)
    {
        FakeHero::Update(Shot(), Shot().GetCurrentState(0), dt);
        SwitchStates();
    }

    // Runs frames for t seconds.
    void Run(float t)
    {
        // Rounds up to whole frames: 0.5 s gives 8 updates and 0.3125 s gives 5. The small margin
        // keeps a rounding error in t from adding a frame.
        for (float elapsed = 0.0f; elapsed < t - 1e-4f; elapsed += kFrame)
            Update();
    }

    // Without a target the module picks one itself. The switch is done at once, so the caller can
    // check the shot state on the next line.
    void Request(GameObjHandle target = kNoGameObjHandle)
    {
        Shot().RequestNewWebShot(target, true, false);
        SwitchStates();
    }

    // Copies the launch payloads out in the order recorded, so the result stays valid after a test
    // clears the messages.
    std::vector<SimpleProjectileData> Launches() const
    {
        std::vector<SimpleProjectileData> launches;
        for (const FakeHeroWorld::Message& message : mWorld.Of(WS::kMsgLaunchProjectile))
            launches.push_back(FakeHeroWorld::PayloadAs<SimpleProjectileData>(message));
        return launches;
    }

    static BXVector3 PositionOf(GameObjHandle object)
    {
        BUVector3 position(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &position);
        return BXVector3(position);
    }

    // Declared first, so it is constructed before the other members and destroyed after them.
    FakeHeroWorld mWorld;
    std::unique_ptr<PKPackageMgr> mPackageMgr;
    // Built from a reference to the manager above it; the declaration order makes it go before the
    // manager does.
    std::unique_ptr<PKPackage> mPackage;
    PKPackageMgr* mpPreviousPackages = nullptr;
    APICamera mCamera;
    APICamera* mpPreviousCamera = nullptr;
    APIInput mInput;
    APIInput* mpPreviousInput = nullptr;
    GameObjHandle mSavedCameras[1] = {kNoGameObjHandle};
    GameObjHandle mhTemplate = kNoGameObjHandle;
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mhAhead = kNoGameObjHandle;
    GameObjHandle mhRight = kNoGameObjHandle;
    GameObjHandle mhBehind = kNoGameObjHandle;
    std::unique_ptr<FakeHero> mpHero;
    std::unique_ptr<MainModule> mGround;
    // x and y of the stick, written directly by tests and read by the fake GetInput on its next
    // call.
    float mafStick[2] = {0.0f, 0.0f};
    float mafCameraInput[2] = {0.0f, 0.0f};
};

// --- States -----------------------------------------------------------------------------------

// A second request restarts the shot window: WebShot lasts until 0.5 s
// after the last request, then waits on the target it hit.
TEST_F(VantorWebShotTest, ShotWindowRunsFromTheLastRequest)
{
    Request();
    ASSERT_EQ(Shot().GetCurrentState(0), WS::STATE_WEBSHOT);
    EXPECT_EQ(Shot().GetTarget(0), mhAhead);
    // Five frames of the first window pass. After the second request eight more bring the total to
    // 0.8125 s, past the first window's end but exactly at the second's, where the shot still
    // holds. One further frame ends it.
    Run(0.3125f);
    Request();
    Run(0.5f);
    EXPECT_EQ(Shot().GetCurrentState(0), WS::STATE_WEBSHOT);
    Update();
    EXPECT_EQ(Shot().GetCurrentState(0), WS::STATE_TRANSITIONWAITTIMER);
}

// After a hit the module waits 0.1 s in wall idle, one frame elsewhere,
// and the player's camera input cuts the wait.
TEST_F(VantorWebShotTest, WaitAfterAHitDependsOnTheMainModule)
{
    // With frames of 0.0625 s, a wait of 0.1 s is not over after one update but is after two
    // (0.125 s). That gives the 2 in the table.
    MainModule wallIdle(Vantor::VNMODULE_WALLIDLE);
    struct Case {
        const char* name;
        VantorModule* main;
        float cameraInput;
        int frames; // updates spent waiting
    } const cases[] = {
        {"ground", mGround.get(), 0.0f, 1},
        {"wall idle", &wallIdle, 0.0f, 2},
        {"wall idle, camera moved", &wallIdle, 0.5f, 1},
    };
    for (const Case& c : cases) {
        mpHero->Run(c.main);
        Request();
        // The shot holds at the exact end of its window, so one extra frame is needed to reach the
        // wait.
        Run(WS::kfShotWindow + kFrame);
        ASSERT_EQ(Shot().GetCurrentState(0), WS::STATE_TRANSITIONWAITTIMER) << c.name;
        // Set only once the wait has begun, so that the input cuts the wait and has no part in the
        // shot before it.
        mafCameraInput[0] = c.cameraInput;
        int frames = 0;
        // The frame limit ends the loop if the wait never does, and the checks below then report
        // it.
        while (Shot().GetCurrentState(0) == WS::STATE_TRANSITIONWAITTIMER && frames < 10) {
            Update();
            ++frames;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(Shot().GetCurrentState(0), WS::STATE_IDLE) << c.name;
        EXPECT_EQ(Shot().GetTarget(0), kNoGameObjHandle) << c.name;
        mafCameraInput[0] = 0.0f;
    }
}

// A recharge follows a shot only from the standing aim set and 4 s after
// the last recharge; Recharge(true) waits for that too, Recharge(false)
// does not.
TEST_F(VantorWebShotTest, RechargeRules)
{
    MainModule wallIdle(Vantor::VNMODULE_WALLIDLE);
    struct Case {
        const char* name;
        VantorModule* main;
        float rest; // idle before the shot
        uint32_t after;
    } const cases[] = {
        {"standing, due", mGround.get(), 4.0f, WS::STATE_RECHARGE},
        {"standing, early", mGround.get(), 3.0f, WS::STATE_IDLE},
        {"wall idle, due", &wallIdle, 4.0f, WS::STATE_IDLE},
    };
    for (const Case& c : cases) {
        // A recharge resets the clock; it ends when its cue stops playing.
        Shot().Recharge(false);
        SwitchStates();
        ASSERT_EQ(Shot().GetCurrentState(0), WS::STATE_RECHARGE) << c.name;
        EXPECT_EQ(Shot().GetAimSet(), WS::AIMSET_RECHARGING);
        // With no cue marked as playing, the next update sees the recharge cue as finished and
        // leaves the state.
        mWorld.mPlaying.clear();
        Update();
        ASSERT_EQ(Shot().GetCurrentState(0), WS::STATE_IDLE) << c.name;
        mpHero->Run(c.main);
        Run(c.rest);
        // With no targets the shot cannot hit, so the module skips the wait after a hit and the
        // state that follows the shot can be checked directly.
        WebshotTargetModule::smTargetList.Clear();
        Request();
        Run(WS::kfShotWindow + kFrame);
        EXPECT_EQ(Shot().GetCurrentState(0), c.after) << c.name;
        // Brings a case that ended in a recharge back to idle before the next one starts.
        Shot().SetNextState(WS::STATE_IDLE, 0);
        SwitchStates();
    }
}

// The clock already runs from setup: 48 frames make 3 s and the request is ignored, 16 more make
// exactly 4 s and it is taken, so the limit itself counts as due.
TEST_F(VantorWebShotTest, RechargeWhenDueWaitsFourSeconds)
{
    Run(3.0f);
    Shot().Recharge(true);
    EXPECT_EQ(Shot().GetNextState(0), BaseObject::kNoState);
    Run(1.0f);
    Shot().Recharge(true);
    EXPECT_EQ(Shot().GetNextState(0), WS::STATE_RECHARGE);
    SwitchStates();
    // Not again while recharging.
    Shot().SetNextState(BaseObject::kNoState, 0);
    // Even the form that skips the clock is ignored here, so a cue in progress is not restarted.
    Shot().Recharge(false);
    EXPECT_EQ(Shot().GetNextState(0), BaseObject::kNoState);
}

// The stops other modules call: a shot ends at once, a recharge fades and
// ends when its cue changes.
TEST_F(VantorWebShotTest, ForcedStops)
{
    Request();
    // The recharge stop also ends a running shot, not just a recharge.
    Shot().ForceStopRecharge();
    EXPECT_EQ(Shot().GetNextState(0), WS::STATE_IDLE);
    SwitchStates();
    Request();
    Shot().ForceStopWebShot();
    EXPECT_EQ(Shot().GetNextState(0), WS::STATE_IDLE);
    SwitchStates();
    Shot().Recharge(false);
    SwitchStates();
    // In a recharge the same call requests no state. The state stays until an update finds the cue
    // gone, so a caller must not expect idle right after it.
    Shot().ForceStopRecharge();
    EXPECT_EQ(Shot().GetNextState(0), BaseObject::kNoState);
    EXPECT_EQ(Shot().GetCurrentState(0), WS::STATE_RECHARGE);
}

// Going idle without a camera of its own releases nothing: a release of
// camera -1 would take every camera off the stack.
TEST_F(VantorWebShotTest, IdleReleasesOnlyItsOwnCamera)
{
    // With no main module running, the shot must pass to idle without a single unregister message.
    mpHero->Run(nullptr);
    Request();
    // Two extra frames: one to pass the window's end, one for the single-frame wait after a hit.
    Run(WS::kfShotWindow + 2 * kFrame);
    EXPECT_TRUE(mWorld.Of(CameraMsg::kUnregister).empty());
    mpHero->Run(mGround.get());
    Request();
    // Read while the shot is running, because going idle resets the handle. The expected number of
    // releases depends on whether the shot had a camera at all.
    const GameObjHandle camera = Shot().GetCamera();
    Run(WS::kfShotWindow + 2 * kFrame);
    ASSERT_EQ(Shot().GetCurrentState(0), WS::STATE_IDLE);
    const auto released = mWorld.Of(CameraMsg::kUnregister);
    ASSERT_EQ(released.size(), camera != kNoGameObjHandle ? 1u : 0u);
    EXPECT_EQ(Shot().GetCamera(), kNoGameObjHandle);
}

// --- Messages ---------------------------------------------------------------------------------

TEST_F(VantorWebShotTest, ListenersHoldOneAndTheQueriesAnswer)
{
    GameObjHandle first = 0x5101;
    GameObjHandle second = 0x5102;
    // Adding answers 1 even when the list does not grow, so the return value does not tell a
    // sender whether it was stored. The count does.
    EXPECT_EQ(Shot().HandleMessage(WS::kMsgAddShotListener, &first), 1u);
    EXPECT_EQ(Shot().HandleMessage(WS::kMsgAddShotListener, &first), 1u);
    EXPECT_EQ(Shot().HandleMessage(WS::kMsgAddShotListener, &second), 1u);
    EXPECT_EQ(Shot().GetListenerCount(), 1u);
    EXPECT_EQ(Shot().HandleMessage(WS::kMsgRemoveShotListener, &first), 1u);
    EXPECT_EQ(Shot().GetListenerCount(), 0u);

    // Starts at 7 so that a written 0 can be told from no answer at all.
    uint8_t answer = 7;
    Shot().HandleMessage(WS::kMsgIsShooting, &answer);
    EXPECT_EQ(answer, 0);
    // Called directly, without the switch that Request performs: the queries must say yes as soon
    // as the shot is requested, before its state is entered.
    Shot().RequestNewWebShot(kNoGameObjHandle, true, false);
    Shot().HandleMessage(WS::kMsgIsShootingAlso, &answer);
    EXPECT_EQ(answer, 1);
    Shot().HandleMessage(WS::kMsgHasTarget, &answer);
    EXPECT_EQ(answer, 1);
    // Here the payload is an input: the message carries the new value, which is then read back
    // through the module.
    uint8_t allowed = 0;
    Shot().HandleMessage(WS::kMsgCameraAllowed, &allowed);
    EXPECT_FALSE(Shot().IsCameraAllowed());
}

// The shot event fires only once the shot layer is in (weight 0.9): it
// posts the shot for the frame's last flush from the named hand.
TEST_F(VantorWebShotTest, ShotEventNeedsTheLayerIn)
{
    // Static because the fade-state lambda captures nothing.
    static float weight = 0.0f;
    mWorld.mSendSizes[WS::kMsgShootWebShot] = sizeof(uint32_t);
    // A copy of the whole table with one entry replaced, so other animation calls work as before.
    // The former pointer goes back at the end.
    APIAnimation animation = *gpAPIAnimation;
    animation.BlenderGetFadeState = [](GameObjHandle, GetObjParams*, const BlenderGetParams& blender,
                                       BlenderFadeState& state) {
        state.mfCurrent = blender.muiNameCRC == WS::kBlenderWebShot ? weight : 0.0f;
        return true;
    };
    APIAnimation* saved = gpAPIAnimation;
    gpAPIAnimation = &animation;
    std::vector<uint8_t> bytes(16, 0);
    // Four 32-bit words fill the 16-byte buffer exactly; the last one selects the second hand,
    // which the posted bone is compared with.
    const uint32_t header[] = {16, 0, 1, ParamDescBlocks::ShootWebShotArgs::kSecondHand};
    std::memcpy(bytes.data(), header, sizeof(header));
    GLParamBlock block;
    block.SetParamBlock(reinterpret_cast<const BaseArgs*>(bytes.data()));
    AnimEvent_MsgData event{0, WS::kEventShootWebShot, 0, &block, 0.0f};
    struct Case {
        float weight;
        size_t posts;
    } const cases[] = {{0.89f, 0}, {0.9f, 1}};
    // The pair brackets the limit: 0.89 posts nothing, 0.9 itself passes.
    for (const Case& c : cases) {
        weight = c.weight;
        mWorld.mMessages.clear();
        Shot().HandleMessageWhenActive(WS::kMsgAnimEvent, &event);
        const auto posted = mWorld.Of(WS::kMsgShootWebShot);
        ASSERT_EQ(posted.size(), c.posts) << c.weight;
        ASSERT_EQ(mWorld.Of(WS::kMsgWebShooterFiring).size(), c.posts) << c.weight;
        if (c.posts == 0)
            continue;
        // The shot must be queued rather than handled at once, while its payload already names the
        // hand bone.
        EXPECT_TRUE(posted[0].posted);
        EXPECT_EQ(FakeHeroWorld::PayloadAs<uint32_t>(posted[0]), Hero().GetBone(WS::kSecondHandBone));
        EXPECT_EQ(FakeHeroWorld::PayloadAs<uint8_t>(mWorld.Of(WS::kMsgWebShooterFiring)[0]), 1);
    }
    gpAPIAnimation = saved;
}

// --- Targets and the throw --------------------------------------------------------------------

// The camera view picks the nearest target in front; the stick pushed
// toward the current target keeps it without asking the view.
TEST_F(VantorWebShotTest, StickTowardTheCurrentTargetKeepsIt)
{
    Request();
    ASSERT_EQ(Shot().GetTarget(0), mhAhead);
    // A target named in the request wins over the view's choice.
    Request(mhRight);
    ASSERT_EQ(Shot().GetTarget(0), mhRight);
    // Stick toward the right target: kept, even though the view prefers
    // the target ahead.
    mafStick[0] = 1.0f;
    float magnitude = 0.0f;
    const BXVector3 stick = Hero().GetCombat().GetInputDirectionRelativeToCam(&magnitude, nullptr, nullptr, 0, 0);
    ASSERT_GT(magnitude, 0.2f);
    WebshotTargetModule::UnregisterTarget(mhRight);
    // Placed 8 units from the hero exactly along the stick's direction, so the angle between stick
    // and target is zero. The first request still takes the view's target because this one is not
    // yet current; once named explicitly, it is kept by the next open request.
    const GameObjHandle onStick = Target(stick * 8.0f);
    Request(kNoGameObjHandle);
    EXPECT_EQ(Shot().GetTarget(0), mhAhead) << "the stick target was not the current one";
    Request(onStick);
    Request(kNoGameObjHandle);
    EXPECT_EQ(Shot().GetTarget(0), onStick);
}

// A shot is refused when either arm meets something one unit toward the
// target; the targets are forgotten.
TEST_F(VantorWebShotTest, BlockedArmRefusesTheShot)
{
    const uint32_t arms[] = {Hero().GetBone(WS::kFirstArmBone), Hero().GetBone(WS::kSecondArmBone)};
    // Moves the second arm away from the first, so the ray function can tell the two arms apart by
    // where the ray starts.
    mWorld.mBones[arms[1]] = BUVector3(5.0f, 0.0f, 0.0f);
    struct Case {
        const char* name;
        int blocked; // arm index, -1 none
        bool refused;
    } const cases[] = {{"free", -1, false}, {"first arm", 0, true}, {"second arm", 1, true}};
    for (const Case& c : cases) {
        Shot().SetNextState(WS::STATE_IDLE, 0);
        SwitchStates();
        // For the free case the blocked point lies a million units off, where no arm ray starts.
        const BXVector3 blockedAt =
            c.blocked < 0 ? BXVector3(1e6f, 0.0f, 0.0f) : BXVector3(mWorld.mBones[arms[c.blocked]]);
        // Reports a hit only for a ray that starts within 0.001 of the blocked bone, and checks
        // the ray's length and filters on that ray alone. The free case therefore checks none of
        // them.
        mWorld.mRayFn = [blockedAt](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            if ((BXVector3(in.start) - blockedAt).SquaredLength() > 1e-6f)
                return false;
            EXPECT_NEAR(std::sqrt(BXVector3(in.rayVector).SquaredLength()), 1.0f, 1e-5f);
            EXPECT_EQ(in.flags, 0x40u);
            EXPECT_EQ(in.environmentMask, 1u);
            EXPECT_EQ(in.environmentExclusionMask, 0x200000u);
            out.point = in.start;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return true;
        };
        Request();
        // Both sides are booleans: the shot state must be current exactly when the case is not
        // refused.
        EXPECT_EQ(Shot().GetCurrentState(0) == WS::STATE_WEBSHOT, !c.refused) << c.name;
        EXPECT_EQ(Shot().GetTarget(0) == kNoGameObjHandle, c.refused) << c.name;
    }
}

// A shot at a target: a copy of the template, placed half a unit ahead of
// the hand toward the aim point the target gives, launched with the
// upgrade flags; the listener hears of it.
TEST_F(VantorWebShotTest, LaunchRecordPerShot)
{
    // Differs from the target's own position (0, 0, 20), so the test would notice if the target's
    // position were used in place of its answer.
    const BXVector3 aim(1.0f, 3.0f, 20.0f);
    mWorld.mAnswers[mhAhead] = [aim](uint32_t id, void* data) -> uint32_t {
        if (id != WS::kMsgGetAimPoint)
            return 0;
        static_cast<PositionHelper*>(data)->Init(aim);
        return 1;
    };
    GameObjHandle listener = 0x5103;
    Shot().HandleMessage(WS::kMsgAddShotListener, &listener);
    const uint32_t hand = Hero().GetBone(WS::kFirstHandBone);
    mWorld.mBones[hand] = BUVector3(0.5f, 1.5f, 0.0f);
    Request();
    mWorld.mMessages.clear();
    // Delivers by hand the message the animation event posts, with the bone of the throwing hand
    // as payload.
    Shot().HandleMessageWhenActive(WS::kMsgShootWebShot, const_cast<uint32_t*>(&hand));
    const auto launches = Launches();
    ASSERT_EQ(launches.size(), 1u);
    const GameObjHandle projectile = mWorld.Of(WS::kMsgLaunchProjectile)[0].to;
    EXPECT_NE(projectile, mhTemplate);
    EXPECT_EQ(launches[0].mhShooter, FakeHero::kSelf);
    EXPECT_EQ(launches[0].muiFlags, 0u);
    EXPECT_EQ(launches[0].muiHitType, WS::kLaunchKind);
    EXPECT_EQ(launches[0].mfExtraEffectDelay, 0.0f);
    const BXVector3 aimed = launches[0].mAimPoint.GetPos();
    EXPECT_NEAR((aimed - aim).SquaredLength(), 0.0f, 1e-6f);
    ASSERT_EQ(mWorld.Of(WS::kMsgProjectileTarget).size(), 1u);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<GameObjHandle>(mWorld.Of(WS::kMsgProjectileTarget)[0]), mhAhead);
    ASSERT_EQ(mWorld.Of(WS::kMsgProjectilePrepare).size(), 1u);
    // From the hand the aim lies (0.5, 1.5, 20) away, a length of about 20.06. Half a unit along
    // it puts the projectile near (0.512, 1.537, 0.498).
    BXVector3 toAim = aim - BXVector3(0.5f, 1.5f, 0.0f);
    toAim.Normalize();
    const BXVector3 expected = BXVector3(0.5f, 1.5f, 0.0f) + toAim * 0.5f;
    EXPECT_NEAR((PositionOf(projectile) - expected).SquaredLength(), 0.0f, 1e-6f);
    const auto thrown = mWorld.Of(WS::kMsgProjectileThrown);
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].to, listener);
    EXPECT_EQ(FakeHeroWorld::PayloadAs<GameObjHandle>(thrown[0]), projectile);
}

// Bits 20 and 21 form one ladder, 16 and 17 another, and the higher rung replaces the lower: 20
// with 21 gives 0x400, not 0x600. A higher rung counts without the lower one, as 21 with 16 shows,
// and the ladders combine.
TEST_F(VantorWebShotTest, UpgradeFlagTable)
{
    struct Case {
        std::vector<uint32_t> unlocked;
        uint32_t flags;
    } const cases[] = {
        {{}, 0}, {{20}, 0x200}, {{20, 21}, 0x400}, {{16}, 0x800}, {{16, 17}, 0x1000}, {{21, 16}, 0x400 | 0x800},
    };
    for (const Case& c : cases) {
        UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
        for (const uint32_t n : c.unlocked)
            UpgradeManager::smuiWebTechUpgradesUnlocked |= 1u << n;
        EXPECT_EQ(WS::GetUpgradeFlags(), c.flags);
    }
    UpgradeManager::smuiWebTechUpgradesUnlocked = 0;
}

// Without a target the shot flies toward 10 units ahead of the camera
// holder from the hand, scattered by at most 0.25 up/down and sideways.
TEST_F(VantorWebShotTest, NoTargetScatterStaysInBounds)
{
    WebshotTargetModule::smTargetList.Clear();
    const uint32_t hand = Hero().GetBone(WS::kSecondHandBone);
    mWorld.mBones[hand] = BUVector3(0.0f, 1.0f, 0.0f);
    // The camera holder looks along +z from the origin (identity frame).
    const BXVector3 ahead = BXVector3(0.0f, 1.0f, 0.0f) + BXVector3(0.0f, 0.0f, 10.0f);
    // A fixed seed makes the 64 shots repeat from run to run, so the spread checks below cannot
    // fail by chance.
    MathUtil::smRandGen.SetSeed(12345);
    float minUp = 1.0f;
    float maxUp = -1.0f;
    float minSide = 1.0f;
    float maxSide = -1.0f;
    for (int shot = 0; shot < 64; ++shot) {
        mWorld.mMessages.clear();
        Shot().AimAndThrowWebShot(mhTemplate, hand, ahead, kNoGameObjHandle);
        ASSERT_EQ(Launches().size(), 1u);
        EXPECT_TRUE(mWorld.Of(WS::kMsgProjectileTarget).empty());
        const GameObjHandle projectile = mWorld.Of(WS::kMsgLaunchProjectile)[0].to;
        // The projectile starts half a unit from the hand toward the
        // scattered point; its direction gives the scatter.
        const BXVector3 step = (PositionOf(projectile) - BXVector3(0.0f, 1.0f, 0.0f)) * (10.0f / 0.5f);
        // The start offset is half a unit long, so multiplying by 20 stretches it to length 10 and
        // its x and y read as the scatter. For a scatter of 0.25 on both axes the true length is
        // about 10.006, an error far below the 0.01 allowed.
        const float up = step.y;
        const float side = step.x;
        minUp = std::min(minUp, up);
        maxUp = std::max(maxUp, up);
        minSide = std::min(minSide, side);
        maxSide = std::max(maxSide, side);
    }
    // The direction's scale differs from 10 by the scatter's own length.
    EXPECT_GE(minUp, -0.25f - 0.01f);
    // The vertical range is lopsided: up to 0.25 down but just 0.05 up.
    EXPECT_LE(maxUp, 0.05f + 0.01f);
    EXPECT_GE(minSide, -0.25f - 0.01f);
    EXPECT_LE(maxSide, 0.25f + 0.01f);
    // The bounds above would also pass with no scatter at all; these three require that some shots
    // stray by more than 0.15.
    EXPECT_LT(minUp, -0.15f);
    EXPECT_GT(maxSide, 0.15f);
    EXPECT_LT(minSide, -0.15f);
}

// The aim cue by yaw; exactly 22.5 degrees still takes the centre.
TEST_F(VantorWebShotTest, DirectionCueTable)
{
    // 22.5 degrees in radians. The next float above it must already take the neighbouring cue, and
    // the mirrored yaw a different one. The table's 1.178097 is about 67.5 degrees and still takes
    // the same cue as the value just past the centre.
    const float centre = 0.3926991f;
    const float past = std::nextafter(centre, 1.0f);
    struct Case {
        float yaw;
        uint32_t cue;
    } const cases[] = {
        {0.0f, 0x6977ED76},
        {centre, 0x6977ED76},
        {-centre, 0x6977ED76},
        {past, 0xA47AF28A},
        {-past, 0x15C2A569},
        {1.178097f, 0xA47AF28A},
        {90.0f * kfDegree, 0xDB93A46F},
        {-90.0f * kfDegree, 0x6A2BF38C},
        {135.0f * kfDegree, 0x775EB4B2},
        {-135.0f * kfDegree, 0x3D1339B1},
        {170.0f * kfDegree, 0xDFFA1F0B},
        {-170.0f * kfDegree, 0xE648149E},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WS::GetDirectionCue(c.yaw), c.cue) << c.yaw;
}

// Without the web-shot blocks the shot speed is 0.75 and the look-at point
// is only lowered by the view.
TEST_F(VantorWebShotTest, MissingBlocksFallBackToDefaults)
{
    Request();
    const auto plays = mWorld.mPlays;
    bool shotPosePlayed = false;
    for (const FakeHeroWorld::Play& play : plays)
        shotPosePlayed = shotPosePlayed || play.cue == WS::kBlenderShotPose;
    EXPECT_TRUE(shotPosePlayed);
    // At distance 20 the view is 2 * 20 * tan(0.5), about 21.85 high. A quarter of that lowers the
    // point by about 5.46, since its own height is 0.
    BXVector3 point(0.0f, 0.0f, 20.0f);
    Shot().ComputeLookAtPoint(point);
    EXPECT_NEAR(point.y, -0.25f * 2.0f * 20.0f * std::tan(kFov * 0.5f), 1e-4f);
}

} // namespace

} // namespace VantorWebShotTest_cpp
