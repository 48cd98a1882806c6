#include <deque>
#include <set>

#include <gtest/gtest.h>

#include "ArgRecord.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Gamelogic/BaseVantor/Manager/LedgeRunManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostParams.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"

namespace VantorMagnetismTest_cpp {

namespace {

// The hero's gathering of magnetism targets and its perch snap, on the
// fixture's hero high above the floor. A listed ledge spline is one point:
// its bounding sphere and nearest point.
class VantorMagnetismTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        LedgeRunManager::smhSplines.Clear();
        mpPreviousSpline = gpAPIBSpline;
        mSpline = *gpAPIBSpline;
        mSpline.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
            *centre = Test()->mLedgePoint;
            *radius = 0.0f;
        };
        mSpline.GetNearestPoint = [](GameObjHandle, GetObjParams*, unsigned int ignoreAxis, const BUVector3&,
                                     BUVector3* nearest, BUVector3*) {
            Test()->muiLastIgnoreAxis = ignoreAxis;
            *nearest = Test()->mLedgePoint;
            return 0.5f;
        };
        gpAPIBSpline = &mSpline;
        mpPreviousPackage = gpAPIPackage;
        mPackage = *gpAPIPackage;
        mPackage.IsActivated = [](uint32_t index) { return Test()->mActivePackages.count(index) != 0; };
        gpAPIPackage = &mPackage;
        ClearTables();
        mpHero = CreateHero();
        ActivateHero();
        PlaceHero(BXVector3(0.0f, 5.0f, 0.0f));
        // The body's centre of mass at the hero's position keeps the targets
        // below within 1 m, where no apex ray is cast.
        mBody.mCenterOfMass = BUVector3(0.0f, 0.0f, 0.0f);
    }

    void TearDown() override
    {
        LedgeRunManager::smhSplines.Clear();
        gpAPIBSpline = mpPreviousSpline;
        gpAPIPackage = mpPreviousPackage;
        ClearTables();
        VantorFixture::TearDown();
    }

    static VantorMagnetismTest* Test() { return static_cast<VantorMagnetismTest*>(Current()); }

    // The ledge-run manager lists one ledge spline whose nearest point is p.
    void Ledge(const BXVector3& p)
    {
        mLedgePoint = p;
        if (LedgeRunManager::smhSplines.IsEmpty())
            LedgeRunManager::smhSplines.PushBack(Plain()->GetHandle());
    }

    // The ghost manager's tables: table 0 its own, table n package n.
    static constexpr uint32_t kTables = 3;
    static constexpr uint32_t kTableCapacity = 8;

    void ClearTables()
    {
        WebRushGhostManager::smInteractivePackages.Clear();
        mBlocks.clear();
        for (uint32_t i = 0; i < kTables; ++i) {
            PackageInteractiveObject table;
            table.PackageId = i == 0 ? PackageInteractiveObject::kOwnPackage : i;
            table.Capacity = kTableCapacity;
            table.Items = mItems[i];
            WebRushGhostManager::smInteractivePackages.PushBack(table);
        }
    }

    // An object listed in the table with a ghost block of that land type.
    GameObjHandle Perchable(const BXVector3& pos, uint32_t table = 0, uint32_t landType = 7,
                            uint8_t flags = WebRushInteractiveObject::kInitialFlags)
    {
        GOGameObj* object = Plain();
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &pos);
        ArgRecord& block = mBlocks.emplace_back(WebRushGhostParams::kTypeId, WebRushGhostParams::kLandType + 4);
        block.Set<uint32_t>(WebRushGhostParams::kLandType, landType);
        PackageInteractiveObject& list = WebRushGhostManager::smInteractivePackages[table];
        WebRushInteractiveObject& entry = list.Items[list.Count++];
        entry.Reset();
        entry.Object = object->GetHandle();
        entry.Params = static_cast<const WebRushGhostParams*>(block.Args());
        entry.Flags = flags;
        return object->GetHandle();
    }

    bool Update(float dt, const BXVector3& dir, float magnitude)
    {
        bool steered = false;
        AsHero([&](Vantor& hero) { steered = hero.UpdateMagnetism(dt, dir, magnitude); });
        return steered;
    }

    // Another main module was asked for.
    bool Switching() const
    {
        const BaseObject* next = mpHero->GetNextModule(Vantor::kMainSlot);
        return next != nullptr && next != &mpHero->GetGroundMove();
    }

    Vantor* mpHero = nullptr;
    APIBSpline mSpline;
    APIBSpline* mpPreviousSpline = nullptr;
    APIPackage mPackage;
    APIPackage* mpPreviousPackage = nullptr;
    std::set<uint32_t> mActivePackages;
    WebRushInteractiveObject mItems[kTables][kTableCapacity];
    std::deque<ArgRecord> mBlocks;
    BXVector3 mLedgePoint;
    uint32_t muiLastIgnoreAxis = 0;
};

