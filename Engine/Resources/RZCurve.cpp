/*
 * Loads a sampled curve with its keyed nodes and evaluates it by linear interpolation. Lookups by
 * absolute x go through one search that yields a sample index and a fraction, from which both y
 * values and tangents are built; the percent forms first map their input onto the x range. Node
 * blocks come from the parameter block manager and go back to it on unload.
 */
#include "Engine/Resources/RZCurve.h"

#include <cmath>
#include <new>

#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZChunkData.h"

BUPool<RZCurve, 16> RZCurve::sPool;

namespace {

constexpr unsigned int kFileSampleSize = 8;

void Normalise(BUVector2& v)
{
    // A zero vector is left as it is rather than divided by zero.
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    if (length > 0.0f)
        v = v * (1.0f / length);
}

} // namespace

void RZCurve::Load(LDChunk& chunk, BUStream& stream)
{
    Unload();
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || sub.GetSize() < kRZCountSize)
        return;
    const uint32_t nodes = stream.ReadInt32();
    if (!chunk.ReadSub(sub, stream) || !ReadSamples(sub, stream))
        return;
    // Every node is a chunk of its own: at least a header each.
    if (nodes == 0 || !RZFits(chunk, stream, nodes, LDChunk::kHeaderSize))
        return;
    // The nodes start zeroed, so one whose chunk is missing or short keeps a null block that
    // Unload skips. The count is set only after the array exists.
    mpNodes = new (std::nothrow) RZCurveNode[nodes]();
    if (mpNodes == nullptr)
        return;
    muiNodeCount = nodes;
    for (uint32_t i = 0; i < nodes && chunk.ReadSub(sub, stream); ++i)
        ReadNode(sub, stream, mpNodes[i]);
}

bool RZCurve::ReadSamples(LDChunk& sub, BUStream& stream)
{
    // The count comes from the chunk's size and a partial record at the end is ignored: 20 bytes
    // give 2 samples.
    const uint32_t count = sub.GetSize() / kFileSampleSize;
    if (count == 0)
        return true;
    mpSamples = new (std::nothrow) BUVector2[count];
    if (mpSamples == nullptr)
        return false;
    muiSampleCount = count;
    for (uint32_t i = 0; i < count; ++i) {
        mpSamples[i].x = RZReadFloat(stream);
        mpSamples[i].y = RZReadFloat(stream);
    }
    if (!stream.Fail())
        return true;
    Unload();
    return false;
}

void RZCurve::ReadNode(LDChunk& record, BUStream& stream, RZCurveNode& node)
{
    LDChunk part;
    if (!record.ReadSub(part, stream) || part.GetSize() < kRZCountSize)
        return;
    node.muiKey = stream.ReadInt32();
    // A node chunk holding just its key leaves the block null.
    if (record.ReadSub(part, stream) && gpParamBlockMgrPtr != nullptr)
        gpParamBlockMgrPtr->Load(part, stream, false, node.mpBlock);
}

void RZCurve::Unload()
{
    for (uint32_t i = 0; i < muiNodeCount; ++i)
        if (mpNodes[i].mpBlock != nullptr && gpParamBlockMgrPtr != nullptr)
            gpParamBlockMgrPtr->Release(mpNodes[i].mpBlock);
    delete[] mpNodes;
    delete[] mpSamples;
    mpNodes = nullptr;
    mpSamples = nullptr;
    muiNodeCount = 0;
    muiSampleCount = 0;
}

