/*
 * Resets emission records and their renderer cache, and copies one record over another.
 */
#include "Engine/GameObj/GOEmitterData.h"

BUPool<GOEmitterData, 32> GOEmitterData::sPool;

void GOEmitterRenderCache::Reset()
{
    indices[0] = indices[1] = indices[2] = -1;
    position = BUVector3(kNoPosition, kNoPosition, kNoPosition);
    current[0] = current[1] = 0;
}

GOEmitterData::GOEmitterData()
{
    localMatrix.SetIdentity();
    renderCache.Reset();
}

void GOEmitterData::CopyFrom(const GOEmitterData& other)
{
    // Saved because the whole-record assignment would replace them with the source's; capacity,
    // nextSlot and liveCount do come from the source.
    APIParticleData* const ownParticles = particles;
    RZParticleType* const ownType = particleType;
    const GOEmitterRenderCache ownCache = renderCache;
    *this = other;
    particles = ownParticles;
    particleType = ownType;
    renderCache = ownCache;
}
