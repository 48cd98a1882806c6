// The web-shot target list: registration (cap, duplicates, unordered
// removal, deferral while objects are built) and the choice of the best
// targets by priority, wanted target, screen, cone, score and line of sight.
#include "Gamelogic/BaseGameplay/Objects/WebshotTargetModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"
#include "support/EngineFamilies.h"

namespace WebshotTargetModuleTest_cpp {

namespace {

using WTM = WebshotTargetModule;
using Info = WTM::WebshotTargetInfo;

// The selection table places targets on both sides of this: 15 away is in range, 21 and 25 are
// not.
constexpr float kRange = 20.0f;
// In radians, about 45 degrees to each side of the aim. A target at (3, 0, 10) is some 17 degrees
// off and inside, one at (10, 0, 5) some 63 degrees off and outside.
constexpr float kHalfAngle = 0.7853982f;
constexpr float kScoreTolerance = 1e-4f;
// Capacity of the array Best fills, so no test may ask for more entries than this.
constexpr unsigned int kMaxEntries = 4;

// What a fixture target answers: its aiming point, its priority and the
// height of its line-of-sight point.
struct FakeTarget {
    BXVector3 point;
    int32_t priority = WTM::kDefaultPriority;
    // Added to the aiming point's y for the sight ray only: a point at (0, 0, 8) with height 6 is
    // looked at as (0, 6, 8).
    float height = 0.0f;
};

struct Posted {
    GameObjHandle to;
    uint32_t id;
    // Stays kNoGameObjHandle when the posted data is not the size of a handle.
    GameObjHandle payload;
};

// Replaces the logic, physics and camera tables with fakes that reach the running fixture through
// Current(). A target is no real object, just a handle in mTargets. The module learns about it by
// sending messages, which Answer serves from that map.
class WebshotTargetModuleTest : public ::testing::Test {
public:
    static WebshotTargetModuleTest*& Current()
    {
        static WebshotTargetModuleTest* current = nullptr;
        return current;
    }

protected:
    EngineFamilies mFamilies;

