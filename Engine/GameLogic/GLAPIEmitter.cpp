#include "Engine/GameLogic/GLAPIEmitter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLAPI3dObjWalk.h"
#include "Engine/GameLogic/GLHeldResource.h"
#include "Engine/GameObj/EmissionParams.h"
#include "Engine/GameObj/GOEmitter.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/GameObj/GOUpdateFrequencyCurves.h"
#include "Engine/Resources/RZParticleType.h"

APIEmitter* gpAPIEmitter = nullptr;

namespace {

constexpr float kNoTypeOpacity = 1.0f;

GOEmitter* FirstEmitter(GameObjHandle handle, GetObjParams* params)
{
    return GLFirstObjectOf<GOEmitter>(handle, params, GAMEOBJ_EMITTER);
}

template <class Fn>
void ForEachEmitter(GameObjHandle handle, GetObjParams* params, Fn fn)
{
    GLForEachObjOf<GOEmitter>(handle, params, GAMEOBJ_EMITTER, fn);
}

// The particle type a handle names. A resource of another kind counts as
// none: treating it as a particle type would write over another class.
class HeldType {
public:
    explicit HeldType(ResourceHandle handle) : mHeld(handle, CM_RESOURCE_PARTICLE_TYPE) {}
    RZParticleType* Get() const { return mHeld.As<RZParticleType>(); }

private:
    GLHeldResource mHeld;
};

void EmitterAddFlags(GameObjHandle handle, GetObjParams* params, uint32_t bits)
{
    ForEachEmitter(handle, params, [bits](GOEmitter& e) { e.SetEmitterFlags(e.emitterFlags | bits); });
}

void EmitterRemoveFlags(GameObjHandle handle, GetObjParams* params, uint32_t bits)
{
    ForEachEmitter(handle, params, [bits](GOEmitter& e) { e.SetEmitterFlags(e.emitterFlags & ~bits); });
}

uint32_t EmitterGetFlags(GameObjHandle handle, GetObjParams* params)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    return emitter != nullptr ? emitter->emitterFlags : 0;
}

void ParticleAddFlags(ResourceHandle handle, uint32_t bits)
{
    if (RZParticleType* type = HeldType(handle).Get())
        type->SetFlags(type->GetFlags() | bits);
}

void ParticleRemoveFlags(ResourceHandle handle, uint32_t bits)
{
    if (RZParticleType* type = HeldType(handle).Get())
        type->SetFlags(type->GetFlags() & ~bits);
}

uint32_t ParticleGetFlags(ResourceHandle handle)
{
    const RZParticleType* type = HeldType(handle).Get();
    return type != nullptr ? type->GetFlags() : 0;
}

void SimulateUpdate(GameObjHandle handle, GetObjParams* params, uint32_t steps, float dt)
{
    ForEachEmitter(handle, params, [steps, dt](GOEmitter& e) {
        if (e.emitterFlags & GOEmitterBC::kFlagInstance)
            return;
        for (uint32_t i = 0; i < steps; ++i)
            e.UpdateParticles(dt, true);
    });
}

void KillParticles(GameObjHandle handle, GetObjParams* params)
{
    ForEachEmitter(handle, params, [](GOEmitter& e) { e.KillParticles(); });
}

void GetParticleTypeDesc(ResourceHandle handle, ParticleTypeDesc& desc)
{
    if (const RZParticleType* type = HeldType(handle).Get())
        type->GetDesc(&desc);
}

void SetParticleTypeDesc(ResourceHandle handle, const ParticleTypeDesc& desc)
{
    if (RZParticleType* type = HeldType(handle).Get())
        type->SetDesc(&desc);
}

uint32_t GetEmissionCount(GameObjHandle handle, GetObjParams* params)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    return emitter != nullptr ? emitter->emissionCount : 0;
}

// The emission of the first emitter, null when either is missing.
const GOEmitterData* FirstEmission(GameObjHandle handle, GetObjParams* params, uint32_t index)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    return emitter != nullptr ? emitter->GetEmission(index) : nullptr;
}

ResourceHandle GetEmissionParticleType(GameObjHandle handle, GetObjParams* params, uint32_t index)
{
    const GOEmitterData* emission = FirstEmission(handle, params, index);
    if (emission == nullptr || emission->particleType == nullptr)
        return kNoResourceHandle;
    return emission->particleType->GetHandle();
}

bool GetEmissionParams(GameObjHandle handle, GetObjParams* params, uint32_t index, EmissionParams& out)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    return emitter != nullptr && emitter->GetEmissionParams(index, &out);
}

void SetEmissionParams(GameObjHandle handle, GetObjParams* params, uint32_t index, const EmissionParams& in)
{
    ForEachEmitter(handle, params, [index, &in](GOEmitter& e) { e.SetEmissionParams(index, &in); });
}

