/*
 * Checks the geometry of motion trails on the CPU: the index order of the strip and the vertices
 * generated from a trail's chain of frames. Points are fed to a trail one update at a time, each
 * becoming a frame linked to the older one before it. BuildParams then hands out the newest frame,
 * CountChain follows the links to size the buffer, and GenerateVtxBuffer fills it newest first.
 * The parameters point into the live trail, so they have to be built again after more points are
 * fed.
 */
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/Render/Effects/GRRenderMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Resources/RZMotionTrail.h"

namespace GRRenderMotionTrailTest_cpp {

namespace {

constexpr float kFeedStep = 1.0f / 60.0f;
constexpr float kTau = 6.2831853f;

TEST(GRRenderMotionTrailStripTest, IndexCountsAndOrderOfTheStrip)
{
    // Here p is the number of vertices in a frame. Each band between two frames zigzags across
    // them, and two extra indices join it to the next: after 0 3 1 4 2 5 come 5 and 3, repeats
    // that give triangles without area. The count is 2p(frames - 1) + 2(frames - 2), so 3 x 4
    // gives 18 + 4 = 22. A single frame has no band and must give 0.
    struct Case {
        uint32_t p, frames;
        std::vector<uint16_t> indices;
    };
    const Case cases[] = {
        {2, 1, {}},
        {2, 2, {0, 2, 1, 3}},
        {3, 4, {0, 3, 1, 4, 2, 5, 5, 3, 3, 6, 4, 7, 5, 8, 8, 6, 6, 9, 7, 10, 8, 11}},
    };
    for (const Case& c : cases) {
        const uint32_t count = GRRenderMotionTrail::IndexCount(c.p, c.frames);
        ASSERT_EQ(count, c.indices.size()) << c.p << " x " << c.frames;
        std::vector<uint16_t> indices(count);
        GRRenderMotionTrail::WriteIndices(indices.data(), c.p, c.frames);
        EXPECT_EQ(indices, c.indices);
    }
    EXPECT_EQ(GRRenderMotionTrail::VerticesPerFrame(1), 2u) << "a ribbon's one point gives two vertices";
}

// GL trails fed point by point, drawn without a GPU: the draw record and
// the vertices the pass would send.
class GRRenderMotionTrailTest : public ::testing::Test {
protected:
    void SetUp() override { mType = std::make_unique<RZMotionTrail>(RZResource::kUnnamed, true); }

    // The trail was set up with the type's handle, so it is destroyed before the type.
    void TearDown() override
    {
        mTrail.reset();
        mType.reset();
    }

    // The values are set before the trail is initialised from the type. Every point gets its own
    // update, and the returned trail lasts until the next call or TearDown.
    GRMotionTrail& Trail(const RZMotionTrail::Values& values, const std::vector<BUVector3>& points)
    {
        mType->SetValues(values);
        mTrail = std::make_unique<GRMotionTrail>();
        EXPECT_TRUE(mTrail->InitGL(mType->GetHandle(), 0.0f));
        for (const BUVector3& point : points) {
            mTrail->AddGLPosition(point);
            mTrail->UpdateGLTrail(kFeedStep);
        }
        return *mTrail;
    }

    // GenerateVtxBuffer is given no buffer size, so the room is worked out from the same chain it
    // will walk: two vertices for each frame.
    std::vector<GRMotionTrailVtx3DS> Vertices(const GRMTVtxBufParams& params)
    {
        const uint32_t n = GRRenderMotionTrail::CountChain(params.first);
        std::vector<GRMotionTrailVtx3DS> vertices(size_t(n) * GRRenderMotionTrail::VerticesPerFrame(1));
        GRRenderMotionTrail::GenerateVtxBuffer(vertices.data(), params);
        return vertices;
    }