    void SetUp() override
    {
        Current() = this;
        // The list is static and outlives each test, so it is emptied here and again in TearDown.
        WTM::smTargetList.Clear();
        // FillNotInit comes before the assignments in all three tables, so it cannot overwrite a
        // fake.
        mLogic.FillNotInit();
        mLogic.SendMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, void* data) -> uint32_t {
            return Current()->Answer(to, id, data);
        };
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, const void* data, uint32_t length,
                                EngineStates_e) {
            GameObjHandle payload = kNoGameObjHandle;
            if (length == sizeof(payload))
                std::memcpy(&payload, data, sizeof(payload));
            Current()->mPosted.push_back({to, id, payload});
        };
        // Lets a test switch the module between changing its list directly and posting the change
        // for later.
        mLogic.IsInConstructor = []() -> bool { return Current()->mbConstructing; };
        mPhysic.FillNotInit();
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut&) -> unsigned int {
            Current()->mRays.push_back(in);
            // Models a wall at a fixed distance in every direction: a ray hits once it is long
            // enough to reach it. With the wall at 9.5, a 9-unit ray passes; with it at 0.8, the
            // same ray is blocked.
            const float length = std::sqrt(BXVector3(in.rayVector).SquaredLength());
            return length >= Current()->mfWallDistance ? 1u : 0u;
        };
        // A screen whose height is the world's first ten units and whose
        // depth is measured from z = 3.
        mCamera.FillNotInit();
        mCamera.WorldToScreen = [](GameObjHandle, GetObjParams*, const BUVector3& point, uint32_t, BUVector3& out) {
            // A y of 12 gives 1.2 and a y of -1 gives -0.1, both off the screen, and a z of 2
            // gives depth -1, behind the camera. The x is always the centre, so no test can leave
            // the screen sideways.
            out = BUVector3(0.5f, point.y / 10.0f, point.z - 3.0f);
        };
        mpSavedLogic = gpAPILogic;
        mpSavedPhysic = gpAPIPhysic;
        mpSavedCamera = gpAPICamera;
        gpAPILogic = &mLogic;
        gpAPIPhysic = &mPhysic;
        gpAPICamera = &mCamera;
    }

    void TearDown() override
    {
        WTM::smTargetList.Clear();
        gpAPILogic = mpSavedLogic;
        gpAPIPhysic = mpSavedPhysic;
        gpAPICamera = mpSavedCamera;
        Current() = nullptr;
    }

    // Returns 1 when the message was answered. An unknown handle or message returns 0 and leaves
    // data untouched.
    uint32_t Answer(GameObjHandle to, uint32_t id, void* data)
    {
        const auto found = mTargets.find(to);
        if (found == mTargets.end())
            return 0;
        const FakeTarget& target = found->second;
        switch (id) {
        case WTM::kMsgGetAimPoint:
            static_cast<PositionHelper*>(data)->Init(target.point);
            return 1;
        case WTM::kMsgGetPriority:
            std::memcpy(data, &target.priority, sizeof(target.priority));
            return 1;
        case WTM::kMsgGetSightHeight:
            std::memcpy(data, &target.height, sizeof(target.height));
            return 1;
        default:
            return 0;
        }
    }

    // Handles keep counting up and old targets stay in the map, so a row that clears the module's
    // list never reuses the handle of an earlier row.
    GameObjHandle Add(const FakeTarget& target)
    {
        const GameObjHandle handle = mhNext++;
        mTargets[handle] = target;
        WTM::RegisterTarget(handle);
        return handle;
    }

    // The hero at the origin aiming along +z; the entries want `wanted`.
    std::vector<GameObjHandle> Best(unsigned int entries, bool onScreen = false,
                                    std::vector<GameObjHandle> wanted = {}, float halfAngle = kHalfAngle,
                                    const BXVector3& aim = BXVector3(0.0f, 0.0f, 1.0f))
    {
        StaticArray<Info, kMaxEntries> infos;
        for (unsigned int i = 0; i < entries; ++i) {
            Info info;
            // A marker that is no target's handle, so an entry the module fails to write shows up
            // in the result instead of passing for an empty one.
            info.mhTarget = 0x5EED;
            // Entries past the end of wanted ask for no particular target.
            info.mhWantedTarget = i < wanted.size() ? wanted[i] : kNoGameObjHandle;
            infos.PushBack(info);
        }
        const BXVector3 origin(0.0f, 0.0f, 0.0f);
        WTM::GetBestTarget(infos, origin, origin, aim, kRange, halfAngle, onScreen, false);
        std::vector<GameObjHandle> out;
        for (const Info& info : infos)
            out.push_back(info.mhTarget);
        return out;
    }

    // Drops the empty entries and the order, because the table checks which targets are chosen and
    // not which entry holds them.
    static std::set<GameObjHandle> Chosen(const std::vector<GameObjHandle>& handles)
    {
        std::set<GameObjHandle> chosen(handles.begin(), handles.end());
        chosen.erase(kNoGameObjHandle);
        return chosen;
    }

    // Keeps the stored order, which the removal test depends on.
    std::vector<GameObjHandle> List() const { return {WTM::smTargetList.begin(), WTM::smTargetList.end()}; }

    APILogic mLogic{};
    APIPhysic mPhysic{};
    APICamera mCamera{};
    APILogic* mpSavedLogic = nullptr;
    APIPhysic* mpSavedPhysic = nullptr;
    APICamera* mpSavedCamera = nullptr;
    std::map<GameObjHandle, FakeTarget> mTargets;
    std::vector<Posted> mPosted;
    std::vector<PSRayIntersectionIn> mRays;
    GameObjHandle mhNext = 0x100;
    bool mbConstructing = false;
    // Far longer than any ray within kRange, so by default nothing blocks the view.
    float mfWallDistance = 1e9f;
};

