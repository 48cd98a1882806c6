#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseVantor/PC/LedgeRunManagerStandIn.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/WebRushGhostManagerStandIn.h"

namespace {

// The hero's gathering of magnetism targets and its perch snap, on the
// fixture's hero high above the floor.
class VantorMagnetismTest : public VantorFixture {
protected:
    void SetUp() override
    {
        VantorFixture::SetUp();
        LedgeRunManagerStandIn::Reset();
        WebRushGhostManagerStandIn::Reset();
        mpHero = CreateHero();
        ActivateHero();
        PlaceHero(BXVector3(0.0f, 5.0f, 0.0f));
        // The body's centre of mass at the hero's position keeps the targets
        // below within 1 m, where no apex ray is cast.
        mBody.mCenterOfMass = BUVector3(0.0f, 0.0f, 0.0f);
    }

    void TearDown() override
    {
        LedgeRunManagerStandIn::Reset();
        WebRushGhostManagerStandIn::Reset();
        VantorFixture::TearDown();
    }

    GameObjHandle Perchable(const BXVector3& pos, uint32_t list = 0, uint32_t kind = 7, uint32_t flags = 1)
    {
        GOGameObj* object = Plain();
        GLAPIGameObj::SetPos(object->GetHandle(), nullptr, nullptr, nullptr, &pos);
        WebRushGhostManagerStandIn::AddObject(list, {object->GetHandle(), kind, flags});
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
};

TEST_F(VantorMagnetismTest, GathersPerchableObjectsAndTheLedgePointInRange)
{
    const BXVector3 near(0.0f, 4.0f, 2.0f);
    Perchable(near);                         // taken
    Perchable(near, 0, 13);                  // kind 13: taken
    Perchable(near, 0, 5);                   // other kind
    Perchable(near, 0, 7, 0x2);              // not perchable
    Perchable(BXVector3(0.0f, 5.0f, 30.0f)); // out of range
    Perchable(near, 1);                      // package not active
    WebRushGhostManagerStandIn::GetList(2).mbPackageActive = true;
    Perchable(near, 2); // taken
    LedgeRunManagerStandIn::smhSpline = 0x5A;
    LedgeRunManagerStandIn::smPoint = BXVector3(1.0f, 5.0f, 1.0f);
    mBody.mVelocity = BUVector3(0.0f, -20.0f, 0.0f);

    Update(0.02f, BXVector3(0.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(mpHero->GetMagnetism().GetCount(), 4u);
    EXPECT_EQ(LedgeRunManagerStandIn::smuiLastKind, 8u);
    // The radius grows with the speed, never below 15.
    EXPECT_FLOAT_EQ(LedgeRunManagerStandIn::smfLastRadius, 20.0f);
    mBody.mVelocity = BUVector3(0.0f, -1.0f, 0.0f);
    Update(0.02f, BXVector3(0.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(LedgeRunManagerStandIn::smfLastRadius, 15.0f);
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
        WebRushGhostManagerStandIn::Reset();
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
    LedgeRunManagerStandIn::smhSpline = 0x5A;
    LedgeRunManagerStandIn::smPoint = BXVector3(0.2f, 4.5f, 0.0f);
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
        LedgeRunManagerStandIn::smhSpline = 0x5A;
        LedgeRunManagerStandIn::smPoint = BXVector3(1.5f, c.height, 0.0f);
        mBody.mVelocity = BUVector3(0.0f, 2.0f, 0.0f);
        EXPECT_EQ(Update(0.1f, BXVector3(1.0f, 0.0f, 0.0f), 1.0f), c.steers) << c.height;
        EXPECT_EQ(mBody.mVelocity.x > 0.0f, c.steers) << c.height;
    }
}

} // namespace
