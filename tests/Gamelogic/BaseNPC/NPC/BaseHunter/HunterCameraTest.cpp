// What the hunter gives the camera: the spotting, the roll by how far off
// the screen's centre it is, the pan while the hero fights it, and the
// staged camera bone of the hero.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../../HunterRig.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseNPC/Misc/BossUtil.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace HunterCameraTest_cpp {

constexpr float kPi = 3.14159265f;
constexpr uint32_t kCameraBone = 0x5284488D;
constexpr uint32_t kLookBone = 0xA710E6BB;
constexpr uint32_t kCameraBoneIndex = 1;
constexpr uint32_t kLookBoneIndex = 2;
constexpr uint32_t kReferenceBoneIndex = 3;
constexpr uint32_t kParentBoneIndex = 4;

class HunterCameraTest : public HunterRig {
public:
    BUVector3 mScreen{0.5f, 0.5f, 0.0f};
    uint32_t muiHeroModule = 6;
    GameObjHandle mhActiveCamera = kNoGameObjHandle;
    std::vector<CameraPanToPointData> mPans;
    uint32_t muiWorldSets = 0;
    uint32_t muiLocalSets = 0;
    BXMatrix4 mLastBoneFrame;

protected:
    static HunterCameraTest* T() { return static_cast<HunterCameraTest*>(Rig()); }

    void SetUp() override
    {
        HunterRig::SetUp();
        InstallRenderCamera();
        mCamera.WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3&, uint32_t, BUVector3& out) {
            out = T()->mScreen;
        };
        // The render camera 20 behind the origin, looking along +z.
        const BUVector3 up(0, 1, 0);
        const BUVector3 at(0, 0, 1);
        const BUVector3 position(0, 10, -20);
        GLAPIGameObj::SetPos(mhRenderCamera, nullptr, &up, &at, &position);

        GOGameObj* active = Recorder("active", GAMEOBJ_BASE, 0);
        mhActiveCamera = active->GetHandle();
        Logic(active)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Camera3rd::kMsgCameraPanToPoint)
                T()->mPans.push_back(*static_cast<const CameraPanToPointData*>(data));
            return 1;
        };
        GOGameObj* manager = Recorder("cameras", GAMEOBJ_BASE, 0);
        Logic(manager)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetActiveCamHandle)
                *static_cast<GameObjHandle*>(data) = T()->mhActiveCamera;
            return 1;
        };
        PlayerData::smPlayerInfo.mhCameraManager = manager->GetHandle();
        Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Hunter::kMsgHeroMainModuleType)
                *static_cast<uint32_t*>(data) = T()->muiHeroModule;
            return 1;
        };
        mpControl = Recorder("control", GAMEOBJ_BASE, kControlName);
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = BXMatrix4();
        if (mpSaved3dObj != nullptr)
            gpAPI3dObj = mpSaved3dObj;
        HunterRig::TearDown();
    }

    GOGameObj* ActiveHunter(const BXVector3& at)
    {
        GOGameObj* hunter = MakeHunter(0);
        SetUpAndActivate(hunter, mInfo, at);
        // The fight stays out of the way; without a street map the hunter
        // holds its place in front of the hero.
        As<Hunter>(hunter)->SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
        return hunter;
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    HunterInfo mInfo;
    GOGameObj* mpControl = nullptr;
    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
};

