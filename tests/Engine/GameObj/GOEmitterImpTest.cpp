// Drawing an emitter: visible particles culled by age and near distance,
// index buffers of 8 or 16 bits ordered far to near when the type sorts,
// buffers kept for the frame and camera and shared with instances whose
// view cannot differ, the scratch stack left as it was.
#include <vector>

#include <gtest/gtest.h>

#include "../Graphics/GraphicsTestFixture.h"
#include "../Graphics/ParticleDrawFixture.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Memory/MMBuffer.h"

namespace GOEmitterImpTest_cpp {

namespace {

using R = GRRenderEmitter;

// Draws emitters into the fixture's graphics device and judges each draw by what it leaves behind:
// the emitter's buffer pointers and keys, the scratch in use and the render-state cache. A test
// makes its particle type first, then an emitter of that type through mParticles, and then draws
// it for a camera. Since an emitter keeps its buffers after a draw, tests that loop over cases
// make a new emitter for each one.
class GOEmitterImpTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        mCamera = AddCamera(SCREEN_TOP);
        // With an identity world the camera stands at the origin, so a particle's z coordinate is
        // its depth.
        mCamera->mWorld.SetIdentity();
        // The active command buffer is a static pointer and outlives the test, so TearDown clears
        // it before the base fixture goes.
        GRCmdBufferMgr::mspActiveCmdBuffer = mCamera->GetCmdBuffer();
    }

    void TearDown() override
    {
        // Emitters go before the graphics fixture they were drawn with, in the reverse order of
        // SetUp.
        mParticles.Clear();
        GRCmdBufferMgr::mspActiveCmdBuffer = nullptr;
        GraphicsTest::TearDown();
    }

    // count particles in front of the camera, the k-th at depth 1 + k.
    static std::vector<APIParticleData> Row(unsigned count)
    {
        std::vector<APIParticleData> particles;
        for (unsigned k = 0; k < count; ++k)
            particles.push_back(ParticleEmitters::Particle(BUVector3(0, 0, 1.0f + float(k))));
        return particles;
    }

    // The total may include scratch taken by others, so tests compare the values before and after
    // a draw instead of expecting a fixed number.
    uint32_t ScratchUsed() const { return gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->GetUsed(); }

    // Draws the emitter and checks that the scratch stack is back.
    void Draw(GOEmitter& emitter, GRCamera* camera)
    {
        emitter.Render(camera, 0.0f);
        // Compared with zero, not with an earlier reading, so the work buffer must also be empty
        // when the draw starts.
        EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), 0u) << "the visibility lists went back";
    }

    // Tests hold its emitters and instances by reference, so it must not be cleared before they
    // are done.
    ParticleEmitters mParticles;
    GRMainCamera* mCamera = nullptr;
};

// Row(2) stands at depths 1 and 2, both nearer than 3, so no particle is left. The draw must then
// stop before it takes memory or changes the command state.
TEST_F(GOEmitterImpTest, ParticlesNearerThanTheNearDistanceDrawNothing)
{
    TestParticleType type;
    GOEmitter& emitter = mParticles.Emitter(type, Row(2));
    emitter.GetEmission(0)->nearDistance = 3.0f;
    const uint32_t before = ScratchUsed();
    // Copied by value, so the state before the draw is still there to compare with afterwards.
    const GRCmdCache cache = GRRenderState::Cache();
    Draw(emitter, mCamera);
    EXPECT_EQ(ScratchUsed(), before) << "no buffer taken";
    EXPECT_EQ(emitter.idxBuffers[0], nullptr);
    EXPECT_EQ(emitter.vtxBuffers[0], nullptr);
    EXPECT_EQ(GRRenderState::Cache().mCommon.vertexCount, cache.mCommon.vertexCount) << "nothing drawn";
    EXPECT_EQ(GRRenderState::Cache().mCommon.primitiveMode, cache.mCommon.primitiveMode) << "nothing drawn";
}

