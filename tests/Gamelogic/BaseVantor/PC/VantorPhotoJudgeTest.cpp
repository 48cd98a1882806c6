#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeData.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoChallengeManager.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectBaseData.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"
#include "Gamelogic/BaseGameplay/Objects/PhotoChallenge.h"
#include "Gamelogic/BaseVantor/Camera/CameraPhoto.h"
#include "Gamelogic/BaseVantor/PC/VantorPhoto.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "VantorFixture.h"

namespace VantorPhotoJudgeTest_cpp {

namespace {

using Photo = VantorPhoto;
using Subject = PhotoSubjectBaseData;
using PC = PhotoChallenge;

// The lens at the origin looking along +z; a square view one radian tall.
constexpr float kFOV = 1.0f;
constexpr float kNear = 0.1f;
constexpr float kReach = 100.0f;
constexpr float kWanted = 0.05f;
constexpr uint32_t kAny = 0xFFFFFFFFu;
// The photo's visibility rays skip bodies with this flag.
constexpr uint32_t kPhotoRayDisableMask = 0x8000000;
constexpr uint8_t kAllFlags = Subject::kFlagInFrame | Subject::kFlagFullyVisible | Subject::kFlagWellFramed;

struct Box {
    BXVector3 mLow;
    BXVector3 mHigh;
};

// The segment's first entry into an axis-aligned box, as a fraction.
bool SegmentHitsBox(const BXVector3& start, const BXVector3& ray, const Box& box, float& fraction)
{
    float enter = 0.0f;
    float leave = 1.0f;
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {ray.x, ray.y, ray.z};
    const float lo[3] = {box.mLow.x, box.mLow.y, box.mLow.z};
    const float hi[3] = {box.mHigh.x, box.mHigh.y, box.mHigh.z};
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(d[axis]) < 1e-9f) {
            if (s[axis] < lo[axis] || s[axis] > hi[axis])
                return false;
            continue;
        }
        float t0 = (lo[axis] - s[axis]) / d[axis];
        float t1 = (hi[axis] - s[axis]) / d[axis];
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
    }
    fraction = enter;
    return enter <= leave;
}

class VantorPhotoJudgeTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        sJudge = this;
        mChallenges.reserve(8);
        gpAPICamera->GetFOVAngle = [](GameObjHandle, GetObjParams*) -> float { return kFOV; };
        gpAPICamera->GetAspectRatio = [](GameObjHandle, GetObjParams*) -> float { return 1.0f; };
        gpAPICamera->GetNearClipping = [](GameObjHandle, GetObjParams*) -> float { return kNear; };
        // Every subject's boxes are axis-aligned cubes around its centre.
        gpAPIPhysic->ColPrimGetDim = [](GameObjHandle object, GetObjParams*, unsigned int, BUVector3& dim) {
            dim = BUVector3(sJudge->mHalf[object], sJudge->mHalf[object], sJudge->mHalf[object]);
        };
        gpAPIPhysic->ColPrimCalculateTransform = [](GameObjHandle object, GetObjParams*, unsigned int,
                                               BUMatrix& out) -> bool {
            BXMatrix4 m(BXMatrix4::sIdentity);
            m.SetTranslation(sJudge->Centre(object));
            out = m;
            return true;
        };
        // The box world: walls block the photo's rays; the hero's own go on
        // as before.
        smRay = gpAPIPhysic->RayIntersect;
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            if (in.objectDisableMask != kPhotoRayDisableMask)
                return smRay(in, out);
            ++sJudge->muiJudgeRays;
            for (const Box& wall : sJudge->mWalls) {
                float fraction = 0.0f;
                if (SegmentHitsBox(in.start, in.rayVector, wall, fraction)) {
                    out.result = PSRayIntersectionOut::kResultEnvironment;
                    out.fraction = fraction;
                    return 1;
                }
            }
            return 0;
        };
        mZone.GetLocalSpacePoints = [](GameObjHandle zone, GetObjParams*, unsigned int& count,
                                       const BUVector3** points) {
            const std::vector<BUVector3>& outline = sJudge->mOutlines[zone];
            count = static_cast<unsigned int>(outline.size());
            *points = outline.data();
        };
        mZone.GetHeight = [](GameObjHandle, GetObjParams*) -> float { return 1.0f; };
        mpSavedZone = gpAPIZone;
        gpAPIZone = &mZone;
        // The managers' lists and the subjects' answers.
        smSend = gpAPILogic->SendMessage;
        gpAPILogic->SendMessage = [](GameObjHandle target, GetObjParams* params, uint32_t id, void* data) -> uint32_t {
            if (target == PhotoSubjectManager::shPhotoSubjectManager && id == PhotoSubjectManager::kMsgGetSubjectList) {
                *static_cast<PhotoSubjectManager::SubjectList**>(data) = &sJudge->mSubjects;
                return 1;
            }
            if (target == PhotoChallengeManager::smhPhotoChallengeManager &&
                id == PhotoChallengeManager::kMsgGetActiveList) {
                *static_cast<PhotoChallengeManager::ActiveList**>(data) = &sJudge->mActive;
                return 1;
            }
            if (id == Photo::kMsgSubjectVisible || id == Photo::kMsgSubjectHidden) {
                sJudge->mTold.push_back({target, id});
                return 1;
            }
            return smSend(target, params, id, data);
        };
        PhotoSubjectManager::shPhotoSubjectManager = Plain()->GetHandle();
        PhotoChallengeManager::smhPhotoChallengeManager = Plain()->GetHandle();
        CameraPhoto::smfFullZoomDistance = 0.0f;
        CreateHero();
        ActivateHero();
        PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT] = Plain()->GetHandle();
    }

    void TearDown() override
    {
        PhotoSubjectManager::shPhotoSubjectManager = kNoGameObjHandle;
        PhotoChallengeManager::smhPhotoChallengeManager = kNoGameObjHandle;
        gpAPIZone = mpSavedZone;
        VantorFixture::TearDown();
        sJudge = nullptr;
    }

    VantorPhoto& Photo() { return Hero()->GetPhoto(); }

    void Analyze()
    {
        muiJudgeRays = 0;
        AsHero([](Vantor& hero) { hero.GetPhoto().AnalyzeFrame(); });
    }

    BXVector3 Centre(GameObjHandle object)
    {
        BUVector3 p;
        GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &p);
        return BXVector3(p) + BXVector3(0.0f, mHalf[object], 0.0f);
    }

    // A box subject: a cube of that half size centred at centre.
    Subject& AddBox(const BXVector3& centre, float half, uint8_t kind = PC::KIND_PROP, float visibility = 0.5f)
    {
        GOGameObj* object = Plain();
        const GameObjHandle handle = object->GetHandle();
        mHalf[handle] = half;
        const BUVector3 base = centre - BXVector3(0.0f, half, 0.0f);
        GLAPIGameObj::SetPos(handle, nullptr, nullptr, nullptr, &base);
        Subject subject;
        subject.mhSubject = handle;
        subject.muiKind = kind;
        subject.muiBox1 = 0;
        subject.muiBox2 = 0;
        subject.mfRatioX = kWanted;
        subject.mfRatioY = kWanted;
        subject.muiValueA = std::bit_cast<uint32_t>(visibility);
        subject.muiValueB = std::bit_cast<uint32_t>(kReach);
        mSubjects.PushBack(subject);
        return mSubjects[mSubjects.GetCount() - 1];
    }

    // A zone subject with one zone of that outline (1 high), placed at base.
    Subject& AddZone(const BXVector3& base, std::vector<BUVector3> outline)
    {
        const GameObjHandle zone = Plain()->GetHandle();
        GLAPIGameObj::SetPos(zone, nullptr, nullptr, nullptr, &base);
        mOutlines[zone] = std::move(outline);
        Subject subject;
        subject.mhSubject = Plain()->GetHandle();
        subject.muiKind = Subject::kKindZone;
        subject.mZones.PushBack(zone);
        subject.mfRatioX = kWanted;
        subject.mfRatioY = kWanted;
        subject.muiValueA = std::bit_cast<uint32_t>(0.5f);
        subject.muiValueB = std::bit_cast<uint32_t>(kReach);
        mSubjects.PushBack(subject);
        return mSubjects[mSubjects.GetCount() - 1];
    }

    // A rule for these subjects by identity, and for count subjects of kind.
    static PhotoChallengeRule Rule(std::vector<GameObjHandle> ids, uint32_t kind = PC::KIND_SUBJECTS,
                                   uint32_t count = 0)
    {
        PhotoChallengeRule rule;
        for (GameObjHandle id : ids)
            rule.mSubjects.PushBack(id);
        rule.muiKind = kind;
        rule.muiAnyOfKind = count;
        rule.mauiOptions[PC::OPTION_PROP_VALUE] = kAny;
        return rule;
    }

    PhotoChallengeData& AddChallenge(uint32_t id, std::vector<PhotoChallengeRule> rules, bool all)
    {
        mChallenges.emplace_back();
        PhotoChallengeData& challenge = mChallenges.back();
        challenge.muiId = id;
        challenge.mbFlag9 = 1;
        challenge.mbRequireAllRules = all ? 1 : 0;
        for (const PhotoChallengeRule& rule : rules)
            challenge.mRules.PushBack(rule);
        return challenge;
    }

    void Activate()
    {
        for (PhotoChallengeData& challenge : mChallenges)
            mActive.PushBack(&challenge);
    }

    static inline VantorPhotoJudgeTest* sJudge = nullptr;
    static inline decltype(APILogic::SendMessage) smSend = nullptr;
    static inline decltype(APIPhysic::RayIntersect) smRay = nullptr;
    PhotoSubjectManager::SubjectList mSubjects;
    PhotoChallengeManager::ActiveList mActive;
    // Stable addresses: reserved before the first challenge is added.
    std::vector<PhotoChallengeData> mChallenges;
    std::map<GameObjHandle, float> mHalf;
    std::map<GameObjHandle, std::vector<BUVector3>> mOutlines;
    std::vector<Box> mWalls;
    std::vector<std::pair<GameObjHandle, uint32_t>> mTold;
    uint32_t muiJudgeRays = 0;
    APIZone mZone{};
    APIZone* mpSavedZone = nullptr;
};

} // namespace