// The first frame on screen with a clear view spots the hunter and tells
// the control once; then the roll follows the squared distance from the
// screen's centre at 2 pi per second and returns towards 0 at pi / 2 per
// second while the hunter is off the screen or behind the camera.
TEST_F(HunterCameraTest, SpottedOnceThenTheRollFollowsTheScreenPosition)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 10, 10));
    mScreen = BUVector3(1.3f, 0.5f, 0.0f);
    Step({hunter});
    EXPECT_EQ(H(hunter)->GetHunterFlags() & Hunter::kFlagSpotted, 0u);

    mScreen = BUVector3(1.0f, 0.5f, 0.0f);
    for (int i = 0; i < 3; ++i)
        Step({hunter});
    EXPECT_NE(H(hunter)->GetHunterFlags() & Hunter::kFlagSpotted, 0u);
    EXPECT_EQ(TraceOf("control F803A24E").size(), 1u);
    // Spotted in the first of the three frames; the next two roll.
    EXPECT_NEAR(H(hunter)->GetCameraRoll(), 2.0f * (2.0f * kPi / 30.0f), 1e-4f);
    for (int i = 0; i < 10; ++i)
        Step({hunter});
    // Held at 2 pi x 0.25.
    EXPECT_NEAR(H(hunter)->GetCameraRoll(), kPi / 2.0f, 1e-4f);

    struct Case {
        const char* what;
        BUVector3 screen;
        BXVector3 at;
    };
    const Case away[] = {
        {"off the side", BUVector3(1.3f, 0.5f, 0.0f), BXVector3(0, 10, 10)},
        {"below", BUVector3(0.5f, -0.3f, 0.0f), BXVector3(0, 10, 10)},
        {"behind the camera", BUVector3(0.5f, 0.5f, 0.0f), BXVector3(0, 10, -40)},
    };
    for (const Case& c : away) {
        SCOPED_TRACE(c.what);
        mScreen = BUVector3(1.0f, 0.5f, 0.0f);
        const BUVector3 origin = BXVector3(0, 10, 10) - BXVector3(0, Hunter::kfCentreHeight, 0);
        GLAPIGameObj::SetPos(hunter->GetHandle(), nullptr, nullptr, nullptr, &origin);
        for (int i = 0; i < 10; ++i)
            Step({hunter});
        const float before = H(hunter)->GetCameraRoll();
        mScreen = c.screen;
        const BUVector3 moved = c.at - BXVector3(0, Hunter::kfCentreHeight, 0);
        GLAPIGameObj::SetPos(hunter->GetHandle(), nullptr, nullptr, nullptr, &moved);
        for (int i = 0; i < 6; ++i)
            Step({hunter});
        EXPECT_NEAR(H(hunter)->GetCameraRoll(), before - 6.0f * (kPi / 2.0f) / 30.0f, 1e-4f);
    }
    EXPECT_EQ(TraceOf("control F803A24E").size(), 1u);
}

// A hunter activated before the level has a render camera sees the camera
// that comes later: it is read again every frame.
TEST_F(HunterCameraTest, AHunterActivatedBeforeTheCameraExistsSeesTheOneThatComes)
{
    const auto renderCamera = mCamera.GetRenderCam;
    mCamera.GetRenderCam = [](uint32_t) { return kNoGameObjHandle; };
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 10, 10));
    Step({hunter});
    EXPECT_GT(H(hunter)->GetOutOfViewTime(), 0.0f);

    mCamera.GetRenderCam = renderCamera;
    Step({hunter});
    EXPECT_EQ(H(hunter)->GetOutOfViewTime(), 0.0f);
    EXPECT_GT(H(hunter)->GetInViewTime(), 0.0f);
}

