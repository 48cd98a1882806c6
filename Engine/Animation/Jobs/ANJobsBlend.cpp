/*
 * Combines animation poses bone by bone: copying, blending, and adding or merging additive poses.
 * JobBlend picks the operation from the job's flags. Most operations take the union of the
 * sources' changed ranges, let Visit walk the bones present, then merge that range into the
 * destination and mark it written. Presence bits decide which transforms count, so a range may be
 * wider than the bones really held. Morph values run alongside with kNoMorph as their mark for
 * absent.
 */
#include "Engine/Animation/Jobs/ANJobsBlend.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "BaseUtils/Math/BUQuaternion.h"
#include "Engine/Animation/Jobs/ANJobBlendBuffers.h"
#include "Engine/Animation/Utils/ANAnimBuffer.h"

namespace {

constexpr unsigned int kBitsPerByte = 8;
constexpr uint8_t kAllBits = 0xFF;

// Bones first to last; empty when first > last.
struct Range {
    uint32_t first;
    uint32_t last;
};

// The union of the sources' changed ranges.
Range OperationRange(const ANAnimBuffer* a, const ANAnimBuffer* b)
{
    // Starts as the empty range, so null sources leave it empty. A buffer after ResetUpdate has
    // first = bone count and last = 0, which does not widen a real range either.
    Range range{UINT32_MAX, 0};
    for (const ANAnimBuffer* source : {a, b}) {
        if (source == nullptr)
            continue;
        range.first = std::min(range.first, source->muiFirstChanged);
        range.last = std::max(range.last, source->muiLastChanged);
    }
    return range;
}

// The bits of byte k whose bones lie in [first, last].
uint8_t RangeMask(uint32_t byte, uint32_t first, uint32_t last)
{
    const uint32_t low = byte * kBitsPerByte;
    const uint32_t high = low + kBitsPerByte - 1;
    if (first > last || last < low || first > high)
        return 0;
    const uint32_t from = std::max(first, low) - low;
    const uint32_t to = std::min(last, high) - low;
    // For byte 1 and bones 10 to 13, from is 2 and to is 5: 0xFF << 2 keeps bits 2 and up, 0xFF >>
    // 2 keeps bits 0 to 5, and together they give 0x3C.
    return static_cast<uint8_t>((kAllBits << from) & (kAllBits >> (kBitsPerByte - 1 - to)));
}

// A source with fewer bones than the destination has no such byte, so the count is tested before
// the read. Bits outside the source's own changed range are dropped even if set.
uint8_t PresentBits(const ANAnimBuffer* source, uint32_t byte)
{
    if (source == nullptr || byte * kBitsPerByte >= source->muiBoneCount)
        return 0;
    return source->mpChanged[byte] & RangeMask(byte, source->muiFirstChanged, source->muiLastChanged);
}

// Calls op(bone, inA, inB) for every bone of the range present in a
// source; op answers whether it wrote dst's bone. Written bones get their
// bit in dst; with clearOthers the other bones of the range lose theirs.
// The bit sets are read byte by byte, so empty bytes cost one test.
template <class Op>
bool Visit(ANAnimBuffer& dst, const ANAnimBuffer* a, const ANAnimBuffer* b, Range range, bool clearOthers, Op op)
{
    if (range.first > range.last || dst.muiBoneCount == 0 || range.first >= dst.muiBoneCount)
        return false;
    // Clipped to the destination's bones, since a source may have more of them.
    const uint32_t last = std::min(range.last, dst.muiBoneCount - 1);
    bool wrote = false;
    for (uint32_t byte = range.first / kBitsPerByte; byte <= last / kBitsPerByte; ++byte) {
        const uint8_t inRange = RangeMask(byte, range.first, last);
        // Both sources' bits are taken before dst's byte is stored below, so dst may itself be one
        // of the sources.
        const unsigned int inA = PresentBits(a, byte) & inRange;
        const unsigned int inB = PresentBits(b, byte) & inRange;
        uint8_t written = 0;
        // bits & (bits - 1) drops the lowest set bit, so the loop runs once per present bone.
        for (unsigned int bits = inA | inB; bits != 0; bits &= bits - 1) {
            const unsigned int bit = static_cast<unsigned int>(std::countr_zero(bits));
            if (op(byte * kBitsPerByte + bit, (inA >> bit) & 1u, (inB >> bit) & 1u))
                written |= static_cast<uint8_t>(1u << bit);
        }
        // With a byte of 0xFF, inRange 0x3C and written 0x08, clearing gives 0xC3 | 0x08 = 0xCB:
        // bones outside the range keep their bits.
        dst.mpChanged[byte] = clearOthers ? static_cast<uint8_t>((dst.mpChanged[byte] & ~inRange) | written)
                                          : static_cast<uint8_t>(dst.mpChanged[byte] | written);
        wrote = wrote || written != 0;
    }
    return wrote;
}

// The destination's changed range grows by the operation's; a destination
// not yet written takes the operation's.
void MergeRange(ANAnimBuffer& dst, Range range)
{
    const uint32_t last = dst.muiBoneCount != 0 ? std::min(range.last, dst.muiBoneCount - 1) : 0;
    // Callers merge before they set kStateWritten, so this sees the state dst had before the
    // operation.
    if (dst.IsWritten()) {
        dst.muiFirstChanged = std::min(dst.muiFirstChanged, range.first);
        dst.muiLastChanged = std::max(dst.muiLastChanged, last);
    } else {
        dst.muiFirstChanged = range.first;
        dst.muiLastChanged = last;
    }
}

void SetAdditive(ANAnimBuffer& dst, bool additive)
{
    dst.muiState = static_cast<uint16_t>(additive ? dst.muiState | ANAnimBuffer::kStateAdditive
                                                  : dst.muiState & ~ANAnimBuffer::kStateAdditive);
}

void Normalise(float q[4])
{
    const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    // A zero quaternion stays as it is instead of being divided by zero.
    if (length <= 0.0f)
        return;
    for (int i = 0; i < 4; ++i)
        q[i] /= length;
}

float Dot4(const float a[4], const float b[4])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

// Normalised a(1 - w) + b w along the shorter arc; scale and translation
// linear.
void Interpolate(CMTransforms& out, const CMTransforms& a, const CMTransforms& b, float w)
{
    // q and -q are the same rotation, so a negative dot product means b's sign must flip to take
    // the shorter way. With w = 0.25 the factors are then 0.75 and -0.25.
    const float wb = Dot4(a.mafRotation, b.mafRotation) < 0.0f ? -w : w;
    const float wa = 1.0f - w;
    float rotation[4];
    for (int i = 0; i < 4; ++i)
        rotation[i] = a.mafRotation[i] * wa + b.mafRotation[i] * wb;
    Normalise(rotation);
    for (int i = 0; i < 3; ++i) {
        out.mafTranslation[i] = a.mafTranslation[i] * wa + b.mafTranslation[i] * w;
        out.mafScale[i] = a.mafScale[i] * wa + b.mafScale[i] * w;
    }
    // The rotation is gathered in a local and copied last, and the other parts are read and
    // written component by component, so out may be a or b.
    std::memcpy(out.mafRotation, rotation, sizeof(rotation));
}

BUQuaternion Quat(const float q[4])
{
    return BUQuaternion(q[0], q[1], q[2], q[3]);
}

// first applied, then second: rotation first ⊗ second, scales multiplied,
// translations summed.
void Compose(CMTransforms& out, const CMTransforms& first, const CMTransforms& second)
{
    // The product is taken before out is touched, so out may be either input. The second
    // translation is added as it stands, not turned or scaled by the first transform.
    const BUQuaternion rotation = Quat(first.mafRotation) * Quat(second.mafRotation);
    for (int i = 0; i < 3; ++i) {
        out.mafScale[i] = second.mafScale[i] * first.mafScale[i];
        out.mafTranslation[i] = second.mafTranslation[i] + first.mafTranslation[i];
    }
    out.mafRotation[0] = rotation.x;
    out.mafRotation[1] = rotation.y;
    out.mafRotation[2] = rotation.z;
    out.mafRotation[3] = rotation.w;
}

// The smallest count among dst and the sources given, so no morph array is read or written past
// its end.
uint32_t MorphCount(const ANAnimBuffer& dst, const ANAnimBuffer* a, const ANAnimBuffer* b)
{
    uint32_t count = dst.muiMorphCount;
    for (const ANAnimBuffer* source : {a, b}) {
        if (source != nullptr)
            count = std::min(count, source->muiMorphCount);
    }
    return count;
}

float MorphOf(const ANAnimBuffer* source, uint32_t i)
{
    return source != nullptr ? source->mpMorphs[i] : ANAnimBuffer::kNoMorph;
}

// Two additive poses into an additive result of factor 1: a bone in both
// counting sources is both(scaled A, scaled B), a bone in one becomes that
// source's scaled transform, any other bone of the range leaves the set.
// False, leaving dst alone, when neither factor counts.
template <class Both>
bool CombineAdditive(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, Both both)
{
    // The factors are read up front because dst may be a source and its weight is set to 1 further
    // down.
    const float fA = a.mfWeight;
    const float fB = b != nullptr ? b->mfWeight : 0.0f;
    const bool countA = fA > ANJobsBlend::kWeightMin;
    const bool countB = fB > ANJobsBlend::kWeightMin;
    if (!countA && !countB)
        return false;
    const Range range = OperationRange(&a, b);
    // The lambda tests inB before touching b, and a null source never has a bit set, so b needs no
    // null check there.
    const bool wrote = Visit(dst, &a, b, range, true, [&](uint32_t bone, unsigned inA, unsigned inB) {
        const bool useA = countA && inA;
        const bool useB = countB && inB;
        if (useA && useB) {
            CMTransforms fromA;
            CMTransforms fromB;
            ANJobsBlend::AddGetTRS(fromA, a.mpTransforms[bone], fA);
            ANJobsBlend::AddGetTRS(fromB, b->mpTransforms[bone], fB);
            both(dst.mpTransforms[bone], fromA, fromB);
        } else if (useA) {
            ANJobsBlend::AddGetTRS(dst.mpTransforms[bone], a.mpTransforms[bone], fA);
        } else if (useB) {
            ANJobsBlend::AddGetTRS(dst.mpTransforms[bone], b->mpTransforms[bone], fB);
        }
        return useA || useB;
    });
    if (wrote) {
        MergeRange(dst, range);
        // The factors are already worked into the transforms; keeping the old weight would apply
        // one a second time.
        dst.mfWeight = 1.0f;
        dst.muiState |= ANAnimBuffer::kStateWritten;
    } else {
        ANJobsBlend::ResetUpdate(dst);
    }
    SetAdditive(dst, true);
    return true;
}

} // namespace

