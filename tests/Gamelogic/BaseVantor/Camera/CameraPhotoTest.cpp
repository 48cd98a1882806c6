/*
 * Drives the photo lens camera through entering, zooming, turning and leaving, and checks what it
 * asks of the rest of the game. The fixture replaces the camera manager, the render mask calls,
 * the audio calls and part of the hero's message handling with recorders. Their lambdas capture
 * nothing and reach the running fixture through the static sPhoto, which therefore has to be set
 * before a camera is built. Tests set arguments and inputs first, then build the camera, update it
 * and read the recorded lens requests, masks and sound calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "../../Common/Camera/OrbitCameraRig.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Gamelogic/BaseVantor/Camera/CameraPhoto.h"
#include "Gamelogic/Common/Camera/CamPropertySetData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraPhotoTest_cpp {

namespace {

constexpr float kFovMaxDegrees = 60.0f;
constexpr float kFovMinDegrees = 30.0f;
// Radians per update. The range from 60 to 30 degrees is about 0.5236 rad, so 26 full steps leave
// roughly 0.0036 rad for a shortened 27th.
constexpr float kZoomStep = 0.02f;
constexpr float kFullZoomDistance = 12.0f;
constexpr uint32_t kZoomSound = 0x200A0001;
constexpr uint32_t kZoomRTPC = 0x200A0002;
// The two masks differ, so handing one object's mask to the other on leaving would be noticed.
constexpr uint32_t kHeroMask = 0x5;
constexpr uint32_t kBackpackMask = 0x3;
constexpr AudioHandle kSound = 0x51;

class CameraPhotoTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        // The base rig goes first, because the hero, its message handler and the resource table
        // are all used or wrapped further down.
        OrbitCameraRig::SetUp();
        sPhoto = this;
        TestLogicClasses::Add("CameraPhoto", &GLInstanciateCameraPhoto);
        F(CameraPhoto::kArgFovMax, kFovMaxDegrees);
        F(CameraPhoto::kArgFovMin, kFovMinDegrees);
        F(CameraPhoto::kArgZoomStep, kZoomStep);
        F(CameraPhoto::kArgFullZoomDistance, kFullZoomDistance);
        U(CameraPhoto::kArgZoomSound, kZoomSound);
        U(CameraPhoto::kArgZoomSoundRTPC, kZoomRTPC);

        // The camera manager stand-in records the lens requests.
        mManager = Traced("Manager", GAMEOBJ_3DOBJ, 0);
        CameraManager::smhMyHandle = mManager->GetHandle();
        Logic(mManager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            // The payload is copied by value, so the record stays readable after the sender's data
            // is gone.
            if (id == CameraMsg::kPropertySet)
                sPhoto->mSets.push_back(*static_cast<CamPropertySetData*>(data));
            if (id == CameraMsg::kPropertyClear)
                sPhoto->mClears.push_back(*static_cast<CamPropertySet*>(data));
            return 1;
        };
        mBackpack = Traced("Backpack", GAMEOBJ_3DOBJ, 0);
        PlayerData::smPlayerInfo.mhBackPack = mBackpack->GetHandle();
        // Render masks live in the test.
        mPrevious3dObj = gpAPI3dObj;
        // The whole table is copied and only the two mask entries are replaced, so the other 3D
        // object calls behave as the rig set them up.
        m3dObj = *gpAPI3dObj;
        m3dObj.GetRenderCamMask = [](GameObjHandle object, GetObjParams*) { return sPhoto->mMasks[object]; };
        m3dObj.SetRenderCamMask = [](GameObjHandle object, GetObjParams*, uint32_t mask) {
            sPhoto->mMasks[object] = mask;
        };
        gpAPI3dObj = &m3dObj;
        mMasks[mHero->GetHandle()] = kHeroMask;
        mMasks[mBackpack->GetHandle()] = kBackpackMask;

        // The hero answers the main-module query with a whole u32.
        mPhotoHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CameraPhoto::kMsgHeroGetMainModuleType && data != nullptr)
                *static_cast<uint32_t*>(data) = sPhoto->muiModuleType;
            if (id == CameraPhoto::kMsgCameraReady)
                ++sPhoto->miReadyNotices;
            return sPhoto->mPhotoHero(logic, id, data);
        };

        mPreviousAudio = gpAPIAudio2;
        // The fill comes first, and the three entries for the zoom sound are then set over it.
        mAudio.FillNotInit();
        mAudio.SetRTPCValue = [](GameObjHandle, GetObjParams*, uint32_t, uint32_t id, float value, float,
                                 ADAPICurveInterpolation) {
            EXPECT_EQ(id, kZoomRTPC);
            sPhoto->mRTPC.push_back(value);
        };
        mAudio.TriggerEvent = [](GameObjHandle, GetObjParams*, uint32_t, ResourceHandle event, GameObjHandle,
                                 GetObjParams*, uint32_t) -> AudioHandle {
            EXPECT_EQ(event, kZoomSound);
            ++sPhoto->miTriggers;
            return kSound;
        };
        mAudio.StopHandle = [](ADAPIStopHandleType, AudioHandle handle, float, ADAPICurveInterpolation) {
            EXPECT_EQ(handle, kSound);
            ++sPhoto->miStops;
        };
        gpAPIAudio2 = &mAudio;
        // The copy is taken before the entry is replaced. The lambda falls back on the copy; going
        // through mResource would make it call itself without end.
        mPhotoResource = mResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            if (type == CM_RESOURCE_AUDIO_EVENT)
                return crc;
            return sPhoto->mPhotoResource.FindResourceFromCRC(type, crc);
        };
    }

    void TearDown() override
    {
        gpAPIAudio2 = mPreviousAudio;
        gpAPI3dObj = mPrevious3dObj;
        // This distance is static and was written by the camera, so it is reset to keep it from
        // reaching the next test.
        CameraPhoto::smfFullZoomDistance = 0.0f;
        sPhoto = nullptr;
        OrbitCameraRig::TearDown();
    }

    CameraPhoto* Enter()
    {
        CameraPhoto* camera = MakeCamera<CameraPhoto>("CameraPhoto");
        // Drops the lens request made on entering, so that mSets then counts only what the test
        // itself causes.
        mSets.clear();
        return camera;
    }

    // An object whose mask was never stored reads as 0, the same as a hidden one. SetUp therefore
    // gives the hero and the backpack nonzero masks.
    uint32_t Mask(GOGameObj* object) { return mMasks[object->GetHandle()]; }

    void Zoom(float in, float out)
    {
        mInputs[CameraPhoto::kInputZoomIn] = in;
        mInputs[CameraPhoto::kInputZoomOut] = out;
    }

    static inline CameraPhotoTest* sPhoto = nullptr;
    GOGameObj* mManager = nullptr;
    GOGameObj* mBackpack = nullptr;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mPhotoHero;
    uint32_t muiModuleType = 0;
    int miReadyNotices = 0;
    API3dObj m3dObj{};
    API3dObj* mPrevious3dObj = nullptr;
    std::map<GameObjHandle, uint32_t> mMasks;
    APIAudio2 mAudio{};
    APIAudio2* mPreviousAudio = nullptr;
    APIResource mPhotoResource{};
    std::vector<CamPropertySetData> mSets;
    std::vector<CamPropertySet> mClears;
    std::vector<float> mRTPC;
    int miTriggers = 0;
    int miStops = 0;
};

// In radians, the unit of GetFOV and of the values in the lens requests.
const float kFovMax = kFovMaxDegrees * skfDegToRad;
const float kFovMin = kFovMinDegrees * skfDegToRad;

TEST_F(CameraPhotoTest, EnteringHidesTheHeroAndOpensTheLensLeavingGivesBoth)
{
    GameManager::smbGyroEnabled = true;
    // Built without Enter, which would discard the opening lens request checked below.
    MakeCamera<CameraPhoto>("CameraPhoto");
    EXPECT_TRUE(Camera3rd::mbIsInPhotoMode);
    EXPECT_TRUE(BaseCameraController::IsEnabledAlternateInput());
    EXPECT_FLOAT_EQ(CameraPhoto::smfFullZoomDistance, kFullZoomDistance);
    EXPECT_EQ(Mask(mHero), 0u);
    EXPECT_EQ(Mask(mBackpack), 0u);
    // The widest view on the main lens, at the photo priority, for good.
    ASSERT_EQ(mSets.size(), 1u);
    EXPECT_EQ(mSets[0].muiProperty, CAMPROPERTY_FOV);
    EXPECT_EQ(mSets[0].muiPriority, CameraPhoto::kFovPriority);
    EXPECT_EQ(mSets[0].mhLens, mLens->GetHandle());
    EXPECT_FLOAT_EQ(mSets[0].mfValue, kFovMax);
    EXPECT_EQ(mSets[0].mfBlendIn, 0.0f);
    EXPECT_EQ(mSets[0].mfBlendOut, 0.0f);
    EXPECT_EQ(mSets[0].mfDuration, CamPropertyData::kNoDuration);

    Send(mObject, CameraMsg::kDeactivate, nullptr);
    EXPECT_FALSE(Camera3rd::mbIsInPhotoMode);
    EXPECT_FALSE(BaseCameraController::IsEnabledAlternateInput());
    EXPECT_EQ(Mask(mHero), kHeroMask);
    EXPECT_EQ(Mask(mBackpack), kBackpackMask);
    // The entry it made is the one it releases.
    ASSERT_EQ(mClears.size(), 1u);
    EXPECT_EQ(mClears[0].muiProperty, CAMPROPERTY_FOV);
    EXPECT_EQ(mClears[0].muiPriority, CameraPhoto::kFovPriority);
    EXPECT_EQ(mClears[0].mhLens, mLens->GetHandle());
}

TEST_F(CameraPhotoTest, RespawnPreparationGivesTheHeroBackWhileActive)
{
    Enter();
    Send(mObject, CameraPhoto::kMsgRespawnPreparation, nullptr);
    EXPECT_FALSE(Camera3rd::mbIsInPhotoMode);
    EXPECT_EQ(Mask(mHero), kHeroMask);
    EXPECT_EQ(mClears.size(), 1u);
    // Given back once: leaving later restores nothing twice.
    mMasks[mHero->GetHandle()] = 0x9;
    Send(mObject, CameraMsg::kDeactivate, nullptr);
    EXPECT_EQ(Mask(mHero), 0x9u);
}

TEST_F(CameraPhotoTest, HoldingZoomInStepsTheViewDownToItsNarrowest)
{
    CameraPhoto* camera = Enter();
    Zoom(1.0f, 0.0f);
    std::vector<float> fovs;
    for (int frame = 0; frame < 30; ++frame) {
        Update(camera);
        fovs.push_back(camera->GetFOV());
    }
    // (60 - 30) degrees in steps of 0.02 rad: 26 steps, the last one cut.
    for (size_t i = 0; i < fovs.size(); ++i)
        EXPECT_NEAR(fovs[i], std::max(kFovMax - kZoomStep * float(i + 1), kFovMin), 1e-5f) << i;
    // One request per update, including the last few in which the view already stands at its
    // narrowest.
    ASSERT_EQ(mSets.size(), 30u);
    EXPECT_FLOAT_EQ(mSets.back().mfValue, kFovMin);
    EXPECT_FLOAT_EQ(mSets.back().mfBlendOut, CameraPhoto::kZoomBlendOut);
    EXPECT_EQ(mSets.back().muiPriority, CameraPhoto::kFovPriority);
    // One zoom sound while the view moves, stopped once it no longer does.
    EXPECT_EQ(miTriggers, 1);
    EXPECT_EQ(miStops, 1);
    EXPECT_EQ(camera->GetZoomSound(), kInvalidAudioHandle);
    // The sound parameter follows how far the view moved in that update: a full step of 0.02 at
    // first, 0 at the limit.
    EXPECT_NEAR(mRTPC.front(), kZoomStep, 1e-6f);
    EXPECT_EQ(mRTPC.back(), 0.0f);

    // Moving again after the stop must start a second sound, not reuse the first handle.
    Zoom(0.0f, 1.0f);
    Update(camera);
    EXPECT_NEAR(camera->GetFOV(), kFovMin + kZoomStep, 1e-6f);
    EXPECT_EQ(miTriggers, 2);
}

TEST_F(CameraPhotoTest, BothZoomInputsCancelAndStopTheSound)
{
    CameraPhoto* camera = Enter();
    Zoom(-1.0f, 0.0f); // the magnitude counts
    Update(camera);
    EXPECT_NEAR(camera->GetFOV(), kFovMax - kZoomStep, 1e-6f);
    ASSERT_NE(camera->GetZoomSound(), kInvalidAudioHandle);
    // Equal amounts in and out leave no net movement, so the view keeps its one step and the sound
    // ends.
    Zoom(1.0f, 1.0f);
    Update(camera);
    EXPECT_NEAR(camera->GetFOV(), kFovMax - kZoomStep, 1e-6f);
    EXPECT_EQ(camera->GetZoomSound(), kInvalidAudioHandle);
    EXPECT_EQ(miStops, 1);
    // Leaving with no sound playing stops nothing more.
    Send(mObject, CameraMsg::kDeactivate, nullptr);
    EXPECT_EQ(miStops, 1);
}

TEST_F(CameraPhotoTest, ZoomedInTheStickTurnsTheViewInProportion)
{
    // Builds a new camera on each call and returns the yaw gained from one input update with the
    // same stick value, at the widest or the narrowest view.
    const auto turned = [this](bool zoomed) {
        CameraPhoto* camera = Enter();
        if (zoomed) {
            Zoom(1.0f, 0.0f);
            Update(camera, 30);
            // Released before the measurement. The view stays at its narrowest without input, as
            // the next check confirms.
            Zoom(0.0f, 0.0f);
        }
        EXPECT_FLOAT_EQ(camera->GetFOV(), zoomed ? kFovMin : kFovMax);
        const float yaw = camera->GetYaw();
        Stick(0.5f, 0.0f);
        camera->UpdateInput(kDt);
        Stick(0.0f, 0.0f);
        return camera->GetYaw() - yaw;
    };
    const float wide = turned(false);
    const float narrow = turned(true);
    // Guards the comparison below, which would also hold if the stick turned neither view.
    ASSERT_NE(wide, 0.0f);
    // The turn scales with the view angle: 30 of 60 degrees gives half the yaw.
    EXPECT_NEAR(narrow, wide * 0.5f, 1e-5f);
}

TEST_F(CameraPhotoTest, StartPitchAsksTheHeroForAWholeWord)
{
    // The holder looks 20 degrees down. Module type 0 limits the start pitch to 15 degrees down,
    // while the other types keep the full 20.
    const float down = -20.0f * skfDegToRad;
    const struct {
        const char* name;
        uint32_t moduleType;
        float expected;
    } cases[] = {
        {"ground", 0, -15.0f * skfDegToRad},
        // A value with a high byte set is not the ground movement.
        {"high byte", 0x100, down},
        {"wall idle", 3, down},
    };
    for (const auto& c : cases) {
        // The low byte of 0x100 is zero, so a camera reading a single byte would take it for type
        // 0 and start at -15 degrees.
        muiModuleType = c.moduleType;
        PlaceHolder(BXVector3(0.0f, std::sin(down), std::cos(down)));
        CameraPhoto* camera = MakeCamera<CameraPhoto>("CameraPhoto");
        EXPECT_NEAR(camera->GetPitch(), c.expected, 1e-5f) << c.name;
    }
}

TEST_F(CameraPhotoTest, KeepsItsBlendTimeAndTellsTheHeroWhenItsTransitionEnds)
{
    F(BaseCameraController::kArgBlendTime, 0.4f);
    CameraPhoto* camera = Build<CameraPhoto>("CameraPhoto");
    float imposed = 3.0f;
    // The message is answered with 1, yet the camera keeps the 0.4 from its own argument, not the
    // 3.0 sent here.
    EXPECT_EQ(Send(mObject, CameraMsg::kSetBlendTime, &imposed), 1u);
    EXPECT_FLOAT_EQ(camera->GetBlendTime(), 0.4f);
    // Ends the transition directly, without running a blend. The hero must get exactly one ready
    // notice.
    camera->ExitTransition();
    EXPECT_EQ(miReadyNotices, 1);
}

} // namespace

} // namespace CameraPhotoTest_cpp
