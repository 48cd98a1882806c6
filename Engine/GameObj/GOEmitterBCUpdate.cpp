// The particles of an emitter: one step of each emission's living particles
// in 64-particle batches under the force fields, the emission timer with its
// bursts, windows and loops, the placement of new particles, the boxes, the
// messages that let the logic take parts of this over, and the sphere test.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BURand.h"
#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterBC.h"
#include "Engine/GameObj/GOEmitterBaseField.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Resources/RZParticleType.h"

namespace {

// The batch size must stay a multiple of kBatchWordBits. The division below rounds down, and
// BatchCheckBound writes one more word for a partly filled one, which would land past the mask
// array in ApplyFields.
constexpr unsigned kBatchSize = 64;
constexpr unsigned kBatchWords = kBatchSize / GOEmitterBaseField::kBatchWordBits;
// BURand's 15 bits as a share of 1.
constexpr float kRandScale = 3.0518509e-5f;
// B has the lower bit and A the higher one, the reverse of the order in which SetParticleAxes
// tests them.
constexpr uint32_t kTypeKeepsB = 0x1, kTypeKeepsA = 0x2, kTypeFramesOverLife = 0x4, kTypeFramesWrap = 0x8;
constexpr uint32_t kTypeAxesInFrame = 0x10;
constexpr float kDefaultUVs[APIParticleData::kUVCount] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};

float Rand()
{
    return static_cast<float>(BURand()) * kRandScale;
}

float Between(float lo, float hi)
{
    return lo + Rand() * (hi - lo);
}

BUVector3 RandomUnitCube()
{
    // The draws are separate statements because C++ leaves the order of evaluating arguments open;
    // written inside the constructor call, the same random sequence could fill the axes
    // differently.
    const float x = 2.0f * Rand() - 1.0f;
    const float y = 2.0f * Rand() - 1.0f;
    const float z = 2.0f * Rand() - 1.0f;
    return BUVector3(x, y, z);
}

BUVector3 WithLength(BUVector3 v, float length)
{
    // A zero vector has no direction to stretch, so it comes back as zero instead of being
    // normalised.
    if (v.LengthSq() == 0.0f)
        return BUVector3(0.0f, 0.0f, 0.0f);
    v.SetLength(length);
    return v;
}

// Rows 0 to 2 are the frame's axes, so the longest of them is the largest stretch that the matrix
// gives along an axis.
float ScaleMax(const BUMatrix& m)
{
    return std::max({m.GetRow(0).Length(), m.GetRow(1).Length(), m.GetRow(2).Length()});
}

// Starting from min at FLT_MAX and max at -FLT_MAX, the first point sets both corners, so an empty
// box needs no special case.
void GrowToPoint(BUVector3& min, BUVector3& max, const BUVector3& p)
{
    min = BUVector3(std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z));
    max = BUVector3(std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z));
}

// Ages and moves a batch; returns the live particles and counts the deaths.
unsigned BatchStdUpdate(APIParticleData* batch, unsigned count, BUVector3& min, BUVector3& max, float step,
                        unsigned& died)
{
    unsigned live = 0;
    for (unsigned i = 0; i < count; ++i) {
        APIParticleData& particle = batch[i];
        // A negative age marks a free slot. Dead particles leave holes anywhere in the ring, so
        // the loop has to pass over them instead of stopping at the first.
        if (particle.age < 0.0f)
            continue;
        const float age = particle.age + step;
        // A life of 0 means that the particle does not die of age. The test is strict: with a life
        // of 2, a particle that reaches exactly 2.0 lives through this step and dies in the next.
        if (particle.life != 0.0f && (age > particle.life || age < 0.0f)) {
            // A particle that dies here is neither moved nor added to the box, and its slot can be
            // used again by Emit once nextSlot comes round to it.
            particle.age = APIParticleData::kFree;
            ++died;
            continue;
        }
        particle.position += particle.velocity * step;
        particle.age = age;
        ++live;
        GrowToPoint(min, max, particle.position);
    }
    return live;
}

