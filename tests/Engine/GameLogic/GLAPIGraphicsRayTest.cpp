// The Graphics API's ray test against cached render geometry: the nearest
// hit of a segment over the cache's triangles with its normal, a miss, and
// a cache whose block goes back to the work buffer in stack order.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../Graphics/GraphicsTestFixture.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/Graphics/GRRayIntersectionCache.h"
#include "Engine/Graphics/GRVertex.h"

namespace GLAPIGraphicsRayTest_cpp {

namespace {

// A triangle across the z axis at depth z, stored C, B, A.
void Across(std::vector<GRVertex>& out, float z)
{
    out.push_back(GRVertex{-1, -1, z, GRVertex::kWhite, 0, 0});
    out.push_back(GRVertex{1, -1, z, GRVertex::kWhite, 0, 0});
    out.push_back(GRVertex{0, 1, z, GRVertex::kWhite, 0, 0});
}

class GLAPIGraphicsRayTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    GLAPIGraphics mFamily;
    APIGraphics* mpAPI = nullptr;
};

} // namespace

TEST_F(GLAPIGraphicsRayTest, TheNearestHitWinsAndAMissReportsNothing)
{
    std::vector<GRVertex> vertices;
    Across(vertices, 7.0f);
    Across(vertices, 3.0f);
    GRRayIntersectionCache cache;
    cache.mpVertices = vertices.data();
    cache.musCount = uint16_t(vertices.size());
    GRRayIntersectionOut out;
    // One winding sees the triangles: try the segment both ways.
    const GRRayIntersectionIn forward{BUVector3(0, 0, 0), BUVector3(0, 0, 10)};
    const GRRayIntersectionIn backward{BUVector3(0, 0, 10), BUVector3(0, 0, -10)};
    const bool hitForward = mpAPI->RayIntersect(cache, forward, out);
    const GRRayIntersectionIn& in = hitForward ? forward : backward;
    ASSERT_TRUE(hitForward || mpAPI->RayIntersect(cache, backward, out));
    EXPECT_FLOAT_EQ(out.mPoint.z, hitForward ? 3.0f : 7.0f) << "the hit at the smaller fraction";
    EXPECT_FLOAT_EQ(std::fabs(out.mNormal.z), 1.0f);
    const GRRayIntersectionIn miss{in.mStart + BUVector3(5, 0, 0), in.mSegment};
    EXPECT_FALSE(mpAPI->RayIntersect(cache, miss, out));
}

TEST_F(GLAPIGraphicsRayTest, BeginAndEndLeaveTheWorkBufferWhereItWas)
{
    const unsigned before = mRecord.mWorkBuffer.GetUsed();
    GRRayIntersectionCache cache;
    EXPECT_EQ(mpAPI->RayIntersectBeginCache(BUVector3(0, 0, 0), BUVector3(0, 0, 5), 1.0f, cache), 0u)
        << "no world geometry";
    EXPECT_EQ(cache.musCapacity, GRRayIntersectionCache::kCapacity);
    EXPECT_GT(mRecord.mWorkBuffer.GetUsed(), before) << "the block stays taken until the end";
    mpAPI->RayIntersectEndCache(cache);
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), before);
}

} // namespace GLAPIGraphicsRayTest_cpp
