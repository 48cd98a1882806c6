/*
 * Handles copying, registration and the per-frame simulation of an emitter, whose emissions each
 * have parameters and a ring of particles. Register allocates the rings and pre-warms them. Update
 * then asks DecideUpdate whether this frame simulates, and if so hands the accumulated time
 * through UpdateParticles to UpdateEmission. A full copy gets rings of its own, while an instance
 * points at its source's rings and skips the simulation. SetEmissionParams changes an emission in
 * place and replaces its ring when the capacity differs.
 */
#include "Engine/GameObj/GOEmitter.h"

#include <algorithm>
#include <bit>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/GameObj/GORenderCamMask.h"
#include "Engine/Graphics/Cameras/GRCameraMgr.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Resources/RZParticleType.h"

BUPool<GOEmitter, 32> GOEmitter::sPool;

namespace {

uint32_t EngineFrame()
{
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
}

} // namespace

GOGameObj* GOEmitter::Copy(const BaseArgs* args, bool asInstance, unsigned int packageIndexArg, GOGameObj* target)
{
    BU_ASSERT(target == nullptr || target->type == GAMEOBJ_EMITTER, "an emitter copies into an emitter only");
    // The choice sticks to the source: after one copy as an instance, later calls produce
    // instances too, even with asInstance false.
    if (asInstance || (emitterFlags & kFlagCopiesAsInstances)) {
        emitterFlags |= kFlagCopiesAsInstances;
        return CreateInstance(args, packageIndexArg, target);
    }
    GOEmitter* copy = target != nullptr ? static_cast<GOEmitter*>(target) : new GOEmitter(nameCrc);
    if (copy == nullptr)
        return nullptr;
    copy->emitterFlags = emitterFlags;
    CopyCommonTo(*copy, packageIndexArg);
    for (unsigned i = 0; i < kMaxEmissions; ++i) {
        const GOEmitterData* from = emissions[i];
        GOEmitterData* to = copy->emissions[i];
        if (from == nullptr || to == nullptr)
            continue;
        to->CopyFrom(*from);
        // The copy starts with run-time state of its own: a reset render cache, an origin yet to
        // be computed and a ring written from slot 0.
        to->renderCache.Reset();
        to->flags &= ~GOEmitterData::kFlagOriginComputed;
        to->nextSlot = 0;
        copy->TakeParticleType(*to, from->particleType);
        if (to->particleType == nullptr)
            to->liveCount = 0;
        copy->AllocateRing(*to);
    }
    copy->UpdateClipDistance();
    CopyFieldsTo(*copy);
    GOGameObj::Copy(args, false, packageIndexArg, copy);
    // The copy's origins are where the copy now stands.
    for (GOEmitterData* emission : copy->emissions) {
        if (emission == nullptr)
            continue;
        // This has to follow the base copy, so that the matrix reflects the copy's own placement.
        // Setting both origins to the same point means the first step sees no movement from where
        // the source stood.
        copy->EmissionMatrix(*emission).TransformPoint(emission->currentOrigin, emission->origin);
        emission->previousOrigin = emission->currentOrigin;
    }
    return copy;
}

// An instance shows the source's rings in its own frame and never emits.
GOEmitter* GOEmitter::CreateInstance(const BaseArgs* args, unsigned int packageIndexArg, GOGameObj* target)
{
    GOEmitter* instance = target != nullptr ? static_cast<GOEmitter*>(target) : new GOEmitter(nameCrc);
    if (instance == nullptr)
        return nullptr;
    instance->sourceEmitter = this;
    ++instanceCount;
    // The instance of a hidden source is not itself hidden, and it does not inherit the rule that
    // turns further copies into instances.
    instance->emitterFlags = (emitterFlags & ~(kFlagHidden | kFlagCopiesAsInstances)) | kFlagInstance;
    CopyCommonTo(*instance, packageIndexArg);
    for (unsigned i = 0; i < kMaxEmissions; ++i) {
        const GOEmitterData* from = emissions[i];
        GOEmitterData* to = instance->emissions[i];
        if (from == nullptr || to == nullptr)
            continue;
        to->CopyFrom(*from);
        to->renderCache.Reset();
        to->flags |= GOEmitterData::kFlagLocal;
        instance->TakeParticleType(*to, from->particleType);
        // The ring is shared, not duplicated. Register fetches the pointer again, because the
        // source may not have allocated its ring yet.
        to->particles = from->particles;
        to->nextSlot = kNoSlot;
    }
    instance->UpdateClipDistance();
    GOGameObj::Copy(args, true, packageIndexArg, instance);
    return instance;
}

