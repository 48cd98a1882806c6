// A moving body whose owner lies below the world's lowest limit tells the
// owner with message 103 each time it is checked; a body at rest or above
// the limit does not.
#include <gtest/gtest.h>

#include "Engine/GameObj/GOGameObjTestFixture.h"
#include "Engine/Physic/PSRigidBody.h"

namespace PSRigidBodyLowestLimitTest_cpp {

namespace {

class PSRigidBodyLowestLimitTest : public GOGameObjTestFixture {
protected:
    unsigned Messages103() const
    {
        unsigned count = 0;
        for (const auto& call : mLogic.mCalls)
            count += std::string(call.what) == "SendMessage" && call.id == PSRigidBody::kMsgBelowLowestLimit;
        return count;
    }
};

TEST_F(PSRigidBodyLowestLimitTest, MovingBodyBelowTheLimitTellsItsOwnerAtEveryCheck)
{
    struct Case {
        const char* name;
        float height;
        BUVector3 velocity;
        unsigned messages;
    };
    const Case cases[] = {
        {"below, falling", -60.0f, {0, -1, 0}, 3},
        {"below, sliding sideways", -60.0f, {0.5f, 0, 0}, 3},
        {"below, at rest", -60.0f, {0, 0, 0}, 0},
        {"above, falling", -40.0f, {0, -1, 0}, 0},
    };
    for (const Case& c : cases) {
        mLogic.mCalls.clear();
        GOGameObj* owner = Listed();
        AddLogic(owner);
        Place(owner, 0.0f, c.height, 0.0f);
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        body.mpOwner = owner;
        body.mLinearVelocity = c.velocity;
        for (int step = 0; step < 3; ++step)
            body.CheckLowestLimit(-50.0f);
        EXPECT_EQ(Messages103(), c.messages) << c.name;
    }
}

} // namespace

} // namespace PSRigidBodyLowestLimitTest_cpp
