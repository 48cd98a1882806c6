// The combat camera override in a box world: walls on either side of the
// target block the sphere probes of that side. The staged camera's side is
// chosen from where the view stands and switched when only the other side
// is free; registration asks the camera, keeps a refusing camera for the
// release, and never unregisters a camera registered again.
#include <cstring>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CombatBoxWorld.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "VantorCombatFixture.h"

namespace VantorCombatCameraTest_cpp {

namespace {

// The walls stand at x = 2 and x = -2 and have no end in height or depth.
constexpr float kfWallDistance = 2.0f;
constexpr uint32_t kDedicatedName = 0xA6E2B391;

// Combat picks a camera, asks it whether it may be registered and posts the result; the tests read
// those posts back through Camera(). mCameras holds the three staged cameras first, in the order
// of their name array, and the dedicated one at index 3.
class VantorCombatCameraTest : public VantorCombatFixture {
protected:
    void SetUp() override
    {
        VantorCombatFixture::SetUp();
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            auto* self = static_cast<VantorCombatCameraTest*>(Current());
            // A probe is recorded before it is judged, so blocked ones count too.
            self->mRays.push_back(in);
            const float endX = in.start.x + in.rayVector.x;
            // Only the end point is compared with the wall, which is enough for rays that start at
            // x = 0. A probe of length 4 straight to the right ends at x = 4, a diagonal one at
            // about 2.83, so a wall blocks all three probes of its side.
            const bool hits =
                (self->mbWallRight && endX >= kfWallDistance) || (self->mbWallLeft && endX <= -kfWallDistance);
            out.result = hits ? PSRayIntersectionOut::kResultEnvironment : PSRayIntersectionOut::kResultNone;
            return out.result;
        };
        // The target ahead of the hero (origin, facing +z): its side axis is +x.
        Combat().SetMainTarget(mEnemies[0]->Handle());
        mpView = Plain();
        // The camera holder is where the view stands, so moving this object in PlaceView() moves
        // the view.
        PlayerData::smPlayerInfo.mhCameraHolder = mpView->GetHandle();
        for (uint32_t name : VC::skmuiStagedCameraObjArray)
            mCameras.push_back(NamedCamera(name));
        mCameras.push_back(NamedCamera(kDedicatedName));
    }

    // Makes a camera that can be looked up by name: SetObjectHandle ties the name to the handle,
    // and the message callback is attached once the logic instance has been constructed.
    GOGameObj* NamedCamera(uint32_t name)
    {
        auto* object = new GOGameObj(name, GAMEOBJ_BASE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("TestLogic")->GetHandle());
        object->AddLogicInstance(instance);
        mGameObjMgr->Register(object);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, name, object->GetHandle());
        instance->Constructor();
        Logic(object)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // mucAccept is read when the question is asked and is shared by all cameras, so a test
            // can make them refuse after SetUp.
            if (id == CameraMsg::kMayRegister && data != nullptr)
                *static_cast<uint8_t*>(data) = mucAccept;
            return 1;
        };
        return object;
    }

    // The target stands at x = 0 and its side axis is +x, so a positive x puts the view on the
    // right and a negative one on the left.
    void PlaceView(float x)
    {
        const BUVector3 position(x, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(mpView->GetHandle(), nullptr, nullptr, nullptr, &position);
    }
    // Index 0 is the camera used without a side choice, 1 the one for the right side and 2 the one
    // for the left.
    GameObjHandle Staged(uint32_t index) const { return mCameras[index]->GetHandle(); }

    GOGameObj* mpView = nullptr;
    std::vector<GOGameObj*> mCameras;
    std::vector<PSRayIntersectionIn> mRays;
    bool mbWallRight = false;
    bool mbWallLeft = false;
    uint8_t mucAccept = 1;
};

TEST_F(VantorCombatCameraTest, SideChoiceTable)
{
    struct Case {
        const char* name;
        float viewX;
        bool wallRight;
        bool wallLeft;
        int staged; // -1: nothing registered
    };
    // The view's side wins whenever it is free. A wall matters only on that side: with the view on
    // the right, a left wall changes nothing, while a right wall hands the choice to camera 2.
    const Case cases[] = {
        {"view right, free", 5.0f, false, false, 1},          {"view left, free", -5.0f, false, false, 2},
        {"view right, wall right", 5.0f, true, false, 2},     {"view left, wall left", -5.0f, false, true, 1},
        {"view right, wall left only", 5.0f, false, true, 1}, {"both blocked", 5.0f, true, true, -1},
    };
    for (const Case& c : cases) {
        // Without this, a case that wants the camera of the case before it, as the third does
        // after the second, would register nothing. The posts are cleared afterwards so that the
        // unregister message is dropped too.
        Combat().ClearOverrideCamera();
        mPosted.clear();
        mRays.clear();
        PlaceView(c.viewX);
        mbWallRight = c.wallRight;
        mbWallLeft = c.wallLeft;
        Combat().RegisterOverrideCamera(VC::COMBATCAMERA_STAGED_SIDE, true);
        const std::vector<RegisterCamData> registered = Camera(CameraMsg::kRegister);
        if (c.staged < 0) {
            EXPECT_TRUE(registered.empty()) << c.name;
            EXPECT_EQ(Combat().GetOverrideCameraHandle(), kNoGameObjHandle) << c.name;
            // Each side gives up at its first blocked probe.
            EXPECT_EQ(mRays.size(), 2u) << c.name;
            continue;
        }
        ASSERT_EQ(registered.size(), 1u) << c.name;
        EXPECT_EQ(registered[0].mhCamera, Staged(static_cast<uint32_t>(c.staged))) << c.name;
        EXPECT_EQ(registered[0].muiPriority, 4u) << c.name;
        EXPECT_EQ(registered[0].muiLayer, 0u) << c.name;
        EXPECT_EQ(registered[0].muiTransition, CAMERA_TRANSITION_NEGOTIATE) << c.name;
    }
}

