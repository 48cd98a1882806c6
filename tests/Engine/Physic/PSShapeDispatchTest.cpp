// Which pair test a shape pair reaches, and which way round.
#include <string>
#include <vector>

#include "Engine/GECallTrace.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "PSShapeTestSupport.h"

namespace PSShapeDispatchTest_cpp {

namespace {

using namespace PSShapeTestSupport;

// Has the form of listener that GECallTrace takes. The cookie must be the address of a vector of
// strings, because the cast back from void* is unchecked; SetUp passes the fixture's mCalls.
void Collect(const char* call, void* cookie)
{
    static_cast<std::vector<std::string>*>(cookie)->push_back(call);
}

class PSShapeDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitPools();
        // The listener is handed a pointer into this fixture, so TearDown has to unregister it
        // before the fixture is destroyed; otherwise a later traced call would write into a dead
        // vector.
        GECallTrace::SetListener(Collect, &mCalls);
    }
    void TearDown() override { GECallTrace::SetListener(nullptr, nullptr); }

    std::vector<std::string> mCalls;
};

TEST_F(PSShapeDispatchTest, EveryPairReachesItsTestWithTheSwappedFlag)
{
    CMConvexHullDef def;
    PSColSphere sphere;
    PSColSweptSphere capsule;
    PSColBox box;
    PSColConvexHull hull;
    hull.SetHullDef(&def);
    PSColPlane plane;
    // The order has to match the rows and columns of the table below, since the loop counters
    // index the shapes and the table alike.
    PSShape* shapes[] = {&sphere, &capsule, &box, &hull, &plane};

    const char* const kSphereSphere = "PSColSphere::CheckCollisionRB(PSColSphere*)";
    const char* const kSphereCapsule = "PSColSphere::CheckCollisionRB(PSColSweptSphere*)";
    const char* const kSphereBox = "PSColSphere::CheckCollisionRB(PSColBox*)";
    const char* const kCapsuleCapsule = "PSColSweptSphere::CheckCollisionRB(PSColSweptSphere*)";
    const char* const kCapsuleBox = "PSColSweptSphere::CheckCollisionRB(PSColBox*)";
    const char* const kBoxBox = "PSColBox::CheckCollisionRB(PSColBox*)";
    const char* const kHull = "PSColConvexHull::CheckCollisionRB(PSConvexPrim*)";
    struct Expected {
        const char* call; // null: no test runs
        bool swapped;
    };
    // Rows: the receiver; columns: the other shape (sphere, capsule, box, hull, plane).
    const Expected table[5][5] = {
        {{kSphereSphere, false}, {kSphereCapsule, false}, {kSphereBox, false}, {kHull, true}, {nullptr, false}},
        {{kSphereCapsule, true}, {kCapsuleCapsule, false}, {kCapsuleBox, false}, {kHull, true}, {nullptr, false}},
        {{kSphereBox, true}, {kCapsuleBox, true}, {kBoxBox, false}, {kHull, true}, {nullptr, false}},
        {{kHull, false}, {kHull, false}, {kHull, false}, {kHull, false}, {nullptr, false}},
        {{nullptr, false}, {nullptr, false}, {nullptr, false}, {nullptr, false}, {nullptr, false}},
    };
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            mCalls.clear();
            // A fresh info for each pair keeps a swapped flag set by one pair from showing up in
            // the next.
            PSCheckColPrimVsPrim info;
            EXPECT_FALSE(shapes[r]->CheckCollisionRB(shapes[c], info));
            const Expected& e = table[r][c];
            if (e.call == nullptr)
                EXPECT_TRUE(mCalls.empty()) << r << c;
            else
                EXPECT_EQ(mCalls, std::vector<std::string>{e.call}) << r << c;
            // Box receiving sphere and sphere receiving box both run the sphere's box test; the
            // flag tells them apart, true in the first and false in the second. Pairs with a plane
            // run no test and leave it false.
            EXPECT_EQ(info.swapped, e.swapped) << r << c;
        }
    }
}

// Only the low byte of the kind word is read.
TEST_F(PSShapeDispatchTest, KindIsItsLowByteAndUnknownKindsMeetNothing)
{
    PSColSphere sphere;
    PSColBox box;
    PSShape* other = &box;
    // Bits above the low byte are set on purpose: 0x1200 must not keep the box from being
    // recognised.
    box.kind = 0x1200u | COLPRIM_BOX;
    EXPECT_EQ(other->GetKind(), COLPRIM_BOX);
    PSCheckColPrimVsPrim info;
    sphere.CheckCollisionRB(other, info);
    EXPECT_EQ(mCalls, std::vector<std::string>{"PSColSphere::CheckCollisionRB(PSColBox*)"});

    // Without this clear, the box test recorded above would make the final emptiness check fail.
    mCalls.clear();
    box.kind = COLPRIM_NONE;
    EXPECT_FALSE(sphere.CheckCollisionRB(other, info));
    box.kind = 9;
    EXPECT_FALSE(sphere.CheckCollisionRB(other, info));
    EXPECT_TRUE(mCalls.empty());
}

} // namespace

} // namespace PSShapeDispatchTest_cpp
