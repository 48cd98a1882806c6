/*
 * Turns stored emission and field records into live emitter state, and owns the particle rings,
 * force fields and clip box that result. InitEmissionData must create the slots before Load fills
 * them. Load then derives capacity, timers and fades, but allocates a ring only on an already
 * active emitter. Preload and Postload carry particles across a reload through a backup copy. An
 * instance is counted in its source's instanceCount, which blocks the source's deletion, and
 * Uninstanciate turns it into an emitter with rings and fields of its own.
 */
#include "Engine/GameObj/GOEmitterBC.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/APIEmitterField_Base.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterBaseField.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GORecordFields.h"
#include "Engine/GameObj/GORenderCamMask.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GOUpdateFrequencyCurves.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZParticleType.h"
#include "Engine/Resources/RZResourceMgr.h"

namespace {

// Emission record offsets.
constexpr unsigned kOffFlags = 0x00, kOffType = 0x04, kOffPrewarm = 0x08, kOffRate = 0x0C, kOffScale = 0x10;
// Pitch, yaw and speed are pairs of floats, so each takes 8 bytes: pitch lies at 0x14 and 0x18,
// and yaw starts at 0x1C. Shape and origin take three floats each, 0x2C + 12 = 0x38.
constexpr unsigned kOffPitch = 0x14, kOffYaw = 0x1C, kOffSpeed = 0x24, kOffShape = 0x2C, kOffOrigin = 0x38;
constexpr unsigned kOffCapacity = 0x44, kOffDelay = 0x48, kOffDuration = 0x4C, kOffFar = 0x50, kOffFarFade = 0x54;
constexpr unsigned kOffCurveSeen = 0x58, kOffCurveUnseen = 0x7C, kOffSpline = 0xA0, kOffExtraBits = 0xA4;
// The matrix is 16 floats, 0xB0 + 64 = 0xF0. The name at 0xFC is the last word and ends the record
// at 256 bytes, which is kEmissionRecordSize.
constexpr unsigned kOffNear = 0xA8, kOffNearFade = 0xAC, kOffMatrix = 0xB0, kOffBurst = 0xF0, kOffKept = 0xF4;
constexpr unsigned kOffName = 0xFC;
constexpr unsigned kFieldKindCodeSize = 4;

// Particle-type flags that set emitter flags at load.
constexpr uint32_t kTypeSorted = 0x200000, kTypeSpecial = 0x20000000, kTypeWaitFlag = 0x1000;
constexpr uint32_t kTypeExtraBits = 0x4000;
// A far fade of 0 is widened by this much so the fade never divides by 0.
constexpr float kFarFadeMin = 0.001f;
// Instance boxes start from this far out.
constexpr float kInstanceBoxStart = 100000000.0f;
// Handles a spline hash may stand for.
constexpr GameObjHandle kHandleCurrentLogic = 0x80000001u;
constexpr GameObjHandle kHandleCachedQuery = 0x80000006u;

// Sum of the absolute rotated axes: the half extents of a turned box.
BUVector3 TurnHalfExtents(const BUMatrix& m, const BUVector3& half)
{
    BUVector3 out(0.0f, 0.0f, 0.0f);
    for (int row = 0; row < 3; ++row) {
        // Half extents (2, 1, 1) under a quarter turn about z give rows (0, 2, 0), (-1, 0, 0) and
        // (0, 0, 1), whose absolute sum is (1, 2, 1). Without the absolute values, opposite axes
        // would cancel and shrink the box.
        const BUVector3 axis = m.GetRow(row) * (row == 0 ? half.x : row == 1 ? half.y : half.z);
        out += BUVector3(std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z));
    }
    return out;
}

// Widens min and max in place. Starting from an inverted box, the first box added replaces it
// exactly.
void Grow(BUVector3& min, BUVector3& max, const BUVector3& boxMin, const BUVector3& boxMax)
{
    min = BUVector3(std::min(min.x, boxMin.x), std::min(min.y, boxMin.y), std::min(min.z, boxMin.z));
    max = BUVector3(std::max(max.x, boxMax.x), std::max(max.y, boxMax.y), std::max(max.z, boxMax.z));
}