// The same choice among boxes: a pillar in the way of one probe of the
// view's side (ahead, beside or behind the target, 3 ahead of the hero)
// turns the staged camera to the other side; pillars on both sides leave
// nothing registered.
class VantorCombatCameraBoxWorldTest : public VantorCombatCameraTest {
protected:
    void SetUp() override
    {
        // The base builds the cameras and the view and installs the wall hook, which the line
        // below then replaces; in the other order the walls would win.
        VantorCombatCameraTest::SetUp();
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            return static_cast<VantorCombatCameraBoxWorldTest*>(Current())->mWorld.Cast(in, out,
                                                                                        [](PSRayIntersectionOut&) {});
        };
    }
    // A pillar a metre square around (x, z), from the floor to 3 high.
    void Pillar(float x, float z)
    {
        // Pillar(2.4, 5.4), for example, covers x from 1.9 to 2.9 and z from 4.9 to 5.9.
        mWorld.AddBox(BXVector3(x - 0.5f, 0.0f, z - 0.5f), BXVector3(x + 0.5f, 3.0f, z + 0.5f));
    }

    CombatBoxWorld mWorld;
};

TEST_F(VantorCombatCameraBoxWorldTest, APillarInTheWayOfOneProbeTurnsTheCamera)
{
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> pillars;
        int staged; // -1: nothing registered
    };
    // The probes start over the target at x = 0, z = 3 and are 4 long. On the right they end near
    // (2.83, 5.83), (4, 3) and (2.83, 0.17), so the first three pillars each block one of them.
    // The pillar at x = 6 begins at 5.5, beyond the 4.4 that the longest probe reaches with its
    // radius of 0.4.
    const Case cases[] = {
        {"open floor", {}, 1},
        {"ahead of the target on its right", {{2.4f, 5.4f}}, 2},
        {"beside the target on its right", {{3.5f, 3.0f}}, 2},
        {"behind the target on its right", {{2.4f, 0.6f}}, 2},
        {"behind the target on its left", {{-2.4f, 0.6f}}, 1},
        {"out of reach on the right", {{6.0f, 3.0f}}, 1},
        {"both sides", {{3.5f, 3.0f}, {-2.4f, 0.6f}}, -1},
    };
    // The view stays on the right for all cases, so camera 1 is expected unless something on the
    // right blocks it.
    PlaceView(5.0f);
    for (const Case& c : cases) {
        mWorld.Clear();
        for (const auto& [x, z] : c.pillars)
            Pillar(x, z);
        // Releases the camera of the case before, since asking for the same one again would post
        // nothing.
        Combat().ClearOverrideCamera();
        mPosted.clear();
        Combat().RegisterOverrideCamera(VC::COMBATCAMERA_STAGED_SIDE, true);
        const std::vector<RegisterCamData> registered = Camera(CameraMsg::kRegister);
        if (c.staged < 0) {
            EXPECT_TRUE(registered.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(registered.size(), 1u) << c.name;
        EXPECT_EQ(registered[0].mhCamera, Staged(static_cast<uint32_t>(c.staged))) << c.name;
    }
}

TEST_F(VantorCombatCameraTest, ProbesAreSphereCastsFromAboveTheTarget)
{
    PlaceView(5.0f);
    Combat().RegisterOverrideCamera(VC::COMBATCAMERA_STAGED_SIDE, true);
    // Three probes mean that only the view's side was tested: once all of it is free, the other
    // side is not looked at.
    ASSERT_EQ(mRays.size(), 3u);
    // s(f + side), s side, s(side - f) with f = +z, side = +x, s = +1.
    const BXVector3 directions[] = {{1, 0, 1}, {1, 0, 0}, {1, 0, -1}};
    for (size_t i = 0; i < 3; ++i) {
        const PSRayIntersectionIn& ray = mRays[i];
        EXPECT_FLOAT_EQ(ray.start.y, 1.5f);
        EXPECT_FLOAT_EQ(ray.start.z, 3.0f);
        EXPECT_FLOAT_EQ(ray.radius, 0.4f);
        EXPECT_EQ(ray.flags, 64u);
        EXPECT_EQ(ray.environmentMask, 1u);
        BXVector3 expected = directions[i];
        // Each probe has the same length whatever its direction, so the diagonal (1, 0, 1) becomes
        // about (2.83, 0, 2.83).
        expected.SetLength(4.0f);
        EXPECT_NEAR(ray.rayVector.x, expected.x, 1e-5f) << i;
        EXPECT_NEAR(ray.rayVector.z, expected.z, 1e-5f) << i;
    }
}

TEST_F(VantorCombatCameraTest, DedicatedAndFirstStagedCamerasAndRegisteringTwice)
{
    Combat().RegisterOverrideCamera(VC::COMBATCAMERA_DEDICATED, true);
    std::vector<RegisterCamData> registered = Camera(CameraMsg::kRegister);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].mhCamera, mCameras[3]->GetHandle());
    EXPECT_EQ(registered[0].muiPriority, 2u);
    // The same camera again: nothing, not even an unregister.
    mPosted.clear();
    // The camera in use is compared with the one wanted, so a repeated request does not release it
    // for a moment.
    Combat().RegisterOverrideCamera(VC::COMBATCAMERA_DEDICATED, true);
    EXPECT_TRUE(mPosted.empty());
    // Another camera: the first is released, then the new one registered.
    Combat().RegisterOverrideCamera(VC::COMBATCAMERA_STAGED_FIRST, true);
    // The order matters as much as the count: the old camera has to be released before the new one
    // is registered.
    ASSERT_EQ(mPosted.size(), 2u);
    EXPECT_EQ(mPosted[0].muiId, CameraMsg::kUnregister);
    EXPECT_EQ(mPosted[1].muiId, CameraMsg::kRegister);
    const std::vector<RegisterCamData> released = Camera(CameraMsg::kUnregister);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].mhCamera, mCameras[3]->GetHandle());
    // The release names any priority and any layer, so combat need not remember the values it
    // registered with.
    EXPECT_EQ(released[0].muiPriority, static_cast<uint32_t>(Enums::CAMERA_PRIORITY_ANY));
    EXPECT_EQ(released[0].muiLayer, static_cast<uint32_t>(Enums::CAMERA_LAYER_ANY));
    registered = Camera(CameraMsg::kRegister);
    EXPECT_EQ(registered.back().mhCamera, Staged(0));
    EXPECT_EQ(registered.back().muiPriority, 4u);
}