// Picks each living particle's texture frame from its age alone, without stored state, so it can
// be repeated at will but must follow the ageing to show the current frame.
void BatchTypeAnimsUpdate(APIParticleData* batch, unsigned count, const RZParticleType& type)
{
    const unsigned n = type.GetFrameCount();
    const CMParticleAnimFrame* frames = type.GetFrames();
    if (n == 0 || frames == nullptr)
        return;
    const uint32_t typeFlags = type.GetFlags();
    for (unsigned i = 0; i < count; ++i) {
        APIParticleData& particle = batch[i];
        if (particle.age < 0.0f)
            continue;
        unsigned frame;
        if (typeFlags & kTypeFramesOverLife) {
            // Without a life there is no share of it to take, so the particle keeps the texture
            // coordinates it has.
            if (particle.life <= 0.0f)
                continue;
            // With 8 frames, 2 loops, a life of 4 and an age of 3 this gives 8 * 2 * 3 / 4 = 12,
            // and 12 % 8 is frame 4. The remainder also keeps the index inside the table when age
            // equals life.
            const float f = std::floor(static_cast<float>(n) * type.GetLoopCount() * particle.age / particle.life);
            frame = static_cast<unsigned>(f) % n;
        } else {
            // At 10 frames a second an age of 0.55 gives 5. With 4 frames, wrapping turns that
            // into frame 1, while the other mode holds the last one, frame 3.
            const unsigned f = static_cast<unsigned>(std::floor(particle.age * type.GetFrameRate()));
            frame = (typeFlags & kTypeFramesWrap) ? f % n : std::min(f, n - 1);
        }
        std::copy_n(frames[frame].uv, APIParticleData::kUVCount, particle.uv);
    }
}

// Where the emission's particles start from, before they move: empty when
// the logic emits them.
void GetTypeBaseBBox(const GOEmitterData& emission, const BUMatrix& m, BUVector3& min, BUVector3& max)
{
    if (emission.flags & GOEmitterData::kFlagLogicEmits) {
        // FLT_MAX in min.x is the mark of an empty box that CalculateNewBoundingBox and
        // UpdateBoundingBox test for.
        min = BUVector3(FLT_MAX, FLT_MAX, FLT_MAX);
        max = -min;
        return;
    }
    // A local emission's particles are stored relative to the emission, so its box starts at zero;
    // otherwise it starts at the matrix's translation.
    min = (emission.flags & GOEmitterData::kFlagLocal) ? BUVector3(0.0f, 0.0f, 0.0f) : m.GetRow(3);
    max = min;
    if (emission.flags & GOEmitterData::kFlagSphere) {
        const float r = emission.shapeSize.x;
        min -= BUVector3(r, r, r);
        max += BUVector3(r, r, r);
    }
    if (emission.flags & GOEmitterData::kFlagBox) {
        // Adding the absolute parts of the three scaled axes gives the half extents of the upright
        // box around a turned one. Half sizes 2 and 1 turned 45 degrees in a plane reach about
        // 1.41 + 0.71 = 2.12 along each axis of that plane.
        BUVector3 grow(0.0f, 0.0f, 0.0f);
        const float half[3] = {emission.shapeSize.x, emission.shapeSize.y, emission.shapeSize.z};
        for (int row = 0; row < 3; ++row) {
            const BUVector3 axis = m.GetRow(row) * half[row];
            grow += BUVector3(std::fabs(axis.x), std::fabs(axis.y), std::fabs(axis.z));
        }
        min -= grow;
        max += grow;
    }
}

// A local emission's box in the emitter's frame.
void CalculateNewBoundingBox(BUVector3& min, BUVector3& max, const BUMatrix& m)
{
    // An empty box passes through untouched, so that UpdateBoundingBox still recognises it.
    if (min.x == FLT_MAX)
        return;
    const BUVector3 a = m.RotateVector(min);
    const BUVector3 b = m.RotateVector(max);
    const BUVector3 t = m.GetRow(3);
    // The rotation can swap which corner is lower on an axis, as a half turn does, so the
    // components are sorted again before the translation is added.
    min = BUVector3(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)) + t;
    max = BUVector3(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)) + t;
}

