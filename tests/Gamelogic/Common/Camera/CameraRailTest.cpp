// The rail camera: the distance limit toward the anchor, its own obstacle
// sweep (in at once, out at 4 per second), its own blend and the kick-in
// traffic, which never acts on a slot it does not know.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "BoneCameraRig.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/Common/Camera/CameraRail.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Camera/RegisterDifferedCamData.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CameraRailTest_cpp {

namespace {

TEST(CameraRailMathTest, RailPointIsKeptWithinTheMaximumDistance)
{
    struct Case {
        BXVector3 anchor, point;
        float maxDistance;
        BXVector3 expected;
    };
    const Case cases[] = {
        {BXVector3(0, 0, 10), BXVector3(0, 0, 0), 4.0f, BXVector3(0, 0, 6)}, // beyond: on the line at 4
        {BXVector3(1, 2, 3), BXVector3(4, 6, 3), 5.0f, BXVector3(4, 6, 3)},  // exactly at the limit
        {BXVector3(1, 2, 3), BXVector3(7, 10, 3), 5.0f, BXVector3(4, 6, 3)}, // 10 away: halved
        {BXVector3(0, 0, 0), BXVector3(0, 1, 0), 3.0f, BXVector3(0, 1, 0)},  // inside: unchanged
        {BXVector3(2, 2, 2), BXVector3(2, 2, 2), 0.0f, BXVector3(2, 2, 2)},  // on the anchor: no NaN
    };
    for (const Case& c : cases) {
        const BXVector3 p = CameraRail::LimitDistance(c.anchor, c.point, c.maxDistance);
        EXPECT_NEAR(p.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-5f);
    }
}

TEST(CameraRailMathTest, ObstacleRatioSnapsInAndRecoversAtFourPerSecond)
{
    struct Case {
        float ratio;
        bool hit;
        float fraction, dt, expected;
    };
    const Case cases[] = {
        {1.0f, true, 0.3f, 0.1f, 0.3f},   // new obstacle: in at once
        {0.5f, true, 0.5f, 0.1f, 0.5f},   // same place: stays
        {0.3f, false, 1.0f, 0.1f, 0.58f}, // gone: 0.3 + 0.7 * 0.4
        {0.3f, true, 0.4f, 0.1f, 0.4f},   // farther hit: recovery capped by the hit
        {0.3f, true, 0.9f, 0.1f, 0.58f},  // farther still: recovery rate rules
        {0.9f, false, 1.0f, 1.0f, 1.0f},  // never beyond 1
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CameraRail::NextCollisionRatio(c.ratio, c.hit, c.fraction, c.dt), c.expected, 1e-5f);
}

TEST(CameraRailMathTest, BlendProgressFollowsTheCurveAndEndsWithZeroBlendTime)
{
    EXPECT_EQ(CameraRail::BlendProgress(0.0f, 0.0f, 0.3f, 0.7f), 1.0f);
    EXPECT_EQ(CameraRail::BlendProgress(5.0f, 1.0f, 0.3f, 0.7f), 1.0f);
    // s = 0.5 with c1 = c2 = 0: 0.125; with c1 = 1/3, c2 = 2/3: straight line.
    EXPECT_NEAR(CameraRail::BlendProgress(0.5f, 1.0f, 0.0f, 0.0f), 0.125f, 1e-6f);
    EXPECT_NEAR(CameraRail::BlendProgress(0.25f, 1.0f, 1.0f / 3.0f, 2.0f / 3.0f), 0.25f, 1e-6f);
    EXPECT_LT(CameraRail::BlendProgress(0.99f, 1.0f, 0.0f, 0.0f), 1.0f);
}

constexpr uint32_t kDelegateName = 0x5EED0002;

class CameraRailTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        mSavedHeroPos = PlayerData::smHeroPos;
        ClearArgs();
        U(CameraRail::kArgAnchor, kNoName);
        U(CameraRail::kArgRail, kNoName);
        U(CameraRail::kArgDelegate, kNoName);
        F(CameraRail::kArgWantedUp + 4, 1.0f);
        F(CameraRail::kArgMaxDistance, 4.0f);
        HeroAt(BXVector3(0, 0, 10));
    }

    void TearDown() override
    {
        PlayerData::smHeroPos = mSavedHeroPos;
        BoneCameraRig::TearDown();
    }

    void HeroAt(const BXVector3& pos)
    {
        Place(mHero, pos, BXVector3(0, 0, 1));
        PlayerData::smHeroPos = BXMatrix4();
        PlayerData::smHeroPos.SetIdentity();
        PlayerData::smHeroPos.SetTranslation(pos);
    }

    // The manager answers the camera's slot: priority 9 on the level layer.
    void ManagerAnswersSlot()
    {
        Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraMsg::kGetCameraSlot && data != nullptr) {
                static_cast<CameraManager::SlotQuery*>(data)->muiPriority = 9;
                static_cast<CameraManager::SlotQuery*>(data)->muiLayer = Enums::CAMERA_LAYER_LEVEL;
            }
            return 1;
        };
    }

    CameraRail* Make()
    {
        auto* camera = Build<CameraRail>("CameraRail");
        mCamera = mObject;
        return camera;
    }

    std::vector<GLPostedMessage*> PostedToManager() const
    {
        std::vector<GLPostedMessage*> out;
        const GLPostedMessageList& list = mLogicMgr->GetPhaseList(ENGINE_STATE_FLUSH_PHASE_0);
        for (GLPostedMessage* m = list.GetHead(); m != nullptr; m = m->mpNext)
            if (m->mhTarget == mManagerStandIn->GetHandle())
                out.push_back(m);
        return out;
    }

    GOGameObj* mCamera = nullptr;
    BXMatrix4 mSavedHeroPos;
};