// Four vertices a particle make 251 the highest index for 63 particles and 255 for 64; the switch
// to 16 bits comes at the count of 64.
TEST_F(GOEmitterImpTest, IndicesTurnSixteenBitAtSixtyFourParticles)
{
    struct Case {
        unsigned visible;
        bool wide;
    };
    for (const Case c : {Case{63, false}, Case{64, true}}) {
        TestParticleType type;
        GOEmitter& emitter = mParticles.Emitter(type, Row(c.visible));
        Draw(emitter, mCamera);
        // An assertion, because the loop below reads through this pointer.
        ASSERT_NE(emitter.idxBuffers[0], nullptr) << c.visible;
        const GRCmdCache& cache = GRRenderState::Cache();
        EXPECT_EQ(cache.mCommon.vertexCount, R::kIndicesPerParticle * c.visible) << c.visible;
        EXPECT_EQ(cache.mCommon.index16, c.wide) << c.visible;
        // Position of the last particle's first index, counted in indices and not in bytes: 6 * 62
        // = 372 for 63 particles, 6 * 63 = 378 for 64.
        const unsigned last = R::kIndicesPerParticle * (c.visible - 1);
        std::vector<unsigned> first, final;
        for (unsigned i = 0; i < R::kIndicesPerParticle; ++i) {
            // The buffer pointer carries no element type, so the expected width picks the cast;
            // the wrong one would read pairs of bytes as one index or halves of an index.
            first.push_back(c.wide ? static_cast<const uint16_t*>(emitter.idxBuffers[0])[i]
                                   : static_cast<const uint8_t*>(emitter.idxBuffers[0])[i]);
            final.push_back(c.wide ? static_cast<const uint16_t*>(emitter.idxBuffers[0])[last + i]
                                   : static_cast<const uint8_t*>(emitter.idxBuffers[0])[last + i]);
        }
        // First vertex of the last particle: 4 * 62 = 248 for 63 particles, 4 * 63 = 252 for 64.
        const unsigned v = R::kVerticesPerParticle * (c.visible - 1);
        // Two triangles share the edge from corner 0 to corner 2, which covers the quad with four
        // vertices and six indices.
        EXPECT_EQ(first, (std::vector<unsigned>{0, 1, 2, 2, 3, 0})) << c.visible;
        EXPECT_EQ(final, (std::vector<unsigned>{v, v + 1, v + 2, v + 2, v + 3, v})) << c.visible;
    }
}

// One build per camera: drawing again for the same camera takes no scratch.
TEST_F(GOEmitterImpTest, BuffersAreReusedForTheCameraAndRebuiltForAnother)
{
    TestParticleType type;
    GOEmitter& emitter = mParticles.Emitter(type, Row(5));
    // The second camera gets the same world matrix as the first, so a rebuild cannot come from a
    // moved viewpoint.
    GRMainCamera* other = AddCamera(SCREEN_BOTTOM);
    other->mWorld.SetIdentity();
    std::vector<uint32_t> taken;
    std::vector<const void*> indices, vertices;
    // Each camera draws twice in a row: draws 0 and 2 must build, draws 1 and 3 must find the
    // buffers of the draw before.
    for (GRCamera* camera : {static_cast<GRCamera*>(mCamera), static_cast<GRCamera*>(mCamera),
                             static_cast<GRCamera*>(other), static_cast<GRCamera*>(other)}) {
        const uint32_t before = ScratchUsed();
        Draw(emitter, camera);
        taken.push_back(ScratchUsed() - before);
        indices.push_back(emitter.idxBuffers[0]);
        vertices.push_back(emitter.vtxBuffers[0]);
    }
    EXPECT_GT(taken[0], 0u);
    EXPECT_EQ(taken[1], 0u);
    // The same five particles need the same amount of memory, whichever camera they are built for.
    EXPECT_EQ(taken[2], taken[0]);
    EXPECT_EQ(taken[3], 0u);
    EXPECT_EQ(indices[1], indices[0]);
    EXPECT_EQ(vertices[1], vertices[0]);
    EXPECT_NE(indices[2], indices[0]);
    EXPECT_NE(vertices[2], vertices[0]);
    // The slot has one key, and after the last draws it names the second camera; the first
    // camera's buffers are no longer the ones held here.
    EXPECT_EQ(emitter.vtxKeys[0], GOEmitterImp::BufferKey(other));
}