// mpDst and mpA must be set; only mpB may be null. A job is marked as run even if its operation is
// unknown or had nothing to do.
void ANJobsBlend::JobBlend(ANJobBlendBuffers& job)
{
    ANAnimBuffer& dst = *job.mpDst;
    const ANAnimBuffer& a = *job.mpA;
    // The run bit is masked out so that a job already run still matches its operation.
    switch (job.muiFlags & ~ANJobBlendBuffers::kRun) {
    case ANJobBlendBuffers::kReplace:
        Replace(dst, a);
        break;
    case ANJobBlendBuffers::kReplaceBoth:
        ReplaceBoth(dst, a, job.mpB);
        break;
    case ANJobBlendBuffers::kBlend:
        Blend(dst, a, job.mpB, job.mfWeight);
        break;
    case ANJobBlendBuffers::kAddAB:
        Add(dst, a, job.mpB);
        break;
    // The roles swap: B is the base pose and A the additive one, so without B there is no base and
    // dst stays as it was.
    case ANJobBlendBuffers::kAddBA:
        if (job.mpB != nullptr)
            Add(dst, *job.mpB, &a);
        break;
    case ANJobBlendBuffers::kAdditiveBlend:
        AddBlend(dst, a, job.mpB, job.mfWeight);
        break;
    case ANJobBlendBuffers::kAdditiveAdd:
        AddAdd(dst, a, job.mpB, job.mfWeight);
        break;
    default:
        break;
    }
    job.muiFlags |= ANJobBlendBuffers::kRun;
}