void GOEmitter::Register()
{
    // For an instance the source's rings must exist and be pre-warmed before their pointers are
    // taken, so this allocates them on the source first.
    if (GOEmitter* source = static_cast<GOEmitter*>(sourceEmitter)) {
        for (GOEmitterData* emission : source->emissions) {
            if (emission != nullptr)
                source->AllocateRing(*emission);
        }
        source->UpdateParticles(0.0f, true);
        for (unsigned i = 0; i < kMaxEmissions; ++i) {
            const GOEmitterData* from = source->emissions[i];
            if (emissions[i] != nullptr)
                emissions[i]->particles = from != nullptr ? from->particles : nullptr;
        }
    } else {
        for (GOEmitterData* emission : emissions) {
            if (emission != nullptr)
                AllocateRing(*emission);
        }
        // With a time of zero, an emission advances only by its prewarm, if it is flagged as just
        // allocated, or by the time it has saved up waiting for its parent's animation.
        UpdateParticles(0.0f, true);
    }
    GOGameObj::Register();
    // The check on the entry keeps a clip box that is already registered from being registered
    // twice.
    if (gpClippingMgrPtr != nullptr && clipBox.mpEntry == nullptr)
        gpClippingMgrPtr->RegisterClippable(static_cast<GRClippableObjBox*>(&clipBox), kClipKind);
    flags |= kFlagNotifyUpdateFrame;
    ComputeBoundingVolume();
    // Starts the smoothing at the real centre; otherwise Update would make it glide in from an old
    // value.
    smoothedCentre = clipBox.GetBoundingVolume().mCenter;
}

// An emission waiting for its parent's animation is updated every frame,
// whatever the distance: the time runs in full.
bool GOEmitter::DecideUpdate(float dt, float distance, bool seen)
{
    GEUpdateFrequencyData& data = emitterFrequency;
    if (updateOverride != 0) {
        data.mfAccumulatedTime += dt;
        return true;
    }
    const UpdateFrequencyCurve& curve = emitterFrequencyParams.curves[seen ? 0 : 1];
    // Beyond the cut-off no time is accumulated, so the emitter freezes there and does not catch
    // up on the lost time when it comes back into range.
    if (distance > curve.cutOffDistance)
        return false;
    if (!(emitterFrequencyFlags & kFreqThrottled)) {
        data.mfAccumulatedTime += dt;
        return true;
    }
    if (!(emitterFrequencyFlags & kFreqInitialDelays) && distance < kApproachRatio * data.mfLastDistance) {
        emitterFrequencyFlags &= ~kFreqInitialDelays;
        data.ComputeDelays(distance);
    }
    data.mfAccumulatedTime += dt;
    // The first throttled pass updates at once instead of waiting for a delay.
    if (!(emitterFrequencyFlags & kFreqStarted)) {
        emitterFrequencyFlags |= kFreqStarted;
        return true;
    }
    const float loadFactor = gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetLoadFactor() : 1.0f;
    const float delay = seen ? data.mfDelayA : data.mfDelayB;
    // Time builds up over skipped frames until either limit is reached; only the delay stretches
    // with the load factor. With frames of 0.016, a delay of 0.05, a load factor of 1 and a larger
    // time limit, three frames are skipped and the fourth updates with 0.064.
    return data.mfAccumulatedTime >= data.mfTimeLimit || data.mfAccumulatedTime >= delay * loadFactor;
}