TEST_F(VantorPhotoJudgeTest, FrameSizeAndReachDecideWhetherASubjectIsInFrame)
{
    AsHero([](Vantor& hero) { hero.GetPhoto().InitCamera(); });
    struct Case {
        float width;
        float height;
        float nearestSq;
        float zoomDistance;
        bool inFrame;
    };
    const Case cases[] = {
        {0.025f, 0.045f, 1.0f, 0.0f, true},
        {0.024f, 0.045f, 1.0f, 0.0f, false},
        {0.025f, 0.044f, 1.0f, 0.0f, false},
        // Out of reach (100) ...
        {0.5f, 0.5f, 101.0f * 101.0f, 0.0f, false},
        // ... unless the zoom brings it close: (1 - fov) is 0 here, so the
        // zoom term cannot help.
        {0.5f, 0.5f, 101.0f * 101.0f, 50.0f, false},
        {0.5f, 0.5f, 99.0f * 99.0f, 0.0f, true},
    };
    for (const Case& c : cases) {
        Subject subject;
        subject.muiKind = PC::KIND_PROP;
        subject.mafFrame[0] = 0.2f;
        subject.mafFrame[1] = 0.2f;
        subject.mafFrame[2] = 0.2f + c.width;
        subject.mafFrame[3] = 0.2f + c.height;
        subject.mafFrame[4] = c.nearestSq;
        subject.muiValueB = std::bit_cast<uint32_t>(kReach);
        CameraPhoto::smfFullZoomDistance = c.zoomDistance;
        EXPECT_EQ(Photo().CheckIsSubjectFrameInsideScreen(subject), c.inFrame)
            << c.width << " x " << c.height << " at " << c.nearestSq;
    }
}

TEST_F(VantorPhotoJudgeTest, ZoomBringsAFarSubjectIntoReach)
{
    gpAPICamera->GetFOVAngle = [](GameObjHandle, GetObjParams*) -> float { return 0.5f; };
    AsHero([](Vantor& hero) { hero.GetPhoto().InitCamera(); });
    Subject subject;
    subject.mafFrame[2] = 0.5f;
    subject.mafFrame[3] = 0.5f;
    subject.mafFrame[4] = 110.0f * 110.0f;
    subject.muiValueB = std::bit_cast<uint32_t>(kReach);
    CameraPhoto::smfFullZoomDistance = 0.0f;
    EXPECT_FALSE(Photo().CheckIsSubjectFrameInsideScreen(subject));
    // (1 - 0.5) x 100 = 50 taken off: 110^2 - 50^2 is below 100^2.
    CameraPhoto::smfFullZoomDistance = 100.0f;
    EXPECT_TRUE(Photo().CheckIsSubjectFrameInsideScreen(subject));
}