// Where a buffer pointer turns up tells who may use it: on the source it is shared, on the
// instance it belongs to that instance's view alone.
TEST_F(GOEmitterImpTest, InstancesShareWhatTheirViewCannotChange)
{
    struct Case {
        const char* name;
        uint32_t flags;
        float nearDistance;
        bool ownIndices, ownVertices;
    };
    // Sorting depends on the view but changes just the order of indices, so the vertices stay
    // shared. Stretching and angle fading change the vertices and leave the indices shared. Near
    // culling changes which particles are in both buffers.
    const Case cases[] = {
        {"unsorted, no near culling", 0, -1.0f, false, false},
        {"sorted", R::kTypeSorted, -1.0f, true, false},
        {"stretched", R::kTypeStretch, -1.0f, false, true},
        {"angle-faded", R::kTypeAngleFade, -1.0f, false, true},
        {"near culled", 0, 0.5f, true, true},
    };
    for (const Case& c : cases) {
        TestParticleType type(c.flags);
        GOEmitter& source = mParticles.Emitter(type, Row(3));
        // The distance 0.5 culls nothing from a row that begins at depth 1, so it is the setting
        // itself, not a culled particle, that gives the instance its own buffers.
        source.GetEmission(0)->nearDistance = c.nearDistance;
        GOEmitter& instance = mParticles.Instance(source);
        // The source is not drawn itself, so a buffer found on it was put there by the instance's
        // draw.
        Draw(instance, mCamera);
        EXPECT_EQ(instance.idxBuffers[0] != nullptr, c.ownIndices) << c.name;
        EXPECT_EQ(source.idxBuffers[0] != nullptr, !c.ownIndices) << c.name;
        EXPECT_EQ(instance.vtxBuffers[0] != nullptr, c.ownVertices) << c.name;
        EXPECT_EQ(source.vtxBuffers[0] != nullptr, !c.ownVertices) << c.name;
        // Three particles of six indices give 18 in each case, shared or not.
        EXPECT_EQ(GRRenderState::Cache().mCommon.vertexCount, 3 * R::kIndicesPerParticle) << c.name;
    }
}

TEST_F(GOEmitterImpTest, OnlyLivingParticlesAreDrawnAndLifeZeroOnlyAtAgeZero)
{
    struct Case {
        const char* name;
        float age, life;
        bool drawn;
    };
    // The end of life is inclusive: age 1 of 1 still draws, and so does age 0 of 0, while 0.1 of 0
    // is past it. A negative age marks a slot without a particle.
    const Case cases[] = {
        {"life 0 at age 0", 0.0f, 0.0f, true},
        {"life 0 later", 0.1f, 0.0f, false},
        {"at the end of its life", 1.0f, 1.0f, true},
        {"free slot", -1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        TestParticleType type;
        GOEmitter& emitter = mParticles.Emitter(type, {ParticleEmitters::Particle(BUVector3(0, 0, 2), c.age, c.life)});
        Draw(emitter, mCamera);
        // The emitter holds a single particle, so a vertex buffer exists exactly when that
        // particle passed.
        EXPECT_EQ(emitter.vtxBuffers[0] != nullptr, c.drawn) << c.name;
    }
}

// Depths 2, 5 and 3 along the view: the second particle first, the first last.
TEST_F(GOEmitterImpTest, SortedTypesDrawFarToNear)
{
    TestParticleType type(R::kTypeSorted);
    GOEmitter& emitter = mParticles.Emitter(type, {ParticleEmitters::Particle(BUVector3(0, 0, 2)),
                                                   ParticleEmitters::Particle(BUVector3(1, 0, 5)),
                                                   ParticleEmitters::Particle(BUVector3(0, 1, 3))});
    Draw(emitter, mCamera);
    ASSERT_NE(emitter.idxBuffers[0], nullptr);
    // Three particles are below the limit of 64, so the indices are bytes.
    const auto* indices = static_cast<const uint8_t*>(emitter.idxBuffers[0]);
    // The vertices keep the order of the particles, so the second particle's quad starts at vertex
    // 4, the third's at 8 and the first's at 0; the order of drawing lies in the indices alone.
    EXPECT_EQ(std::vector<unsigned>(indices, indices + 3 * R::kIndicesPerParticle),
              (std::vector<unsigned>{4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8, 0, 1, 2, 2, 3, 0}));
}

TEST_F(GOEmitterImpTest, TheTransparencyListDrawsQueuedEmitters)
{
    TestParticleType type;
    GOEmitter& emitter = mParticles.Emitter(type, Row(2));
    GRTransparencyList list;
    list.Begin(1);
    TransSortEntry entry;
    // The kind tells the list how to draw the object, so it has to agree with what mpObject points
    // to.
    entry.mucKind = TransSortEntry::kParticles;
    entry.mpObject = &emitter;
    list.Add(entry);
    list.Render(mCamera);
    list.End();
    EXPECT_NE(emitter.vtxBuffers[0], nullptr);
    // The key shows that the list passed on the camera it was rendered with.
    EXPECT_EQ(emitter.vtxKeys[0], GOEmitterImp::BufferKey(mCamera));
}

} // namespace

} // namespace GOEmitterImpTest_cpp