bool HasBox(const GOEmitterData& emission)
{
    // An inverted x range stands for an emission without a box; the other axes are not looked at.
    return emission.boxMin.x <= emission.boxMax.x;
}

} // namespace

GOEmitterBC::GOEmitterBC(unsigned int nameCrc) : GOGameObj(nameCrc, GAMEOBJ_EMITTER)
{
    clipBox.mpEmitter = this;
}

GOEmitterBC::~GOEmitterBC()
{
    // The clip box is a member of this object, so its entry has to leave the manager before the
    // memory goes away.
    if (clipBox.mpEntry && gpClippingMgrPtr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&clipBox));
    if (sourceEmitter != nullptr)
        --sourceEmitter->instanceCount;
    DestroyEmissions();
    DestroyFields();
}

void GOEmitterBC::DestroyEmissions()
{
    for (GOEmitterData*& emission : emissions) {
        if (emission == nullptr)
            continue;
        emission->spline = nullptr;
        TakeParticleType(*emission, nullptr);
        // An instance does not own what its particle pointer refers to, so only an owner deletes
        // the ring.
        if (!(emitterFlags & kFlagInstance))
            FreeParticles(*emission);
        delete emission;
        emission = nullptr;
    }
}

void GOEmitterBC::DestroyFields()
{
    for (GOEmitterBaseField*& field : fields) {
        delete field;
        field = nullptr;
    }
    // The mask is cleared along with the slots so that no enabled bit outlives its field.
    enabledFields = 0;
}

// Slots that already exist are kept, so repeated calls only add the missing ones. A count of 12 is
// cut to the 8 slots there are, and a smaller count removes nothing.
void GOEmitterBC::InitEmissionData(unsigned count)
{
    const unsigned wanted = std::min(count, kMaxEmissions);
    for (unsigned i = 0; i < wanted; ++i) {
        if (emissions[i] == nullptr)
            emissions[i] = new GOEmitterData;
    }
}

void GOEmitterBC::TakeParticleType(GOEmitterData& emission, RZParticleType* type)
{
    // The new reference is taken before the old one is dropped. With the same type on both sides,
    // the other order could release the last reference and leave a dead pointer.
    if (type != nullptr)
        type->Get();
    if (emission.particleType != nullptr)
        emission.particleType->Release();
    emission.particleType = type;
}

BUMatrix GOEmitterBC::EmissionMatrix(const GOEmitterData& emission) const
{
    BUMatrix m;
    // The first argument receives the product, in which the local frame is applied before the
    // emitter's world matrix.
    emission.localMatrix.Multiply(m, worldMatrix);
    return m;
}

// Copies the values that need no further work. Particle type, pre-warm, extra bits and the two
// frequency curves are read by Load itself.
void GOEmitterBC::ApplyEmissionRecord(GOEmitterData& emission, const uint8_t* record)
{
    emission.name = GORecordU32(record + kOffName);
    emission.flags = GORecordU32(record + kOffFlags);
    emission.shapeSize = GORecordVector3(record + kOffShape);
    emission.scale = GORecordF32(record + kOffScale);
    emission.rate = GORecordF32(record + kOffRate);
    for (unsigned i = 0; i < 2; ++i) {
        emission.pitch[i] = GORecordF32(record + kOffPitch + 4 * i);
        emission.yaw[i] = GORecordF32(record + kOffYaw + 4 * i);
        emission.speed[i] = GORecordF32(record + kOffSpeed + 4 * i);
        emission.keptWords[i] = GORecordU32(record + kOffKept + 4 * i);
    }
    emission.origin = GORecordVector3(record + kOffOrigin);
    emission.capacity = GORecordU32(record + kOffCapacity);
    emission.delay = GORecordF32(record + kOffDelay);
    emission.duration = GORecordF32(record + kOffDuration);
    emission.farDistance = GORecordF32(record + kOffFar);
    emission.farFade = GORecordF32(record + kOffFarFade);
    emission.nearDistance = GORecordF32(record + kOffNear);
    emission.nearFade = GORecordF32(record + kOffNearFade);
    for (int row = 0; row < 4; ++row) {
        // Rows are 16 bytes apart: row 2, column 1 is read from 0xB0 + 32 + 4 = 0xD4.
        for (int col = 0; col < 4; ++col)
            emission.localMatrix.m[row][col] = GORecordF32(record + kOffMatrix + 16 * row + 4 * col);
    }
    emission.burst = GORecordU32(record + kOffBurst);
    emission.splineName = GORecordU32(record + kOffSpline);
}

