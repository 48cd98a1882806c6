/*
 * Runs the web-rush selector camera with a fixed time step against a faked camera bone, covering
 * its start from the view on screen, its glide to a focus point, button turning and its
 * transition. The fixture swaps in a copy of the 3D object API with two functions replaced, and
 * wraps the hero's handler to count arrival messages. API pointer, static fixture pointer and
 * inversion flag are shared state, so TearDown puts them back. Tests usually activate the camera
 * first and then step UpdateActive by hand, reading the result from getters or the object's
 * position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "Gamelogic/Common/Camera/CameraWebRushSelector.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace CameraWebRushSelectorTest_cpp {

namespace {

// In seconds per update, so the half-second focus glide takes five updates.
constexpr float kFrame = 0.1f;
// The rig's hero has no model of the hero's name; its camera bone stands
// at the world's origin.
constexpr uint32_t kHeroCameraBone = 9;

class CameraWebRushSelectorTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        sSelector = this;
        TestLogicClasses::Add("CameraWebRushSelector", &GLInstanciateCameraWebRushSelector);
        mOrbitHero = Logic(mHero)->mOnMessage;
        // Arrivals are only counted; the message still goes on to the rig's handler like any
        // other.
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CameraWebRushSelector::kMsgHeroFocusArrived)
                ++sSelector->miArrivals;
            return sSelector->mOrbitHero(logic, id, data);
        };
        // Every entry of the delta table gets the step that the tests also pass to UpdateActive,
        // so both sources of time agree.
        for (float& delta : mafDelta)
            delta = kFrame;
        mPrevious3dObj = gpAPI3dObj;
        // The whole table is copied first, so functions not replaced below keep working as in the
        // rig.
        m3dObj = *gpAPI3dObj;
        // Only the hero together with the camera bone's name finds a bone. Any other pair gets the
        // no-bone value, so a lookup on the wrong object shows up in the test.
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle object, GetObjParams*, uint32_t crc) -> uint32_t {
            return object == sSelector->mHero->GetHandle() && crc == CameraWebRushSelector::kCameraBoneName
                       ? kHeroCameraBone
                       : BaseCameraController::kNoBone;
        };
        // Each output may be null and is then skipped. The bone sits at the origin with identity
        // axes, so a camera's world position is also its offset from the bone.
        m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3* right, BUVector3* up,
                                    BUVector3* at, BUVector3* pos) {
            const BXMatrix3 axes = BXMatrix3::sIdentity;
            if (right != nullptr)
                *right = axes.GetRight();
            if (up != nullptr)
                *up = axes.GetUp();
            if (at != nullptr)
                *at = axes.GetAt();
            if (pos != nullptr)
                *pos = BUVector3(0.0f, 0.0f, 0.0f);
        };
        gpAPI3dObj = &m3dObj;
        // The view on screen is the holder's (the lens sits on it): 4 behind
        // and 2 above the hero, looking along +Z.
    }

    void TearDown() override
    {
        // The button test changes this static flag, and a leftover true would reverse the turning
        // in later tests.
        GameManager::smbCameraXAxisInverted = false;
        gpAPI3dObj = mPrevious3dObj;
        sSelector = nullptr;
        OrbitCameraRig::TearDown();
    }

    CameraWebRushSelector* Make()
    {
        CameraWebRushSelector* camera = Build<CameraWebRushSelector>("CameraWebRushSelector");
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    BXVector3 CameraPos() const
    {
        BXVector3 pos;
        GLAPIGameObj::GetPos(mObject->GetHandle(), nullptr, nullptr, nullptr, nullptr, &pos);
        return pos;
    }

    static inline CameraWebRushSelectorTest* sSelector = nullptr;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mOrbitHero;
    int miArrivals = 0;
    API3dObj* mPrevious3dObj = nullptr;
    API3dObj m3dObj;
};

TEST_F(CameraWebRushSelectorTest, StartsFromTheViewOnScreen)
{
    CameraWebRushSelector* camera = Make();
    // The z component is the orbit radius: 4 behind and 2 above the bone gives sqrt(16 + 4), about
    // 4.47.
    EXPECT_FLOAT_EQ(camera->GetSpherical().z, std::sqrt(20.0f));
    EXPECT_EQ(camera->GetYawBias(), 0.0f);
    camera->UpdateActive(kFrame);
    const BXVector3 pos = CameraPos();
    EXPECT_NEAR(pos.x, 0.0f, 1e-4f);
    EXPECT_NEAR(pos.y, 2.0f, 1e-4f);
    EXPECT_NEAR(pos.z, -4.0f, 1e-4f);
}

// A level whose hero model goes by another name: the camera bone is the
// player's hero's, looked up when the camera is made or, when the hero
// comes after the camera, when it starts.
TEST_F(CameraWebRushSelectorTest, CameraBoneOfThePlayersHeroWhenNoModelHasTheHerosName)
{
    const GameObjHandle hero = mHero->GetHandle();
    for (const bool heroFirst : {true, false}) {
        // In the second pass no hero is known during Build and he is set just before activation,
        // so only a lookup made at activation can find the bone.
        PlayerData::smPlayerInfo.mhHero = heroFirst ? hero : kNoGameObjHandle;
        CameraWebRushSelector* camera = Build<CameraWebRushSelector>("CameraWebRushSelector");
        PlayerData::smPlayerInfo.mhHero = hero;
        Send(mObject, CameraMsg::kActivate, &mRecord);
        EXPECT_EQ(camera->GetCameraBone(), kHeroCameraBone) << (heroFirst ? "hero first" : "hero after");
    }
}

TEST_F(CameraWebRushSelectorTest, FocusGlideArrivesAfterHalfASecondOnce)
{
    CameraWebRushSelector* camera = Make();
    BXVector3 target(3, 0, 10);
    EXPECT_EQ(Send(mObject, CameraWebRushSelector::kMsgFocusPoint, &target), 1u);
    EXPECT_TRUE(camera->IsFocusActive());
    // Four updates reach 0.4 s and must leave the glide running with no arrival reported; the
    // fifth reaches 0.5 s and ends it.
    for (int frame = 0; frame < 4; ++frame) {
        camera->UpdateActive(kFrame);
        EXPECT_TRUE(camera->IsFocusActive()) << frame;
    }
    EXPECT_EQ(miArrivals, 0);
    camera->UpdateActive(kFrame);
    EXPECT_FALSE(camera->IsFocusActive());
    EXPECT_EQ(miArrivals, 1);
    // The free orbit placed the camera in the same frame, 2 units from the
    // bone on the side away from the target.
    EXPECT_NEAR(CameraPos().Length(), CameraWebRushSelector::kFocusDistance, 1e-4f);
    // The target lies at z = 10, so a camera on the far side of the bone has a negative z.
    EXPECT_LT(CameraPos().z, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetYawBias(), -CameraWebRushSelector::kFocusAngle);
    // Further updates after the end must not report the arrival again.
    camera->UpdateActive(kFrame);
    camera->UpdateActive(kFrame);
    EXPECT_EQ(miArrivals, 1);
}

TEST_F(CameraWebRushSelectorTest, ButtonsTurnAtFullSpeed)
{
    const struct {
        const char* name;
        uint32_t button;
        bool inverted;
        float sign;
    } cases[] = {
        {"left", CameraWebRushSelector::kInputCamMoveLeft, false, 1.0f},
        {"right", CameraWebRushSelector::kInputCamMoveRight, false, -1.0f},
        {"left inverted", CameraWebRushSelector::kInputCamMoveLeft, true, -1.0f},
        {"right inverted", CameraWebRushSelector::kInputCamMoveRight, true, 1.0f},
    };
    for (const auto& c : cases) {
        // The inputs outlast a loop pass, so without this the previous case's button would still
        // be held.
        mInputs.clear();
        GameManager::smbCameraXAxisInverted = c.inverted;
        CameraWebRushSelector* camera = Make();
        const float yaw = camera->GetSpherical().x;
        mInputs[c.button] = 1.0f;
        camera->UpdateActive(kFrame);
        // Left raises the yaw and right lowers it by turn speed times 0.1 s in one update;
        // inverting the axis swaps the signs. The full step on the first update shows that the
        // turn does not ramp up.
        EXPECT_NEAR(camera->GetSpherical().x - yaw, c.sign * CameraWebRushSelector::kTurnSpeed * kFrame, 1e-5f)
            << c.name;
        // Turning eases the yaw bias toward -15 degrees.
        EXPECT_LT(camera->GetYawBias(), 0.0f) << c.name;
    }
}

TEST_F(CameraWebRushSelectorTest, TransitionIsAnImmediateSwitch)
{
    CameraWebRushSelector* camera = Build<CameraWebRushSelector>("CameraWebRushSelector");
    CamTransition transition{};
    transition.muiTransitionType = CAMERA_TRANSITION_LINEAR;
    camera->EnterTransition(&transition);
    // The camera replaces the linear type it was handed, which shows that entering writes to the
    // caller's transition.
    EXPECT_EQ(transition.muiTransitionType, CAMERA_TRANSITION_NEGOTIATE);
    // A false result ends the transition, here on the very first update.
    EXPECT_FALSE(camera->UpdateTransition(kFrame, &transition));
}

} // namespace

namespace {

TEST_F(CameraWebRushSelectorTest, FocusRequestDuringAGlideRestartsIt)
{
    CameraWebRushSelector* camera = Make();
    BXVector3 first(3, 0, 10);
    BXVector3 second(-3, 0, 10);
    Send(mObject, CameraWebRushSelector::kMsgFocusPoint, &first);
    for (int frame = 0; frame < 3; ++frame)
        camera->UpdateActive(kFrame);
    // This arrives 0.3 s into the first glide and must set the focus clock back to zero.
    Send(mObject, CameraWebRushSelector::kMsgFocusPoint, &second);
    EXPECT_EQ(camera->GetFocusTime(), 0.0f);
    // By now 0.7 s have passed since the first request but only 0.4 s since the second, so a glide
    // that is still active proves the clock restarted.
    for (int frame = 0; frame < 4; ++frame)
        camera->UpdateActive(kFrame);
    EXPECT_TRUE(camera->IsFocusActive());
    camera->UpdateActive(kFrame);
    EXPECT_FALSE(camera->IsFocusActive());
    // The interrupted glide never reports an arrival; only the second one does.
    EXPECT_EQ(miArrivals, 1);
}

TEST_F(CameraWebRushSelectorTest, YawBiasStaysWhileTheViewDoesNotTurn)
{
    CameraWebRushSelector* camera = Make();
    for (int frame = 0; frame < 3; ++frame)
        camera->UpdateActive(kFrame);
    // An exact zero is expected because, without a button held, the bias must not be eased at all,
    // not even by a small amount.
    EXPECT_EQ(camera->GetYawBias(), 0.0f);
}

} // namespace

} // namespace CameraWebRushSelectorTest_cpp
