// The camera manager, its holder and the orbit camera over the engine's own
// camera family and render-camera manager: once the manager runs, the
// holder's camera object renders the upper screen.
#include <gtest/gtest.h>

#include <cstring>

#include "CameraRig.h"
#include "Engine/Graphics/GraphicsTestFixture.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"

namespace CameraRenderScreenTest_cpp {

namespace {

// The graphics manager and render-camera manager of the engine tests, set
// up around the camera rig.
class GraphicsEnvironment : public GraphicsTest {
public:
    void Start() { SetUp(); }
    void Stop() { TearDown(); }

private:
    void TestBody() override {}
};

// Outlives the rig: what the rig allocates comes from the environment's
// heaps and goes back to them when the rig's members go.
struct GraphicsEnvironmentHolder {
    ~GraphicsEnvironmentHolder()
    {
        if (mbStarted)
            mGraphics.Stop();
    }

    GraphicsEnvironment mGraphics;
    bool mbStarted = false;
};

class CameraRenderScreenTest : protected GraphicsEnvironmentHolder, public CameraRig {
protected:
    struct HolderArgs {
        BaseArgs header;
        uint32_t muiBaseAnim;
        uint16_t muiShakeOffset;
        uint16_t muiShakeCount;
        uint32_t muiCameraName;
    };
    struct OrbitArgs {
        BaseArgs header;
        uint32_t mauiWords[85];
    };

    void SetUp() override
    {
        // The trace names are made once, before the environment's heaps hold
        // what is allocated: the table outlives them.
        CameraMessageName(0);
        mGraphics.Start();
        mbStarted = true;
        CameraRig::SetUp();
        TestLogicClasses::Add("Camera3rd", &GLInstanciateCamera3rd);
        // The rig's holder and hero are plain objects: the 3D-object calls
        // of the holder's reset go nowhere.
        mPrevious3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.AddChild = [](GameObjHandle, GetObjParams*, GameObjHandle, GetObjParams*, unsigned int) -> uint32_t {
            return 1;
        };
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int) -> unsigned int { return 0; };
        m3dObj.HierarchyReset = [](GameObjHandle, GetObjParams*, bool) {};
        gpAPI3dObj = &m3dObj;
        mTransition = Plain(GAMEOBJ_3DOBJ, CameraManager::kTransitionCameraName);
        mLens->flags &= ~GOGameObj::kFlagsFullyActive;
    }

    void TearDown() override
    {
        gpAPI3dObj = mPrevious3dObj;
        CameraRig::TearDown();
        // The process-wide logs hold blocks of the environment's heaps, which
        // go with the test.
        std::vector<std::string>().swap(CameraTrace());
        std::vector<std::string>().swap(LogicLog());
    }

    // The real holder (a 3D object), under the name the manager looks for.
    GOGameObj* Holder()
    {
        mHolderArgs = {{sizeof(HolderArgs), 0x4, 1}, 0, 0, 0, kLensName};
        GOGameObj* object = Plain(GAMEOBJ_3DOBJ, 0);
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("CameraHolder")->GetHandle());
        object->AddLogicInstance(instance);
        gpParamBlockMgrPtr->Create(&mHolderArgs.header, instance->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        mGameObjMgr->SetObjectHandle(GAMEOBJ_3DOBJ, kHolderName, object->GetHandle());
        return object;
    }

    GOGameObj* Orbit()
    {
        std::memset(&mOrbitArgs, 0, sizeof(mOrbitArgs));
        mOrbitArgs.header = {sizeof(OrbitArgs), 0x3D, 1};
        F(Camera3rd::kArgRestDistance, 4.0f);
        F(Camera3rd::kArgHeight, 1.0f);
        F(Camera3rd::kArgUpperPitch, -30.0f);
        F(Camera3rd::kArgLowerPitch, 60.0f);
        F(Camera3rd::kArgMaxYawSpeed, 180.0f);
        F(Camera3rd::kArgMaxPitchSpeed, 90.0f);
        F(Camera3rd::kArgRecoveryRate, 1.0f);
        for (size_t offset : {Camera3rd::kArgDistanceCurve, Camera3rd::kArgSideCurve, Camera3rd::kArgHeightCurve,
                              Camera3rd::kArgRaycastBone, Camera3rd::kArgAnchorBone, Camera3rd::kArgAnchorName})
            U(offset, Camera3rd::kNoName);
        GOGameObj* object = Object("Camera3rd");
        gpParamBlockMgrPtr->Create(&mOrbitArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        Instance(object)->PostInit();
        return object;
    }

    void F(size_t offset, float value) { std::memcpy(reinterpret_cast<char*>(&mOrbitArgs) + offset, &value, 4); }
    void U(size_t offset, uint32_t value) { std::memcpy(reinterpret_cast<char*>(&mOrbitArgs) + offset, &value, 4); }

    API3dObj m3dObj{};
    API3dObj* mPrevious3dObj = nullptr;
    HolderArgs mHolderArgs{};
    OrbitArgs mOrbitArgs{};
    GOGameObj* mTransition = nullptr;
};

TEST_F(CameraRenderScreenTest, TheOrbitCameraRendersTheUpperScreenThroughTheHoldersCameraObject)
{
    GOGameObj* holder = Holder();
    GOGameObj* manager = Manager();
    GOGameObj* orbit = Orbit();
    ASSERT_EQ(gpAPICamera->GetRenderCam(0), kNoGameObjHandle);

    Register(orbit, 1, 0);
    for (int i = 0; i < 3; ++i) {
        RunFrame(manager);
        Frame(holder, kFrameTime);
    }

    EXPECT_EQ(TheManager(manager)->GetActiveCamera(), orbit->GetHandle());
    EXPECT_EQ(gpAPICamera->GetRenderCam(0), mLens->GetHandle());
    EXPECT_EQ(gpAPICamera->GetRenderCam(1), kNoGameObjHandle);
    EXPECT_TRUE(mLens->IsActive()) << "the holder activated its camera object";
    auto* lens = static_cast<GOCamera*>(mLens);
    EXPECT_NE(gpCameraMgrPtr->FindGRCamera(lens, CAMERA_MAIN), nullptr);
    EXPECT_EQ(lens->renderCamMask, 0xFu);
    EXPECT_EQ(lens->viewRect, (GOCameraRect{0.0f, 0.0f, 1.0f, 1.0f}));
}

} // namespace

} // namespace CameraRenderScreenTest_cpp
