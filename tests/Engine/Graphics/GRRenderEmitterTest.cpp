// The particle renderer: four vertices per drawn particle with the axes of
// the type's facing mode turned into view space, pivots, velocity
// stretching with its locks, distance and angle fades; the draw's vertex
// layout, combiners and blending.
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Resources/RZTexture.h"
#include "Engine/Memory/MMBuffer.h"
#include "GraphicsTestFixture.h"
#include "ParticleDrawFixture.h"

namespace GRRenderEmitterTest_cpp {

namespace {

// Absolute tolerance for axes and fades. The axes checked here are at most 0.5 long, so it absorbs
// the rounding of a normalisation but not a wrong direction or length.
constexpr float kEps = 1e-5f;
using R = GRRenderEmitter;

struct V3 {
    float x, y, z;
};

// Compares component by component; name and which go into the message because a loop over cases
// would otherwise fail without saying which case or which axis it was.
void ExpectAxis(const float* actual, V3 expected, const char* name, const char* which)
{
    EXPECT_NEAR(actual[0], expected.x, kEps) << name << " " << which;
    EXPECT_NEAR(actual[1], expected.y, kEps) << name << " " << which;
    EXPECT_NEAR(actual[2], expected.z, kEps) << name << " " << which;
}

class GRRenderEmitterTest : public GraphicsTest {
protected:
    // The base fixture has to come first, since AddCamera needs the graphics manager it sets up.
    // The camera's command buffer is then made the active one through a static pointer, which
    // TearDown clears again so that it does not carry over into the next test.
    void SetUp() override
    {
        GraphicsTest::SetUp();
        mCamera = AddCamera(SCREEN_TOP);
        mCamera->mWorld.SetIdentity();
        GRCmdBufferMgr::mspActiveCmdBuffer = mCamera->GetCmdBuffer();
        mIdentity.SetIdentity();
    }

    void TearDown() override
    {
        // The emitters go first and the static pointer is cleared next, both while the graphics
        // objects of the base fixture still exist; the base TearDown therefore has to stay last.
        mParticles.Clear();
        GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
        GraphicsTest::TearDown();
    }

    // The vertices of the emission's ring for a camera at the origin
    // looking along +Z; every particle drawn unless skip says otherwise.
    const GRParticleVertex3DS* Generate(GOEmitter& emitter, std::vector<PrecalcParticles3DS> precalc = {})
    {
        const GOEmitterData& emission = *emitter.GetEmission(0);
        // resize only fills the entries the caller left out, so a test can give values for its
        // first particles alone. The default is skip 0 and a squared distance of 100, that is a
        // particle drawn from 10 units away. A list longer than the emission's capacity is cut to
        // it.
        precalc.resize(emission.capacity, PrecalcParticles3DS{0, 100.0f});
        // Held in a member so that the array outlives this call, along with the vertices handed
        // back to the test.
        mPrecalc = precalc;
        // The view direction is +Z and the camera's half axes are 0.5 along X and Y. The matrices
        // are both the identity, so the sign changes in the expected axes come from the turn into
        // view space alone.
        return R::GenerateVtxBuffer(emission.capacity, &emission, mPrecalc.data(), BUVector3(0, 0, 1),
                                    BUVector3(0.5f, 0, 0), BUVector3(0, 0.5f, 0), &mIdentity, mIdentity);
    }