// Emissions of an instance are its source's: their records are passed over.
bool GOEmitterBC::Load(LDChunk& chunk, BUStream& stream, unsigned index)
{
    if (emitterFlags & kFlagInstance)
        return true;
    uint8_t record[kEmissionRecordSize];
    // A chunk too small for a record is passed over as a success; only a short or failed read
    // makes the load fail.
    if (chunk.GetSize() < kEmissionRecordSize)
        return true;
    if (stream.Read(record, kEmissionRecordSize) != kEmissionRecordSize || stream.Fail())
        return false;
    GOEmitterData* emission = GetEmission(index);
    if (emission == nullptr)
        return true;
    ++emissionCount;
    ApplyEmissionRecord(*emission, record);
    BUMatrix m = EmissionMatrix(*emission);
    m.TransformPoint(emission->currentOrigin, emission->origin);
    // Both origins start at the same world point, so no movement lies between them until the
    // current one is next updated.
    emission->previousOrigin = emission->currentOrigin;

    RZParticleType* type = nullptr;
    if (gpResourceMgrPtr != nullptr) {
        type = static_cast<RZParticleType*>(
            gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_PARTICLE_TYPE, GORecordU32(record + kOffType), false));
    }
    TakeParticleType(*emission, type);
    if (type != nullptr) {
        // The emission now holds a reference of its own, so the type stays alive for the flag
        // tests and OptimizeParams below.
        type->Release();
        const uint32_t typeFlags = type->GetFlags();
        // Sorted wins over special when a type has both flags. The bits add up over the emissions,
        // so an emitter with mixed types carries several of them.
        if (typeFlags & kTypeSorted)
            emitterFlags |= kFlagTypeSorted;
        else if (typeFlags & kTypeSpecial)
            emitterFlags |= kFlagTypeSpecial;
        else
            emitterFlags |= kFlagTypePlain;
        if (typeFlags & kTypeWaitFlag)
            emitterFlags |= kFlagTypeWaitFlag;
        if (typeFlags & kTypeExtraBits)
            typeExtraBits |= GORecordU32(record + kOffExtraBits);
    }

    // Has to run after the type is taken and before the period and the ring, because it may change
    // both rate and capacity.
    OptimizeParams(emission);
    emission->period = emission->rate != 0.0f ? 1.0f / emission->rate : 0.0f;
    emission->nextSlot = 0;
    emission->timer = emission->delay;
    // The window is measured from the start of the delay: a delay of 2 and a duration of 5 end at
    // 7.
    emission->window = emission->delay + emission->duration;
    const float prewarm = GORecordF32(record + kOffPrewarm);
    // Pre-warming cannot outlast a limited emission: a pre-warm of 5 with a duration of 3 becomes
    // 3. A duration of 0 sets no such limit.
    emission->prewarm = emission->duration > 0.0f ? std::min(prewarm, emission->duration) : prewarm;

    // A distance of 0 means no far limit, whatever the fade. With a fade of 0, a distance of 40
    // becomes 40.001 with a fade of 0.001.
    if (emission->farFade == 0.0f) {
        if (emission->farDistance == 0.0f) {
            emission->farDistance = FLT_MAX;
            emission->farFade = FLT_MAX;
        } else {
            emission->farFade = kFarFadeMin;
            emission->farDistance += kFarFadeMin;
        }
    } else if (emission->farDistance == 0.0f) {
        emission->farDistance = FLT_MAX;
    }
    // A near fade of 0 turns the near limit off and discards any near distance in the record.
    if (emission->nearFade == 0.0f) {
        emission->nearDistance = -FLT_MAX;
        emission->nearFade = -FLT_MAX;
    }

    if (IsActive()) {
        // The old ring has to go first, since AllocateRing keeps an existing ring and would ignore
        // the new capacity.
        FreeParticles(*emission);
        AllocateRing(*emission);
    }
    UpdateClipDistance();
    UpdateFrequencyParams params;
    GORecordCurve(record + kOffCurveSeen, params.curves[0]);
    GORecordCurve(record + kOffCurveUnseen, params.curves[1]);
    // These parameters belong to the whole emitter, so the record loaded last decides them.
    SetUpdateFrequencyParams(params);
    UpdateUpdFreqOverride();
    return true;
}