void ANJobsBlend::ResetMorphs(ANAnimBuffer& buffer)
{
    std::fill_n(buffer.mpMorphs, buffer.muiMorphCount, ANAnimBuffer::kNoMorph);
}

void ANJobsBlend::ResetUpdate(ANAnimBuffer& buffer)
{
    // An empty range that is neutral in a later merge: with 60 bones and a new range of 10 to 20,
    // min(60, 10) and max(0, 20) give back 10 and 20. The transforms, the weight and the additive
    // flag are left alone.
    buffer.muiFirstChanged = buffer.muiBoneCount;
    buffer.muiLastChanged = 0;
    std::memset(buffer.mpChanged, 0, buffer.GetBitSetBytes());
    buffer.muiState &= static_cast<uint16_t>(~ANAnimBuffer::kStateWritten);
    ResetMorphs(buffer);
}

// Lays src over dst: bones and morphs that src lacks keep dst's values, unless the poses differ in
// kind or src has no bones to give, in which case dst is emptied first.
void ANJobsBlend::Replace(ANAnimBuffer& dst, const ANAnimBuffer& src)
{
    if (&dst == &src)
        return;
    bool reset = false;
    if (!src.IsWritten())
        SetAdditive(dst, src.IsAdditive());
    // Additive and absolute transforms must not share a buffer, so dst drops its old bones when
    // the kinds differ. For an unwritten src the flag was matched just above, and this is skipped.
    if (dst.IsAdditive() != src.IsAdditive()) {
        ResetUpdate(dst);
        dst.mfWeight = src.mfWeight;
        reset = true;
    }
    const Range range = OperationRange(&src, nullptr);
    const bool copied = Visit(dst, &src, nullptr, range, false, [&](uint32_t bone, unsigned, unsigned) {
        dst.mpTransforms[bone] = src.mpTransforms[bone];
        return true;
    });
    if (copied)
        MergeRange(dst, range);
    else if (!reset)
        ResetUpdate(dst);
    dst.muiState = static_cast<uint16_t>((dst.muiState & ~ANAnimBuffer::kStateAdditive) | src.muiState);
    ReplaceMorphs(dst, src);
    dst.mfWeight = src.mfWeight;
}

