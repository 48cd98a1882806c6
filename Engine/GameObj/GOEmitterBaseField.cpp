/*
 * Holds what the emitter force fields share: creating them by kind, reading them from package
 * records, passing parameters in and out, cloning, and testing particles against a bound. A
 * field's position and direction are given either in the world or in the emission's frame, and
 * FrameTransform brings them into the frame in which the particles are stored. ComputeBounds
 * caches the placed bound in mBounds, and BatchCheckBound reads it, so the first must run again
 * whenever the matrix or the parameters change. The resulting bit masks tell BatchProcess which
 * particles to act on.
 */
#include "Engine/GameObj/GOEmitterBaseField.h"

#include <cmath>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterField_Drag.h"
#include "Engine/GameObj/GOEmitterField_Fan.h"
#include "Engine/GameObj/GOEmitterField_Gravity.h"
#include "Engine/GameObj/GOEmitterField_Radial.h"
#include "Engine/GameObj/GOEmitterField_Vortex.h"
#include "Engine/GameObj/GORecordFields.h"

namespace {

// Parameters each kind reads after the common record.
constexpr unsigned kKindParamCounts[EMITTER_FIELD_COUNT] = {0, 1, 4, 3, 1, 3};
constexpr uint16_t kRecordEnabled = 0x1;
// Common record offsets.
constexpr unsigned kOffFrame = 0x00, kOffPosition = 0x04, kOffDirection = 0x10, kOffEnable = 0x1C;
constexpr unsigned kOffBound = 0x1E, kOffBoxOffset = 0x20, kOffBoxHalf = 0x2C, kOffSphereOffset = 0x38;
constexpr unsigned kOffRadius = 0x44, kOffMask = 0x48;

// A live particle's age has its sign bit clear.
bool IsLive(const APIParticleData& particle)
{
    // The sign bit also rules out -0.0, which a comparison with 0 would let through.
    return !std::signbit(particle.age);
}

} // namespace

// The caller owns the result, which is null when memory runs out. An unknown kind gives a plain
// base field, which takes part in the update without any effect.
GOEmitterBaseField* GOEmitterBaseField::Create(uint32_t kind)
{
    switch (kind) {
    case EMITTER_FIELD_GRAVITY:
        return new (std::nothrow) GOEmitterField_Gravity;
    case EMITTER_FIELD_FAN:
        return new (std::nothrow) GOEmitterField_Fan;
    case EMITTER_FIELD_DRAG:
        return new (std::nothrow) GOEmitterField_Drag;
    case EMITTER_FIELD_RADIAL:
        return new (std::nothrow) GOEmitterField_Radial;
    case EMITTER_FIELD_VORTEX:
        return new (std::nothrow) GOEmitterField_Vortex;
    default:
        return new (std::nothrow) GOEmitterBaseField;
    }
}

unsigned GOEmitterBaseField::GetParamCount() const
{
    return muiKind < EMITTER_FIELD_COUNT ? kKindParamCounts[muiKind] : 0;
}

// Returns false on a short read, before anything is changed. The second axis is not part of the
// record and keeps its value, and the enabled state goes back to the caller because the field does
// not store it.
bool GOEmitterBaseField::LoadFromStream(BUStream& stream, bool& enabled)
{
    // The buffer has room for the largest parameter count, while the read takes just what this
    // kind has; reading more would eat into whatever follows in the stream.
    uint8_t record[kCommonRecordSize + kParamCount * 4];
    const unsigned size = kCommonRecordSize + GetParamCount() * 4;
    if (stream.Read(record, size) != size || stream.Fail())
        return false;
    // Any value other than the world mode is read as the emission's frame, so later code meets two
    // modes at most from a record.
    mData.frameMode = GORecordU32(record + kOffFrame) == GOEmitterFieldData::kFrameWorld
                          ? GOEmitterFieldData::kFrameWorld
                          : GOEmitterFieldData::kFrameEmission;
    mData.position = GORecordVector3(record + kOffPosition);
    mData.direction = GORecordVector3(record + kOffDirection);
    // A zero direction cannot be normalised and stays zero.
    if (mData.direction.LengthSq() > 0.0f)
        mData.direction.SetLength(1.0f);
    enabled = (GORecordU16(record + kOffEnable) & kRecordEnabled) != 0;
    mData.boundKind = GORecordU16(record + kOffBound);
    mData.boxOffset = GORecordVector3(record + kOffBoxOffset);
    mData.boxHalfExtents = GORecordVector3(record + kOffBoxHalf);
    mData.sphereOffset = GORecordVector3(record + kOffSphereOffset);
    mData.sphereRadius = GORecordF32(record + kOffRadius);
    mData.emissionMask = GORecordU32(record + kOffMask);
    for (unsigned i = 0; i < GetParamCount(); ++i)
        mafParams[i] = GORecordF32(record + kCommonRecordSize + 4 * i);
    return true;
}