TEST_F(VantorMagnetismTest, GathersPerchableObjectsAndTheLedgePointInRange)
{
    const BXVector3 near(0.0f, 4.0f, 2.0f);
    Perchable(near);                         // taken
    Perchable(near, 0, 13);                  // land type 13: taken
    Perchable(near, 0, 5);                   // other land type
    Perchable(near, 0, 7, 0x2);              // not enabled as a candidate
    Perchable(BXVector3(0.0f, 5.0f, 30.0f)); // out of range
    Perchable(near, 1);                      // package not active
    mActivePackages.insert(2);
    Perchable(near, 2); // taken
    Ledge(BXVector3(1.0f, 5.0f, 1.0f));
    mBody.mVelocity = BUVector3(0.0f, -20.0f, 0.0f);

    Update(0.02f, BXVector3(0.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(mpHero->GetMagnetism().GetCount(), 4u);
    // The ledge's nearest point is found without the height.
    EXPECT_EQ(muiLastIgnoreAxis, GLAPIBSpline::kIgnoreY);
}

// The search radius grows with the speed, never below 15: a ledge 17.5
// away is gathered at 20 units a second and not at 1.
TEST_F(VantorMagnetismTest, LedgeSearchRadiusFollowsTheSpeed)
{
    struct Case {
        float fallSpeed;
        uint32_t gathered;
    };
    const Case cases[] = {{20.0f, 1u}, {1.0f, 0u}};
    Ledge(BXVector3(0.0f, 5.0f, 17.5f));
    for (const Case& c : cases) {
        mBody.mVelocity = BUVector3(0.0f, -c.fallSpeed, 0.0f);
        Update(0.02f, BXVector3(0.0f, 0.0f, 1.0f), 1.0f);
        EXPECT_EQ(mpHero->GetMagnetism().GetCount(), c.gathered) << c.fallSpeed;
    }
}

TEST_F(VantorMagnetismTest, NoTargetLeavesTheHeroAlone)
{
    mBody.mVelocity = BUVector3(1.0f, -3.0f, 0.0f);
    EXPECT_FALSE(Update(0.02f, BXVector3(1.0f, 0.0f, 0.0f), 1.0f));
    EXPECT_FLOAT_EQ(mBody.mVelocity.x, 1.0f);
    EXPECT_FALSE(Switching());
}

// A perch object below the hero is taken when the step falls past its
// height within 0.25 horizontally.
TEST_F(VantorMagnetismTest, PerchesWhenAStepPassesThePerchCloseEnough)
{
    struct Case {
        float side;
        bool perched;
    };
    const Case cases[] = {{0.3f, false}, {0.2f, true}};
    for (const Case& c : cases) {
        ClearTables();
        const GameObjHandle perch = Perchable(BXVector3(c.side, 4.5f, 0.0f));
        mBody.mVelocity = BUVector3(0.0f, -3.0f, 0.0f);
        EXPECT_TRUE(Update(0.2f, BXVector3(1.0f, 0.0f, 0.0f), 1.0f)) << c.side;
        const bool perched = mpHero->GetNextModule(Vantor::kMainSlot) == &mpHero->GetPerch();
        EXPECT_EQ(perched, c.perched) << c.side;
        if (!perched)
            continue;
        EXPECT_TRUE(mpHero->GetPerch().IsForced());
        EXPECT_EQ(mpHero->GetPerch().GetForcedAnchor(), perch);
        EXPECT_FLOAT_EQ(mpHero->GetPerch().GetForcedPos().x, c.side);
        EXPECT_FLOAT_EQ(mpHero->GetPerch().GetForcedPos().y, 4.5f);
    }
}

// A ledge point steers but is never perched on.
TEST_F(VantorMagnetismTest, LedgePointSteersWithoutPerching)
{
    Ledge(BXVector3(0.2f, 4.5f, 0.0f));
    mBody.mVelocity = BUVector3(0.0f, -3.0f, 0.0f);
    EXPECT_TRUE(Update(0.2f, BXVector3(1.0f, 0.0f, 0.0f), 1.0f));
    EXPECT_GT(mBody.mVelocity.x, 0.0f);
    EXPECT_FALSE(Switching());
}

// A target farther than 1 m is taken only when nothing lies between the
// top of the hero's flight and it (here the floor at y = 0).
TEST_F(VantorMagnetismTest, FarTargetNeedsAClearPathFromTheApex)
{
    struct Case {
        float height;
        bool steers;
    };
    const Case cases[] = {{4.0f, true}, {-1.0f, false}};
    for (const Case& c : cases) {
        Ledge(BXVector3(1.5f, c.height, 0.0f));
        mBody.mVelocity = BUVector3(0.0f, 2.0f, 0.0f);
        EXPECT_EQ(Update(0.1f, BXVector3(1.0f, 0.0f, 0.0f), 1.0f), c.steers) << c.height;
        EXPECT_EQ(mBody.mVelocity.x > 0.0f, c.steers) << c.height;
    }
}

} // namespace

} // namespace VantorMagnetismTest_cpp