void ANJobsBlend::ReplaceMorphs(ANAnimBuffer& dst, const ANAnimBuffer& src)
{
    const uint32_t count = MorphCount(dst, &src, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        if (src.mpMorphs[i] != ANAnimBuffer::kNoMorph)
            dst.mpMorphs[i] = src.mpMorphs[i];
    }
    dst.muiState |= ANAnimBuffer::kStateWritten;
}

// B wins wherever it has a bone, and A fills the rest. When dst is A, its bones are in place
// already and only B has to be laid on top.
void ANJobsBlend::ReplaceBoth(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b)
{
    if (&dst == &a) {
        if (b != nullptr)
            Replace(dst, *b);
        return;
    }
    const bool bWritten = b != nullptr && b->IsWritten();
    if (!a.IsWritten() && !bWritten)
        return;
    const Range range = OperationRange(&a, b);
    const bool copied = Visit(dst, &a, b, range, false, [&](uint32_t bone, unsigned, unsigned inB) {
        dst.mpTransforms[bone] = inB ? b->mpTransforms[bone] : a.mpTransforms[bone];
        return true;
    });
    if (copied) {
        MergeRange(dst, range);
        // One absolute source makes the result absolute; both have to be additive for the flag to
        // stay.
        SetAdditive(dst, a.IsAdditive() && b != nullptr && b->IsAdditive());
        dst.muiState |= ANAnimBuffer::kStateWritten;
    } else {
        ResetUpdate(dst);
        dst.muiState = static_cast<uint16_t>((dst.muiState & ~ANAnimBuffer::kStateAdditive) | a.muiState);
    }
    if (!bWritten) {
        ReplaceMorphs(dst, a);
        dst.mfWeight = a.mfWeight;
        return;
    }
    // A morph comes from B if set there, else from A; one set in neither keeps dst's value.
    const uint32_t count = MorphCount(dst, &a, b);
    for (uint32_t i = 0; i < count; ++i) {
        if (b->mpMorphs[i] != ANAnimBuffer::kNoMorph)
            dst.mpMorphs[i] = b->mpMorphs[i];
        else if (a.mpMorphs[i] != ANAnimBuffer::kNoMorph)
            dst.mpMorphs[i] = a.mpMorphs[i];
    }
    dst.muiState |= ANAnimBuffer::kStateWritten;
    dst.mfWeight = b->mfWeight;
}