// An unknown kind code leaves the slot empty; slots past the last are
// passed over, and so are the fields of an instance.
bool GOEmitterBC::LoadField(LDChunk& chunk, BUStream& stream, unsigned slot)
{
    if ((emitterFlags & kFlagInstance) || slot >= kMaxFields || chunk.GetSize() < kFieldKindCodeSize)
        return true;
    const uint32_t code = stream.ReadInt32();
    if (stream.Fail())
        return false;
    const uint32_t kind = code - GOEmitterBaseField::kKindCodeBase;
    if (code < GOEmitterBaseField::kKindCodeBase || kind >= EMITTER_FIELD_COUNT)
        return true;
    GOEmitterBaseField* field = GOEmitterBaseField::Create(kind);
    if (field == nullptr)
        return true;
    // The record is the kind code, the common part and 4 bytes per parameter, so its length
    // depends on the kind just created.
    const uint32_t needed = kFieldKindCodeSize + GOEmitterBaseField::kCommonRecordSize + field->GetParamCount() * 4;
    bool enabled = false;
    if (chunk.GetSize() < needed || !field->LoadFromStream(stream, enabled)) {
        delete field;
        // A chunk that is too short counts as passed over, while a failed read fails the load.
        // Either way the slot keeps the field it had.
        return chunk.GetSize() < needed;
    }
    delete fields[slot];
    fields[slot] = field;
    if (enabled)
        enabledFields |= 1u << slot;
    return true;
}

void GOEmitterBC::Preload(unsigned index, GOEmitterDataBackup& backup)
{
    const GOEmitterData* emission = GetEmission(index);
    if (emission == nullptr)
        return;
    backup.nextSlot = emission->nextSlot;
    backup.count = emission->capacity;
    if (emission->particles == nullptr || emission->capacity == 0)
        return;
    // If the copy cannot be allocated the pointer is null, and Postload then restores nothing.
    backup.particles = new (std::nothrow) APIParticleData[emission->capacity];
    if (backup.particles != nullptr)
        std::memcpy(backup.particles, emission->particles, sizeof(APIParticleData) * emission->capacity);
}

void GOEmitterBC::Postload(unsigned index, GOEmitterDataBackup& backup)
{
    if (backup.particles == nullptr)
        return;
    // The emission needs its new ring by now; without one the saved particles are dropped. The
    // backup is used up here, so a second call does nothing.
    RepositionParticles(index, backup.particles, backup.count, backup.nextSlot);
    delete[] backup.particles;
    backup.particles = nullptr;
}

void GOEmitterBC::RepositionParticles(unsigned index, const APIParticleData* saved, uint32_t count, uint32_t nextSlot)
{
    GOEmitterData* emission = GetEmission(index);
    if (emission == nullptr || emission->particles == nullptr)
        return;
    // With 100 saved particles and a new capacity of 60, the first 60 slots are kept and the rest
    // are lost. A next slot of 75 would then lie outside the kept range and restarts at 0.
    const uint32_t kept = std::min(emission->capacity, count);
    const BUMatrix m = EmissionMatrix(*emission);
    for (uint32_t i = 0; i < kept; ++i) {
        APIParticleData& particle = emission->particles[i];
        particle = saved[i];
        if (particle.age != APIParticleData::kFree)
            ++emission->liveCount;
        if (emission->particleType != nullptr)
            SetParticleAxes(particle, *emission->particleType, m);
    }
    emission->nextSlot = nextSlot < kept ? nextSlot : 0;
    UpdateUpdFreqOverride();
}