// A spotted hunter in view pans the active camera to itself while the hero
// fights on foot nearby; a hero in another module, too far, or a hunter
// holding the focus lets it go.
TEST_F(HunterCameraTest, TheCameraFocusesTheHunterWhileTheHeroFightsIt)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 10, 10));
    mScreen = BUVector3(0.75f, 0.5f, 0.0f);
    Step({hunter});
    Step({hunter});
    ASSERT_FALSE(mPans.empty());
    const CameraPanToPointData& pan = mPans.back();
    EXPECT_NEAR(pan.mPoint.y, 10.0f, 1e-4f);
    EXPECT_NEAR(pan.mPoint.z, 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(pan.mfPanSpeed, H(hunter)->GetCameraRoll());
    EXPECT_FLOAT_EQ(pan.mfVerticalFraming, 0.25f);
    EXPECT_EQ(pan.muiFlags, 0u);
    EXPECT_EQ(pan.mhRequester, kNoGameObjHandle);
    EXPECT_EQ(pan.mbHold, 0u);
    EXPECT_EQ(Hunter::smhCameraFocusOnHunter, hunter->GetHandle());

    struct Case {
        const char* what;
        uint32_t module;
        uint32_t heroFlags;
        BXVector3 hero;
        bool focused;
    };
    const Case cases[] = {
        {"other module", 3, 0, BXVector3(0, 0, 0), false}, {"module 17", 17, 0, BXVector3(0, 0, 0), true},
        {"busy hero", 6, 0x80, BXVector3(0, 0, 0), false}, {"busy hero allowed", 6, 0x180, BXVector3(0, 0, 0), true},
        {"too far", 6, 0, BXVector3(0, 10, 511), false},   {"at the reach", 6, 0, BXVector3(0, 10, 509), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        muiHeroModule = c.module;
        PlayerData::smuiHeroStateFlags = c.heroFlags;
        BXMatrix4 frame;
        frame.SetRow(3, c.hero);
        PlayerData::smHeroPos = frame;
        mPans.clear();
        Step({hunter});
        EXPECT_EQ(Hunter::smhCameraFocusOnHunter == hunter->GetHandle(), c.focused);
        EXPECT_EQ(mPans.empty(), !c.focused);
    }
}

// The staging weight grows by dt per staging message up to 1 and the hero's
// camera bone is set in world space at full weight, blended in its parent's
// space below it; exact street following fades the staging out again.
TEST_F(HunterCameraTest, TheStagingFadesInAndOut)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 10, 10));
    mpSaved3dObj = gpAPI3dObj;
    m3dObj = *gpAPI3dObj;
    m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
        return crc == kCameraBone ? kCameraBoneIndex : crc == kLookBone ? kLookBoneIndex : 255;
    };
    m3dObj.BoneGetParent = [](GameObjHandle, GetObjParams*, uint32_t) -> uint32_t { return kParentBoneIndex; };
    m3dObj.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3* x, BUVector3* y, BUVector3* z,
                                BUVector3* p) {
        if (x != nullptr)
            *x = BUVector3(1, 0, 0);
        if (y != nullptr)
            *y = BUVector3(0, 1, 0);
        if (z != nullptr)
            *z = BUVector3(0, 0, 1);
        const float heights[] = {0, 1.8f, 1.6f, 1.0f, 1.2f};
        if (p != nullptr)
            *p = BUVector3(0, bone < 5 ? heights[bone] : 0.0f, bone == kCameraBoneIndex ? -2.0f : 0.0f);
    };
    m3dObj.BoneGetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t, BUVector3* x, BUVector3* y, BUVector3* z,
                                BUVector3* p) {
        if (x != nullptr)
            *x = BUVector3(1, 0, 0);
        if (y != nullptr)
            *y = BUVector3(0, 1, 0);
        if (z != nullptr)
            *z = BUVector3(0, 0, 1);
        if (p != nullptr)
            *p = BUVector3(0, 0.6f, -2.0f);
    };
    m3dObj.BoneSetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, const BUVector3* y, const BUVector3* z,
                                const BUVector3* p) {
        EXPECT_EQ(bone, kCameraBoneIndex);
        ++T()->muiWorldSets;
        T()->mLastBoneFrame = BXMatrix4::FromRows(BXVector3(*y) ^ BXVector3(*z), *y, *z, *p);
    };
    m3dObj.BoneSetLocalPos = [](GameObjHandle, GetObjParams*, uint32_t bone, const BUVector3*, const BUVector3*,
                                const BUVector3*) {
        EXPECT_EQ(bone, kCameraBoneIndex);
        ++T()->muiLocalSets;
    };
    gpAPI3dObj = &m3dObj;
    PlayerData::smPlayerInfo.mauiBoneIndices[BossUtil::kHeroReferenceBoneEntry] = kReferenceBoneIndex;

    Step({hunter});
    for (int i = 1; i <= 30; ++i) {
        Send(hunter, Hunter::kMsgCameraStaging, nullptr);
        EXPECT_NEAR(H(hunter)->GetStagingWeight(), std::min(i / 30.0f, 1.0f), 1e-4f) << i;
    }
    EXPECT_EQ(muiLocalSets, 29u);
    EXPECT_EQ(muiWorldSets, 1u);
    // The staged frame looks from the camera bone's place to the look bone,
    // with orthonormal axes.
    const BXVector3 at = mLastBoneFrame.GetRow(2);
    const BXVector3 up = mLastBoneFrame.GetRow(1);
    EXPECT_NEAR(at * at, 1.0f, 1e-3f);
    EXPECT_NEAR(up * up, 1.0f, 1e-3f);
    EXPECT_NEAR(at * up, 0.0f, 1e-3f);
    EXPECT_GT(at.z, 0.9f);

    Relay(hunter, Hunter::kMsgExactStreets, {});
    for (int i = 1; i <= 30; ++i)
        Send(hunter, Hunter::kMsgCameraStaging, nullptr);
    EXPECT_NEAR(H(hunter)->GetStagingWeight(), 0.0f, 1e-4f);
    EXPECT_EQ(muiWorldSets, 1u);
    EXPECT_EQ(muiLocalSets, 29u + 29u);
}

} // namespace HunterCameraTest_cpp
