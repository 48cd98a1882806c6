// A particle ring the memory manager cannot give: the emission stays
// without ring and with capacity 0, every step passes it over, and a later
// request for a ring tries again.
#include "../Memory/MemoryTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZParticleType.h"
#include "support/writer/EmitterWriter.h"

namespace GOEmitterAllocationTest_cpp {

using namespace romwriter;

namespace {

// Far more particle records than the test heap holds.
constexpr uint32_t kHugeCapacity = 100000;

class GOEmitterAllocationTest : public MemoryTest {
protected:
    template <class F>
    static void Feed(const ChunkWriter& chunk, F&& reader)
    {
        Bytes bytes = chunk.Build();
        bytes.resize(bytes.size() + ChunkWriter::kHeaderSize, 0);
        BUMemStream stream(bytes.data(), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
        LDChunk root;
        if (root.Read(stream))
            reader(root, stream);
    }
};

TEST_F(GOEmitterAllocationTest, AnEmissionWhoseRingCannotBeHadIsSkippedUntilItGetsOne)
{
    GOEmitterData::StaticInit();
    RZParticleType type(1);
    Feed(ParticleTypeDataChunk(ParticleTypeFields{}),
         [&](LDChunk& chunk, BUStream& stream) { type.Load(chunk, stream); });
    GOEmitter emitter(2);
    emitter.InitEmissionData(1);
    EmissionFields fields;
    fields.capacity = kHugeCapacity;
    fields.rate = 10.0f;
    Feed(EmissionChunk(fields), [&](LDChunk& chunk, BUStream& stream) { ASSERT_TRUE(emitter.Load(chunk, stream, 0)); });
    GOEmitterData& e = *emitter.GetEmission(0);
    e.particleType = &type;
    emitter.flags |= GOGameObj::kFlagsFullyActive;

    SetEngineMemoryMgr(mpMgr);
    const bool allocated = emitter.AllocateParticles(0);
    SetEngineMemoryMgr(nullptr);
    EXPECT_FALSE(allocated);
    EXPECT_EQ(e.particles, nullptr);
    EXPECT_EQ(e.capacity, 0u);
    EXPECT_EQ(e.wantedCapacity, kHugeCapacity);

    // Every step that would reach the ring passes the emission over.
    const BUVector3 at(0, 0, 0);
    emitter.UpdateParticles(1.0f, false);
    emitter.Emit(0.0f, 0, &at, &at);
    emitter.KillParticles();
    EmitterCollideParams query;
    query.radius = 100.0f;
    EXPECT_FALSE(emitter.IsCollidingWith(&query));
    EXPECT_EQ(e.liveCount, 0u);

    // Retried on request: the remembered capacity comes back.
    EXPECT_TRUE(emitter.AllocateParticles(0));
    EXPECT_EQ(e.capacity, kHugeCapacity);
    EXPECT_EQ(e.wantedCapacity, 0u);
    // The fresh ring's pre-warm, as registration runs it, then a step.
    emitter.UpdateParticles(0.0f, true);
    emitter.UpdateParticles(0.25f, false);
    EXPECT_EQ(e.liveCount, 3u);

    // New settings give a ring of their own capacity.
    EmissionParams params;
    params.capacity = 4;
    params.rate = 4.0f;
    params.scale = 1.0f;
    emitter.SetEmissionParams(0, &params);
    EXPECT_NE(e.particles, nullptr);
    EXPECT_EQ(e.capacity, 4u);
    e.particleType = nullptr;
}

} // namespace

} // namespace GOEmitterAllocationTest_cpp