void GOEmitterBC::OptimizeParams(GOEmitterData* emission)
{
    const RZParticleType* type = emission->particleType;
    if (type == nullptr)
        return;
    // Rate times longest life is the number of particles that can be alive at once. Doubles keep
    // large products from overflowing before they are limited.
    const double alive = static_cast<double>(emission->rate) * type->GetLifeMax();
    if (emission->burst == 0) {
        // Without bursts the stored capacity can only shrink: rate 10 and life 2.5 need 25 slots,
        // so 100 becomes 25 but 20 stays 20.
        emission->capacity = static_cast<uint32_t>(std::clamp(std::ceil(alive), 0.0, double(emission->capacity)));
    } else if (emission->rate != 0.0f) {
        // With bursts the result replaces the stored capacity: a burst of 5 and 2.5 alive give 5 *
        // 2 + 1 = 11. A rate of 0 leaves the stored value alone.
        const double capacity = double(emission->burst) * std::max(1.0, std::trunc(alive)) + 1.0;
        emission->capacity = static_cast<uint32_t>(std::min(capacity, double(UINT32_MAX)));
    }
    const float lifeMin = type->GetLifeMin();
    if (lifeMin > 0.0f && emission->duration > 0.0f) {
        // Keeps the rate within what the ring can hold: 20 slots, a shortest life of 2 and a
        // duration of 5 allow 20 / 2 = 10 per second, so a rate of 30 drops to 10.
        const float most = static_cast<float>(emission->capacity) / std::min(lifeMin, emission->duration);
        emission->rate = std::min(emission->rate, most);
    }
}

bool GOEmitterBC::AllocateParticles(unsigned index)
{
    GOEmitterData* emission = GetEmission(index);
    return emission != nullptr && AllocateRing(*emission);
}

bool GOEmitterBC::AllocateRing(GOEmitterData& emission)
{
    // An existing ring is a success and keeps its particles and size.
    if (emission.particles != nullptr)
        return true;
    if (emission.capacity == 0)
        std::swap(emission.capacity, emission.wantedCapacity);
    if (emission.capacity == 0)
        return false;
    emission.particles = new (std::nothrow) APIParticleData[emission.capacity];
    emission.liveCount = 0;
    emission.nextSlot = 0;
    if (emission.particles == nullptr) {
        emission.wantedCapacity = emission.capacity;
        // With a capacity of 0, loops bounded by it never touch the missing ring.
        emission.capacity = 0;
        return false;
    }
    emission.wantedCapacity = 0;
    for (uint32_t i = 0; i < emission.capacity; ++i)
        emission.particles[i].age = APIParticleData::kFree;
    emission.flags |= GOEmitterData::kFlagJustAllocated;
    return true;
}

void GOEmitterBC::FreeParticles(GOEmitterData& emission)
{
    // Capacity stays as it is, so AllocateRing can later build a ring of the same size; the null
    // pointer is what tells it to.
    delete[] emission.particles;
    emission.particles = nullptr;
}

void GOEmitterBC::UpdateClipDistance()
{
    float distance = 0.0f;
    bool unlimited = false;
    for (const GOEmitterData* emission : emissions) {
        if (emission == nullptr)
            continue;
        unlimited = unlimited || emission->farDistance == 0.0f;
        distance = std::max(distance, emission->farDistance);
    }
    // The farthest emission decides: 30 and 80 give 80. A far distance of 0 on any emission, or no
    // emissions at all, means no limit.
    clipDistance = unlimited || distance == 0.0f ? FLT_MAX : distance;
}

void GOEmitterBC::UpdateUpdFreqOverride()
{
    // Rebuilt from zero, so the override also goes away once no emission with a type waits for the
    // parent's animation.
    updateOverride = 0;
    for (const GOEmitterData* emission : emissions) {
        if (emission && emission->particleType && (emission->flags & GOEmitterData::kFlagWaitParentAnim))
            updateOverride = kUpdateOverride;
    }
}

// Restarts throttling: the accumulated time is cleared, initial delays are dropped and new delays
// are computed for the last known distance. A caller that wants delays of its own has to set them
// afterwards.
void GOEmitterBC::SetUpdateFrequencyParams(const UpdateFrequencyParams& params)
{
    emitterFrequencyParams = params;
    const bool throttled = ApplyUpdateFrequencyParams(emitterFrequencyParams, emitterFrequency);
    emitterFrequency.mfAccumulatedTime = 0.0f;
    emitterFrequencyFlags &= ~kFreqInitialDelays;
    emitterFrequencyFlags =
        throttled ? emitterFrequencyFlags | kFreqThrottled : emitterFrequencyFlags & ~kFreqThrottled;
    emitterFrequency.ComputeDelays(emitterFrequency.mfLastDistance);
}