TEST_F(VantorPhotoJudgeTest, AnInactiveTypeTwoSubjectIsNeverInFrame)
{
    AsHero([](Vantor& hero) { hero.GetPhoto().InitCamera(); });
    GOGameObj* object = Plain();
    Subject subject;
    subject.mhSubject = object->GetHandle();
    subject.muiKind = Photo::kSubjectKindActiveOnly;
    subject.mafFrame[2] = 0.5f;
    subject.mafFrame[3] = 0.5f;
    subject.muiValueB = std::bit_cast<uint32_t>(kReach);
    EXPECT_TRUE(Photo().CheckIsSubjectFrameInsideScreen(subject));
    object->flags &= ~GOGameObj::kFlagsFullyActive;
    EXPECT_FALSE(Photo().CheckIsSubjectFrameInsideScreen(subject));
}

TEST_F(VantorPhotoJudgeTest, SampleGridSizes)
{
    struct Case {
        float edge1;
        float edge2;
        float frameWidth;
        uint32_t points;
    };
    const Case cases[] = {
        // a = 1 at full size: m = t = sqrt(24) = 4.9, so 4 x 4.
        {1.0f, 1.0f, kWanted, 16},
        // Half the wanted size: m = 0.5 sqrt(24) + 1 = 3.45, so 3 x 3.
        {1.0f, 1.0f, kWanted * 0.5f, 9},
        // A tiny subject: m = t = 2.
        {1.0f, 1.0f, 0.0f, 4},
        // a = 4: m = sqrt(96) = 9.8 columns, t = 2.45 rows.
        {4.0f, 1.0f, kWanted, 18},
        // Flat frames have no samples.
        {0.0f, 1.0f, kWanted, 0},
        {1.0f, 0.0f, kWanted, 0},
        // A wide sliver has no whole row.
        {1.0e6f, 1.0f, kWanted, 0},
        // A tall sliver of a tiny subject: 2 columns, 200 rows capped at 64.
        {1.0f, 100.0f, 0.0f, 128},
    };
    for (const Case& c : cases) {
        Subject subject;
        subject.mfRatioX = kWanted;
        subject.mfRatioY = kWanted;
        subject.mafFrame[2] = c.frameWidth;
        PhotoSubjectBoxFrame frame;
        frame.mCorner1 = BXVector3(c.edge1, 0.0f, 0.0f);
        frame.mCorner2 = BXVector3(0.0f, -c.edge2, 0.0f);
        EXPECT_EQ(Photo::BuildSubjectVisibilityRaycastGrid(subject, frame), c.points) << c.edge1 << " x " << c.edge2;
        EXPECT_EQ(frame.mPoints.GetCount(), c.points);
    }
    // The first point sits half a step in from the origin corner.
    Subject subject;
    subject.mfRatioX = kWanted;
    subject.mfRatioY = kWanted;
    subject.mafFrame[2] = 0.0f;
    PhotoSubjectBoxFrame frame;
    frame.mCorner1 = BXVector3(1.0f, 0.0f, 0.0f);
    frame.mCorner2 = BXVector3(0.0f, -1.0f, 0.0f);
    Photo::BuildSubjectVisibilityRaycastGrid(subject, frame);
    EXPECT_FLOAT_EQ(frame.mPoints[0].x, 0.25f);
    EXPECT_FLOAT_EQ(frame.mPoints[0].y, -0.25f);
    EXPECT_FLOAT_EQ(frame.mPoints[1].x, 0.75f);
    EXPECT_FLOAT_EQ(frame.mPoints[2].y, -0.75f);
}

TEST_F(VantorPhotoJudgeTest, BrokenSubjectSizesGiveNoSamples)
{
    // No wanted size at all: 0 / 0 is no number; the grid refuses it.
    Subject subject;
    PhotoSubjectBoxFrame frame;
    frame.mCorner1 = BXVector3(1.0f, 0.0f, 0.0f);
    frame.mCorner2 = BXVector3(0.0f, -1.0f, 0.0f);
    EXPECT_EQ(Photo::BuildSubjectVisibilityRaycastGrid(subject, frame), 0u);
    frame.mCorner1 = BXVector3(FLT_MAX, FLT_MAX, 0.0f);
    subject.mfRatioX = kWanted;
    subject.mfRatioY = kWanted;
    EXPECT_EQ(Photo::BuildSubjectVisibilityRaycastGrid(subject, frame), 0u);
}