TEST_F(CameraRailTest, HeroBeyondTheMaximumDistanceGetsTheCameraAtThatDistance)
{
    U(CameraRail::kArgNoCollision, 1);
    auto* camera = Make();
    camera->UpdateActive(kDt);
    // No rail: the rail point is the origin; the hero is 10 away.
    ExpectNear(PosOf(mCamera), BXVector3(0, 0, 6), 1e-4f);
    EXPECT_EQ(muiRayQueries, 0u);
    // Looking at the hero from the rail side.
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(0, 0, 1), 1e-4f);
}

TEST_F(CameraRailTest, ObstaclePullsInAtOnceAndReleasesGradually)
{
    auto* camera = Make();
    const float skin = gpAPICamera->GetNearClipping(PlayerData::smPlayerInfo.mahCameras[0], nullptr) + 0.26f;
    const BXVector3 origin(0, 1, 10);
    const BXVector3 wanted(0, 0, 6);
    const float length = (wanted - origin).Length();
    const BXVector3 dir = (wanted - origin) / length;

    mfRayHitFraction = 0.5f;
    camera->UpdateActive(0.1f);
    EXPECT_EQ(muiRayQueries, 1u);
    EXPECT_NEAR(mLastRay.radius, 0.25f, 1e-6f);
    EXPECT_EQ(mLastRay.objectMask, 4u);
    EXPECT_EQ(mLastRay.environmentMask, 2u);
    EXPECT_NEAR(camera->GetCollisionRatio(), 0.5f, 1e-6f);
    ExpectNear(PosOf(mCamera), origin + dir * (skin + (length - skin) * 0.5f), 1e-4f);

    mfRayHitFraction = -1.0f;
    camera->UpdateActive(0.1f);
    EXPECT_NEAR(camera->GetCollisionRatio(), 0.7f, 1e-5f);
    ExpectNear(PosOf(mCamera), origin + dir * (skin + (length - skin) * 0.7f), 1e-4f);
}

TEST_F(CameraRailTest, OwnBlendRunsFromTheStartAndEndsAtOnceWithoutBlendTime)
{
    struct Case {
        float blendTime, dt;
        bool continues;
        BXVector3 expected;
    };
    // From (0, 0, 2) toward the placed camera at (0, 0, 6); no curve: s^3.
    const Case cases[] = {
        {0.0f, kDt, false, BXVector3(0, 0, 6)},
        {2.0f, 1.0f, true, BXVector3(0, 0, 2.5f)},
    };
    U(CameraRail::kArgNoCollision, 1);
    for (const Case& c : cases) {
        F(BaseCameraController::kArgBlendTime, c.blendTime);
        auto* camera = Make();
        camera->UpdateActive(kDt);
        CamTransition transition = Transition(BXVector3(0, 0, 2), BXVector3(0, 0, 1), 0);
        camera->EnterTransition(&transition);
        EXPECT_EQ(camera->UpdateTransition(c.dt, &transition), c.continues) << c.blendTime;
        ExpectNear(BXVector3(transition.mOutputPos), c.expected, 1e-4f);
        // Looking at the hero from there.
        ExpectNear(BXVector3(transition.mOutputFront), BXVector3(0, 0, 1), 1e-4f);
    }
}

