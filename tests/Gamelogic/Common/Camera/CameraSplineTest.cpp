// The spline camera: path data parsing (valid, truncated, overrunning
// counts), the trapezoidal ease, key lookups at and beyond the ends and with
// equal key distances, and the guide point's strafe across a straight guide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "BoneCameraRig.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Gamelogic/Common/Camera/CameraSpline.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace CameraSplineTest_cpp {

namespace {

TEST(CameraSplineEaseTest, TrapezoidalEaseTable)
{
    struct Case {
        float s, ease, expected;
    };
    const Case cases[] = {
        {0.3f, 0.0f, 0.3f},                                  // no ease: linear
        {0.0f, 0.5f, 0.0f},        {0.1f, 0.5f, 0.0266667f}, // accelerating: s^2 / (2c(1-c)), c = 0.25
        {0.25f, 0.5f, 0.1666667f},                           // constant speed from c on
        {0.5f, 0.5f, 0.5f},        {0.9f, 0.5f, 0.9733333f}, // braking
        {1.0f, 0.5f, 1.0f},                                  // reaches 1 exactly
        {1.0f, 1.0f, 1.0f},        {0.5f, 1.0f, 0.5f},       {-0.5f, 0.5f, 0.0f}, // clamped
        {1.5f, 0.5f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CameraSpline::Ease(c.s, c.ease), c.expected, 1e-5f) << c.s << " ease " << c.ease;
    // Braking must mirror acceleration, so the eased values at s and 1 - s add up to 1. With ease
    // 0.6, c is 0.3: 0.125 gives 0.0372 and 0.875 gives 0.9628. The step 0.125 is exact in binary,
    // so the loop does reach s = 1.
    for (float s = 0.0f; s <= 1.0f; s += 0.125f)
        EXPECT_NEAR(CameraSpline::Ease(s, 0.6f) + CameraSpline::Ease(1.0f - s, 0.6f), 1.0f, 1e-5f);
}

// A camera key without its orientation, which PathData fills in as identity. The offset is added
// to the guide point, not to the hero's position.
struct KeyDesc {
    float distance;
    BXVector3 offset;
};
// Limits for how far the guide point may leave the spline at this distance, X sideways and Y along
// the key's up vector.
struct StrafeDesc {
    float distance;
    float minX, minY, maxX, maxY;
};

// Appends the four bytes in host order. Going through memcpy keeps it valid at an unaligned
// position in the buffer.
void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void PutF(std::vector<unsigned char>& out, float v)
{
    unsigned char b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Path data with identity orientations and strafe keys with up +Y.
std::vector<unsigned char> PathData(const std::vector<KeyDesc>& keys, const std::vector<StrafeDesc>& strafe)
{
    std::vector<unsigned char> out;
    // The count comes first and the keys follow without padding, so the bytes of two camera keys
    // and one strafe key add up to 4 + 2 * 52 + 4 + 32 = 144.
    PutU32(out, static_cast<uint32_t>(keys.size()));
    for (const KeyDesc& k : keys) {
        // Thirteen floats, 52 bytes: distance, offset and the nine matrix elements. The truncated
        // cases cut at offsets based on this size, so a change to the layout must change them too.
        for (float f :
             {k.distance, k.offset.x, k.offset.y, k.offset.z, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            PutF(out, f);
    }
    // Written even when there are no strafe keys, because data that ends right after the camera
    // keys is refused as a whole.
    PutU32(out, static_cast<uint32_t>(strafe.size()));
    // Eight floats, 32 bytes: distance, up vector, then the minimum pair before the maximum pair.
    for (const StrafeDesc& s : strafe)
        for (float f : {s.distance, 0.0f, 1.0f, 0.0f, s.minX, s.minY, s.maxX, s.maxY})
            PutF(out, f);
    return out;
}

constexpr uint32_t kGuideName = 0x5A11E001;
constexpr float kGuideLength = 20.0f;

// Polyline spline stand-in: one straight segment from the origin along +Z.
class CameraSplineTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        ClearArgs();
        // No anchor and no path resource by default, so the tests feed LoadBin by hand. A test
        // that wants a path resource overrides the argument before it calls Make.
        U(CameraSpline::kArgAnchor, kNoName);
        U(CameraSpline::kArgPathData, kNoName);
        U(CameraSpline::kArgGuideSpline, kGuideName);
        mPreviousSpline = gpAPIBSpline;
        // Starts from a copy of the installed table, so entries not replaced below keep their
        // behaviour. The lambdas capture nothing and can use kGuideLength because it is a
        // namespace constant.
        mSpline = gpAPIBSpline != nullptr ? *gpAPIBSpline : APIBSpline{};
        mSpline.GetLength = [](GameObjHandle, GetObjParams*) -> float { return kGuideLength; };
        mSpline.GetNearestPoint = [](GameObjHandle, GetObjParams*, unsigned int, const BUVector3& point,
                                     BUVector3* nearest, BUVector3* tangent) -> float {
            // Clamps to the segment and ignores x and y, so a hero at (3, 2, 10) has its nearest
            // point at (0, 0, 10). The return value is a fraction of the length, here 10 / 20 =
            // 0.5, not a distance.
            const float z = std::fmin(std::fmax(point.z, 0.0f), kGuideLength);
            if (nearest != nullptr)
                *nearest = BUVector3(0.0f, 0.0f, z);
            if (tangent != nullptr)
                *tangent = BUVector3(0.0f, 0.0f, 1.0f);
            return z / kGuideLength;
        };
        mSpline.GetPosAtDistance = [](GameObjHandle, GetObjParams*, float distance, BUVector3* pos, BUVector3* dir,
                                      BSplineCursor*) {
            if (pos != nullptr)
                *pos = BUVector3(0.0f, 0.0f, distance);
            if (dir != nullptr)
                *dir = BUVector3(0.0f, 0.0f, 1.0f);
        };
        gpAPIBSpline = &mSpline;
        // The guide argument holds a name, so an object with that name has to exist for the camera
        // to find its spline.
        Plain(GAMEOBJ_SPLINE, kGuideName);
    }

    void TearDown() override
    {
        // The global points into this fixture, so it must be put back before the fixture is
        // destroyed.
        gpAPIBSpline = mPreviousSpline;
        BoneCameraRig::TearDown();
    }

    CameraSpline* Make()
    {
        auto* camera = Build<CameraSpline>("CameraSpline");
        // Keeps the object of the latest camera. A test that calls Make repeatedly therefore reads
        // positions from the newest one through mCamera.
        mCamera = mObject;
        return camera;
    }

    APIBSpline mSpline{};
    APIBSpline* mPreviousSpline = nullptr;
    GOGameObj* mCamera = nullptr;
};

// Camera keys are taken all or none, and so are strafe keys. A bad strafe section costs the strafe
// keys alone, while a missing strafe count costs the camera keys as well.
TEST_F(CameraSplineTest, PathDataIsRefusedWhenItsCountsDoNotFit)
{
    const std::vector<KeyDesc> two = {{0.0f, BXVector3(0, 1, 0)}, {10.0f, BXVector3(0, 2, 0)}};
    const std::vector<StrafeDesc> one = {{5.0f, -1, -1, 1, 1}};
    const std::vector<unsigned char> valid = PathData(two, one);
    std::vector<unsigned char> hugeCount = valid;
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(hugeCount.data(), &huge, 4);
    std::vector<unsigned char> hugeStrafe = valid;
    // The strafe count sits behind the first count and both camera keys, at byte 108. The check
    // must not be done in 32 bits: 112 + 0xFFFFFFFF * 32 would wrap to 80 and seem to fit into 144
    // bytes.
    std::memcpy(hugeStrafe.data() + 4 + 2 * CameraSpline::kKeyBytes, &huge, 4);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        uint32_t keys, strafe;
    };
    // The 60-byte case holds one whole key and part of the second, yet expects 0 keys rather than
    // 1.
    const Case cases[] = {
        {"valid", valid, 2, 1},
        {"strafe key cut", std::vector<unsigned char>(valid.begin(), valid.end() - 1), 2, 0},
        {"no strafe count", std::vector<unsigned char>(valid.begin(), valid.begin() + 4 + 2 * 52), 0, 0},
        {"camera key cut", std::vector<unsigned char>(valid.begin(), valid.begin() + 60), 0, 0},
        {"key count overruns", hugeCount, 0, 0},
        {"strafe count overruns", hugeStrafe, 2, 0},
        {"no camera keys", PathData({}, one), 0, 1},
        {"too short", std::vector<unsigned char>(4, 0), 0, 0},
    };
    auto* camera = Make();
    // One camera takes all cases in turn, so a refused load must also clear what the load before
    // it left: the second case has to drop the strafe key of the first.
    for (const Case& c : cases) {
        camera->LoadBin(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(camera->GetKeyCount(), c.keys) << c.name;
        EXPECT_EQ(camera->GetStrafeCount(), c.strafe) << c.name;
    }
    // A size without data must be refused before anything is read.
    camera->LoadBin(nullptr, 100);
    EXPECT_EQ(camera->GetKeyCount(), 0u);
}

TEST_F(CameraSplineTest, KeysHoldAtTheEndsAndBlendBetweenWithoutNaN)
{
    auto* camera = Make();
    const std::vector<unsigned char> data = PathData({{2.0f, BXVector3(0, 1, 0)},
                                                      {6.0f, BXVector3(0, 3, 0)},
                                                      {6.0f, BXVector3(0, 5, 0)},
                                                      {10.0f, BXVector3(0, 7, 0)}},
                                                     {});
    camera->LoadBin(data.data(), data.size());
    ASSERT_EQ(camera->GetKeyCount(), 4u);
    // The result is base plus the blended offset. The offsets have no x part, so x has to stay 1
    // at any distance.
    const BXVector3 base(1, 0, 0);
    struct Case {
        float distance, expectedY;
    };
    // At 4 the blend is (4 - 2) / (6 - 2) = 0.5, giving y = 2. At 6 the first of the equal pair
    // counts, and beyond it the second: at 8, halfway from 5 to 7 is 6.
    const Case cases[] = {
        {0.0f, 1.0f},                // before the first: first key
        {2.0f, 1.0f},  {4.0f, 2.0f}, // half way, no ease
        {6.0f, 3.0f},                // on the key
        {8.0f, 6.0f},                // past the equal pair: between the second of it and the last
        {50.0f, 7.0f},               // past the last: last key
    };
    for (const Case& c : cases) {
        BXVector3 pos;
        BXMatrix3 ori;
        camera->GetWantedCamPos(base, c.distance, &pos, &ori);
        EXPECT_NEAR(pos.x, 1.0f, 1e-5f) << c.distance;
        EXPECT_NEAR(pos.y, c.expectedY, 1e-5f) << c.distance;
        EXPECT_FALSE(std::isnan(ori.GetAt().z)) << c.distance;
    }
    // Equal neighbours at the lookup distance: the later key, no NaN.
    const std::vector<unsigned char> equal = PathData({{3.0f, BXVector3(0, 1, 0)}, {3.0f, BXVector3(0, 9, 0)}}, {});
    camera->LoadBin(equal.data(), equal.size());
    BXVector3 pos;
    // The orientation output is optional and may be null. The lookup lands on the shared distance
    // 3 and expects y = 1, the offset of the key listed first.
    camera->GetWantedCamPos(base, 3.0f, &pos, nullptr);
    EXPECT_NEAR(pos.y, 1.0f, 1e-5f);
    // Unsorted: the lookup takes the later key instead of dividing by a negative gap.
    const std::vector<unsigned char> unsorted = PathData({{5.0f, BXVector3(0, 1, 0)}, {1.0f, BXVector3(0, 9, 0)}}, {});
    camera->LoadBin(unsorted.data(), unsorted.size());
    camera->GetWantedCamPos(base, 3.0f, &pos, nullptr);
    EXPECT_FALSE(std::isnan(pos.y));
}

TEST_F(CameraSplineTest, GuidePointStrafesWithinItsLimits)
{
    struct Case {
        float limit;
        BXVector3 expected;
    };
    // Hero 3 to the side and 2 up of the guide at distance 10; key offset (0, 1, -4).
    const Case cases[] = {
        {0.0f, BXVector3(0, 1, 6)},  // no strafe: stays on the spline's path
        {1.0f, BXVector3(1, 2, 6)},  // limited to 1 each way
        {10.0f, BXVector3(3, 3, 6)}, // follows the hero
    };
    for (const Case& c : cases) {
        // Both ends carry the same offset and limits, so blending along the guide changes nothing
        // and the strafe limit alone decides the result.
        const std::vector<unsigned char> data =
            PathData({{0.0f, BXVector3(0, 1, -4)}, {20.0f, BXVector3(0, 1, -4)}},
                     {{0.0f, -c.limit, -c.limit, c.limit, c.limit}, {20.0f, -c.limit, -c.limit, c.limit, c.limit}});
        auto* camera = Make();
        camera->LoadBin(data.data(), data.size());
        Place(mHero, BXVector3(3, 2, 10), BXVector3(0, 0, 1));
        camera->UpdateActive(kDt);
        // Limit 1 moves the guide point from (0, 0, 10) to (1, 1, 10), and the offset (0, 1, -4)
        // then gives (1, 2, 6).
        const BXVector3 pos = PosOf(mCamera);
        // Compared without its sign, so the test does not fix which way the sideways axis points.
        EXPECT_NEAR(std::fabs(pos.x), c.expected.x, 1e-4f) << c.limit;
        EXPECT_NEAR(pos.y, c.expected.y, 1e-4f) << c.limit;
        EXPECT_NEAR(pos.z, c.expected.z, 1e-4f) << c.limit;
    }
}

TEST_F(CameraSplineTest, WithoutKeysTheObjectNeverMoves)
{
    auto* camera = Make();
    const std::vector<unsigned char> data = PathData({{0.0f, BXVector3(0, 1, -4)}}, {});
    // Removing 8 of the 60 bytes takes the strafe count and the last float of the key, so no key
    // is loaded.
    const std::vector<unsigned char> cut(data.begin(), data.end() - 8);
    camera->LoadBin(cut.data(), cut.size());
    Place(mCamera, BXVector3(7, 8, 9), BXVector3(1, 0, 0));
    // With its key the camera would go to (0, 1, 6), so staying at (7, 8, 9) shows that the update
    // left the object alone.
    Place(mHero, BXVector3(0, 0, 10), BXVector3(0, 0, 1));
    camera->UpdateActive(kDt);
    ExpectNear(PosOf(mCamera), BXVector3(7, 8, 9));
}

TEST_F(CameraSplineTest, ReactivationReloadsThePathData)
{
    constexpr uint32_t kPathName = 0x9A7D0001;
    // Static because the resource callbacks capture nothing and still have to see the current
    // bytes.
    static std::vector<unsigned char> sPath;
    sPath = PathData({{0.0f, BXVector3(0, 1, 0)}}, {});
    U(CameraSpline::kArgPathData, kPathName);
    mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
        return type == CM_RESOURCE_BINARY_DATA && crc == kPathName ? crc : kNoResourceHandle;
    };
    mResource.GetBinaryData = [](ResourceHandle, uint32_t* size) -> const void* {
        *size = static_cast<uint32_t>(sPath.size());
        return sPath.data();
    };
    auto* camera = Make();
    Place(mHero, BXVector3(0, 0, 10), BXVector3(0, 0, 1));
    camera->EnterActive();
    ASSERT_EQ(camera->GetKeyCount(), 1u);
    camera->UpdateActive(kDt);
    ExpectNear(PosOf(mCamera), BXVector3(0, 1, 10));
    // Replacing the vector can free the old buffer, so the second activation has to fetch the data
    // again. The new height 4 and the second key tell the two loads apart.
    sPath = PathData({{0.0f, BXVector3(0, 4, 0)}, {5.0f, BXVector3(0, 4, 0)}}, {});
    camera->EnterActive();
    EXPECT_EQ(camera->GetKeyCount(), 2u);
    camera->UpdateActive(kDt);
    ExpectNear(PosOf(mCamera), BXVector3(0, 4, 10));
    sPath.clear();
}

TEST_F(CameraSplineTest, AnswersItsGuideSpline)
{
    auto* camera = Make();
    GameObjHandle handle = kNoGameObjHandle;
    // The message writes the handle through its data pointer and returns 1 as the sign that it was
    // handled.
    EXPECT_EQ(camera->HandleMessage(CameraSpline::kMsgGetGuideSpline, &handle), 1u);
    EXPECT_NE(handle, kNoGameObjHandle);
    EXPECT_EQ(handle, camera->GetGuideSpline());
}

} // namespace

} // namespace CameraSplineTest_cpp