// Stores the box of the particle centres, widened by half the largest size a particle can be drawn
// at. A largest size of 2, a key scale of 1.5 and a factor of 1 give a margin of 1.5.
void UpdateBoundingBox(GOEmitterData& emission, const RZParticleType& type, const BUVector3& min, const BUVector3& max,
                       float factor)
{
    // With no box to store, the emission keeps the one from an earlier step.
    if (min.x == FLT_MAX)
        return;
    const float margin = type.GetSizeMax() * std::max(type.GetMaxKeyScale(), FLT_MIN) * factor * 0.5f;
    const BUVector3 grow(margin, margin, margin);
    emission.boxMin = min - grow;
    emission.boxMax = max + grow;
    emission.boxMargin = margin;
}

} // namespace

// The fields that act on one emission in one step. The pointers are borrowed from the emitter's
// slots, and the list cannot overflow because each slot adds at most one entry.
struct GOEmitterBC::ActiveFields {
    GOEmitterBaseField* list[kMaxFields];
    unsigned count = 0;
};

// Gathers the fields that are enabled, present and meant for the current emission, and prepares
// them. The emission's bit comes from currentEmission, not from the emission passed in.
void GOEmitterBC::CollectActiveFields(GOEmitterData* emission, RZParticleType* type, float step, const BUMatrix& m,
                                      float scaleMax, ActiveFields& out)
{
    const uint32_t emissionBit = 1u << currentEmission;
    const bool notLocal = !(emission->flags & GOEmitterData::kFlagLocal);
    for (unsigned slot = 0; slot < kMaxFields; ++slot) {
        GOEmitterBaseField* field = fields[slot];
        if (!(enabledFields & (1u << slot)) || field == nullptr || !(field->GetData().emissionMask & emissionBit))
            continue;
        // Done once per step, ahead of the batches. A field can serve several emissions, so it has
        // to be prepared again for each one, with that emission's matrix, before ApplyFields runs.
        field->InitUpdate(emission, type, step, m, notLocal, scaleMax);
        out.list[out.count++] = field;
    }
}

// Runs the fields in slot order, each on the batch as the one before left it. The masks are
// computed anew per field because each has its own bound, and from positions before this step's
// move.
void GOEmitterBC::ApplyFields(const ActiveFields& active, APIParticleData* batch, unsigned count)
{
    uint32_t masks[kBatchWords];
    for (unsigned i = 0; i < active.count; ++i) {
        active.list[i]->BatchCheckBound(batch, count, masks);
        active.list[i]->BatchProcess(batch, count, masks);
    }
}

void GOEmitterBC::TellDeaths(unsigned died)
{
    EmitterParticlesDied_MsgData message{currentEmission, died};
    SendMessage(EMITTER_MSG_PARTICLES_DIED, &message);
}

// Either the logic or UpdateType moves the particles, and the logic may then get a second turn.
// Whenever the logic had the last word, the box is computed again from the positions it left.
void GOEmitterBC::UpdateEmitterType(GOEmitterData* emission, unsigned index, float step)
{
    bool recalcAnim = true;
    bool typeUpdated = false;
    // The live count goes out in the message and is read back from it, so the receiver must leave
    // the right number there; both the emission and its counter take it over.
    const auto tellLogic = [&](unsigned id) {
        EmitterUserUpdate_MsgData message{index, step, emission->capacity, emission->liveCount, emission->particles};
        SendMessage(id, &message);
        emission->liveCount = message.live;
        particleCounters[index] = message.live;
    };
    // Tested first, so this flag wins when both are set; the logic then also looks after the
    // texture frames.
    if (emission->flags & GOEmitterData::kFlagLogicMovesNoAnim) {
        tellLogic(EMITTER_MSG_USER_UPDATE);
        recalcAnim = false;
    } else if (emission->flags & GOEmitterData::kFlagLogicMoves) {
        tellLogic(EMITTER_MSG_USER_UPDATE);
    } else {
        // UpdateType already sets frames and box, so typeUpdated spares a second pass over the
        // ring.
        UpdateType(emission, emission->particleType, step);
        typeUpdated = true;
    }
    if (emission->flags & GOEmitterData::kFlagPostUpdate) {
        tellLogic(EMITTER_MSG_POST_UPDATE);
        typeUpdated = false;
    }
    if (!typeUpdated)
        RecalculateBoundingBoxAndAnim(emission, recalcAnim, emission->particleType);
}

