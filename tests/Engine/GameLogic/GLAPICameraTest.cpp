// The Camera family: projection and view settings with their refusals,
// the render-camera slots (a camera object becomes the main camera of a
// screen, activated at once or by request), post effects, the frustum test
// and the projection of world points to the screen.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "../Graphics/GraphicsTestFixture.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/VisibilityQueryParams.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Package/PKPackageMgr.h"

namespace GLAPICameraTest_cpp {

namespace {

// The two screens that can hold a render camera, and the first index past them.
constexpr uint32_t kUpper = 0, kLower = 1, kNoScreen = 2;

// Adds a game object manager and the Camera family to the graphics fixture. gpCameraMgrPtr is not
// set here, so the base fixture has to be up before a test touches cameras and to stay up until
// they are deleted.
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

    // Hands the object to mObjects, which deletes it in TearDown, and returns the same pointer
    // with its own type. The flags are set before Register so that the manager receives an object
    // already in the wanted state.
    template <class T>
    T* Registered(T* object, bool active)
    {
        if (active)
            object->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(object);
        return object;
    }

    // The identity matrix puts the camera at the origin looking along +Z, which the projection and
    // frustum tests build on.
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

// One camera starts inactive and one active, so both ways into a slot are covered; each slot must
// then name its own camera and have a main render camera made for it.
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

// Both slots staying empty is not enough: the live count shows that a refused call, even one with
// a real camera, leaves no render camera behind.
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

// Refused values leave a camera as it was; an equal view rectangle does not
// mark the view changed, a different one does.
TEST_F(GLAPICameraTest, RefusedValuesChangeNothingAndOnlyAChangedViewIsMarked)
{
    // apply makes one call on a fresh camera; the fields after it describe the whole camera
    // afterwards, so a refused call shows near 0.2, far 20 and the full view that a new camera
    // has.
    struct Case {
        const char* name;
        void (*apply)(APICamera&, GameObjHandle);
        float nearClip, farClip;
        GOCameraRect view;
        bool changed;
    };
    const GOCameraRect full{0.0f, 0.0f, 1.0f, 1.0f};
    // The far plane must lie strictly beyond the near one: with near 0.2, a far of 0.1 or 0.2 is
    // refused and 50 is taken. A near of 0 or NaN is refused, 1 is taken. A view with a negative
    // origin, a NaN or a width of 1.5 is refused. A view at -0.0 compares equal to one at 0.0 and
    // so counts as no change.
    const Case cases[] = {
        {"far below near", [](APICamera& a, GameObjHandle h) { a.SetFarClipping(h, nullptr, 0.1f); }, 0.2f, 20.0f, full,
         false},
        {"far equal to near", [](APICamera& a, GameObjHandle h) { a.SetFarClipping(h, nullptr, 0.2f); }, 0.2f, 20.0f,
         full, false},
        {"far beyond near", [](APICamera& a, GameObjHandle h) { a.SetFarClipping(h, nullptr, 50.0f); }, 0.2f, 50.0f,
         full, false},
        {"near 0", [](APICamera& a, GameObjHandle h) { a.SetNearClipping(h, nullptr, 0.0f); }, 0.2f, 20.0f, full,
         false},
        {"near NaN", [](APICamera& a, GameObjHandle h) { a.SetNearClipping(h, nullptr, std::nanf("")); }, 0.2f, 20.0f,
         full, false},
        {"near 1", [](APICamera& a, GameObjHandle h) { a.SetNearClipping(h, nullptr, 1.0f); }, 1.0f, 20.0f, full,
         false},
        {"view wider than the screen",
         [](APICamera& a, GameObjHandle h) { a.SetViewRect(h, nullptr, BURect(0.0f, 0.0f, 1.5f, 1.0f)); }, 0.2f, 20.0f,
         full, false},
        {"view negative",
         [](APICamera& a, GameObjHandle h) { a.SetViewRect(h, nullptr, BURect(-0.1f, 0.0f, 0.5f, 1.0f)); }, 0.2f, 20.0f,
         full, false},
        {"view NaN",
         [](APICamera& a, GameObjHandle h) { a.SetViewRect(h, nullptr, BURect(0.0f, std::nanf(""), 0.5f, 1.0f)); },
         0.2f, 20.0f, full, false},
        {"view equal", [](APICamera& a, GameObjHandle h) { a.SetViewRect(h, nullptr, BURect(0.0f, 0.0f, 1.0f, 1.0f)); },
         0.2f, 20.0f, full, false},
        {"view with a negative zero",
         [](APICamera& a, GameObjHandle h) { a.SetViewRect(h, nullptr, BURect(-0.0f, 0.0f, 1.0f, 1.0f)); }, 0.2f, 20.0f,
         full, false},
        {"view changed",
         [](APICamera& a, GameObjHandle h) { a.SetViewRect(h, nullptr, BURect(0.0f, 0.0f, 0.5f, 1.0f)); },
         0.2f,
         20.0f,
         {0.0f, 0.0f, 0.5f, 1.0f},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own camera, so a value accepted in one row cannot leak into the next.
        GOCamera* camera = NewCamera(true);
        c.apply(*mpAPI, camera->GetHandle());
        EXPECT_FLOAT_EQ(mpAPI->GetNearClipping(camera->GetHandle(), nullptr), c.nearClip);
        EXPECT_FLOAT_EQ(mpAPI->GetFarClipping(camera->GetHandle(), nullptr), c.farClip);
        BURect view;
        mpAPI->GetViewRect(camera->GetHandle(), nullptr, view);
        EXPECT_EQ((GOCameraRect{view.mX, view.mY, view.mWidth, view.mHeight}), c.view);
        EXPECT_EQ((camera->cameraFlags & GOCameraBC::kFlagViewportChanged) != 0, c.changed);
    }
}

TEST_F(GLAPICameraTest, WithoutACameraGettersAnswerTheirDefaults)
{
    GOGameObj* plain = Registered(new GOGameObj(0, GAMEOBJ_BASE), true);
    for (GameObjHandle handle : {plain->GetHandle(), kNoGameObjHandle}) {
        EXPECT_EQ(mpAPI->GetNearClipping(handle, nullptr), -1.0f);
        EXPECT_EQ(mpAPI->GetFarClipping(handle, nullptr), -1.0f);
        EXPECT_EQ(mpAPI->GetFOVAngle(handle, nullptr), -1.0f);
        EXPECT_EQ(mpAPI->GetAspectRatio(handle, nullptr), -1.0f);
        // Filled with other values first, to show that the full view is written even without a
        // camera.
        BURect view(0.3f, 0.3f, 0.3f, 0.3f);
        mpAPI->GetViewRect(handle, nullptr, view);
        EXPECT_EQ((GOCameraRect{view.mX, view.mY, view.mWidth, view.mHeight}), (GOCameraRect{0.0f, 0.0f, 1.0f, 1.0f}));
        EXPECT_EQ(mpAPI->GetRenderCamMask(handle, nullptr), 0u);
        EXPECT_EQ(mpAPI->GetCamScreen(handle, nullptr), SCREEN_TOP);
        EXPECT_EQ(mpAPI->SetRenderToTextureCamera(handle, nullptr, 0x10001, nullptr), 0xFFFFFFFFu);
        EXPECT_FALSE(mpAPI->IsSphereInFrustum(handle, nullptr, BUVector3(0.0f, 0.0f, 5.0f), 1.0f));
        // Starts at 9 so that the answer (0, 0, -1) is seen to be written; a negative z is also
        // what points behind a camera get.
        BUVector3 out(9.0f, 9.0f, 9.0f);
        mpAPI->WorldToScreen(handle, nullptr, BUVector3(0.0f, 0.0f, 5.0f), 0, out);
        EXPECT_EQ(out.x, 0.0f);
        EXPECT_EQ(out.y, 0.0f);
        EXPECT_EQ(out.z, -1.0f);
        PostFx_Halo halo;
        // Here the rule is the opposite of the view's: without a camera the record keeps the
        // caller's 7.
        halo.values[0] = 7.0f;
        EXPECT_FALSE(mpAPI->PostFxGetHalo(handle, nullptr, halo));
        EXPECT_EQ(halo.values[0], 7.0f) << "nothing written";
    }
}

TEST_F(GLAPICameraTest, ModeScreenMaskAndClipCameraReachEveryCamera)
{
    GOCamera* camera = NewCamera(true);
    const GameObjHandle h = camera->GetHandle();

    // The order matters: the unknown mode 7 follows off-centre and has to clear its bit, so it
    // ends up like perspective, with neither bit set.
    const struct {
        CamTypes_e mode;
        uint32_t flags;
    } modes[] = {{CAMTYPE_ORTHOGRAPHIC, GOCameraBC::kFlagOrthographic},
                 {CAMTYPE_OFF_CENTRE, GOCameraBC::kFlagOffCentre},
                 {CamTypes_e(7), 0},
                 {CAMTYPE_PERSPECTIVE, 0}};
    for (const auto& m : modes) {
        mpAPI->SetMode(h, nullptr, m.mode);
        EXPECT_EQ(camera->cameraFlags & (GOCameraBC::kFlagOrthographic | GOCameraBC::kFlagOffCentre), m.flags);
    }

    mpAPI->SetCamScreen(h, nullptr, SCREEN_TOP);
    EXPECT_EQ(camera->cameraFlags & GOCameraBC::kFlagViewportChanged, 0u) << "same screen";
    mpAPI->SetCamScreen(h, nullptr, SCREEN_INTO_TEXTURE);
    EXPECT_EQ(mpAPI->GetCamScreen(h, nullptr), SCREEN_TOP) << "no such screen";
    mpAPI->SetCamScreen(h, nullptr, SCREEN_BOTTOM);
    EXPECT_EQ(mpAPI->GetCamScreen(h, nullptr), SCREEN_BOTTOM);
    EXPECT_NE(camera->cameraFlags & GOCameraBC::kFlagViewportChanged, 0u);

    mpAPI->SetRenderCamMask(h, nullptr, 0x5);
    EXPECT_EQ(mpAPI->GetRenderCamMask(h, nullptr), 0x5u);

    GOGameObj* plain = Registered(new GOGameObj(0, GAMEOBJ_BASE), true);
    // The camera stores a pointer to the object itself and does not ask for its type; a handle
    // that names nothing clears it.
    mpAPI->SetClipCam(h, nullptr, plain->GetHandle(), nullptr);
    EXPECT_EQ(camera->clipCamObject, plain) << "any type of object";
    mpAPI->SetClipCam(h, nullptr, kNoGameObjHandle, nullptr);
    EXPECT_EQ(camera->clipCamObject, nullptr);
}

// The three effects this platform keeps: a record turns one on, null off.
TEST_F(GLAPICameraTest, BloomFogAndHaloAreKeptWithTheirBits)
{
    GOCamera* camera = NewCamera(true);
    const GameObjHandle h = camera->GetHandle();

    PostFx_HDR hdr{1.5f};
    // Set through one form and read through the other, to show that the deprecated and current
    // calls share one state.
    mpAPI->PostFxSetBloom(h, nullptr, &hdr);
    PostFx_HDR hdrOut;
    EXPECT_TRUE(mpAPI->PostFxGetBloom_Deprecated(h, nullptr, hdrOut));
    EXPECT_EQ(hdrOut.level, 1.5f);
    mpAPI->PostFxSetBloom_Deprecated(h, nullptr, nullptr);
    // False here means switched off, yet the output still holds the stored level.
    EXPECT_FALSE(mpAPI->PostFxGetBloom(h, nullptr, hdrOut));
    EXPECT_EQ(hdrOut.level, 1.5f) << "the value stays";

    PostFx_Fog fog;
    fog.values[1] = 300.0f;
    fog.mode = 2;
    mpAPI->PostFxSetFog(h, nullptr, &fog);
    PostFx_Fog fogOut;
    EXPECT_TRUE(mpAPI->PostFxGetFog(h, nullptr, fogOut));
    EXPECT_EQ(fogOut.values[1], 300.0f);
    EXPECT_EQ(fogOut.mode, 2);
    mpAPI->PostFxSetFog(h, nullptr, nullptr);
    EXPECT_FALSE(mpAPI->PostFxGetFog(h, nullptr, fogOut));

    // A halo with a value of 0 is kept but does not show.
    PostFx_Halo halo;
    // The first value decides whether the halo shows: 0 makes the getter answer false although the
    // record is stored and copied out, 0.5 makes it answer true.
    halo.values[0] = 0.0f;
    halo.values[1] = 2.0f;
    halo.mode = 3;
    mpAPI->PostFxSetHalo(h, nullptr, &halo);
    PostFx_Halo haloOut;
    EXPECT_FALSE(mpAPI->PostFxGetHalo(h, nullptr, haloOut));
    EXPECT_EQ(haloOut.values[0], 0.0f);
    EXPECT_EQ(haloOut.values[1], 2.0f);
    EXPECT_EQ(haloOut.mode, 3);
    halo.values[0] = 0.5f;
    mpAPI->PostFxSetHalo(h, nullptr, &halo);
    EXPECT_TRUE(mpAPI->PostFxGetHalo(h, nullptr, haloOut));
    mpAPI->PostFxSetHalo(h, nullptr, nullptr);
    EXPECT_FALSE(mpAPI->PostFxGetHalo(h, nullptr, haloOut));
    EXPECT_EQ(camera->halo.values[0], 0.5f) << "null leaves the block";

    EXPECT_EQ(camera->postFxMask, 0u);
}

// Slots of effects this platform lacks answer false and change nothing,
// and the unfilled positions answer 0.
TEST_F(GLAPICameraTest, EffectsOfOtherPlatformsAnswerFalse)
{
    GOCamera* camera = NewCamera(true);
    const GameObjHandle h = camera->GetHandle();
    const uint32_t flagsBefore = camera->cameraFlags;
    const uint32_t postFxBefore = camera->postFxMask;
    const GOCameraRect viewBefore = camera->viewRect;
    mpAPI->PostFxSetMotionBlur(h, nullptr, nullptr);
    mpAPI->SetLODTransitionResetDistance(h, nullptr, 3.0f);
    mpAPI->StereoRenderingSetParams(h, nullptr, 1.0f, 2.0f, 3.0f);
    float a = 4.0f, b = 5.0f, c = 6.0f;
    mpAPI->StereoRenderingGetParams(h, nullptr, a, b, c);
    // 4 + 5 + 6 = 15, so the getter left the three outputs alone.
    EXPECT_EQ(a + b + c, 15.0f);
    mpAPI->QueryVisibility(VisibilityQueryParams{h, nullptr});
    mpAPI->SetRenderingMode(h, nullptr, CAMERA_RENDERING_DEFAULT);
    mpAPI->ShadowMapSetTransitionTime(1.0f);
    mpAPI->ShadowMapResetTransitionTime();
    EXPECT_FALSE(mpAPI->PostFxGetMotionBlur(h, nullptr, *reinterpret_cast<PostFx_MotionBlur*>(&a)));
    EXPECT_FALSE(mpAPI->PostFxGetFXAA(h, nullptr, *reinterpret_cast<PostFx_FXAA*>(&a)));
    EXPECT_EQ(a, 4.0f);
    EXPECT_EQ(mpAPI->Unused35(), 0u);
    EXPECT_EQ(mpAPI->Unused66(), 0u);
    EXPECT_EQ(camera->cameraFlags, flagsBefore);
    EXPECT_EQ(camera->postFxMask, postFxBefore);
    EXPECT_EQ(camera->viewRect, viewBefore);
}

// A camera at the origin looking along +Z (near 0.2, far 20, a quarter turn
// of field of view).
TEST_F(GLAPICameraTest, WorldToScreenProjectsClampsAndMirrorsPointsBehind)
{
    GOCamera* camera = NewCamera(true);
    const GameObjHandle h = camera->GetHandle();
    BUVector3 out;

    // A point on the viewing axis lands in the middle, 0.5 and 0.5, and its depth between the near
    // and far planes gives a z between 0 and 1.
    mpAPI->WorldToScreen(h, nullptr, BUVector3(0.0f, 0.0f, 10.0f), 0, out);
    EXPECT_NEAR(out.x, 0.5f, 1e-6f);
    EXPECT_NEAR(out.y, 0.5f, 1e-6f);
    EXPECT_GT(out.z, 0.0f);
    EXPECT_LT(out.z, 1.0f);

    // Up is towards the top of the view.
    mpAPI->WorldToScreen(h, nullptr, BUVector3(0.0f, 2.0f, 10.0f), 0, out);
    EXPECT_LT(out.y, 0.5f);

    // 100 to the side at a depth of 10 is about 84 degrees off the axis, far outside the view, so
    // x is held at 1 unless the unclamped flag is given.
    const BUVector3 farRight(100.0f, 0.0f, 10.0f);
    mpAPI->WorldToScreen(h, nullptr, farRight, 0, out);
    EXPECT_EQ(out.x, 1.0f);
    mpAPI->WorldToScreen(h, nullptr, farRight, GLAPICamera::kWorldToScreenUnclamped, out);
    EXPECT_GT(out.x, 1.0f);
    BUVector3 deprecated;
    // The deprecated form takes no flags and gives the unclamped result.
    mpAPI->WorldToScreen_Deprecated(h, nullptr, farRight, deprecated);
    EXPECT_EQ(deprecated.x, out.x);

    mpAPI->WorldToScreen(h, nullptr, BUVector3(0.0f, 0.0f, -5.0f), 0, out);
    EXPECT_LT(out.z, 0.0f);

    // The camera's own placement counts: moved 10 along +Z the point is
    // behind it.
    camera->worldMatrix.m[3][2] = 20.0f;
    // The camera now stands at z = 20 and still looks along +Z, so the point at z = 10 is 10
    // behind it. The new matrix counts at once; no update is needed in between.
    mpAPI->WorldToScreen(h, nullptr, BUVector3(0.0f, 0.0f, 10.0f), 0, out);
    EXPECT_LT(out.z, 0.0f);

    // Orthographic: x scales by 2 / the view width.
    camera->worldMatrix.m[3][2] = 0.0f;
    mpAPI->SetMode(h, nullptr, CAMTYPE_ORTHOGRAPHIC);
    // With a view width of 1, 0.25 scales to 0.5 in a range of -1 to 1, and 0.5 + 0.5 / 2 gives
    // 0.75. The depth of 10 plays no part in x.
    mpAPI->WorldToScreen(h, nullptr, BUVector3(0.25f, 0.0f, 10.0f), 0, out);
    EXPECT_NEAR(out.x, 0.75f, 1e-6f);
}

TEST_F(GLAPICameraTest, SphereAgainstTheRenderCamerasFrustum)
{
    GOCamera* camera = NewCamera(true);
    const GameObjHandle h = camera->GetHandle();
    // The answer depends on the render camera, so before SetRenderCam it is false even for a
    // sphere straight ahead.
    EXPECT_FALSE(mpAPI->IsSphereInFrustum(h, nullptr, BUVector3(0.0f, 0.0f, 10.0f), 1.0f)) << "no render camera";
    mpAPI->SetRenderCam(h, nullptr, kUpper);
    GRCameraBC* render = gpCameraMgrPtr->FindGRCamera(camera, CAMERA_MAIN);
    ASSERT_NE(render, nullptr);
    // Brings the frustum planes up to date; the assertion below checks that they are there before
    // any sphere is tested.
    render->Update();
    ASSERT_EQ(render->muiPlaneCount, GRCameraBC::kFrustumPlanes);

    // Overlapping counts as inside: centre 20.5 with radius 1 spans 19.5 to 21.5 and crosses the
    // far plane at 20, while 25 spans 24 to 26 and lies wholly beyond. The last two lie about 72
    // degrees off the axis, to the side and below.
    const struct {
        BUVector3 centre;
        float radius;
        bool inside;
    } cases[] = {
        {{0.0f, 0.0f, 10.0f}, 1.0f, true},   {{0.0f, 0.0f, -10.0f}, 1.0f, false}, // behind
        {{0.0f, 0.0f, 20.5f}, 1.0f, true},   {{0.0f, 0.0f, 25.0f}, 1.0f, false},  // across and beyond far
        {{30.0f, 0.0f, 10.0f}, 1.0f, false}, {{0.0f, -30.0f, 10.0f}, 1.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mpAPI->IsSphereInFrustum(h, nullptr, c.centre, c.radius), c.inside)
            << c.centre.x << " " << c.centre.y << " " << c.centre.z;
}

// Screens beyond the two the manager holds name no camera; the table's
// second entry is never read past.
TEST_F(GLAPICameraTest, RenderCameraOfAScreenBeyondTheSecondIsNone)
{
    GOCamera* camera = NewCamera(true);
    // The lower slot is filled so that an index held to the last valid screen would be seen, as it
    // would answer this camera instead of none.
    mpAPI->SetRenderCam(camera->GetHandle(), nullptr, kLower);
    EXPECT_EQ(mpAPI->GetRenderCam(kLower), camera->GetHandle());
    for (uint32_t screen : {kNoScreen, 3u, 0x80000000u})
        EXPECT_EQ(mpAPI->GetRenderCam(screen), kNoGameObjHandle) << screen;
}

// While the running logic belongs to a package that is still loading, the
// camera's activation is asked for rather than done; it renders all the
// same.
TEST_F(GLAPICameraTest, ActivationFromALoadingPackagesLogicIsRequested)
{
    // The links run from the thread's logic instance to its owner, from the owner's package index
    // to this entry, and from there to a package still queued. Together they make SetRenderCam ask
    // for the activation instead of doing it.
    constexpr uint16_t kLoadingPackage = 5;
    PKPackageMgr packages;
    gpPackageMgrPtr = &packages;
    PKPackage loading(packages);
    packages.EnterPackage(kLoadingPackage, &loading);
    loading.SetState(PKPackage::kStateQueued);
    GOGameObj* owner = Registered(new GOGameObj(0, GAMEOBJ_BASE), true);
    owner->packageIndex = kLoadingPackage;
    GLLogicInstance instance;
    instance.mpOwner = owner;
    MTThreadData* thread = MTThreadMgr::GetThreadData();
    // Pushes the instance by hand: slot 0 with a depth of 1 makes it the running logic of this
    // thread.
    thread->mpLogicInstances[0] = &instance;
    thread->muiLogicInstanceDepth = 1;

    GOCamera* camera = NewCamera(false);
    mpAPI->SetRenderCam(camera->GetHandle(), nullptr, kUpper);

    // Popped as soon as the call is done, because instance is a local and the thread data outlives
    // it.
    thread->muiLogicInstanceDepth = 0;
    thread->mpLogicInstances[0] = nullptr;
    EXPECT_FALSE(camera->IsActive());
    EXPECT_NE(camera->flags & GOGameObj::kFlagActivatePending, 0u);
    EXPECT_EQ(mObjects->GetActivationRequestCount(), 1u);
    // The slot is filled although the camera is still inactive.
    EXPECT_EQ(mpAPI->GetRenderCam(kUpper), camera->GetHandle());

    // A second call while the request waits asks for nothing more.
    mpAPI->SetRenderCam(camera->GetHandle(), nullptr, kUpper);
    EXPECT_EQ(mObjects->GetActivationRequestCount(), 1u);
    // The request is withdrawn while the camera and the package still exist, then the package
    // leaves its table and the global is cleared before both locals are destroyed.
    mObjects->RemoveObjActivateRequests(camera);
    packages.EnterPackage(kLoadingPackage, nullptr);
    gpPackageMgrPtr = nullptr;
}

} // namespace

} // namespace GLAPICameraTest_cpp
