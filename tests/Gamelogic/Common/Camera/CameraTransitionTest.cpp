/*
 * Checks the camera that holds a frozen view while it is carried along by an anchor object. On
 * activation it takes over the holder's position and axes, and each update then moves it by as
 * much as the anchor has moved. The anchor is either sent before activation or, failing that,
 * asked from the hero. The fixture builds the camera object by hand and drives it through
 * messages, as the tests do, so the order anchor, activate, update matters.
 */
#include <gtest/gtest.h>

#include "CameraRig.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraTransition.h"

namespace CameraTransitionTest_cpp {

namespace {

class CameraTransitionTest : public CameraRig {
protected:
    void SetUp() override
    {
        CameraRig::SetUp();
        mRecord = CameraManagerRecord{};
        // The object carries the name under which the camera manager knows its transition camera.
        mCamera = Plain(GAMEOBJ_3DOBJ, CameraManager::kTransitionCameraName);
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("CameraTransition")->GetHandle());
        mCamera->AddLogicInstance(instance);
        // The instance has its code handle and its object before these three steps run, and they
        // run in this order.
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        const BXVector3 up(0, 1, 0);
        const BXVector3 front(1, 0, 0);
        const BXVector3 holderPos(4, 2, -3);
        GLAPIGameObj::SetPos(mHolder->GetHandle(), nullptr, &up, &front, &holderPos);
        const BXVector3 heroPos(1, 0, 1);
        // Null axes leave the hero's orientation as it is, and just the position is set.
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &heroPos);
    }

    CameraTransition* Transition() { return As<CameraTransition>(mCamera); }

    void Frame(GOGameObj* camera)
    {
        float dt = kFrameTime;
        Send(camera, CameraMsg::kUpdateActive, &dt);
    }

    CameraManagerRecord mRecord{};
    GOGameObj* mCamera = nullptr;
};

TEST_F(CameraTransitionTest, FreezesTheHolderFrameAndFollowsItsAnchor)
{
    GameObjHandle anchor = mHero->GetHandle();
    // Sent before activation, since activation without an anchor turns to the hero for one.
    Send(mCamera, CameraMsg::kSetTransitionAnchor, &anchor);
    Send(mCamera, CameraMsg::kActivate, &mRecord);
    BXVector3 right, up, front, pos;
    GLAPIGameObj::GetPos(mCamera->GetHandle(), nullptr, &right, &up, &front, &pos);
    EXPECT_FLOAT_EQ(pos.x, 4.0f);
    EXPECT_FLOAT_EQ(pos.z, -3.0f);
    EXPECT_NEAR(front.x, 1.0f, 1e-6f);

    const BXVector3 moved(3, 0, 1);
    GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &moved);
    // The hero went from (1, 0, 1) to (3, 0, 1), so the camera goes from (4, 2, -3) to (6, 2, -3)
    // and keeps its axes.
    Frame(mCamera);
    GLAPIGameObj::GetPos(mCamera->GetHandle(), nullptr, &right, &up, &front, &pos);
    EXPECT_NEAR(pos.x, 6.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 2.0f, 1e-5f);
    EXPECT_NEAR(pos.z, -3.0f, 1e-5f);
    EXPECT_NEAR(front.x, 1.0f, 1e-6f);
    EXPECT_NEAR(up.y, 1.0f, 1e-6f);
}

// Anchored to another object, the camera asks the hero nothing and moves
// with that object only.
TEST_F(CameraTransitionTest, AnotherAnchorIsFollowedInsteadOfTheHero)
{
    GOGameObj* other = Plain(GAMEOBJ_3DOBJ, 0);
    const BXVector3 otherPos(-5, 1, 2);
    GLAPIGameObj::SetPos(other->GetHandle(), nullptr, nullptr, nullptr, &otherPos);
    GameObjHandle anchor = other->GetHandle();
    Send(mCamera, CameraMsg::kSetTransitionAnchor, &anchor);
    Send(mCamera, CameraMsg::kActivate, &mRecord);
    EXPECT_EQ(Received("Hero", CameraMsg::kHeroGetCameraBone), 0u);
    EXPECT_EQ(Transition()->GetAnchor(), other->GetHandle());

    // The hero's move is a decoy: following it would add (8, 0, 8). The anchor's move of 3 along Z
    // takes the camera from z = -3 to 0.
    const BXVector3 heroMoved(9, 0, 9);
    GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, nullptr, nullptr, &heroMoved);
    const BXVector3 otherMoved(-5, 1, 5);
    GLAPIGameObj::SetPos(other->GetHandle(), nullptr, nullptr, nullptr, &otherMoved);
    Frame(mCamera);
    BXVector3 right, up, front, pos;
    GLAPIGameObj::GetPos(mCamera->GetHandle(), nullptr, &right, &up, &front, &pos);
    EXPECT_NEAR(pos.x, 4.0f, 1e-5f);
    EXPECT_NEAR(pos.y, 2.0f, 1e-5f);
    EXPECT_NEAR(pos.z, 0.0f, 1e-5f);
    EXPECT_NEAR(front.x, 1.0f, 1e-6f);
}

TEST_F(CameraTransitionTest, WithoutAnchorItAsksTheHeroForItsCameraBone)
{
    Send(mCamera, CameraMsg::kActivate, &mRecord);
    // The hero is asked once, and its own object becomes the anchor.
    EXPECT_EQ(Received("Hero", CameraMsg::kHeroGetCameraBone), 1u);
    EXPECT_EQ(Transition()->GetAnchor(), mHero->GetHandle());
}

TEST_F(CameraTransitionTest, SwitchToItIsImmediate)
{
    Send(mCamera, CameraMsg::kActivate, &mRecord);
    CamTransition t{};
    t.muiTransitionType = CAMERA_TRANSITION_LINEAR;
    Send(mCamera, CameraMsg::kEnterTransition, &t);
    // The requested linear blend is overwritten in the caller's struct, and the 0 returned by the
    // first transition update means there is nothing left to blend.
    EXPECT_EQ(t.muiTransitionType, CAMERA_TRANSITION_NEGOTIATE);
    EXPECT_EQ(Send(mCamera, CameraMsg::kUpdateTransition, &t), 0u);
}

} // namespace

} // namespace CameraTransitionTest_cpp