TEST_F(VantorPhotoJudgeTest, ZoneTrianglesCoverSidesBottomAndTop)
{
    BXVector3 points[Photo::kZonePoints];
    for (uint32_t i = 0; i < 4; ++i) {
        points[i] = BXVector3(static_cast<float>(i), 0.0f, 0.0f);
        points[4 + i] = BXVector3(static_cast<float>(i), 1.0f, 0.0f);
    }
    Photo::ZoneTriangles triangles;
    ASSERT_EQ(Photo::BuildSubjectVisibilityZoneTriangles(points, 4, triangles), 12u);
    // The last side wraps from corner 3 back to 0.
    EXPECT_EQ(triangles[6].maCorners[0], points[3]);
    EXPECT_EQ(triangles[6].maCorners[1], points[7]);
    EXPECT_EQ(triangles[6].maCorners[2], points[4]);
    EXPECT_EQ(triangles[9].maCorners[2], points[3]);
    EXPECT_EQ(triangles[11].maCorners[0], points[4]);
    EXPECT_EQ(triangles[11].maCorners[2], points[7]);
    EXPECT_EQ(Photo::BuildSubjectVisibilityZoneTriangles(points, 3, triangles), 8u);
    EXPECT_EQ(Photo::BuildSubjectVisibilityZoneTriangles(points, 2, triangles), 0u);
}