// Fills in as many parameters as the kind has; the rest of out->params is left untouched.
void GOEmitterBaseField::GetParams(APIEmitterField_Base* out, bool) const
{
    out->frameMode = mData.frameMode;
    out->position = mData.position;
    out->direction = mData.direction;
    out->secondAxis = mData.secondAxis;
    out->boundKind = static_cast<uint16_t>(mData.boundKind);
    out->boxOffset = mData.boxOffset;
    out->boxHalfExtents = mData.boxHalfExtents;
    out->sphereOffset = mData.sphereOffset;
    out->sphereRadius = mData.sphereRadius;
    out->emissionMask = mData.emissionMask;
    for (unsigned i = 0; i < GetParamCount(); ++i)
        out->params[i] = mafParams[i];
}

// Values are taken as given: the direction is not normalised as it is on loading, and mBounds
// stays as it was until ComputeBounds runs.
void GOEmitterBaseField::SetParams(const APIEmitterField_Base* in, bool)
{
    mData.frameMode = in->frameMode;
    mData.position = in->position;
    mData.direction = in->direction;
    mData.secondAxis = in->secondAxis;
    mData.boundKind = in->boundKind;
    mData.boxOffset = in->boxOffset;
    mData.boxHalfExtents = in->boxHalfExtents;
    mData.sphereOffset = in->sphereOffset;
    mData.sphereRadius = in->sphereRadius;
    mData.emissionMask = in->emissionMask;
    for (unsigned i = 0; i < GetParamCount(); ++i)
        mafParams[i] = in->params[i];
}

// Null means either a field of no kind or a failed allocation. The caller owns the clone, whose
// bounds are not copied and must be computed before it is tested against particles.
GOEmitterBaseField* GOEmitterBaseField::Clone() const
{
    if (muiKind == EMITTER_FIELD_NONE)
        return nullptr;
    GOEmitterBaseField* clone = Create(muiKind);
    if (clone == nullptr)
        return nullptr;
    clone->mData = mData;
    for (unsigned i = 0; i < kParamCount; ++i)
        clone->mafParams[i] = mafParams[i];
    return clone;
}

void GOEmitterBaseField::InitUpdate(GOEmitterData*, RZParticleType*, float, const BUMatrix&, bool, float) {}

void GOEmitterBaseField::BatchProcess(APIParticleData*, unsigned, const uint32_t*) {}

// Finds the matrix from the field's frame to the particles' frame. An emission field with world
// particles needs m, a world field with local particles its inverse. When the frames match it
// returns false and leaves out unset, so callers must check the result.
bool GOEmitterBaseField::FrameTransform(const BUMatrix& m, bool notLocal, BUMatrix& out) const
{
    const bool world = mData.frameMode == GOEmitterFieldData::kFrameWorld;
    if (!world && notLocal) {
        out = m;
        return true;
    }
    if (world && !notLocal) {
        m.Invert(out);
        return true;
    }
    return false;
}

BUVector3 GOEmitterBaseField::Centre(const BUMatrix& m, bool notLocal) const
{
    BUMatrix transform;
    if (!FrameTransform(m, notLocal, transform))
        return mData.position;
    BUVector3 out;
    transform.TransformPoint(out, mData.position);
    return out;
}