void GOEmitterBC::SetUpdateFrequencyInitDelays(float seen, float unseen, float distance)
{
    emitterFrequency.mfDelayA = seen;
    emitterFrequency.mfDelayB = unseen;
    emitterFrequency.mfLastDistance = distance;
    emitterFrequencyFlags |= kFreqStarted | kFreqInitialDelays;
}

bool GOEmitterBC::CanBeDeleted() const
{
    // Instances refer to their source by a plain pointer, which would dangle if the source were
    // deleted first.
    return instanceCount == 0 && GOGameObj::CanBeDeleted();
}

bool GOEmitterBC::CanRender(unsigned int) const
{
    // One comparison tests two things: all the active bits are set and the killed bit is clear.
    constexpr uint32_t kActiveNotRemoved = kFlagKilled | kFlagsFullyActive;
    for (const GOEmitterBC* emitter = this; emitter != nullptr; emitter = emitter->sourceEmitter) {
        if ((emitter->flags & kActiveNotRemoved) != kFlagsFullyActive)
            return false;
    }
    return true;
}

void GOEmitterBC::ResolveCRC()
{
    GOGameObj::ResolveCRC();
    for (GOEmitterData* emission : emissions) {
        if (emission == nullptr)
            continue;
        // Cleared first, so a name that no longer resolves leaves no old pointer behind.
        emission->spline = nullptr;
        if (emission->splineName == GOEmitterData::kNoSpline || gpGameObjMgrPtr == nullptr)
            continue;
        const GameObjHandle handle = gpGameObjMgrPtr->FindGameObjFromCRC(GAMEOBJ_SPLINE, emission->splineName, false);
        GOGameObj* object = nullptr;
        if (handle == kHandleCurrentLogic) {
            const GLLogicInstance* current = GLLogicMgrBC::GetCurrentLogicInstance();
            object = current != nullptr ? current->mpOwner : nullptr;
        } else if (handle != kHandleCachedQuery) {
            object = GOGameObjMgrBC::ResolveHandle(handle, false);
        }
        // The type is checked because the owner of the current logic instance may be some other
        // kind of object, for which the cast would be wrong.
        if (object != nullptr && object->type == GAMEOBJ_SPLINE)
            emission->spline = static_cast<GOSpline*>(object);
    }
}

void GOEmitterBC::Unregister(bool arg)
{
    const bool instance = (emitterFlags & kFlagInstance) != 0;
    for (GOEmitterData* emission : emissions) {
        if (emission == nullptr)
            continue;
        // An instance only lets go of its pointer. An emitter whose copies are instances keeps its
        // ring even while unregistered.
        if (instance)
            emission->particles = nullptr;
        else if (!(emitterFlags & kFlagCopiesAsInstances))
            FreeParticles(*emission);
    }
    GOGameObj::Unregister(arg);
    flags &= ~kFlagNotifyUpdateFrame;
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&clipBox));
}

void GOEmitterBC::NotifyUpdateFrame()
{
    ComputeBoundingVolume();
    // Jumps straight to the box centre instead of easing towards it, so smoothing starts from the
    // present place.
    smoothedCentre = clipBox.GetBoundingVolume().mCenter;
}

BUBox GOEmitterBC::EmissionsBox() const
{
    if (const GOEmitterBC* source = sourceEmitter) {
        // Starts inverted, so the first emission box replaces these bounds.
        BUVector3 min(kInstanceBoxStart, kInstanceBoxStart, kInstanceBoxStart);
        BUVector3 max = -min;
        for (const GOEmitterData* emission : source->emissions) {
            if (emission != nullptr && HasBox(*emission))
                Grow(min, max, emission->boxMin, emission->boxMax);
        }
        BUBox box;
        box.FromMinMax(min, max);
        // The box is moved by the offset between the two emitters: with the source at x = 10 and
        // the instance at x = 50, the centre shifts by 40.
        box.mCenter += worldMatrix.GetRow(3) - source->worldMatrix.GetRow(3);
        box.mHalfExtents = TurnHalfExtents(worldMatrix, box.mHalfExtents);
        return box;
    }
    // Starting from the emitter's own position keeps that point inside the box, and gives a box of
    // no size there when no emission has one.
    BUVector3 min = worldMatrix.GetRow(3);
    BUVector3 max = min;
    for (const GOEmitterData* emission : emissions) {
        if (emission != nullptr && HasBox(*emission))
            Grow(min, max, emission->boxMin, emission->boxMax);
    }
    BUBox box;
    box.FromMinMax(min, max);
    return box;
}