void ANJobsBlend::Blend(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, float w)
{
    if (!a.IsWritten() && (b == nullptr || !b->IsWritten()))
        return;
    const Range range = OperationRange(&a, b);
    const bool wrote = Visit(dst, &a, b, range, false, [&](uint32_t bone, unsigned inA, unsigned inB) {
        // The weight matters only for a bone in both sources. Below kWeightMin it is copied from A
        // and above kWeightMax from B, which saves the interpolation; a bone in one source is
        // copied whole, whatever w is.
        if (inA && inB && w >= kWeightMin && w <= kWeightMax)
            Interpolate(dst.mpTransforms[bone], a.mpTransforms[bone], b->mpTransforms[bone], w);
        else
            dst.mpTransforms[bone] = (inB && (!inA || w > kWeightMax)) ? b->mpTransforms[bone] : a.mpTransforms[bone];
        return true;
    });
    if (wrote) {
        MergeRange(dst, range);
        // The result is marked absolute whatever kind the sources were.
        dst.muiState = static_cast<uint16_t>((dst.muiState | ANAnimBuffer::kStateWritten) & ~ANAnimBuffer::kStateAdditive);
    } else {
        ResetUpdate(dst);
    }
    BlendMorphs(dst, a, b, w);
}

void ANJobsBlend::BlendMorphs(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, float w)
{
    const uint32_t count = MorphCount(dst, &a, b);
    for (uint32_t i = 0; i < count; ++i) {
        const float fromA = a.mpMorphs[i];
        const float fromB = MorphOf(b, i);
        // If both are absent, this stores kNoMorph, so unlike ReplaceMorphs it clears dst's old
        // value. Two set values mix linearly: 0.2 and 0.6 at w = 0.25 give 0.15 + 0.15 = 0.3.
        if (fromA == ANAnimBuffer::kNoMorph)
            dst.mpMorphs[i] = fromB;
        else if (fromB == ANAnimBuffer::kNoMorph)
            dst.mpMorphs[i] = fromA;
        else
            dst.mpMorphs[i] = fromA * (1.0f - w) + fromB * w;
    }
    dst.muiState |= ANAnimBuffer::kStateWritten;
}