// One step of an emission that the engine moves: forces, then ageing and movement, then frames,
// batch by batch, with the box gathered along the way. The order within a batch matters, since
// each stage reads what the one before wrote.
void GOEmitterBC::UpdateType(GOEmitterData* emission, RZParticleType* type, float step)
{
    const BUMatrix m = EmissionMatrix(*emission);
    const float scaleMax = ScaleMax(m);
    BUVector3 min, max;
    GetTypeBaseBBox(*emission, m, min, max);
    // With nothing alive the ring is skipped, but the box is still stored from the emission's
    // shape.
    if (emission->particles != nullptr && emission->liveCount != 0) {
        ActiveFields active;
        CollectActiveFields(emission, type, step, m, scaleMax, active);
        // The living are counted afresh over the whole ring, so deaths need no separate
        // subtraction.
        uint32_t live = 0;
        for (uint32_t start = 0; start < emission->capacity; start += kBatchSize) {
            // The last batch may be short: a capacity of 150 gives batches of 64, 64 and 22.
            const unsigned count = std::min<uint32_t>(kBatchSize, emission->capacity - start);
            APIParticleData* batch = emission->particles + start;
            // The fields come before the move, so a velocity changed by a field already counts in
            // this step.
            ApplyFields(active, batch, count);
            unsigned died = 0;
            live += BatchStdUpdate(batch, count, min, max, step, died);
            // Deaths are reported per batch, so one step can send several messages for the same
            // emission.
            if ((emitterFlags & kFlagTellDeaths) && died != 0)
                TellDeaths(died);
            BatchTypeAnimsUpdate(batch, count, *type);
        }
        BU_ASSERT(live <= emission->capacity, "more live particles than the ring holds");
        emission->liveCount = live;
        emission->renderCache.current[0] = emission->renderCache.current[1] = 0;
    }
    // Set ahead of the kFlagNoBox return, because the counter is needed for emissions without a
    // box too.
    particleCounters[currentEmission] = emission->liveCount;
    if (emission->flags & GOEmitterData::kFlagNoBox)
        return;
    if (emission->flags & GOEmitterData::kFlagLocal)
        CalculateNewBoundingBox(min, max, m);
    UpdateBoundingBox(*emission, *type, min, max, emission->scale * scaleMax);
}

// Takes one particle through the same stages as a batch, which lets Emit make up a newborn's
// overdue time. The box it gathers is discarded and the live count is left to the caller.
void GOEmitterBC::UpdateTypeSinglePart(GOEmitterData* emission, RZParticleType* type, float step,
                                       APIParticleData* particle)
{
    const BUMatrix m = EmissionMatrix(*emission);
    ActiveFields active;
    CollectActiveFields(emission, type, step, m, ScaleMax(m), active);
    ApplyFields(active, particle, 1);
    BUVector3 min(FLT_MAX, FLT_MAX, FLT_MAX), max = -min;
    unsigned died = 0;
    BatchStdUpdate(particle, 1, min, max, step, died);
    if ((emitterFlags & kFlagTellDeaths) && died != 0)
        TellDeaths(died);
    BatchTypeAnimsUpdate(particle, 1, *type);
}

void GOEmitterBC::UpdateTypeAnims(GOEmitterData* emission, const RZParticleType* type)
{
    if (emission->particles != nullptr)
        BatchTypeAnimsUpdate(emission->particles, emission->capacity, *type);
}