// An object placed by its topmost parent keeps its box in that frame.
void GOEmitterBC::ComputeBoundingVolume()
{
    if (clipBox.mpEntry == nullptr)
        return;
    BUBox box = EmissionsBox();
    if (sourceEmitter == nullptr && (flags & kFlagBoxInParentFrame)) {
        // An emitter without a parent is its own topmost object.
        const GOGameObj* top = this;
        while (top->parent != nullptr)
            top = top->parent;
        BUMatrix inverse;
        top->worldMatrix.Invert(inverse);
        // The centre is copied first because the result is written to the same vector that is
        // being read.
        inverse.TransformPoint(box.mCenter, BUVector3(box.mCenter));
        box.mHalfExtents = TurnHalfExtents(inverse, box.mHalfExtents);
    }
    clipBox.SetBoundingVolume(box);
}

void GOEmitterBC::SetRenderCamMask(uint32_t mask)
{
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->SetRenderCamMask(static_cast<GRClippableObjBox*>(&clipBox), mask);
    else
        clipBox.muiRenderCamMask = mask;
}

void GOEmitterBC::SetEmitterFlags(uint32_t newFlags)
{
    // Clearing the instance flag makes the emitter independent. Setting it here is ignored, since
    // the flag alone would provide no source. The final assignment replaces the flags
    // Uninstanciate took from the source.
    if (!(newFlags & kFlagInstance) && (emitterFlags & kFlagInstance))
        Uninstanciate();
    else if ((newFlags & kFlagInstance) && !(emitterFlags & kFlagInstance))
        newFlags &= ~kFlagInstance;
    emitterFlags = newFlags;
}

void GOEmitterBC::CopyCommonTo(GOEmitterBC& target, uint32_t packageIndexArg) const
{
    target.emissionCount = std::min(emissionCount, kMaxEmissions);
    target.updateOverride = updateOverride;
    target.typeExtraBits = typeExtraBits;
    target.clipBox.muiRenderCamMask = PackageRenderCamMask(packageIndexArg);
    target.InitEmissionData(target.emissionCount);
    target.SetUpdateFrequencyParams(emitterFrequencyParams);
    // The delays are copied after SetUpdateFrequencyParams, which computes its own and clears the
    // initial-delay flag.
    target.emitterFrequency.mfDelayA = emitterFrequency.mfDelayA;
    target.emitterFrequency.mfDelayB = emitterFrequency.mfDelayB;
    target.emitterFrequency.mfLastDistance = emitterFrequency.mfLastDistance;
    target.emitterFrequencyFlags |= kFreqStarted | kFreqInitialDelays;
}

void GOEmitterBC::CopyFieldsTo(GOEmitterBC& target) const
{
    // Must come before the mask is copied, because it also zeroes enabledFields. Each field is
    // cloned, so both emitters own theirs.
    target.DestroyFields();
    target.enabledFields = enabledFields;
    for (unsigned slot = 0; slot < kMaxFields; ++slot)
        target.fields[slot] = fields[slot] != nullptr ? fields[slot]->Clone() : nullptr;
}