TEST_F(VantorCombatCameraTest, ARefusingCameraIsNotRegisteredButClearedLater)
{
    mucAccept = 0;
    Combat().RegisterOverrideCamera(VC::COMBATCAMERA_DEDICATED, true);
    EXPECT_TRUE(Camera(CameraMsg::kRegister).empty());
    // The handle is stored despite the refusal, so the clear below still sends an unregister for
    // this camera.
    EXPECT_EQ(Combat().GetOverrideCameraHandle(), mCameras[3]->GetHandle());
    Combat().ClearOverrideCamera();
    const std::vector<RegisterCamData> released = Camera(CameraMsg::kUnregister);
    ASSERT_EQ(released.size(), 1u);
    EXPECT_EQ(released[0].mhCamera, mCameras[3]->GetHandle());
    EXPECT_EQ(Combat().GetOverrideCameraHandle(), kNoGameObjHandle);
    // Nothing left to clear.
    mPosted.clear();
    // The first clear reset the handle, so a second one finds no camera and posts nothing.
    Combat().ClearOverrideCamera();
    EXPECT_TRUE(mPosted.empty());
}

TEST_F(VantorCombatCameraTest, TheAttackTypeNamesTheCameraKindAndTheAnimationEventSwitchesIt)
{
    // Attack type 12: kind 3, staged camera 0; type 1: none.
    Combat().GetCurrentMove().muiAttackType = 1;
    // The camera kind is looked up from the current move, so the attack type must be set before
    // this call. Type 1 has no camera and leaves nothing to release before the next call.
    Combat().InitOverrideCamera();
    EXPECT_TRUE(Camera(CameraMsg::kRegister).empty());
    Combat().GetCurrentMove().muiAttackType = 12;
    Combat().InitOverrideCamera();
    const std::vector<RegisterCamData> registered = Camera(CameraMsg::kRegister);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].mhCamera, Staged(0));
}

TEST_F(VantorCombatCameraTest, CutsceneClearTellsAStealthTakedownTargetAndDropsTheTarget)
{
    Enemy& target = *mEnemies[0];
    // Node 460 counts as a stealth takedown and node 100 does not, so only the first pass may send
    // the message.
    for (uint32_t node : {460u, 100u}) {
        mPosted.clear();
        // Set again on each pass, because the clear at its end drops the main target.
        Combat().SetMainTarget(target.Handle());
        Combat().GetCurrentMove().muiCombatNode = node;
        Combat().ClearDataForCutscene();
        EXPECT_EQ(PostedCount(VC::kMsgStealthTakedownCutscene, target.Handle()), node == 460u ? 1u : 0u) << node;
        EXPECT_EQ(Combat().GetMainTarget(), kNoGameObjHandle);
    }
}

} // namespace

} // namespace VantorCombatCameraTest_cpp