void GOEmitter::Update(float dt)
{
    GOGameObj::Update(dt);
    const GRClipEntryBoxObj* entry = clipBox.GetEntry();
    // Without a clip entry the emitter counts as unseen and at the greatest distance, so any
    // smaller cut-off stops it unless the override is set.
    const float distance = entry != nullptr ? entry->mfNearestDistance : FLT_MAX;
    const bool seen = entry != nullptr && (entry->muiVisibleCamMask & MainCamVisibilityMask()) != 0;
    if (DecideUpdate(dt, distance, seen)) {
        bool updated = true;
        if (!(emitterFlags & kFlagInstance))
            updated = UpdateParticles(emitterFrequency.mfAccumulatedTime, false);
        // Cleared only after an update: on skipped frames the sum must survive to be simulated
        // later.
        emitterFrequency.mfAccumulatedTime = 0.0f;
        emitterFrequencyFlags &= ~kFreqInitialDelays;
        if (emitterFrequencyFlags & kFreqThrottled)
            emitterFrequency.ComputeDelays(distance);
        if (updated)
            ComputeBoundingVolume();
    } else {
        // The bounds are refreshed on skipped frames too, so the centre used below stays current.
        ComputeBoundingVolume();
    }
    const BUVector3 centre = clipBox.GetBoundingVolume().mCenter;
    // Moves a fixed share of the way per call, whatever dt is. If kCentreSmoothing were 0.25, a
    // jump of 4 units would show as 1 after one call and 1.75 after two.
    smoothedCentre = smoothedCentre * (1.0f - kCentreSmoothing) + centre * kCentreSmoothing;
    lastUpdateFrame = EngineFrame();
}

bool GOEmitter::IsParentAnimationFresh() const
{
    // Without a 3D object as parent there is no animation to wait for.
    if (parent == nullptr || parent->type != GAMEOBJ_3DOBJ)
        return true;
    const GO3dObjBC& object = static_cast<const GO3dObjBC&>(*parent);
    if (object.flags3d & GO3dObjBC::kFlags3dStaticHierarchy)
        return false;
    const ANAnimationHandler* handler = object.GetAnimHandlerInstancePtr();
    // The frame numbers must match exactly, so a parent animated later in the same frame than this
    // emitter still counts as stale here.
    return handler != nullptr && handler->muiLastUpdateFrame == EngineFrame();
}

void GOEmitter::UpdateEmission(unsigned index, float dt, bool fresh)
{
    GOEmitterData* emission = emissions[index];
    if (emission == nullptr)
        return;
    float t = dt;
    if (emission->flags & GOEmitterData::kFlagWaitParentAnim) {
        if (!fresh)
            return;
        // Makes up for the updates skipped while the parent's animation was stale.
        t = dt + staleAnimTime;
    }
    if (emission->particleType == nullptr || emission->particles == nullptr ||
        (emission->flags & GOEmitterData::kFlagPaused))
        return;
    bool subSteps = false;
    if (emission->flags & GOEmitterData::kFlagJustAllocated) {
        subSteps = (emission->flags & GOEmitterData::kFlagPrewarmSteps) != 0;
        // Cleared only past the checks above, so a paused or waiting emission keeps its prewarm
        // for the first update that really runs. The prewarm replaces the frame's time and is not
        // added to it.
        emission->flags &= ~(GOEmitterData::kFlagJustAllocated | GOEmitterData::kFlagPrewarmSteps);
        t = emission->prewarm;
    }
    if (t == 0.0f)
        return;
    currentEmission = index;
    particleCounters[index] = 0;
    while (t > 0.0f) {
        // A prewarm in sub-steps of 2.5 times kPrewarmStep runs as two full steps and a half one.
        // Otherwise the loop runs once with the whole time.
        const float step = subSteps ? std::min(t, kPrewarmStep) : t;
        UpdateEmitterType(emission, index, step);
        PostUpdateEmitterType(emission, index, step);
        t -= step;
    }
}

bool GOEmitter::UpdateParticles(float dt, bool)
{
    const bool fresh = IsParentAnimationFresh();
    // Counts the set bits: a mask of binary 1011 gives 3.
    enabledFieldCount = static_cast<uint32_t>(std::popcount(enabledFields));
    for (unsigned i = 0; i < kMaxEmissions; ++i)
        UpdateEmission(i, dt, fresh);
    // Must come after the loop, which still reads the old sum. Two stale updates of 0.02 leave
    // 0.04; a fresh third one then gives waiting emissions 0.06 and resets the sum.
    staleAnimTime = fresh ? 0.0f : staleAnimTime + dt;
    return true;
}