TEST_F(VantorPhotoJudgeTest, ColourKeyBands)
{
    struct Case {
        uint32_t type;
        uint32_t band;
        float index;
        bool in;
    };
    const Case cases[] = {
        {PC::KIND_CIVILIAN, 1, 0.125f, true},   {PC::KIND_CIVILIAN, 1, 0.25f, false},
        {PC::KIND_CIVILIAN, 1, 0.2f, true},     {PC::KIND_VEHICLE, 1, 0.2f, true},
        {PC::KIND_VEHICLE, 1, 0.15f, false},    {PC::KIND_VEHICLE, 2, 0.0625f, true},
        {PC::KIND_VEHICLE, 2, 0.125f, false},   {PC::KIND_VEHICLE, 2, 0.4f, true},
        {PC::KIND_VEHICLE, 2, 0.2f, false},     {PC::KIND_CIVILIAN, 3, 0.3125f, true},
        {PC::KIND_CIVILIAN, 4, 0.6f, true},     {PC::KIND_CIVILIAN, 4, 0.625f, false},
        {PC::KIND_VEHICLE, 0, 0.2f, false},     {PC::KIND_VEHICLE, 5, 0.2f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Photo::IsInColourKeyBand(c.type, c.band, c.index), c.in)
            << "type " << c.type << " band " << c.band << " index " << c.index;
}

TEST_F(VantorPhotoJudgeTest, ABoxHalfHiddenBehindAWallIsHalfVisible)
{
    Subject& subject = AddBox(BXVector3(0.0f, 0.0f, 10.0f), 0.5f, PC::KIND_PROP, 0.6f);
    mWalls.push_back({BXVector3(-10.0f, -10.0f, 4.0f), BXVector3(0.0f, 10.0f, 5.0f)});
    Analyze();
    EXPECT_EQ(muiJudgeRays, 16u);
    EXPECT_FLOAT_EQ(subject.mfVisibility, 0.5f);
    EXPECT_EQ(subject.mbFlag, Subject::kFlagInFrame | Subject::kFlagWellFramed);
    EXPECT_EQ(Photo().GetFullyVisibleCount(), 0u);
    ASSERT_EQ(Photo().GetFrameSubjects().GetCount(), 1u);
    // A subject's frame is centred when it stands in the middle of the view.
    EXPECT_NEAR(subject.mafFrame[0] + subject.mafFrame[2], 1.0f, 1e-5f);
    EXPECT_NEAR(subject.mfCentreDistance, 0.0f, 1e-6f);
    EXPECT_NEAR(subject.mafFrame[4], 9.5f * 9.5f + 0.5f, 1e-3f);

    // A wall in front of everything hides it: not in the frame subjects.
    mWalls.push_back({BXVector3(-10.0f, -10.0f, 4.0f), BXVector3(10.0f, 10.0f, 5.0f)});
    Analyze();
    EXPECT_FLOAT_EQ(subject.mfVisibility, 0.0f);
    EXPECT_EQ(Photo().GetFrameSubjects().GetCount(), 0u);
}

TEST_F(VantorPhotoJudgeTest, SubjectsAreToldWhenTheyBecomeVisibleAndWhenTheyNoLongerAre)
{
    Subject& subject = AddBox(BXVector3(0.0f, 0.0f, 10.0f), 0.5f);
    Analyze();
    EXPECT_EQ(subject.mbFlag, kAllFlags);
    EXPECT_EQ(Photo().GetFullyVisibleCount(), 1u);
    ASSERT_EQ(mTold.size(), 1u);
    EXPECT_EQ(mTold[0], std::make_pair(subject.mhSubject, Photo::kMsgSubjectVisible));
    // The subject side marks it reported; nothing more while it stays so.
    subject.mbFlag |= Subject::kFlagReported;
    Analyze();
    EXPECT_EQ(mTold.size(), 1u);
    EXPECT_EQ(subject.mbWasFullyVisible, 1);
    // Turned away out of view: told it is no longer visible; the reported
    // bit stays for the subject to clear.
    mWalls.push_back({BXVector3(-10.0f, -10.0f, 4.0f), BXVector3(10.0f, 10.0f, 5.0f)});
    Analyze();
    ASSERT_EQ(mTold.size(), 2u);
    EXPECT_EQ(mTold[1].second, Photo::kMsgSubjectHidden);
    EXPECT_EQ(subject.mbFlag, Subject::kFlagInFrame | Subject::kFlagWellFramed | Subject::kFlagReported);
}

TEST_F(VantorPhotoJudgeTest, ASubjectTooFarOrTooSmallIsNotJudged)
{
    Subject& small = AddBox(BXVector3(0.0f, 0.0f, 90.0f), 0.05f);
    Subject& far = AddBox(BXVector3(0.0f, 0.0f, 200.0f), 20.0f);
    Analyze();
    EXPECT_EQ(small.mbFlag & Subject::kFlagInFrame, 0);
    EXPECT_EQ(far.mbFlag & Subject::kFlagInFrame, 0);
    EXPECT_EQ(muiJudgeRays, 0u);
    EXPECT_EQ(Photo().GetPictureFlags(), 0);
    EXPECT_EQ(Photo().GetBestChallenge(), nullptr);
}

TEST_F(VantorPhotoJudgeTest, ZoneSubjects)
{
    const std::vector<BUVector3> square = {BUVector3(-0.5f, 0.0f, -0.5f), BUVector3(0.5f, 0.0f, -0.5f),
                                           BUVector3(0.5f, 0.0f, 0.5f), BUVector3(-0.5f, 0.0f, 0.5f)};
    Subject& zone = AddZone(BXVector3(0.0f, -0.5f, 10.0f), square);
    // More than 4 outline points: only the first 4 are read.
    std::vector<BUVector3> many = square;
    many.resize(12, BUVector3(0.0f, 0.0f, 0.0f));
    Subject& crowded = AddZone(BXVector3(3.0f, -0.5f, 10.0f), many);
    // No points: never near, never in frame.
    Subject& empty = AddZone(BXVector3(0.0f, 0.0f, 5.0f), {});
    // Two points: in frame, but nothing to test on it.
    Subject& line = AddZone(BXVector3(-3.0f, -0.5f, 10.0f), {BUVector3(-0.5f, 0.0f, 0.0f), BUVector3(0.5f, 0.0f, 0.0f)});
    Analyze();
    EXPECT_EQ(zone.mbFlag, kAllFlags);
    EXPECT_FLOAT_EQ(zone.mfVisibility, 1.0f);
    EXPECT_EQ(crowded.mbFlag, kAllFlags);
    EXPECT_EQ(empty.mbFlag, 0);
    EXPECT_EQ(empty.mafFrame[4], FLT_MAX);
    EXPECT_NE(line.mbFlag & Subject::kFlagInFrame, 0);
    EXPECT_FLOAT_EQ(line.mfVisibility, 0.0f);
    EXPECT_EQ(Photo().GetFrameSubjects().GetCount(), 2u);
}

TEST_F(VantorPhotoJudgeTest, ChallengeScoring)
{
    Subject& a = AddBox(BXVector3(0.0f, 0.0f, 10.0f), 0.5f);
    Subject& b = AddBox(BXVector3(2.0f, 0.0f, 10.0f), 0.5f);
    const GameObjHandle absent = Plain()->GetHandle();
    // Two rules, one met, without require-all: met, score the largest.
    PhotoChallengeData& one = AddChallenge(1, {Rule({a.mhSubject}), Rule({absent})}, false);
    // The same with require-all: not met, score the sum.
    PhotoChallengeData& both = AddChallenge(2, {Rule({a.mhSubject}), Rule({absent})}, true);
    // A by identity and again by type: it counts twice.
    PhotoChallengeData& twice = AddChallenge(3, {Rule({a.mhSubject}, PC::KIND_PROP, 1)}, false);
    // Two of a kind, require-all: the score is the sum over rules.
    PhotoChallengeData& kinds =
        AddChallenge(4, {Rule({}, PC::KIND_PROP, 2), Rule({b.mhSubject})}, true);
    // Lowered challenges are not judged.
    PhotoChallengeData& lowered = AddChallenge(5, {Rule({a.mhSubject})}, false);
    lowered.mbFlag9 = 0;
    lowered.muiScore = 99;
    Activate();
    Analyze();

    struct Expect {
        const PhotoChallengeData& challenge;
        bool completed;
        uint32_t score;
        uint32_t totalRequired;
    };
    const Expect expected[] = {
        {one, true, 1, 0},
        {both, false, 1, 2},
        {twice, true, 2, 0},
        {kinds, true, 3, 3},
        {lowered, false, 99, 0},
    };
    for (const Expect& e : expected) {
        EXPECT_EQ(e.challenge.mbCompleted != 0, e.completed) << e.challenge.muiId;
        EXPECT_EQ(e.challenge.muiScore, e.score) << e.challenge.muiId;
        EXPECT_EQ(e.challenge.muiTotalRequired, e.totalRequired) << e.challenge.muiId;
    }
    EXPECT_EQ(twice.mRules[0].muiMatched, 2u);
    EXPECT_EQ(Photo().GetBestScore(), 3u);
    // The best: the met challenge with the best score.
    ASSERT_EQ(Photo().GetBestChallenge(), &kinds);
    // Its frame covers both subjects; both are fully visible, but together
    // they are too narrow to count as well framed.
    EXPECT_EQ(kinds.mFrameSubjects.GetCount(), 3u);
    EXPECT_FLOAT_EQ(Photo().GetPictureFrame()[0], a.mafFrame[0]);
    EXPECT_FLOAT_EQ(Photo().GetPictureFrame()[2], b.mafFrame[2]);
    EXPECT_EQ(kinds.mpSingleSubject, nullptr);
    EXPECT_EQ(Photo().GetPictureFlags(), Photo::kPictureSized | Photo::kPictureAllVisible);
}

TEST_F(VantorPhotoJudgeTest, ASingleSubjectChallengeTakesThatSubjectsFlags)
{
    Subject& a = AddBox(BXVector3(0.0f, 0.0f, 10.0f), 0.5f, PC::KIND_PROP, 0.6f);
    AddBox(BXVector3(2.0f, 0.0f, 10.0f), 0.5f, PC::KIND_PROP, 0.6f);
    PhotoChallengeData& challenge = AddChallenge(1, {Rule({}, PC::KIND_PROP, 1)}, false);
    Activate();
    Analyze();
    ASSERT_EQ(Photo().GetBestChallenge(), &challenge);
    // The nearest to the centre of the two that match.
    EXPECT_EQ(challenge.mpSingleSubject, &a);
    EXPECT_EQ(Photo().GetPictureFlags(), kAllFlags);
    EXPECT_FLOAT_EQ(Photo().GetPictureFrame()[2], a.mafFrame[2]);

    // Half hidden: its flags, so the picture no longer meets the challenge.
    mWalls.push_back({BXVector3(-10.0f, -10.0f, 4.0f), BXVector3(0.0f, 10.0f, 5.0f)});
    Analyze();
    EXPECT_EQ(challenge.mpSingleSubject, &a);
    EXPECT_EQ(Photo().GetPictureFlags(), Subject::kFlagInFrame | Subject::kFlagWellFramed);
}

TEST_F(VantorPhotoJudgeTest, RuleOptionsFilterTypeMatches)
{
    Subject& a = AddBox(BXVector3(0.0f, 0.0f, 10.0f), 0.5f);
    PhotoChallengeRule facing = Rule({}, PC::KIND_PROP, 1);
    // The subject faces along +z, as the lens does: it faces away.
    facing.mauiOptions[PC::OPTION_FACING] = 1;
    PhotoChallengeData& towards = AddChallenge(1, {facing}, false);
    facing.mauiOptions[PC::OPTION_FACING] = 2;
    PhotoChallengeData& away = AddChallenge(2, {facing}, false);
    PhotoChallengeRule named = Rule({}, PC::KIND_PROP, 1);
    named.mauiOptions[PC::OPTION_PROP_VALUE] = 0x1234;
    PhotoChallengeData& geometry = AddChallenge(3, {named}, false);
    Activate();
    Analyze();
    EXPECT_EQ(towards.mbCompleted, 0);
    EXPECT_EQ(away.mbCompleted, 1);
    // A plain object has no geometry, so no name matches.
    EXPECT_EQ(geometry.mbCompleted, 0);
    EXPECT_EQ(a.mbFlag, kAllFlags);
}

// The camera turns from left to right past a box and a zone while one
// challenge needs both: the per-frame flags of each subject and of the
// picture, and whether the challenge is met, as a golden trace.
TEST_F(VantorPhotoJudgeTest, FlagsWhileTheCameraTurnsPastABoxAndAZone)
{
    Subject& box = AddBox(BXVector3(0.0f, 0.0f, 10.0f), 0.5f);
    const std::vector<BUVector3> square = {BUVector3(-0.5f, 0.0f, -0.5f), BUVector3(0.5f, 0.0f, -0.5f),
                                           BUVector3(0.5f, 0.0f, 0.5f), BUVector3(-0.5f, 0.0f, 0.5f)};
    Subject& zone = AddZone(BXVector3(3.0f, -0.5f, 10.0f), square);
    PhotoChallengeData& challenge = AddChallenge(1, {Rule({box.mhSubject}), Rule({zone.mhSubject})}, true);
    Activate();
    const GameObjHandle lens = PlayerData::smPlayerInfo.mahCameras[PLAYERDATA_CAMLENSE_DEFAULT];
    struct Frame {
        int yawDegrees;
        uint8_t box;
        uint8_t zone;
        uint8_t picture;
        bool met;
    };
    constexpr uint8_t kIn = Subject::kFlagInFrame;
    constexpr uint8_t kInWell = Subject::kFlagInFrame | Subject::kFlagWellFramed;
    // A subject wholly off one side keeps a frame clamped at that edge, so
    // it counts as in frame, but none of it is visible. At 30 degrees the
    // box is a fifth visible: the challenge's rules are met, but the
    // picture does not show every subject fully.
    const Frame golden[] = {
        {-40, kInWell, kIn, 0, false},
        {-30, kInWell, kInWell, 0, false},
        {-20, kAllFlags, kInWell, 0, false},
        {-10, kAllFlags, kAllFlags, kAllFlags, true},
        {0, kAllFlags, kAllFlags, kAllFlags, true},
        {10, kAllFlags, kAllFlags, kAllFlags, true},
        {20, kAllFlags, kAllFlags, kAllFlags, true},
        {30, kInWell, kAllFlags, kInWell, true},
        {40, kInWell, kAllFlags, 0, false},
        {50, kInWell, kInWell, 0, false},
    };
    for (const Frame& f : golden) {
        const float yaw = static_cast<float>(f.yawDegrees) * 0.017453292f;
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(std::sin(yaw), 0.0f, std::cos(yaw));
        const BUVector3 origin(0.0f, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(lens, nullptr, &up, &at, &origin);
        Analyze();
        EXPECT_EQ(box.mbFlag & kAllFlags, f.box) << f.yawDegrees;
        EXPECT_EQ(zone.mbFlag & kAllFlags, f.zone) << f.yawDegrees;
        EXPECT_EQ(Photo().GetPictureFlags(), f.picture) << f.yawDegrees;
        EXPECT_EQ(Photo().GetBestChallenge() == &challenge, f.met) << f.yawDegrees;
        EXPECT_EQ(challenge.mbCompleted != 0, f.met) << f.yawDegrees;
    }
}

} // namespace VantorPhotoJudgeTest_cpp