// The box and frames without any ageing, for emissions whose particles the logic has touched. It
// scans the ring itself, since no batch pass has collected the extents.
void GOEmitterBC::RecalculateBoundingBoxAndAnim(GOEmitterData* emission, bool recalcAnim, const RZParticleType* type)
{
    if (emission->liveCount != 0 && recalcAnim && type->GetFrameCount() != 0)
        UpdateTypeAnims(emission, type);
    if (emission->flags & GOEmitterData::kFlagNoBox)
        return;
    const BUMatrix m = EmissionMatrix(*emission);
    BUVector3 min, max;
    GetTypeBaseBBox(*emission, m, min, max);
    for (uint32_t i = 0; emission->particles != nullptr && i < emission->capacity; ++i) {
        if (emission->particles[i].age >= 0.0f)
            GrowToPoint(min, max, emission->particles[i].position);
    }
    if (emission->flags & GOEmitterData::kFlagLocal) {
        min += m.GetRow(3);
        max += m.GetRow(3);
    }
    UpdateBoundingBox(*emission, *type, min, max, emission->scale * ScaleMax(m));
}

// Particles due beyond what the ring holds in one step are dropped; a
// period of 0 emits one burst and finishes.
void GOEmitterBC::PostUpdateEmitterType(GOEmitterData* emission, unsigned index, float step)
{
    // The logic takes over emission entirely: timer, window and loops stand still, and the next
    // slot and live count are taken back from the message.
    if (emission->flags & GOEmitterData::kFlagLogicEmits) {
        EmitterUserEmit_MsgData message{
            index, step, emission->nextSlot, emission->capacity, emission->liveCount, emission->particles};
        SendMessage(EMITTER_MSG_USER_EMIT, &message);
        emission->nextSlot = message.nextSlot;
        emission->liveCount = message.live;
    } else if (!(emitterFlags & kFlagEmissionStopped) && !(emission->flags & GOEmitterData::kFlagFinished)) {
        const float period = emission->period;
        // The timer counts down to the next emission; below zero it tells how long ago that
        // emission was due.
        float t = emission->timer - step;
        if (t < 0.0f && period > 0.0f) {
            // The number of loop passes below. A timer of -0.25 and a period of 0.1 give
            // floor(3.5) = 3 passes, at -0.25, -0.15 and -0.05. With a capacity of 2, one period
            // is added first and the oldest pass is lost.
            const float due = std::floor(1.0f - t / period);
            const float capacity = static_cast<float>(emission->capacity);
            if (due > capacity)
                t += period * (due - capacity);
        }
        // A burst of 0 counts as 1, so each pass emits at least once.
        const unsigned burst = std::max(1u, emission->burst);
        while (t < 0.0f) {
            // Stored before the particles are emitted, because Emit reads the overdue time from it
            // and EmitPosition the point within the step.
            emission->timer = t;
            for (unsigned k = 0; k < burst; ++k)
                Emit(step, kNoSlot, nullptr, nullptr);
            t += period;
            // Adding a period of 0 would leave t negative and the loop would never end.
            if (period == 0.0f) {
                emission->flags |= GOEmitterData::kFlagFinished;
                t = 0.0f;
                break;
            }
        }
        emission->timer = t;
        // A duration of 0 leaves the emission without a window, so it runs until something else
        // stops it.
        if (emission->duration > 0.0f) {
            emission->window -= step;
            if (emission->window <= 0.0f) {
                if (emission->flags & GOEmitterData::kFlagLoop) {
                    emission->timer = t - emission->window + emission->delay;
                    // The window's negative rest is carried over, so loops do not drift: a delay
                    // of 1, a duration of 2 and a rest of -0.1 give 2.9. The timer is set first
                    // because it reads the old window.
                    emission->window = emission->delay + emission->duration + emission->window;
                } else {
                    emission->flags |= GOEmitterData::kFlagFinished;
                    // Both are set to the start of a full run, delay included, so clearing
                    // kFlagFinished is enough to begin again.
                    emission->timer = emission->delay;
                    emission->window = emission->delay + emission->duration;
                }
            }
        }
    }
    if (!(emission->flags & GOEmitterData::kFlagInterpolated))
        return;
    // Shifted after the emissions of this step, which still needed the origins of the two steps
    // before.
    emission->previousOrigin = emission->currentOrigin;
    emission->currentOrigin = EmissionMatrix(*emission).TransformedPoint(emission->origin);
    if (!(emission->flags & GOEmitterData::kFlagOriginComputed)) {
        emission->flags |= GOEmitterData::kFlagOriginComputed;
        // The first time there is no earlier origin, so both are made equal and the curve starts
        // from rest at this point.
        emission->previousOrigin = emission->currentOrigin;
    }
}