// The instance takes its source's emissions over with rings of its own;
// particles of a world-space source move into the world.
void GOEmitterBC::Uninstanciate()
{
    GOEmitterBC* source = sourceEmitter;
    if (source == nullptr)
        return;
    emitterFlags = source->emitterFlags;
    emissionCount = source->emissionCount;
    emitterFrequencyParams = source->emitterFrequencyParams;
    emitterFrequency = source->emitterFrequency;
    emitterFrequencyFlags = source->emitterFrequencyFlags;
    InitEmissionData(kMaxEmissions);
    for (unsigned i = 0; i < kMaxEmissions; ++i) {
        const GOEmitterData* from = source->emissions[i];
        GOEmitterData* to = emissions[i];
        if (to == nullptr)
            continue;
        // Dropped without a delete because the ring is not owned, and cleared so that AllocateRing
        // builds a new one.
        to->particles = nullptr;
        if (from == nullptr) {
            TakeParticleType(*to, nullptr);
            continue;
        }
        to->CopyFrom(*from);
        TakeParticleType(*to, from->particleType);
        to->wantedCapacity = 0;
        if (!AllocateRing(*to) || from->particles == nullptr)
            continue;
        // The ring is about to receive the source's particles, so it must not count as newly
        // allocated and due for pre-warming.
        to->flags &= ~GOEmitterData::kFlagJustAllocated;
        to->nextSlot = 0;
        to->liveCount = from->liveCount;
        std::memcpy(to->particles, from->particles, sizeof(APIParticleData) * to->capacity);
        if (from->flags & GOEmitterData::kFlagLocal)
            continue;
        const BUMatrix m = EmissionMatrix(*to);
        for (uint32_t k = 0; k < to->capacity; ++k)
            m.TransformPoint(to->particles[k].position, BUVector3(to->particles[k].position));
    }
    UpdateClipDistance();
    // Fields are cloned while the source is still counted; once the count drops, it no longer
    // keeps the source from being deleted.
    source->CopyFieldsTo(*this);
    --source->instanceCount;
    sourceEmitter = nullptr;
    // Cleared last because the flags copied from the source replaced this emitter's own and may
    // carry the bit too.
    emitterFlags &= ~kFlagInstance;
}

void GOEmitterBC::KillParticles()
{
    for (GOEmitterData* emission : emissions) {
        if (emission == nullptr || emission->liveCount == 0 || emission->particles == nullptr)
            continue;
        // Only marks the slots free; the ring stays allocated and can be filled again.
        for (uint32_t i = 0; i < emission->capacity; ++i)
            emission->particles[i].age = APIParticleData::kFree;
    }
}

void GOEmitterBC::Reset(unsigned index)
{
    GOEmitterData* emission = GetEmission(index);
    if (emission == nullptr)
        return;
    emission->period = emission->rate != 0.0f ? 1.0f / emission->rate : 0.0f;
    // Unlike after loading, the timer starts at no less than one period: rate 4 and a delay of 0.1
    // give 0.25. Living particles are left alone.
    emission->timer = std::max(emission->period, emission->delay);
    emission->window = emission->delay + emission->duration;
    emission->flags &= ~GOEmitterData::kFlagFinished;
    UpdateClipDistance();
    UpdateUpdFreqOverride();
}

bool GOEmitterBC::SetFieldParams(unsigned slot, const APIEmitterField_Base* params)
{
    if (params == nullptr || slot >= kMaxFields)
        return false;
    // Only an empty slot gets a field of the given kind; an occupied one keeps its object. The
    // enabled bit is not changed, so EnableField remains a separate step.
    if (fields[slot] == nullptr)
        fields[slot] = GOEmitterBaseField::Create(params->kind);
    if (fields[slot] == nullptr)
        return false;
    fields[slot]->SetParams(params, false);
    return true;
}

bool GOEmitterBC::GetFieldParams(unsigned slot, APIEmitterField_Base* params) const
{
    if (params == nullptr || slot >= kMaxFields || fields[slot] == nullptr)
        return false;
    fields[slot]->GetParams(params, false);
    return true;
}

int32_t GOEmitterBC::GetFieldType(unsigned slot) const
{
    if (slot >= kMaxFields || fields[slot] == nullptr)
        return -1;
    return static_cast<int32_t>(fields[slot]->GetKind());
}

void GOEmitterBC::EnableField(unsigned slot, bool on)
{
    // An out-of-range slot gives an empty mask and changes nothing, which also avoids an undefined
    // shift by 32 or more. The slot need not hold a field.
    const uint32_t bit = slot < kMaxFields ? 1u << slot : 0;
    enabledFields = on ? enabledFields | bit : enabledFields & ~bit;
}

bool GOEmitterBC::IsFieldEnabled(unsigned slot) const
{
    return slot < kMaxFields && (enabledFields & (1u << slot)) != 0;
}