// Puts the additive pose, scaled by its own weight, on top of base. With no additive pose, an
// unwritten one or too small a factor, this comes down to Replace.
void ANJobsBlend::Add(ANAnimBuffer& dst, const ANAnimBuffer& base, const ANAnimBuffer* additive)
{
    const float f = additive != nullptr ? additive->mfWeight : 0.0f;
    if (additive == nullptr || !additive->IsWritten() || f < kAddFactorMin) {
        Replace(dst, base);
        return;
    }
    const Range range = OperationRange(&base, additive);
    const bool wrote = Visit(dst, &base, additive, range, false, [&](uint32_t bone, unsigned inBase, unsigned inAdd) {
        // An additive transform is only a difference, so a bone without a base has nothing to be
        // added to and is not written.
        if (!inBase)
            return false;
        if (!inAdd || f <= kWeightMin) {
            dst.mpTransforms[bone] = base.mpTransforms[bone];
            return true;
        }
        CMTransforms scaled;
        AddGetTRS(scaled, additive->mpTransforms[bone], f);
        Compose(dst.mpTransforms[bone], base.mpTransforms[bone], scaled);
        return true;
    });
    if (!wrote) {
        Replace(dst, base);
    } else {
        MergeRange(dst, range);
        dst.muiState |= ANAnimBuffer::kStateWritten;
    }
    const uint32_t count = MorphCount(dst, &base, additive);
    for (uint32_t i = 0; i < count; ++i) {
        const float fromBase = base.mpMorphs[i];
        if (fromBase == ANAnimBuffer::kNoMorph)
            continue;
        const float fromAdd = additive->mpMorphs[i];
        // The factor scales the added part alone: base 0.4 with 0.5 added at f = 0.5 gives 0.65.
        dst.mpMorphs[i] = fromAdd == ANAnimBuffer::kNoMorph ? fromBase : fromBase + fromAdd * f;
    }
    SetAdditive(dst, false);
}

void ANJobsBlend::AddBlend(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, float w)
{
    // The transforms arrive already scaled by their sources' factors, so w only sets the mix
    // between them. A bone in one counting source does not pass through here and is not weighted
    // by w.
    const auto blend = [w](CMTransforms& out, const CMTransforms& x, const CMTransforms& y) { Interpolate(out, x, y, w); };
    if (CombineAdditive(dst, a, b, blend))
        BlendMorphs(dst, a, b, w);
}

void ANJobsBlend::AddAdd(ANAnimBuffer& dst, const ANAnimBuffer& a, const ANAnimBuffer* b, float w)
{
    if (CombineAdditive(dst, a, b, Compose))
        AddBlendMorphs(dst, dst, &a, w);
}

void ANJobsBlend::AddBlendMorphs(ANAnimBuffer& dst, const ANAnimBuffer& x, const ANAnimBuffer* y, float w)
{
    // Each side's share is its pose factor times its blend weight, and a value set on one side
    // only is scaled as well, unlike in BlendMorphs. Factors 1 and 0.5 at w = 0.5 give e = 0.5 and
    // d = 0.25, so 0.4 and 0.8 become 0.2 + 0.2 = 0.4.
    const float e = x.mfWeight * (1.0f - w);
    const float d = y != nullptr ? y->mfWeight * w : 0.0f;
    const uint32_t count = MorphCount(dst, &x, y);
    for (uint32_t i = 0; i < count; ++i) {
        const float fromX = x.mpMorphs[i];
        const float fromY = MorphOf(y, i);
        if (fromX == ANAnimBuffer::kNoMorph)
            dst.mpMorphs[i] = fromY == ANAnimBuffer::kNoMorph ? ANAnimBuffer::kNoMorph : fromY * d;
        else
            dst.mpMorphs[i] = fromY == ANAnimBuffer::kNoMorph ? fromX * e : fromX * e + fromY * d;
    }
    dst.muiState |= ANAnimBuffer::kStateWritten;
}

void ANJobsBlend::AddGetTRS(CMTransforms& out, const CMTransforms& in, float f)
{
    // The fourth component is the dot product with the identity rotation, so its sign tells
    // whether to flip for the shorter arc.
    const float signedF = in.mafRotation[3] < 0.0f ? -f : f;
    float rotation[4] = {in.mafRotation[0] * signedF, in.mafRotation[1] * signedF, in.mafRotation[2] * signedF,
                         (1.0f - f) + in.mafRotation[3] * signedF};
    Normalise(rotation);
    for (int i = 0; i < 3; ++i) {
        out.mafScale[i] = (in.mafScale[i] - 1.0f) * f + 1.0f;
        out.mafTranslation[i] = in.mafTranslation[i] * f;
    }
    std::memcpy(out.mafRotation, rotation, sizeof(rotation));
}