void EmitterSetRenderCamMask(GameObjHandle handle, GetObjParams* params, uint32_t mask)
{
    ForEachEmitter(handle, params, [mask](GOEmitter& e) { e.SetRenderCamMask(mask); });
}

uint32_t EmitterGetRenderCamMask(GameObjHandle handle, GetObjParams* params)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    return emitter != nullptr ? emitter->clipBox.muiRenderCamMask : 0;
}

void AddParticle(GameObjHandle handle, GetObjParams* params, uint32_t index, const BUVector3& position)
{
    ForEachEmitter(handle, params, [index, &position](GOEmitter& e) { e.Emit(0.0f, index, &position, nullptr); });
}

// The curves as given, made valid, with the delays for the distance of the
// initial delays.
void EmitterSetUpdateFrequency(GameObjHandle handle, GetObjParams* params, const UpdateFrequencyParams& in)
{
    ForEachEmitter(handle, params, [&in](GOEmitter& e) { e.SetUpdateFrequencyParams(in); });
}

bool SetFieldParams(GameObjHandle handle, GetObjParams* params, uint32_t slot, const APIEmitterField_Base* in)
{
    bool any = false;
    ForEachEmitter(handle, params, [&](GOEmitter& e) { any = e.SetFieldParams(slot, in) || any; });
    return any;
}

bool GetFieldParams(GameObjHandle handle, GetObjParams* params, uint32_t slot, APIEmitterField_Base* out)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    return emitter != nullptr && emitter->GetFieldParams(slot, out);
}

void EmitterSetUpdateFrequencyInitDelays(GameObjHandle handle, GetObjParams* params, float seen, float unseen,
                                         float distance)
{
    ForEachEmitter(handle, params, [=](GOEmitter& e) { e.SetUpdateFrequencyInitDelays(seen, unseen, distance); });
}

bool IsCollidingWith(GameObjHandle handle, GetObjParams* params, const EmitterCollideParams& query)
{
    bool colliding = false;
    ForEachEmitter(handle, params, [&](GOEmitter& e) { colliding = colliding || e.IsCollidingWith(&query); });
    return colliding;
}

void EnableField(GameObjHandle handle, GetObjParams* params, uint32_t slot, bool on)
{
    ForEachEmitter(handle, params, [slot, on](GOEmitter& e) { e.EnableField(slot, on); });
}

bool IsFieldEnabled(GameObjHandle handle, GetObjParams* params, uint32_t slot)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    return emitter != nullptr && emitter->IsFieldEnabled(slot);
}

uint32_t GetFieldType(GameObjHandle handle, GetObjParams* params, uint32_t slot)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    return emitter != nullptr ? static_cast<uint32_t>(emitter->GetFieldType(slot)) : GLAPIEmitter::kNoIndex;
}

void Reset(GameObjHandle handle, GetObjParams* params, uint32_t index)
{
    ForEachEmitter(handle, params, [index](GOEmitter& e) { e.Reset(index); });
}

void ParticleSetCollisionParameters_Deprecated(ResourceHandle handle, uint32_t, uint32_t, float, uint32_t)
{
    HeldType held(handle);
}

float GetParticleTypeOpacity_Deprecated(ResourceHandle)
{
    return kNoTypeOpacity;
}

void SetParticleTypeOpacity(ResourceHandle, float) {}

float GetEmissionOpacity(GameObjHandle handle, GetObjParams* params, uint32_t index)
{
    const GOEmitterData* emission = FirstEmission(handle, params, index);
    return emission != nullptr ? emission->opacity : 0.0f;
}

void SetEmissionOpacity(GameObjHandle handle, GetObjParams* params, uint32_t index, float opacity)
{
    ForEachEmitter(handle, params, [index, opacity](GOEmitter& e) {
        if (GOEmitterData* emission = e.GetEmission(index))
            emission->opacity = opacity;
    });
}

void ParticleSetCollisionParameters(ResourceHandle handle, uint32_t, uint32_t, float, float, uint32_t)
{
    HeldType held(handle);
}

void GetEmissionBoundingBox(GameObjHandle handle, GetObjParams* params, uint32_t index, BUBox& box)
{
    if (const GOEmitterData* emission = FirstEmission(handle, params, index))
        box.FromMinMax(emission->boxMin, emission->boxMax);
}

void SetEmissionBoundingBox(GameObjHandle handle, GetObjParams* params, uint32_t index, const BUBox& box)
{
    ForEachEmitter(handle, params, [index, &box](GOEmitter& e) {
        if (GOEmitterData* emission = e.GetEmission(index)) {
            emission->boxMin = box.mCenter - box.mHalfExtents;
            emission->boxMax = box.mCenter + box.mHalfExtents;
        }
    });
}

