// The Camera family's render-camera slots: game code makes a camera object
// the main camera of a screen (activating it when it is not) and reads
// back which camera object renders each screen.
#include <memory>

#include <gtest/gtest.h>

#include "../Graphics/GraphicsTestFixture.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameObj/GOGameObjMgr.h"

namespace {

constexpr uint32_t kUpper = 0, kLower = 1, kNoScreen = 2;

class GLAPICameraTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // The object manager deletes its objects, whose cameras leave the
    // camera manager first.
    void TearDown() override
    {
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        GraphicsTest::TearDown();
    }

    template <class T>
    T* Registered(T* object, bool active)
    {
        if (active)
            object->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(object);
        return object;
    }

    GOCamera* NewCamera(bool active)
    {
        GOCamera* camera = Registered(new GOCamera(0), active);
        camera->worldMatrix.SetIdentity();
        return camera;
    }

    std::unique_ptr<GOGameObjMgr> mObjects;
    GLAPICamera mFamily;
    APICamera* mpAPI = nullptr;
};

TEST_F(GLAPICameraTest, ACameraObjectBecomesTheMainCameraOfItsScreen)
{
    GOCamera* upper = NewCamera(false);
    GOCamera* lower = NewCamera(true);
    EXPECT_EQ(mpAPI->GetRenderCam(kUpper), kNoGameObjHandle);

    mpAPI->SetRenderCam(upper->GetHandle(), nullptr, kUpper);
    mpAPI->SetRenderCam(lower->GetHandle(), nullptr, kLower);

    // The inactive camera was activated, or its activation asked for.
    EXPECT_TRUE(upper->IsActive() || (upper->flags & GOGameObj::kFlagActivatePending));
    EXPECT_EQ(mpAPI->GetRenderCam(kUpper), upper->GetHandle());
    EXPECT_EQ(mpAPI->GetRenderCam(kLower), lower->GetHandle());
    EXPECT_NE(gpCameraMgrPtr->FindGRCamera(upper, CAMERA_MAIN), nullptr);
    EXPECT_NE(gpCameraMgrPtr->FindGRCamera(lower, CAMERA_MAIN), nullptr);
}

TEST_F(GLAPICameraTest, WhatIsNoCameraOrNoScreenChangesNothing)
{
    GOCamera* camera = NewCamera(true);
    GOGameObj* plain = Registered(new GOGameObj(0, GAMEOBJ_BASE), true);

    const struct {
        GameObjHandle handle;
        uint32_t screen;
    } cases[] = {
        {plain->GetHandle(), kLower},       // not a camera
        {kNoGameObjHandle, kLower},         // nothing
        {camera->GetHandle(), kNoScreen},   // no such screen
        {camera->GetHandle(), 0xFFFFFFFFu}, // nor this
    };
    for (const auto& c : cases)
        mpAPI->SetRenderCam(c.handle, nullptr, c.screen);

    EXPECT_EQ(mpAPI->GetRenderCam(kUpper), kNoGameObjHandle);
    EXPECT_EQ(mpAPI->GetRenderCam(kLower), kNoGameObjHandle);
    EXPECT_EQ(mpAPI->GetRenderCam(kNoScreen), kNoGameObjHandle);
    EXPECT_EQ(gpCameraMgrPtr->GetLiveCount(), 0u);
}

} // namespace