// The offset of the emission's shape; inFrame: it is given in the
// emission's frame (box and disc) rather than in world axes (sphere).
BUVector3 GOEmitterBC::ShapeOffset(const GOEmitterData& emission, bool& inFrame)
{
    const uint32_t shapeFlags = emission.flags;
    const bool surface = (shapeFlags & GOEmitterData::kFlagSurface) != 0;
    const float scale = emission.scale;
    const BUVector3& s = emission.shapeSize;
    inFrame = false;
    if (!(shapeFlags & (GOEmitterData::kFlagSphere | GOEmitterData::kFlagBox | GOEmitterData::kFlagDisc)))
        return BUVector3(0.0f, 0.0f, 0.0f);
    BUVector3 v = RandomUnitCube();
    if (shapeFlags & GOEmitterData::kFlagSphere) {
        // The cube can yield its very centre, which has no direction; straight up stands in so
        // that a surface particle still lands on the sphere.
        if (v.LengthSq() == 0.0f)
            v = BUVector3(0.0f, 1.0f, 0.0f);
        // The random share applies to the radius, so particles inside gather towards the centre
        // instead of filling the volume evenly.
        const float length = surface ? s.x * scale : Rand() * s.x * scale;
        return WithLength(v, length);
    }
    inFrame = true;
    if (shapeFlags & GOEmitterData::kFlagBox) {
        BUVector3 offset(v.x * s.x * scale, v.y * s.y * scale, v.z * s.z * scale);
        if (!surface)
            return offset;
        // Folds the higher bits of the draw into the low ones before the remainder picks an axis.
        // A draw of 5 is left alone by the first three shifts, then 5 ^ 1 = 4 and 4 % 3 = 1 picks
        // y.
        uint32_t x = static_cast<uint32_t>(BURand());
        x ^= x >> 16;
        x ^= x >> 8;
        x ^= x >> 4;
        const unsigned axis = (x ^ (x >> 2)) % 3;
        float* component = axis == 0 ? &offset.x : axis == 1 ? &offset.y : &offset.z;
        // The sign of the draw picks the face, and the other two components stay as drawn. With a
        // half size of 2 on x, a draw of -0.3 moves x from -0.6 to -2.
        const float side = axis == 0 ? v.x : axis == 1 ? v.y : v.z;
        const float half = (axis == 0 ? s.x : axis == 1 ? s.y : s.z) * scale;
        *component = side < 0.0f ? -half : half;
        return offset;
    }
    // The disc lies in the frame's xz plane. Here x and y of the shape size are two radii: on the
    // surface the distance falls between them, otherwise it is a random share of such a radius.
    v.y = 0.0f;
    const float radius = Between(s.x, s.y);
    const float length = surface ? radius * scale : Rand() * radius * scale;
    return WithLength(v, length);
}

BUVector3 GOEmitterBC::EmitPosition(const GOEmitterData& emission, float step, const BUMatrix& m)
{
    BUVector3 position;
    const bool local = (emission.flags & GOEmitterData::kFlagLocal) != 0;
    if (local) {
        position = emission.origin;
    } else if (emission.flags & GOEmitterData::kFlagInterpolated) {
        // Where in the step the particle was due: 1 is now, 0 the end of the step before. With a
        // step of 0.1 and a timer of -0.025 it is 0.75.
        const float f = step > 0.0f ? (emission.timer + step) / step : 0.0f;
        const BUVector3 p = m.TransformedPoint(emission.origin);
        const BUVector3& cur = emission.currentOrigin;
        const BUVector3& prev = emission.previousOrigin;
        const BUVector3 c = cur - prev;
        // A cubic through the last origin at f = 0 and the present one at f = 1, leaving the
        // former along p - prev. Particles from a fast emitter thus lie on a curve instead of
        // bunching at one point per step.
        position = c * (f * f * f) + (prev - cur - c) * (f * f) + (p - prev) * f + cur;
    } else {
        position = m.TransformedPoint(emission.origin);
    }
    if (emission.spline == nullptr || !(emission.flags & GOEmitterData::kFlagSpline)) {
        bool inFrame = false;
        const BUVector3 offset = ShapeOffset(emission, inFrame);
        if (!inFrame)
            return position + offset;
        // The offset is added before the transform, so that the box or disc turns with the
        // emission.
        return local ? emission.origin + offset : m.TransformedPoint(emission.origin + offset);
    }
    // The clamp keeps rounding in Rand from asking for a distance beyond the spline's end.
    const float u = std::clamp(Rand(), 0.0f, 1.0f);
    BUVector3 onSpline;
    emission.spline->GetPosAbsolute(u * emission.spline->length, &onSpline, nullptr, nullptr);
    const BUVector3& s = emission.shapeSize;
    BUVector3 offset = s;
    // On a spline the surface flag means a fixed offset of the full shape size; without it each
    // component is a random share between 0 and that size.
    if (!(emission.flags & GOEmitterData::kFlagSurface)) {
        const float x = Rand() * s.x;
        const float y = Rand() * s.y;
        offset = BUVector3(x, y, Rand() * s.z);
    }
    return onSpline + offset + emission.origin;
}