// Each row registers its own targets, turns its indices into handles and compares the chosen
// targets as a set.
TEST_F(WebshotTargetModuleTest, SelectionTable)
{
    struct Case {
        const char* name;
        std::vector<FakeTarget> targets;
        unsigned int entries;
        bool onScreen;
        // Indices into targets wanted by the entries, in entry order.
        std::vector<unsigned int> wanted;
        std::set<unsigned int> expected;
    };
    // Targets that give only a point have the default priority, and the rows rely on 3 being below
    // it and 5 above. In the first row the target at (3, 0, 10) loses to the one at (0, 0, 15)
    // although it is nearer, so being straight ahead counts for more there than distance.
    const Case cases[] = {
        {"two best of three equal priorities",
         {{{0, 0, 5}}, {{3, 0, 10}}, {{0, 0, 15}}},
         2,
         false,
         {},
         {0, 2}},
        {"a higher priority beats better scores",
         {{{0, 0, 5}}, {{3, 0, 10}, 5}, {{0, 0, 15}}},
         1,
         false,
         {},
         {1}},
        {"a lower priority is never taken over a default one",
         {{{0, 0, 5}, 3}, {{3, 0, 10}}},
         1,
         false,
         {},
         {1}},
        {"a wanted target behind the hero in range is kept",
         {{{0, 0, -5}}, {{0, 0, 5}}},
         1,
         false,
         {0},
         {0}},
        {"a wanted target out of range is not",
         {{{0, 0, -25}}, {{0, 0, 5}}},
         1,
         false,
         {0},
         {1}},
        {"out of range, behind and outside the cone are skipped",
         {{{0, 0, 21}}, {{0, 0, -5}}, {{10, 0, 5}}},
         3,
         false,
         {},
         {}},
        {"on screen: behind the camera, above and below the screen are skipped",
         {{{0, 0, 2}}, {{0, 12, 10}}, {{0, -1, 10}}, {{0, 5, 10}}},
         4,
         true,
         {},
         {3}},
        {"off screen targets count without the screen test",
         {{{0, 0, 2}}, {{0, 12, 10}}},
         2,
         false,
         {},
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the targets of earlier rows would compete in this one.
        WTM::smTargetList.Clear();
        std::vector<GameObjHandle> handles;
        for (const FakeTarget& t : c.targets)
            handles.push_back(Add(t));
        std::vector<GameObjHandle> wanted;
        for (unsigned int index : c.wanted)
            wanted.push_back(handles[index]);
        std::set<GameObjHandle> expected;
        for (unsigned int index : c.expected)
            expected.insert(handles[index]);
        const std::vector<GameObjHandle> result = Best(c.entries, c.onScreen, wanted);
        // The number of entries never changes: those without a target are set to kNoGameObjHandle,
        // as in the row that expects none of its three.
        EXPECT_EQ(result.size(), c.entries);
        EXPECT_EQ(Chosen(result), expected);
    }
}

TEST_F(WebshotTargetModuleTest, EmptyListClearsEveryEntry)
{
    // Both entries start with the marker handle, so this shows that they are written even when
    // there is nothing to choose from.
    EXPECT_EQ(Best(2), (std::vector<GameObjHandle>{kNoGameObjHandle, kNoGameObjHandle}));
}

TEST_F(WebshotTargetModuleTest, WantedTargetOutranksEveryScoredTarget)
{
    // The wanted target, placed with the best score, is not replaced by a
    // target straight ahead at the origin's distance.
    const GameObjHandle wanted = Add({{0, 0, -5}});
    Add({{0, 0, 0.01f}});
    // The wanted target lies behind the hero, where one that nobody wants would be skipped.
    EXPECT_EQ(Best(1, false, {wanted}), std::vector<GameObjHandle>{wanted});
}

// Checks that the cone comparison includes its edge, which takes an angle whose cosine equals the
// target's direction to the last bit.
TEST_F(WebshotTargetModuleTest, TargetExactlyOnTheConeEdgeIsKept)
{
    // The target's horizontal direction, as the choice computes it.
    const BXVector3 point(6.0f, 0.0f, 8.0f);
    BXVector3 h = point;
    h.Normalize();
    // The aim is +z, so the cosine of the angle to the target is just the z of its unit direction,
    // here about 0.8.
    const float edge = h.z;
    // The half angle whose cosine is exactly the direction's.
    float halfAngle = std::acos(edge);
    // The cosine of an arc cosine may be off by a rounding step, so the angle is moved one float
    // at a time. Cosine falls as the angle grows, so a cosine that is too large needs a wider
    // angle.
    for (int step = 0; step < 64 && std::cos(halfAngle) != edge; ++step)
        halfAngle = std::nextafter(halfAngle, std::cos(halfAngle) > edge ? 4.0f : 0.0f);
    // The search is bounded and might end without a match, and then the check below would not be
    // testing the edge.
    ASSERT_EQ(std::cos(halfAngle), edge);
    const GameObjHandle target = Add({point});
    EXPECT_EQ(Best(1, false, {}, halfAngle), std::vector<GameObjHandle>{target});
    float narrower = halfAngle;
    // Neighbouring angles can round to the same cosine, so one step may not be enough to put the
    // target outside.
    while (std::cos(narrower) <= edge)
        narrower = std::nextafter(narrower, 0.0f);
    EXPECT_EQ(Best(1, false, {}, narrower), std::vector<GameObjHandle>{kNoGameObjHandle});
}

// The ray ends one unit before the target so that it does not hit the target itself, but is never
// shorter than 0.5.
TEST_F(WebshotTargetModuleTest, SightRayStopsShortOfTheTargetButNotUnderHalfAUnit)
{
    struct Case {
        float distance;
        float height;
        float wall;
        float rayLength;
        bool chosen;
    };
    // At 1.2 the ray would be 0.2 long and is raised to 0.5, which stays short of the wall at 0.8.
    // At 10 it is 9 long, so a wall at 0.8 blocks it, while one at 9.5 stands beyond its end and
    // does not count.
    const Case cases[] = {
        {1.2f, 0.0f, 0.8f, 0.5f, true},
        {10.0f, 0.0f, 0.8f, 9.0f, false},
        {10.0f, 0.0f, 9.5f, 9.0f, true},
        // The height lifts the aimed point to (0, 6, 8): 10 away, a 9-unit ray.
        {8.0f, 6.0f, 1e9f, 9.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        WTM::smTargetList.Clear();
        // Rays pile up over the rows, and the checks below look at this row's single ray.
        mRays.clear();
        mfWallDistance = c.wall;
        const GameObjHandle target = Add({{0, 0, c.distance}, WTM::kDefaultPriority, c.height});
        EXPECT_EQ(Best(1), std::vector<GameObjHandle>{c.chosen ? target : kNoGameObjHandle});
        ASSERT_EQ(mRays.size(), 1u);
        const PSRayIntersectionIn& ray = mRays[0];
        EXPECT_NEAR(std::sqrt(BXVector3(ray.rayVector).SquaredLength()), c.rayLength, kScoreTolerance);
        // Compares the slope of the ray with height over distance, multiplied out to avoid a
        // division. In the last row the ray is (0, 5.4, 7.2), and 5.4 * 8 equals 7.2 * 6.
        EXPECT_NEAR(ray.rayVector.y * c.distance, ray.rayVector.z * c.height, kScoreTolerance);
        // From here on the checks pin the fixed settings of the query; an exact comparison works
        // because 0.25 has no rounding in a float.
        EXPECT_EQ(ray.radius, 0.25f);
        EXPECT_EQ(ray.flags, 64u);
        EXPECT_EQ(ray.objectMask, 1u);
        EXPECT_EQ(ray.environmentMask, 128u);
        EXPECT_EQ(ray.ignoredObject, PSRayIntersectionIn::kNoObject);
    }
}

TEST_F(WebshotTargetModuleTest, NoRayForATargetThatCannotEnterTheKeptEntries)
{
    Add({{0, 0, 5}, 6});
    Add({{0, 0, 10}});
    mRays.clear();
    // With a single entry, the target of priority 6 fills it and leaves no room for a lower one.
    Best(1);
    // The second target's priority is below the kept one's: no ray is cast.
    EXPECT_EQ(mRays.size(), 1u);
}

TEST_F(WebshotTargetModuleTest, ListRefusesThe129thAndDuplicatesAndRemovesUnordered)
{
    for (GameObjHandle h = 1; h <= WTM::kMaxTargets; ++h)
        WTM::RegisterTarget(h);
    EXPECT_EQ(WTM::smTargetList.GetCount(), WTM::kMaxTargets);
    WTM::RegisterTarget(WTM::kMaxTargets + 1);
    EXPECT_EQ(WTM::smTargetList.GetCount(), WTM::kMaxTargets);
    // The refused handle did not push out the last one accepted.
    EXPECT_EQ(List().back(), WTM::kMaxTargets);

    WTM::smTargetList.Clear();
    WTM::RegisterTarget(1);
    WTM::RegisterTarget(2);
    WTM::RegisterTarget(3);
    WTM::RegisterTarget(4);
    // Registering a handle again neither adds a second copy nor moves the first.
    WTM::RegisterTarget(2);
    EXPECT_EQ(List(), (std::vector<GameObjHandle>{1, 2, 3, 4}));
    WTM::UnregisterTarget(2);
    // The last handle moves into the gap: 4 takes the place of 2, and 3 stays where it was. Code
    // that walks the list must not rely on registration order.
    EXPECT_EQ(List(), (std::vector<GameObjHandle>{1, 4, 3}));
    WTM::UnregisterTarget(9);
    EXPECT_EQ(List(), (std::vector<GameObjHandle>{1, 4, 3}));
}

// While an object is being built the module only posts its changes, and the list stays as it was
// until the message is handled.
TEST_F(WebshotTargetModuleTest, ChangesWhileConstructingArePostedAndTakeEffectWhenHandled)
{
    mbConstructing = true;
    WTM::RegisterTarget(7);
    WTM::UnregisterTarget(8);
    EXPECT_TRUE(List().empty());
    ASSERT_EQ(mPosted.size(), 2u);
    EXPECT_EQ(mPosted[0].id, WTM::kMsgRegisterTarget);
    EXPECT_EQ(mPosted[0].payload, 7u);
    EXPECT_EQ(mPosted[1].id, WTM::kMsgUnregisterTarget);
    // The post goes to the calling object, and the target travels as the payload.
    EXPECT_EQ(mPosted[1].to, WTM::kCallingObject);
    EXPECT_EQ(mPosted[1].payload, 8u);

    // The flush delivers the posts to the object's module.
    mbConstructing = false;
    WTM module;
    GameObjHandle handle = 7;
    EXPECT_EQ(module.HandleMessage(WTM::kMsgRegisterTarget, &handle), 1u);
    // The return value says that the message was handled, not that the list changed: the repeat
    // also gives 1, yet the list holds 7 once.
    EXPECT_EQ(module.HandleMessage(WTM::kMsgRegisterTarget, &handle), 1u);
    EXPECT_EQ(List(), std::vector<GameObjHandle>{7});
    EXPECT_EQ(module.HandleMessage(WTM::kMsgUnregisterTarget, &handle), 1u);
    EXPECT_TRUE(List().empty());
    // The priority question is for targets to answer, so the module reports it as not handled.
    EXPECT_EQ(module.HandleMessage(WTM::kMsgGetPriority, &handle), 0u);
}

} // namespace

} // namespace WebshotTargetModuleTest_cpp