// The alpha of the type's curve at a share of the life: key 0 at 0, keys 1
// to 3 at the key times, linear in between.
float GetParticleTypeOpacity(ResourceHandle handle, float t)
{
    const RZParticleType* type = HeldType(handle).Get();
    if (type == nullptr)
        return kNoTypeOpacity;
    ParticleTypeDesc desc;
    type->GetDesc(&desc);
    if (!(t > 0.0f))
        t = 0.0f;
    if (std::bit_cast<uint32_t>(t) > std::bit_cast<uint32_t>(1.0f))
        t = 1.0f;
    if (t == 0.0f)
        return desc.keyColours[0][3];
    constexpr unsigned kAlpha = 3;
    for (unsigned key = 1; key < ParticleTypeDesc::kKeys; ++key) {
        const float time = desc.keyTimes[key - 1];
        if (time < t)
            continue;
        const float previous = key == 1 ? 0.0f : desc.keyTimes[key - 2];
        const float from = desc.keyColours[key - 1][kAlpha];
        const float to = desc.keyColours[key][kAlpha];
        if (time == previous)
            return to;
        return from + (to - from) * (t - previous) / (time - previous);
    }
    return desc.keyColours[ParticleTypeDesc::kKeys - 1][kAlpha];
}

uint32_t GetEmissionIndex(GameObjHandle handle, GetObjParams* params, uint32_t crc)
{
    const GOEmitter* emitter = FirstEmitter(handle, params);
    if (emitter == nullptr)
        return GLAPIEmitter::kNoIndex;
    for (unsigned i = 0; i < GOEmitterBC::kMaxEmissions; ++i) {
        const GOEmitterData* emission = emitter->GetEmission(i);
        if (emission != nullptr && emission->name == crc)
            return i;
    }
    return GLAPIEmitter::kNoIndex;
}

} // namespace

void GLAPIEmitter::InitAPI()
{
    mAPI.AddFlags = &EmitterAddFlags;
    mAPI.RemoveFlags = &EmitterRemoveFlags;
    mAPI.GetFlags = &EmitterGetFlags;
    mAPI.ParticleAddFlags = &ParticleAddFlags;
    mAPI.ParticleRemoveFlags = &ParticleRemoveFlags;
    mAPI.ParticleGetFlags = &ParticleGetFlags;
    mAPI.SimulateUpdate = &SimulateUpdate;
    mAPI.KillParticles = &KillParticles;
    mAPI.GetParticleTypeDesc = &GetParticleTypeDesc;
    mAPI.SetParticleTypeDesc = &SetParticleTypeDesc;
    mAPI.GetEmissionCount = &GetEmissionCount;
    mAPI.GetEmissionParticleType = &GetEmissionParticleType;
    mAPI.GetEmissionParams = &GetEmissionParams;
    mAPI.SetEmissionParams = &SetEmissionParams;
    mAPI.SetRenderCamMask = &EmitterSetRenderCamMask;
    mAPI.GetRenderCamMask = &EmitterGetRenderCamMask;
    mAPI.AddParticle = &AddParticle;
    mAPI.SetUpdateFrequency = &EmitterSetUpdateFrequency;
    mAPI.SetFieldParams = &SetFieldParams;
    mAPI.GetFieldParams = &GetFieldParams;
    mAPI.SetUpdateFrequencyInitDelays = &EmitterSetUpdateFrequencyInitDelays;
    mAPI.IsCollidingWith = &IsCollidingWith;
    mAPI.EnableField = &EnableField;
    mAPI.IsFieldEnabled = &IsFieldEnabled;
    mAPI.GetFieldType = &GetFieldType;
    mAPI.Reset = &Reset;
    mAPI.ParticleSetCollisionParameters_Deprecated = &ParticleSetCollisionParameters_Deprecated;
    mAPI.GetParticleTypeOpacity_Deprecated = &GetParticleTypeOpacity_Deprecated;
    mAPI.SetParticleTypeOpacity = &SetParticleTypeOpacity;
    mAPI.GetEmissionOpacity = &GetEmissionOpacity;
    mAPI.SetEmissionOpacity = &SetEmissionOpacity;
    mAPI.ParticleSetCollisionParameters = &ParticleSetCollisionParameters;
    mAPI.GetEmissionBoundingBox = &GetEmissionBoundingBox;
    mAPI.SetEmissionBoundingBox = &SetEmissionBoundingBox;
    mAPI.GetParticleTypeOpacity = &GetParticleTypeOpacity;
    mAPI.GetEmissionIndex = &GetEmissionIndex;
}