bool GOEmitter::GetEmissionParams(unsigned index, EmissionParams* params) const
{
    const GOEmitterData* emission = GetEmission(index);
    if (emission == nullptr || params == nullptr)
        return false;
    // These are the values in force now, so a caller can read them, change a few and pass the
    // whole set to SetEmissionParams.
    params->flags = emission->flags;
    params->capacity = emission->capacity;
    params->rate = emission->rate;
    std::copy_n(emission->pitch, 2, params->pitch);
    std::copy_n(emission->yaw, 2, params->yaw);
    std::copy_n(emission->speed, 2, params->speed);
    params->shapeSize[0] = emission->shapeSize.x;
    params->shapeSize[1] = emission->shapeSize.y;
    params->shapeSize[2] = emission->shapeSize.z;
    params->farDistance = emission->farDistance;
    params->farFade = emission->farFade;
    params->scale = emission->scale;
    params->delay = emission->delay;
    params->duration = emission->duration;
    params->origin[0] = emission->origin.x;
    params->origin[1] = emission->origin.y;
    params->origin[2] = emission->origin.z;
    params->nearDistance = emission->nearDistance;
    params->nearFade = emission->nearFade;
    for (int row = 0; row < 3; ++row)
        std::copy_n(emission->localMatrix.m[row], 3, params->localRows[row]);
    params->burst = emission->burst;
    return true;
}

// The period follows the given rate; a rate clamped by the capacity takes
// effect at the next Reset.
void GOEmitter::SetEmissionParams(unsigned index, const EmissionParams* params)
{
    GOEmitterData* emission = GetEmission(index);
    if (emission == nullptr || params == nullptr)
        return;
    // Read before both fields are overwritten. An emission whose capacity is 0 is compared by the
    // capacity it wanted.
    const uint32_t oldCapacity = emission->capacity != 0 ? emission->capacity : emission->wantedCapacity;
    // The whole word is replaced, run-time bits such as kFlagJustAllocated included, so flags not
    // taken from GetEmissionParams drop them.
    emission->flags = params->flags;
    emission->capacity = params->capacity;
    emission->wantedCapacity = 0;
    emission->rate = params->rate;
    std::copy_n(params->pitch, 2, emission->pitch);
    std::copy_n(params->yaw, 2, emission->yaw);
    std::copy_n(params->speed, 2, emission->speed);
    emission->shapeSize = BUVector3(params->shapeSize[0], params->shapeSize[1], params->shapeSize[2]);
    emission->farDistance = params->farDistance;
    emission->farFade = params->farFade;
    emission->scale = params->scale;
    emission->delay = params->delay;
    emission->duration = params->duration;
    emission->origin = BUVector3(params->origin[0], params->origin[1], params->origin[2]);
    emission->nearDistance = params->nearDistance;
    emission->nearFade = params->nearFade;
    for (int row = 0; row < 3; ++row)
        std::copy_n(params->localRows[row], 3, emission->localMatrix.m[row]);
    emission->burst = params->burst;
    // A rate of 20 gives a period of 0.05, and a rate of 0 gives 0 instead of a division by zero.
    // With a delay of 0.5 and a duration of 2 the timer becomes 0.5 and the window 2.5; with no
    // delay the timer is the period.
    emission->period = emission->rate != 0.0f ? 1.0f / emission->rate : 0.0f;
    emission->timer = std::max(emission->period, emission->delay);
    emission->window = emission->delay + emission->duration;
    OptimizeParams(emission);
    const bool ringMissing = emission->particles == nullptr && emission->capacity != 0;
    // Compared after OptimizeParams, so any capacity it settles on is the one that counts. An
    // instance is left out because its ring belongs to the source and must not be freed here.
    if ((emission->capacity != oldCapacity || ringMissing) && IsActive() && !(emitterFlags & kFlagInstance)) {
        FreeParticles(*emission);
        AllocateRing(*emission);
        UpdateParticles(0.0f, true);
    }
    UpdateClipDistance();
    UpdateUpdFreqOverride();
}