TEST_F(CameraRailTest, KickInBeforeTheSlotIsKnownDoesNothing)
{
    F(CameraRail::kArgStickThreshold, 0.5f);
    F(CameraRail::kArgDelegateTime, 2.0f);
    auto* camera = Make();
    // Not activated: the slot is still the wildcard 14/3.
    Stick(1.0f, 0.0f);
    EXPECT_FALSE(camera->CheckDelegateKickInConditions(0.3f));
    EXPECT_TRUE(PostedToManager().empty());
    // The manager does not know the camera: the answer stays the wildcard.
    camera->EnterActive();
    EXPECT_EQ(camera->GetKickInLayer(), static_cast<uint32_t>(Enums::CAMERA_LAYER_ANY));
    EXPECT_FALSE(camera->CheckDelegateKickInConditions(0.3f));
    EXPECT_TRUE(PostedToManager().empty());
}

TEST_F(CameraRailTest, KickInWithoutDelegateStepsAsideFromItsOwnSlot)
{
    F(CameraRail::kArgStickThreshold, 0.5f);
    F(CameraRail::kArgDelegateTime, 2.0f);
    static RegisterDifferedCamData differed;
    static int differedCount;
    differed = {};
    differedCount = 0;
    Logic(mManagerStandIn)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kGetCameraSlot && data != nullptr) {
            static_cast<CameraManager::SlotQuery*>(data)->muiPriority = 9;
            static_cast<CameraManager::SlotQuery*>(data)->muiLayer = Enums::CAMERA_LAYER_LEVEL;
        }
        if (id == CameraMsg::kRegisterDiffered && data != nullptr) {
            differed = *static_cast<const RegisterDifferedCamData*>(data);
            ++differedCount;
        }
        return 1;
    };
    auto* camera = Make();
    camera->EnterActive();
    Stick(0.0f, -0.8f); // squared: 0.64
    EXPECT_FALSE(camera->CheckDelegateKickInConditions(0.1f));
    EXPECT_TRUE(camera->CheckDelegateKickInConditions(0.1f));
    const std::vector<GLPostedMessage*> posted = PostedToManager();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kUnregister);
    const RegisterCamData request = *static_cast<const RegisterCamData*>(posted[0]->mpPayload);
    EXPECT_EQ(request.muiPriority, 9u);
    EXPECT_EQ(request.muiLayer, static_cast<uint32_t>(Enums::CAMERA_LAYER_LEVEL));
    EXPECT_EQ(request.mhCamera, kNoGameObjHandle);
    ASSERT_EQ(differedCount, 1);
    EXPECT_EQ(differed.mRegister.mhCamera, mCamera->GetHandle());
    EXPECT_EQ(differed.mRegister.muiPriority, 9u);
    EXPECT_EQ(differed.mfTimeLeft, 2.0f);
    EXPECT_EQ(differed.mfDelay, 2.0f);
    EXPECT_EQ(differed.muiKind, 1u);
    EXPECT_EQ(camera->GetKickInTimer(), 0.0f);
}

TEST_F(CameraRailTest, KickInHandsOverToTheDelegateOneSlotAboveAndReleasesItOnUnregister)
{
    F(CameraRail::kArgStickThreshold, 0.5f);
    U(CameraRail::kArgDelegate, kDelegateName);
    GOGameObj* delegate = Traced("Delegate", GAMEOBJ_BASE, kDelegateName);
    Logic(delegate)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == CameraMsg::kMayRegister && data != nullptr)
            *static_cast<uint8_t*>(data) = 1;
        return 1;
    };
    ManagerAnswersSlot();
    auto* camera = Make();
    camera->EnterActive();
    Stick(1.0f, 0.0f);
    EXPECT_TRUE(camera->CheckDelegateKickInConditions(0.25f));
    std::vector<GLPostedMessage*> posted = PostedToManager();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kRegister);
    RegisterCamData request = *static_cast<const RegisterCamData*>(posted[0]->mpPayload);
    EXPECT_EQ(request.muiPriority, 10u);
    EXPECT_EQ(request.muiLayer, static_cast<uint32_t>(Enums::CAMERA_LAYER_LEVEL));
    EXPECT_EQ(request.mhCamera, delegate->GetHandle());
    EXPECT_LT(camera->GetKickInTimer(), 0.0f);
    // Held on: nothing more until unregistered.
    EXPECT_FALSE(camera->CheckDelegateKickInConditions(1.0f));

    camera->OnUnregistered();
    posted = PostedToManager();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1]->muiId, CameraMsg::kUnregister);
    request = *static_cast<const RegisterCamData*>(posted[1]->mpPayload);
    EXPECT_EQ(request.muiPriority, 10u);
    EXPECT_EQ(request.muiLayer, static_cast<uint32_t>(Enums::CAMERA_LAYER_LEVEL));
    EXPECT_EQ(request.mhCamera, kNoGameObjHandle);
    EXPECT_EQ(camera->GetKickInTimer(), 0.0f);
}

} // namespace

} // namespace CameraRailTest_cpp