    ParticleEmitters mParticles;
    GRMainCamera* mCamera = nullptr;
    BUMatrix mIdentity;
    std::vector<PrecalcParticles3DS> mPrecalc;
};

// The camera's own frame is the identity: view space is X and Z negated.
TEST_F(GRRenderEmitterTest, FacingModesGiveTheirAxesInViewSpace)
{
    // a and b are the particle's half axes in the world; viewA and viewB are what the vertices
    // must hold after facing and the turn into view space.
    struct Case {
        const char* name;
        uint32_t flags;
        V3 a, b;
        V3 viewA, viewB;
    };
    // In the second case B = (0, 0.3, 0.4) is kept and A is rebuilt across B and the view: B x (0,
    // 0, 1) = (0.3, 0, 0), brought back to A's length of 0.5, gives (0.5, 0, 0) and in view space
    // (-0.5, 0, 0). In the two "along the view" cases that cross product is zero and gives no
    // direction, so the expected axis is a fallback, still 0.5 long. The camera-aligned case
    // starts with both axes along the view to show that the particle's own directions play no
    // part.
    const Case cases[] = {
        {"own axes", 0, {0.5f, 0, 0}, {0, 0.5f, 0}, {-0.5f, 0, 0}, {0, 0.5f, 0}},
        {"0x2 turns A to face", R::kTypeCameraUp, {0, 0, 0.5f}, {0, 0.3f, 0.4f}, {-0.5f, 0, 0}, {0, 0.3f, -0.4f}},
        {"0x2 with B along the view", R::kTypeCameraUp, {0.5f, 0, 0}, {0, 0, 0.5f}, {0, 0.5f, 0}, {0, 0, -0.5f}},
        {"0x1 turns B to face", R::kTypeCameraRight, {0.4f, 0, 0.3f}, {0, 0, 0.5f}, {-0.4f, 0, -0.3f}, {0, 0.5f, 0}},
        {"0x1 with A along the view", R::kTypeCameraRight, {0, 0, 0.5f}, {0, 0.5f, 0}, {0, 0, -0.5f}, {-0.5f, 0, 0}},
        {"camera aligned",
         R::kTypeCameraRight | R::kTypeCameraUp,
         {0, 0, 0.5f},
         {0, 0, 0.5f},
         {-0.5f, 0, 0},
         {0, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        TestParticleType type(c.flags);
        APIParticleData p = ParticleEmitters::Particle(BUVector3(1, 2, 3), 0.25f, 1.0f);
        p.halfAxisA = BUVector3(c.a.x, c.a.y, c.a.z);
        p.halfAxisB = BUVector3(c.b.x, c.b.y, c.b.z);
        const GRParticleVertex3DS* v = Generate(mParticles.Emitter(type, {p}));
        ASSERT_NE(v, nullptr) << c.name;
        // All four vertices of a quad carry the same pair of axes; the corners differ only in
        // their pivot offsets, which the next test checks.
        for (unsigned k = 0; k < R::kVerticesPerParticle; ++k) {
            ExpectAxis(v[k].axisA, c.viewA, c.name, "A");
            ExpectAxis(v[k].axisB, c.viewB, c.name, "B");
        }
    }
}

// Each corner: the particle's point and age ratio, its own coordinates,
// the pivot's offset times the size, and the fade.
TEST_F(GRRenderEmitterTest, PivotsPlaceTheCornersAroundTheParticle)
{
    // corners are in units of the half axes before the size is applied, in vertex order: top left,
    // top right, bottom right, bottom left.
    struct Case {
        const char* name;
        uint32_t flags;
        float corners[4][2];
    };
    // A pivot shifts the quad without resizing it: each case spans 2 units both ways. With the top
    // left pivot, x runs from 0 to 2 and y from 0 to -2, so the quad hangs to the right of and
    // below the particle's point.
    const Case cases[] = {
        {"centre", 0, {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}}},
        {"bottom (pivot 8)", 0x80000, {{-2, 2}, {0, 2}, {0, 0}, {-2, 0}}},
        {"top left (pivot 0)", 0x40000 | 0x10000, {{0, 0}, {2, 0}, {2, -2}, {0, -2}}},
        {"centred right (pivot 5)", 0x8000 | 0x20000, {{-2, 1}, {0, 1}, {0, -1}, {-2, -1}}},
    };
    constexpr float kSize = 1.5f;
    for (const Case& c : cases) {
        TestParticleType type(c.flags);
        // An age of 0.25 in a lifetime of 2 gives the ratio 0.125 expected in the fourth position
        // component. The lifetime differs from 1 so that an undivided age would be noticed.
        APIParticleData p = ParticleEmitters::Particle(BUVector3(1, 2, 3), 0.25f, 2.0f);
        p.size = kSize;
        const GRParticleVertex3DS* v = Generate(mParticles.Emitter(type, {p}));
        ASSERT_NE(v, nullptr) << c.name;
        for (unsigned k = 0; k < R::kVerticesPerParticle; ++k) {
            // Corner 2 of the centred case, for example, expects the coordinates (0.5, 0.625) and
            // the offset (1 * 1.5, -1 * 1.5) = (1.5, -1.5). The position is the same at each
            // corner, because the offset travels separately in uvPivot and is not added to it
            // here.
            const float expected[4][4] = {
                {1, 2, 3, 0.125f}, {0.25f * k, 0.25f * k + 0.125f, c.corners[k][0] * kSize, c.corners[k][1] * kSize}};
            for (unsigned i = 0; i < 4; ++i) {
                EXPECT_FLOAT_EQ(v[k].position[i], expected[0][i]) << c.name << " corner " << k;
                EXPECT_FLOAT_EQ(v[k].uvPivot[i], expected[1][i]) << c.name << " corner " << k;
            }
            EXPECT_FLOAT_EQ(v[k].fade, 1.0f) << c.name;
        }
    }
}

// A non-zero first member in a precalculated entry skips that particle. The ring must then be
// packed: no gap in the vertices and no scratch memory spent on the skipped one.
TEST_F(GRRenderEmitterTest, ASkippedParticleLeavesNoQuad)
{
    TestParticleType type;
    GOEmitter& emitter = mParticles.Emitter(type, {ParticleEmitters::Particle(BUVector3(1, 0, 0)),
                                                   ParticleEmitters::Particle(BUVector3(2, 0, 0)),
                                                   ParticleEmitters::Particle(BUVector3(3, 0, 0))});
    MMBuffer& scratch = *gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch();
    // Read after the emitter is built, so that the difference measures what Generate takes and
    // nothing else.
    const uint32_t before = scratch.GetUsed();
    const GRParticleVertex3DS* v = Generate(emitter, {{0, 1.0f}, {1, 1.0f}, {0, 1.0f}});
    ASSERT_NE(v, nullptr);
    // Two of three particles are drawn, so exactly eight vertices may be taken. Vertex 3 is then
    // the last of the first quad and vertex 4 the first of the next, which belongs to the particle
    // at x = 3.
    EXPECT_EQ(scratch.GetUsed() - before, 2 * R::kVerticesPerParticle * sizeof(GRParticleVertex3DS));
    EXPECT_EQ(v[3].position[0], 1.0f);
    EXPECT_EQ(v[4].position[0], 3.0f) << "the third particle takes the second one's place";
    EXPECT_EQ(Generate(emitter, {{1, 1.0f}, {1, 1.0f}, {1, 1.0f}}), nullptr) << "nothing to draw";
}

// Near fade from 2 to 4: negative before its start, 1 beyond its end; an
// empty or switched-off fade leaves 1 and never divides by zero.
TEST_F(GRRenderEmitterTest, DistanceFadeRisesOverTheNearFade)
{
    struct Case {
        const char* name;
        float start, length, distance, fade;
    };
    // The fade is (distance - start) / length with an upper limit of 1 and no lower one: at
    // distance 1 it is (1 - 2) / 2 = -0.5, at 3 it is 0.5, and at 5 the 1.5 is cut to 1. A length
    // of 0 has no slope to divide by, and -FLT_MAX in both fields means no fade.
    const Case cases[] = {
        {"before the start", 2, 2, 1, -0.5f},
        {"half way", 2, 2, 3, 0.5f},
        {"beyond the end", 2, 2, 5, 1.0f},
        {"end equals start", 2, 0, 1, 1.0f},
        {"switched off", -FLT_MAX, -FLT_MAX, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        TestParticleType type;
        GOEmitter& emitter = mParticles.Emitter(type, {ParticleEmitters::Particle(BUVector3(0, 0, 1))});
        emitter.GetEmission(0)->nearDistance = c.start;
        emitter.GetEmission(0)->nearFade = c.length;
        // The precalculated entry holds the squared distance, so a distance of 3 is passed as 9.
        const GRParticleVertex3DS* v = Generate(emitter, {{0, c.distance * c.distance}});
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_NEAR(v[0].fade, c.fade, kEps) << c.name;
        EXPECT_TRUE(std::isfinite(v[0].fade)) << c.name;
    }
}

TEST_F(GRRenderEmitterTest, AngleFadeRunsFromTheZeroToTheFullCosine)
{
    struct Case {
        float cosine, full, zero, fade;
    };
    // Between the two cosines the fade is linear: (0.7 - 0.5) / (0.9 - 0.5) = 0.5. Outside them it
    // stays at 0 or 1. The last two cases have an empty and a reversed range, where the answer is
    // 1 whatever the cosine; 0.3 lies below both limits and still gives 1.
    const Case cases[] = {
        {1.0f, 0.9f, 0.5f, 1.0f}, {0.7f, 0.9f, 0.5f, 0.5f}, {0.2f, 0.9f, 0.5f, 0.0f},
        {0.6f, 0.5f, 0.5f, 1.0f}, {0.3f, 0.5f, 0.7f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(R::AngleFade(c.cosine, c.full, c.zero), c.fade, kEps)
            << c.cosine << " between " << c.zero << " and " << c.full;
}

// A quad of its own axes facing away fades out unless it is two-sided; the
// camera-aligned quad keeps the emitter's fade.
TEST_F(GRRenderEmitterTest, OwnAxesFadeByTheQuadsAngle)
{
    struct Case {
        const char* name;
        uint32_t flags;
        float bY;
        float fade;
    };
    // A is (0.5, 0, 0), so the sign of B's Y decides which way the quad faces: with +0.5, A x B
    // points along +Z, the way the camera looks, and the quad shows its back; with -0.5 it points
    // at the camera.
    const Case cases[] = {
        {"facing away", R::kTypeAngleFade, 0.5f, 0.0f},
        {"facing away, two-sided", R::kTypeAngleFade | R::kTypeTwoSided, 0.5f, 1.0f},
        {"facing the camera", R::kTypeAngleFade, -0.5f, 1.0f},
        {"camera aligned: the emitter's fade", R::kTypeAngleFade | R::kTypeCameraRight | R::kTypeCameraUp, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        TestParticleType type(c.flags);
        // The quads are seen exactly head on or from behind, with cosines of 1 and -1. Both lie
        // outside the range from 0.1 to 0.9, so the expected fades are exactly 1 or 0 with nothing
        // in between.
        type.SetAngleFade(0.9f, 0.1f);
        APIParticleData p = ParticleEmitters::Particle(BUVector3(0, 0, 5));
        p.halfAxisB = BUVector3(0, c.bY, 0);
        const GRParticleVertex3DS* v = Generate(mParticles.Emitter(type, {p}));
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_NEAR(v[0].fade, c.fade, kEps) << c.name;
    }
}

// A particle at (0, 0, 5) moving along +X seen from the origin: A along
// the velocity, B across it (the view side, or against the lock direction,
// or against the previous particle's velocity when its own runs along it).
TEST_F(GRRenderEmitterTest, StretchFollowsTheVelocityAndTheLocks)
{
    // factor goes to SetStretch, lock is the particle's emissionAxis and previous is the velocity
    // of the second particle in the ring.
    struct Case {
        const char* name;
        uint32_t flags;
        float factor;
        BUVector3 velocity, lock, previous;
        V3 viewA, viewB;
    };
    const BUVector3 x(2, 0, 0), up(0, 1, 0), none(0, 0, 0);
    // Velocity x gives A = (0.5, 0, 0). On the view side B is view x velocity = (0, 0, 1) x (1, 0,
    // 0) = (0, 1, 0), halved. Locked to up, B is lock x velocity = (0, 0, -1), which view space
    // turns into +Z. When the lock runs along the velocity that product is zero, and velocity x
    // previous = (0, 0, 1) takes over with the opposite sign. Speed 2 with factor 10 scales A by 2
    // / 10, from 0.5 to 0.1, while factor 0 leaves its length alone. A speed of 0.001 counts as
    // rest.
    const Case cases[] = {
        {"at rest keeps its own axes", R::kTypeStretch, 0, {0, 0, 0.001f}, up, none, {-0.5f, 0, 0}, {0, 0.5f, 0}},
        {"view side", R::kTypeStretch, 0, x, up, none, {-0.5f, 0, 0}, {0, 0.5f, 0}},
        {"stretch factor", R::kTypeStretch, 10, x, up, none, {-0.1f, 0, 0}, {0, 0.5f, 0}},
        {"locked", R::kTypeStretch | R::kTypeLock, 0, x, up, none, {-0.5f, 0, 0}, {0, 0, 0.5f}},
        {"locked along the velocity: the last particle's",
         R::kTypeStretch | R::kTypeLock,
         0,
         x,
         {1, 0, 0},
         {0, 3, 0},
         {-0.5f, 0, 0},
         {0, 0, -0.5f}},
        {"locked along both: the view side",
         R::kTypeStretch | R::kTypeLock,
         0,
         x,
         {1, 0, 0},
         {3, 0, 0},
         {-0.5f, 0, 0},
         {0, 0.5f, 0}},
        {"double cross", R::kTypeStretch | R::kTypeLockDoubleCross, 0, x, up, none, {-0.5f, 0, 0}, {0, 0.5f, 0}},
    };
    for (const Case& c : cases) {
        TestParticleType type(c.flags);
        type.SetStretch(c.factor);
        APIParticleData p = ParticleEmitters::Particle(BUVector3(0, 0, 5));
        p.velocity = c.velocity;
        p.emissionAxis = c.lock;
        APIParticleData last = ParticleEmitters::Particle(BUVector3(9, 9, 9));
        last.velocity = c.previous;
        // The first entry is the squared distance of (0, 0, 5). The second particle is skipped and
        // gets no quad, yet its velocity still has to be found as the previous one.
        const GRParticleVertex3DS* v = Generate(mParticles.Emitter(type, {p, last}), {{0, 25.0f}, {1, 0.0f}});
        ASSERT_NE(v, nullptr) << c.name;
        ExpectAxis(v[0].axisA, c.viewA, c.name, "A");
        ExpectAxis(v[0].axisB, c.viewB, c.name, "B");
    }
}

TEST_F(GRRenderEmitterTest, IndicesAreEightBitUpTo254Vertices)
{
    // The test looks at the cached state and issues no draw, so the two scratch blocks only supply
    // addresses and their contents do not matter.
    constexpr unsigned kIndexBytes = 16;
    const auto* vertices = reinterpret_cast<const GRParticleVertex3DS*>(
        gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(sizeof(GRParticleVertex3DS)));
    const void* indices = gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(kIndexBytes);
    const GRCmdCache& c = GRRenderState::Cache();
    // 63 particles: 63 * 6 = 378 indices over 63 * 4 = 252 vertices. One particle more, 384 over
    // 256, has to switch to 16-bit indices. The cached vertexCount takes the number of indices,
    // not of vertices.
    R::SetupVtxArrays(indices, 378, vertices, 252);
    EXPECT_FALSE(c.mCommon.index16);
    EXPECT_EQ(c.mCommon.vertexCount, 378u);
    EXPECT_EQ(c.mVtxArray.attributeCount, 5u);
    // One interleaved vertex is 15 floats: two axes of 3, the position and uvPivot of 4 each, and
    // the fade. That makes 5 attributes and 15 * 4 = 60 bytes, so a field added to the vertex
    // changes both numbers.
    EXPECT_EQ(c.mVtxElem.strides[0], 60u);
    R::SetupVtxArrays(indices, 384, vertices, 256);
    EXPECT_TRUE(c.mCommon.index16);
    EXPECT_EQ(c.mCommon.vertexCount, 384u);
}

// Texture times primary colour, doubled without bloom; additive types add,
// others blend over.
TEST_F(GRRenderEmitterTest, CombinersAndBlendingFollowTheType)
{
    const GRCmdCache& c = GRRenderState::Cache();
    // The expected scale holds only without bloom, so the test stops here if bloom is on.
    ASSERT_FALSE(gpGraphicsMgrPtr->IsBloom());
    for (const bool additive : {false, true}) {
        TestParticleType type(additive ? R::kTypeAdditive : 0);
        R::SetupCombiners(&type, true);
        const GRCombinerStage& stage = c.mCombiner.stages[0];
        // The scale is stored as a power of two: 1 stands for x2.
        EXPECT_EQ(stage.rgbScale, 1u) << "x2";
        EXPECT_EQ(c.mFB.srcRgb, 6u);
        // The source factor is the same for both kinds of type; only the destination factor tells
        // an additive type from a blended one.
        EXPECT_EQ(c.mFB.dstRgb, additive ? 1u : 7u) << additive;
    }
}

// A particle whose texture is missing or not in memory draws its colour
// alone: the unit then names the start of device memory, which is the
// memory manager's and must never reach the combiners.
TEST_F(GRRenderEmitterTest, ADrawWithoutItsTextureReadsNoTexture)
{
    constexpr uint16_t kSide = 8;
    CMTextureHeader3DS header;
    header.muiWidth = header.muiHeight = kSide;
    header.mucLevelCount = 1;
    std::vector<uint8_t> pixels(header.DataBytes());
    GRTexture gpu;
    gpu.SetTextureHeader(header, header.DataBytes());
    gpu.SetTextureData(pixels.data());
    // Both resources share one complete GPU texture and differ only in their flags. The "not
    // loaded" case thus shows that the flags decide, not the presence of a texture object behind
    // the resource.
    RZTexture loaded(0), notLoaded(0);
    loaded.SetFlags(RZResource::kFlagLoaded | RZResourceDiscardable::kFlagDataInMemory);
    loaded.SetOverrideTexture(&gpu);
    notLoaded.SetOverrideTexture(&gpu);

    struct Case {
        const char* name;
        RZResource* texture;
        uint8_t source;
        uint8_t mode;
    };
    const Case cases[] = {
        {"no texture", nullptr, GRPassState::kSrcPrimary, GRPassState::kModeReplace},
        {"not loaded", &notLoaded, GRPassState::kSrcPrimary, GRPassState::kModeReplace},
        {"loaded", &loaded, GRPassState::kSrcTexture0, GRPassState::kModeModulate},
    };
    MMBuffer& scratch = *gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch();
    const GRCmdCache& c = GRRenderState::Cache();
    for (const Case& test : cases) {
        TestParticleType type;
        type.SetTexture(test.texture);
        GRRenderEmitterParams params;
        params.type = &type;
        // One byte per index is enough, since a single particle has just four vertices.
        params.indices = scratch.Get(R::kIndicesPerParticle);
        params.vertices = static_cast<const GRParticleVertex3DS*>(
            scratch.Get(R::kVerticesPerParticle * sizeof(GRParticleVertex3DS)));
        params.count = 1;
        params.matrix = &mIdentity;
        params.camera = mCamera;
        R::Render(params);
        const GRCombinerStage& stage = c.mCombiner.stages[0];
        // Colour and alpha are checked separately because the stage holds its own sources and mode
        // for each; a texture left in either of them would still be read.
        EXPECT_EQ(stage.rgbSources[0], test.source) << test.name;
        EXPECT_EQ(stage.alphaSources[0], test.source) << test.name;
        EXPECT_EQ(stage.rgbMode, test.mode) << test.name;
        EXPECT_EQ(stage.alphaMode, test.mode) << test.name;
    }
}

} // namespace

} // namespace GRRenderEmitterTest_cpp