// Turns the up axis by a random pitch and yaw, so ranges of 0 shoot straight along +Y. A local
// emission keeps the direction in its own frame, where its positions are stored as well.
BUVector3 GOEmitterBC::EmitVelocity(const GOEmitterData& emission, const BUMatrix& m)
{
    const float pitch = Between(emission.pitch[0], emission.pitch[1]);
    const float yaw = Between(emission.yaw[0], emission.yaw[1]);
    BUMatrix rotation;
    rotation.SetIdentity();
    rotation.SetYawPitchRoll(yaw, pitch, 0.0f);
    BUVector3 direction = rotation.RotateVector(BUVector3(0.0f, 1.0f, 0.0f));
    if (!(emission.flags & GOEmitterData::kFlagLocal))
        direction = m.RotateVector(direction);
    const float scale = emission.scale;
    return direction * Between(emission.speed[0] * scale, emission.speed[1] * scale);
}

// Axes set on the emitter take precedence over those of the type. A type flag can leave either one
// alone, and the particle then keeps what its slot already holds.
void GOEmitterBC::SetParticleAxes(APIParticleData& particle, const RZParticleType& type, const BUMatrix& m) const
{
    const bool own = (emitterFlags & kFlagOwnAxes) != 0;
    const uint32_t typeFlags = type.GetFlags();
    const auto half = [&](const BUVector3& axis) {
        return ((typeFlags & kTypeAxesInFrame) ? m.RotateVector(axis) : axis) * 0.5f;
    };
    if (!(typeFlags & kTypeKeepsA))
        particle.halfAxisA = half(own ? axisA : type.GetAxisA());
    if (!(typeFlags & kTypeKeepsB))
        particle.halfAxisB = half(own ? axisB : type.GetAxisB());
}