// An interpolation guess first, then halving. The guess is kept inside the
// samples whatever the data (unsorted samples, NaN), and equal x values give
// t = 0 rather than a division by zero.
void RZCurve::FindSampleNodeFromXAbs(float x, unsigned int& index, float& t) const
{
    // With no samples this would wrap, so callers check the count first.
    const unsigned int last = muiSampleCount - 1;
    const float x0 = mpSamples[0].x;
    const float xLast = mpSamples[last].x;
    // Written as a negation so that a NaN x also lands on the first sample.
    if (!(x > x0))
        x = x0;
    if (x > xLast)
        x = xLast;
    const float span = xLast - x0;
    float fraction = span > 0.0f ? (x - x0) / span : 0.0f;
    if (!(fraction > 0.0f))
        fraction = 0.0f;
    // For samples at x = 0, 10, 20, 30, 40 and x = 25 the fraction is 0.625 and the probe 2. Since
    // 20 < 25, lo becomes 2 and the probe 3; since 30 > 25, hi becomes 3. The bounds are now
    // neighbours, giving index 2 and t = 0.5.
    unsigned int probe = static_cast<unsigned int>(static_cast<float>(last) * fraction);
    if (probe > last)
        probe = last;
    unsigned int lo = 0;
    unsigned int hi = last;
    for (;;) {
        const float px = mpSamples[probe].x;
        if (px == x) {
            index = probe;
            t = 0.0f;
            return;
        }
        if (px < x) {
            lo = probe;
            probe = (hi + lo) / 2;
        } else {
            hi = probe;
            probe = (probe + lo) / 2;
        }
        if (hi <= lo) {
            index = hi;
            t = 0.0f;
            return;
        }
        if (hi == lo + 1) {
            index = lo;
            const float dx = mpSamples[lo + 1].x - mpSamples[lo].x;
            t = dx != 0.0f ? (x - mpSamples[lo].x) / dx : 0.0f;
            return;
        }
    }
}

float RZCurve::GetYFromXAbs(float x) const
{
    if (muiSampleCount == 0)
        return 0.0f;
    unsigned int index = 0;
    float t = 0.0f;
    FindSampleNodeFromXAbs(x, index, t);
    // The last sample comes back with t = 0, so this return also keeps index + 1 from reading past
    // the array.
    if (t == 0.0f)
        return mpSamples[index].y;
    return mpSamples[index].y + (mpSamples[index + 1].y - mpSamples[index].y) * t;
}

float RZCurve::XAtPercent(float u) const
{
    // Needs at least one sample. A u outside 0 to 1 gives an x outside the range, which the search
    // then clamps.
    const float x0 = mpSamples[0].x;
    return x0 + (mpSamples[muiSampleCount - 1].x - x0) * u;
}

float RZCurve::GetYFromXPercent(float u) const
{
    return muiSampleCount != 0 ? GetYFromXAbs(XAtPercent(u)) : 0.0f;
}

// y as a fraction of the way from the first sample's y to the last's; 0.0
// when they are equal.
float RZCurve::GetYPercentFromXPercent(float u) const
{
    if (muiSampleCount == 0)
        return 0.0f;
    const float y0 = mpSamples[0].y;
    const float range = mpSamples[muiSampleCount - 1].y - y0;
    // With y running from 2 to 6, a y of 3 gives 0.25.
    return range != 0.0f ? (GetYFromXPercent(u) - y0) / range : 0.0f;
}

void RZCurve::GetSampleNodeTangent(unsigned int index, BUVector2& v) const
{
    if (index >= muiSampleCount || muiSampleCount < 2)
        return;
    // The end samples use their single neighbour, inner ones the line between both neighbours.
    const unsigned int last = muiSampleCount - 1;
    if (index == 0)
        v = mpSamples[1] - mpSamples[0];
    else if (index == last)
        v = mpSamples[index] - mpSamples[index - 1];
    else
        v = mpSamples[index + 1] - mpSamples[index - 1];
    Normalise(v);
}

void RZCurve::GetTangentFromXAbs(float x, BUVector2& v) const
{
    if (muiSampleCount < 2)
        return;
    unsigned int index = 0;
    float t = 0.0f;
    FindSampleNodeFromXAbs(x, index, t);
    if (t == 0.0f) {
        GetSampleNodeTangent(index, v);
        return;
    }
    BUVector2 a(0.0f, 0.0f);
    BUVector2 b(0.0f, 0.0f);
    GetSampleNodeTangent(index, a);
    GetSampleNodeTangent(index + 1, b);
    // At t = 0.25 the earlier tangent weighs 0.75. Blending two unit vectors of different
    // directions gives a shorter one, so the result is normalised again.
    v = a * (1.0f - t) + b * t;
    Normalise(v);
}