BUVector3 GOEmitterBaseField::Direction(const BUMatrix& m, bool notLocal) const
{
    BUMatrix transform;
    // A direction is turned but not shifted, hence RotateVector where Centre uses TransformPoint.
    return FrameTransform(m, notLocal, transform) ? transform.RotateVector(mData.direction) : mData.direction;
}

void GOEmitterBaseField::ComputeBounds(const BUMatrix& m, bool notLocal, float s)
{
    BUMatrix transform;
    const bool turned = FrameTransform(m, notLocal, transform);
    const auto place = [&](const BUVector3& point) {
        BUVector3 out = point;
        if (turned)
            transform.TransformPoint(out, point);
        return out;
    };
    mBounds.axes[0] = mData.direction;
    mBounds.axes[1] = mData.secondAxis;
    // The kinds are tested in the same order as in BatchCheckBound, so if several bits are set
    // both settle on the same bound.
    if (mData.boundKind & GOEmitterFieldData::kBoundBox) {
        // Only the centre goes through the transform; the box itself stays upright along the axes
        // of the particles' frame.
        mBounds.centre = place(mData.position + mData.boxOffset);
        mBounds.min = mBounds.centre - mData.boxHalfExtents * s;
        mBounds.max = mBounds.centre + mData.boxHalfExtents * s;
    } else if (mData.boundKind & GOEmitterFieldData::kBoundSphere) {
        mBounds.centre = place(mData.position + mData.sphereOffset);
        mBounds.radiusSq = mData.sphereRadius * mData.sphereRadius * s;
    } else if (mData.boundKind & GOEmitterFieldData::kBoundOrientedBox) {
        mBounds.centre = place(mData.position + mData.sphereOffset);
        if (turned) {
            mBounds.axes[0] = transform.RotateVector(mBounds.axes[0]);
            mBounds.axes[1] = transform.RotateVector(mBounds.axes[1]);
        }
        // The cross product gives the third axis, perpendicular to the first two, after they have
        // been turned.
        mBounds.axes[2] = mBounds.axes[0] ^ mBounds.axes[1];
    }
}

// Sets one bit per living particle inside the bound: the fourth particle of a word sets bit 3.
// Free slots get 0, so a mask selects by life and place at once.
void GOEmitterBaseField::BatchCheckBound(const APIParticleData* batch, unsigned count, uint32_t* masks) const
{
    const GOEmitterBounds& b = mBounds;
    const BUVector3& half = mData.boxHalfExtents;
    for (unsigned word = 0; word * kBatchWordBits < count; ++word) {
        uint32_t mask = 0;
        const unsigned first = word * kBatchWordBits;
        // The last word stops at count, and its remaining bits stay 0.
        const unsigned end = first + kBatchWordBits < count ? first + kBatchWordBits : count;
        for (unsigned i = first; i < end; ++i) {
            const APIParticleData& particle = batch[i];
            if (!IsLive(particle))
                continue;
            const BUVector3& p = particle.position;
            // With no bound kind set, each living particle counts as inside.
            bool inside = true;
            if (mData.boundKind & GOEmitterFieldData::kBoundBox) {
                inside = p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z &&
                         p.z <= b.max.z;
            } else if (mData.boundKind & GOEmitterFieldData::kBoundSphere) {
                inside = (p - b.centre).LengthSq() <= b.radiusSq;
            } else if (mData.boundKind & GOEmitterFieldData::kBoundOrientedBox) {
                // The first axis pairs with the third half extent, as the
                // package data expects.
                const BUVector3 d = p - b.centre;
                inside = std::fabs(b.axes[0].Dot(d)) <= half.z && std::fabs(b.axes[1].Dot(d)) <= half.y &&
                         std::fabs(b.axes[2].Dot(d)) <= half.x;
            }
            if (inside)
                mask |= 1u << (i - first);
        }
        // The word is assigned whole, which is why ApplyFields can pass its masks in
        // uninitialised.
        masks[word] = mask;
    }
}