// A particle is never born in the future: a timer still running counts as
// no overdue time. A particle that lives until killed is always emitted.
void GOEmitterBC::Emit(float step, unsigned index, const BUVector3* position, const BUVector3* velocity)
{
    // An instance shows the ring of its source, so it must not add particles to it.
    if (emitterFlags & kFlagInstance)
        return;
    const unsigned slot = index == kNoSlot ? currentEmission : index;
    GOEmitterData* emission = GetEmission(slot);
    // The slot test also catches a capacity of 0, which would otherwise reach the remainder at the
    // end.
    if (emission == nullptr || emission->particles == nullptr || emission->particleType == nullptr ||
        emission->nextSlot >= emission->capacity)
        return;
    APIParticleData& particle = emission->particles[emission->nextSlot];
    // No other free slot is searched for: while the next one is taken the particle is dropped, and
    // nextSlot waits there until that particle dies.
    if (particle.age != APIParticleData::kFree)
        return;
    RZParticleType& type = *emission->particleType;
    const float life = Between(type.GetLifeMin(), type.GetLifeMax());
    const float overdue = std::max(0.0f, -emission->timer);
    // Such a particle would have been born and died within the overdue time. Leaving here keeps
    // counters and slot unchanged.
    if (life != 0.0f && overdue >= life)
        return;
    ++particleCounters[slot];
    ++emission->liveCount;
    BU_ASSERT(emission->liveCount <= emission->capacity, "a particle emitted into a full ring");
    particle.life = life;
    const float scale = emission->scale;
    particle.size = Between(type.GetSizeMin() * scale, type.GetSizeMax() * scale);
    const BUMatrix m = EmissionMatrix(*emission);
    particle.position = position != nullptr ? *position : EmitPosition(*emission, step, m);
    particle.emissionAxis = m.GetRow((emission->flags & GOEmitterData::kFlagFirstAxis) ? 0 : 1);
    particle.velocity = velocity != nullptr ? *velocity : EmitVelocity(*emission, m);
    // Must come before the catch-up step, which skips a slot whose age still marks it as free.
    particle.age = 0.0f;
    UpdateTypeSinglePart(emission, &type, overdue, &particle);
    SetParticleAxes(particle, type, m);
    // Written after the catch-up step, so a new particle starts on the first frame whatever that
    // step chose.
    const float* uv = type.GetFrames() != nullptr ? type.GetFrames()[0].uv : kDefaultUVs;
    std::copy_n(uv, APIParticleData::kUVCount, particle.uv);
    // Sent once the particle is complete, so whatever the receiver changes in it is not
    // overwritten here.
    if (emitterFlags & kFlagTellEmissions) {
        EmitterParticleEmitted_MsgData message{slot, &particle};
        SendMessage(EMITTER_MSG_PARTICLE_EMITTED, &message);
    }
    // Reached only after a particle was placed; the remainder leads from the last slot back to 0.
    emission->nextSlot = (emission->nextSlot + 1) % emission->capacity;
}

// Tests the sphere against each aged particle as a sphere of its current curve size, and stops at
// the first hit.
bool GOEmitterBC::IsCollidingWith(const EmitterCollideParams* params)
{
    if (params == nullptr || !IsActive())
        return false;
    // A threshold of 1 or more is ignored just like a missing flag; -1 then lets an opacity of 0
    // pass as well.
    const bool withThreshold = (params->flags & EmitterCollideParams::kFlagThreshold) && params->threshold < 1.0f;
    const float threshold = withThreshold ? params->threshold : -1.0f;
    const BUVector3 centre(params->centre[0], params->centre[1], params->centre[2]);
    for (unsigned e = 0; e < kMaxEmissions; ++e) {
        GOEmitterData* emission = emissions[e];
        // An instance shows its source's ring, so the source's count holds.
        const GOEmitterData* owner = sourceEmitter != nullptr ? sourceEmitter->GetEmission(e) : emission;
        if (emission == nullptr || owner == nullptr || owner->liveCount == 0 || emission->particles == nullptr ||
            emission->particleType == nullptr)
            continue;
        const RZParticleTypeBC::CurveSample* samples = emission->particleType->ComputeParticleCurveSample();
        if (samples == nullptr)
            continue;
        const BUMatrix m = EmissionMatrix(*emission);
        for (uint32_t i = 0; i < emission->capacity; ++i) {
            const APIParticleData& particle = emission->particles[i];
            // A particle without a life has no place on the curves, and dividing by its life would
            // fail, so it never collides.
            if (particle.life == 0.0f || particle.age < 0.0f)
                continue;
            // The share of life already spent picks the curve sample; the minimum catches age
            // equal to life, which would index one past the end.
            const unsigned sample =
                std::min(RZParticleTypeBC::kCurveSamples - 1,
                         static_cast<unsigned>(particle.age / particle.life * float(RZParticleTypeBC::kCurveSamples)));
            const RZParticleTypeBC::CurveSample& at = samples[sample];
            const BUVector3 p = sourceEmitter != nullptr ? m.TransformedPoint(particle.position) : particle.position;
            const float reach = params->radius + at.size;
            // Comparing squares avoids a square root per particle; spheres that just touch do not
            // count as a hit.
            if (at.opacity >= threshold && (p - centre).LengthSq() < reach * reach)
                return true;
        }
    }
    return false;
}
