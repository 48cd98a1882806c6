// Object collision primitives: frames, world transforms, bounds, copies and the environment response rule.
#include "Engine/Physic/PSEnvColAttrib.h"
#include "PSShapeTestSupport.h"

namespace PSObjColPrimTest_cpp {

namespace {

using namespace PSShapeTestSupport;

// Checks how a collision primitive picks its frame, composes its world transform, places its shape
// and bounds, copies itself and decides on contact response. SetUp prepares the pools first,
// because shapes and primitives made with new are taken from them. The frames belong to the tests
// and a primitive only points at one, while the shape it is given is its own and is released with
// it. Expected positions are read from row 3 of a matrix, which holds the translation.
class PSObjColPrimTest : public ::testing::Test {
protected:
    void SetUp() override { InitPools(); }
};

TEST_F(PSObjColPrimTest, ConstructionDefaults)
{
    const BUFrame frame = FrameAt(Identity());
    PSObjColPrim prim(&frame);
    EXPECT_EQ(prim.frame, &frame);
    // 255 stands for no index; RefreshFrame answers it with the first frame.
    EXPECT_EQ(prim.frameIndex, 255);
    EXPECT_EQ(prim.linkedPrimIndex, 255);
    EXPECT_EQ(prim.primTag, -1);
    EXPECT_EQ(prim.shape, nullptr);
    // The masks are joined with OR, so the result is zero only if each of the five is zero.
    EXPECT_EQ(prim.collisionMask | prim.typeMask | prim.groupMask | prim.noResponseMask | prim.envNoResponseMask, 0u);
    EXPECT_TRUE(prim.localTransform.IsIdentical(Identity(), 1e-6f));
    // The pointer leads into the primitive itself, so a plain memberwise copy would leave the copy
    // using the source's data.
    EXPECT_EQ(prim.dynamicData, &prim.embeddedDynamicData);
    EXPECT_TRUE(prim.dynamicData->worldTransform.IsIdentical(Identity(), 1e-6f));
}

TEST_F(PSObjColPrimTest, RefreshFrameTakesTheIndexedFrameOrTheFirst)
{
    BUFrame frames[3];
    PSObjColPrim prim(nullptr);
    // The index is still 255 here, far outside the three frames, and must not be used to reach
    // into the array.
    prim.RefreshFrame(frames);
    EXPECT_EQ(prim.frame, &frames[0]);
    prim.frameIndex = 2;
    prim.RefreshFrame(frames);
    EXPECT_EQ(prim.frame, &frames[2]);
}

TEST_F(PSObjColPrimTest, FetchWorldTransformIsLocalThenFrameThenBody)
{
    const BUFrame frame = FrameAt(Scaled(2.0f, BUVector3(0.0f, 1.0f, 0.0f)));
    PSObjColPrim prim(&frame);
    prim.localTransform.SetRow(3, BUVector3(1.0f, 0.0f, 0.0f));
    const BUMatrix body = Scaled(1.0f, BUVector3(0.0f, 0.0f, 10.0f));
    BUMatrix out;

    // Without a body the chain ends at the frame: (1, 0, 0) is doubled to (2, 0, 0) and then moved
    // to (2, 1, 0). Applying the frame before the local transform would give (1, 1, 0).
    prim.FetchWorldTransform(nullptr, out);
    ExpectNear(out.GetRow(3), BUVector3(2.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(out.GetRow(0).Length(), 2.0f);

    prim.FetchWorldTransform(&body, out);
    ExpectNear(out.GetRow(3), BUVector3(2.0f, 1.0f, 10.0f));

    // The flag takes the scale out of the axes only. The offset was already doubled by the frame,
    // so the position keeps its x of 2.
    prim.primFlags = PSObjColPrim::kFlagOrthonormalise;
    prim.FetchWorldTransform(&body, out);
    EXPECT_TRUE(IsOrthonormal(out));
    ExpectNear(out.GetRow(3), BUVector3(2.0f, 1.0f, 10.0f));
}

TEST_F(PSObjColPrimTest, PrecalcColPrimPlacesTheShapeAndRefreshesTheBox)
{
    const BUFrame frame = FrameAt(Scaled(2.0f));
    PSObjColPrim prim(&frame);
    auto* box = new PSColBox;
    box->localHalfExtents = BUVector3(1.0f, 1.0f, 1.0f);
    // From here on the primitive owns the box, so the test does not delete it.
    prim.shape = box;
    prim.localTransform.SetRow(3, BUVector3(1.0f, 0.0f, 0.0f));
    const BUMatrix body = Scaled(1.0f, BUVector3(0.0f, 5.0f, 0.0f));

    prim.PrecalcColPrim(&body);
    ExpectNear(box->worldTransform.GetRow(3), BUVector3(2.0f, 5.0f, 0.0f));
    ExpectNear(box->halfExtents, BUVector3(1.0f, 1.0f, 1.0f)); // no orthonormalise flag
    // The half extent 1 doubled by the frame is 2, and the bounds reach slightly beyond it at
    // 2.04, so x runs from -0.04 to 4.04.
    ExpectNear(prim.dynamicData->aabbMin, BUVector3(2.0f - 2.04f, 5.0f - 2.04f, -2.04f));
    ExpectNear(prim.dynamicData->aabbMax, BUVector3(2.0f + 2.04f, 5.0f + 2.04f, 2.04f));

    prim.primFlags = PSObjColPrim::kFlagOrthonormalise;
    prim.PrecalcColPrim(&body);
    // With the flag the world transform carries no scale, so the factor 2 moves into the half
    // extents and the box keeps its size in the world.
    ExpectNear(box->halfExtents, BUVector3(2.0f, 2.0f, 2.0f));
}

TEST_F(PSObjColPrimTest, CopyTakesShapeAndSettingsButNotFrameLinkOrCentres)
{
    const BUFrame frame = FrameAt(Identity());
    PSObjColPrim source(&frame);
    auto* box = new PSColBox;
    box->localHalfExtents = BUVector3(0.0f, 1.0f, 1.0f);
    source.shape = box;
    source.primFlags = PSObjColPrim::kFlagEnabled;
    // Each mask gets a different bit, so a copy that swapped two of them would fail below.
    source.collisionMask = 1;
    source.typeMask = 2;
    source.groupMask = 4;
    source.noResponseMask = 8;
    source.envNoResponseMask = 16;
    source.primTag = 7;
    source.mass = 3.0f;
    source.baseMass = 4.0f;
    source.frameIndex = 5;
    source.linkedPrimIndex = 6;
    source.localCenterOfMass = BUVector3(1.0f, 1.0f, 1.0f);
    source.localTransform.SetRow(3, BUVector3(9.0f, 0.0f, 0.0f));

    const BUFrame otherFrame = FrameAt(Identity());
    PSObjColPrim copy(&otherFrame);
    EXPECT_EQ(source.Copy(&copy, nullptr), &copy);
    ASSERT_NE(copy.shape, nullptr);
    // The shape must be duplicated: two primitives sharing one pointer would both release it.
    EXPECT_NE(copy.shape, source.shape);
    // The flat x extent of 0 is raised to 0.05 in the copy, while the extents of 1 pass through
    // unchanged.
    ExpectNear(static_cast<PSColBox*>(copy.shape)->localHalfExtents, BUVector3(0.05f, 1.0f, 1.0f));
    EXPECT_EQ(copy.primFlags, PSObjColPrim::kFlagEnabled);
    EXPECT_EQ(copy.collisionMask, 1u);
    EXPECT_EQ(copy.typeMask, 2u);
    EXPECT_EQ(copy.groupMask, 4u);
    EXPECT_EQ(copy.noResponseMask, 8u);
    EXPECT_EQ(copy.envNoResponseMask, 16u);
    EXPECT_EQ(copy.primTag, 7);
    EXPECT_FLOAT_EQ(copy.mass, 3.0f);
    EXPECT_FLOAT_EQ(copy.baseMass, 4.0f);
    EXPECT_EQ(copy.frameIndex, 5);
    EXPECT_FLOAT_EQ(copy.localTransform.m[3][0], 9.0f);
    // What ties a primitive to its place stays with the target: it keeps the frame it was built
    // with, and its link and centre of mass keep their defaults.
    EXPECT_EQ(copy.frame, &otherFrame);
    EXPECT_EQ(copy.linkedPrimIndex, 255);
    ExpectNear(copy.localCenterOfMass, BUVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy.dynamicData, &copy.embeddedDynamicData);

    // The copy's shape is its own: the source can go first.
    const unsigned live = PSColBox::sPool.GetLive();
    delete source.shape;
    // Cleared because the source's destructor would otherwise release the same shape a second
    // time.
    source.shape = nullptr;
    EXPECT_EQ(PSColBox::sPool.GetLive(), live - 1);
    EXPECT_FLOAT_EQ(static_cast<PSColBox*>(copy.shape)->localHalfExtents.y, 1.0f);
}

TEST_F(PSObjColPrimTest, CopyOfAPrimitiveWithoutShapeHasNone)
{
    PSObjColPrim source(nullptr);
    PSObjColPrim copy(nullptr);
    // Copy has to check for a missing shape before duplicating it.
    source.Copy(&copy, nullptr);
    EXPECT_EQ(copy.shape, nullptr);
}

TEST_F(PSObjColPrimTest, PooledPrimitiveReturnsItselfAndItsShapeToThePools)
{
    // Counts are compared with these starting values, so objects already live in the pools do not
    // matter.
    const unsigned prims = PSObjColPrim::sPool.GetLive();
    const unsigned spheres = PSColSphere::sPool.GetLive();
    PSObjColPrim* prim = new PSObjColPrim(nullptr);
    ASSERT_NE(prim, nullptr);
    prim->shape = new PSColSphere;
    EXPECT_EQ(PSObjColPrim::sPool.GetLive(), prims + 1);
    EXPECT_EQ(PSColSphere::sPool.GetLive(), spheres + 1);
    // One delete brings both counts back, since the primitive releases its shape on the way out.
    delete prim;
    EXPECT_EQ(PSObjColPrim::sPool.GetLive(), prims);
    EXPECT_EQ(PSColSphere::sPool.GetLive(), spheres);
}

TEST_F(PSObjColPrimTest, ContactResponseUnlessTheSurfaceMeetsTheNoResponseMask)
{
    struct Case {
        uint32_t envNoResponseMask;
        uint32_t collisionFlags;
        bool response;
    };
    // Any shared bit turns the response off: 0x4 and 0x3 have none in common, while 0x4 and 0x6
    // share 0x4. An empty mask responds even to a surface with all flags set.
    const Case cases[] = {
        {0, 0xFFFFFFFFu, true},
        {0x4, 0x3, true},
        {0x4, 0x6, false},
    };
    for (const Case& c : cases) {
        PSObjColPrim prim(nullptr);
        prim.envNoResponseMask = c.envNoResponseMask;
        PSEnvColAttrib attrib;
        attrib.collisionFlags = c.collisionFlags;
        attrib.flags = 0xFFFFFFFFu; // the flag word is not what is compared
        EXPECT_EQ(prim.HasContactResponse(&attrib), c.response) << c.envNoResponseMask << " " << c.collisionFlags;
    }
}

} // namespace

} // namespace PSObjColPrimTest_cpp