    std::unique_ptr<RZMotionTrail> mType;
    std::unique_ptr<GRMotionTrail> mTrail;
};

TEST_F(GRRenderMotionTrailTest, OneChainedFrameDrawsNothingAndTwoMakeAFourVertexRibbon)
{
    RZMotionTrail::Values values;
    values.frameLife = 1.0f;
    values.sampleFrequency = 10.0f;
    GRMotionTrail& trail = Trail(values, {BUVector3(0, 0, 0)});
    GRMTVtxBufParams params;
    // Building succeeds even for a single frame; it is the index count of 0 that leaves nothing to
    // draw.
    ASSERT_TRUE(GRRenderMotionTrail::BuildParams(&trail, nullptr, 0.0f, params));
    EXPECT_EQ(GRRenderMotionTrail::CountChain(params.first), 1u);
    EXPECT_EQ(GRRenderMotionTrail::IndexCount(2, 1), 0u);

    trail.AddGLPosition(BUVector3(1, 0, 0));
    trail.UpdateGLTrail(kFeedStep);
    ASSERT_TRUE(GRRenderMotionTrail::BuildParams(&trail, nullptr, 0.0f, params));
    ASSERT_EQ(GRRenderMotionTrail::CountChain(params.first), 2u);
    const std::vector<GRMotionTrailVtx3DS> v = Vertices(params);
    ASSERT_EQ(v.size(), 4u);
    // Newest first: both vertices at its point, pointing at the next frame.
    EXPECT_EQ(v[0].position[0], 1.0f);
    EXPECT_EQ(v[0].next[0], 0.0f);
    EXPECT_EQ(v[0].position[3], 0.0f);
    EXPECT_EQ(v[1].position[3], 1.0f);
    EXPECT_EQ(v[0].corner, GRRenderMotionTrail::kCornerFirst);
    EXPECT_EQ(v[1].corner, GRRenderMotionTrail::kCornerSecond);
    EXPECT_EQ(v[2].next[0], 0.0f) << "the last frame points at itself";
}

TEST_F(GRRenderMotionTrailTest, TheAgeFractionAndTheTextureCoordinateSource)
{
    RZMotionTrail::Values values;
    values.frameLife = 1.0f;
    values.sampleFrequency = 10.0f;
    values.uScrollRate = 1.0f;
    // With all the section ends at 1, the first section spans the whole life.
    values.sectionEnds[0] = values.sectionEnds[1] = values.sectionEnds[2] = 1.0f;
    GRMotionTrail& trail = Trail(values, {BUVector3(0, 0, 0), BUVector3(1, 0, 0), BUVector3(2, 0, 0)});
    GRMTVtxBufParams params;
    ASSERT_TRUE(GRRenderMotionTrail::BuildParams(&trail, nullptr, 0.0f, params));
    // A frame whose remaining life passes the lifetime is age 0.
    const_cast<GRMotionTrailFrame*>(params.first)->life = 2.0f;
    const GRMotionTrailFrame* second = params.first->older;
    struct Case {
        bool stored, index;
        float newest, next;
    };
    // With neither flag the coordinate is the age, and as frameLife is 1 that is 1 - life. The
    // stored source takes the frame's own u. The index source divides the place in the chain by
    // the frame count, so the second of three gets 1/3.
    const Case cases[] = {
        {false, false, 0.0f, 1.0f - second->life},
        {true, false, params.first->u, second->u},
        {false, true, 0.0f, 1.0f / 3.0f},
    };
    for (const Case& c : cases) {
        params.uFromStored = c.stored;
        params.uFromIndex = c.index;
        const std::vector<GRMotionTrailVtx3DS> v = Vertices(params);
        EXPECT_NEAR(v[0].next[3], c.newest, 1e-5f) << c.stored << c.index;
        EXPECT_NEAR(v[2].next[3], c.next, 1e-5f) << c.stored << c.index;
    }
    const std::vector<GRMotionTrailVtx3DS> v = Vertices(params);
    EXPECT_EQ(v[0].alpha, 0) << "age 0 is the start of the first section";
}

TEST_F(GRRenderMotionTrailTest, AGLTrailFedACircleDrawsAClosedRibbon)
{
    constexpr int kPoints = 16;
    RZMotionTrail::Values values;
    // Seventeen updates take about 0.28 s, far less than this life, so no frame expires before the
    // count.
    values.frameLife = 10.0f;
    values.sampleFrequency = 60.0f;
    std::vector<BUVector3> circle;
    for (int i = 0; i <= kPoints; ++i) {
        // The modulo makes point 16 use the angle of point 0, so both ends match exactly. The sine
        // of a rounded full turn is not quite 0 and would fail the float comparison below.
        const float angle = kTau * float(i % kPoints) / float(kPoints);
        circle.emplace_back(std::cos(angle), std::sin(angle), 0.0f);
    }
    GRMotionTrail& trail = Trail(values, circle);
    GRMTVtxBufParams params;
    ASSERT_TRUE(GRRenderMotionTrail::BuildParams(&trail, nullptr, 0.0f, params));
    const uint32_t n = GRRenderMotionTrail::CountChain(params.first);
    ASSERT_EQ(n, uint32_t(kPoints + 1));
    // For two vertices a frame this is 4 * 16 + 2 * 15 = 94, the same as 6 * 16 - 2.
    EXPECT_EQ(GRRenderMotionTrail::IndexCount(2, n), 2u * 3u * kPoints - 2u);
    const std::vector<GRMotionTrailVtx3DS> v = Vertices(params);
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(v.front().position[k], v.back().position[k]) << "the ribbon ends where it starts";
    // Steps by two because both vertices of a frame share its position.
    for (size_t i = 2; i < v.size(); i += 2) {
        const BUVector3 at(v[i].position[0], v[i].position[1], v[i].position[2]);
        EXPECT_NEAR(at.Length(), 1.0f, 1e-5f) << "every frame on the circle";
    }
}

} // namespace

} // namespace GRRenderMotionTrailTest_cpp
