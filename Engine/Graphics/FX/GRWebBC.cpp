/*
 * Holds a web line as anchor points, the curve samples drawn through them and optional strings
 * that wind round the line as helices. Setters store their values, raise mucRebuild and ask the
 * web manager for an update of the web's slot; the geometry itself is made later, in Update. That
 * picks the detail by camera distance, then builds samples, strings and bounds in this order, as
 * each step reads the one before. Strings share much of this code, but their points are computed
 * from the web's samples.
 */
#include "Engine/Graphics/FX/GRWebBC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUBox.h"
#include "Engine/Graphics/Cameras/GRActiveCameras.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "Engine/Graphics/FX/GRWebStringData.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZResource.h"

const uint16_t GRWebBC::suiWebLOD[GRWebBC::kLODs] = {3, 4, 8, 16, 32};

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr unsigned kCosTableSize = 64;
// cos(x + 3 pi / 2) = sin(x): the sine is this many entries on.
constexpr unsigned kSineShift = 48;
constexpr unsigned kMinSides = 3;
constexpr unsigned kMaxSides = 32;
// (cos, sin) pairs of every ring from 3 to 32 sides.
constexpr unsigned kCosSinPairs = (kMaxSides * (kMaxSides + 1) - (kMinSides - 1) * kMinSides) / 2;
// 3 + 4 + ... + 32 is 528 less the 3 of 1 + 2, and the CosTables constructor writes exactly that
// many pairs.
static_assert(kCosSinPairs == 525);
// Curve points closer than this to the last sample add nothing.
constexpr float kSkipDirectionSq = 1.0e-5f;
constexpr unsigned kStringKeyQuarters = GRWebStringData::kKeys - 1;
// A string's helix clears the web's tube by this many widths.
constexpr float kStringClearance = 1.5f;
constexpr float kStringWidthFactor = 0.5f;
// A string's density never falls below one anchor a unit.
constexpr float kMinStringDensity = 1.0f;

// Level of detail by squared camera distance: the nearer, the finer.
struct LODStep {
    // Squared, so 100 stands for 10 units.
    float distanceSq;
    uint8_t level;
    // Curve points placed between two neighbouring anchors, the anchors not counted.
    uint32_t samplesPerSegment;
    // Scales the density of a string's anchors.
    float stringFactor;
};
// Must run from far to near, because the first step whose distance is exceeded wins. A squared
// distance of 500 fails 4000 and 1000 and passes 100, which gives GRWEBLOD_2 with 10 samples a
// segment.
constexpr LODStep kLODSteps[] = {
    {4000.0f, GRWEBLOD_0, 2, 0.05f},
    {1000.0f, GRWEBLOD_1, 5, 0.15f},
    {100.0f, GRWEBLOD_2, 10, 0.5f},
    {10.0f, GRWEBLOD_3, 15, 0.75f},
};
constexpr LODStep kNearest = {0.0f, GRWEBLOD_4, 20, 1.0f};

struct CosTables {
    float cosTable[kCosTableSize];
    float cosSin[2 * kCosSinPairs];
    // These point into this object's own cosSin, so a copy would still lead to the original's
    // table; entries below 3 sides stay null.
    const float* lists[kMaxSides + 1] = {};

    CosTables()
    {
        for (unsigned i = 0; i < kCosTableSize; ++i)
            cosTable[i] = std::cos(kTwoPi * float(i) / float(kCosTableSize));
        float* next = cosSin;
        for (unsigned n = kMinSides; n <= kMaxSides; ++n) {
            lists[n] = next;
            for (unsigned k = 0; k < n; ++k) {
                *next++ = std::cos(kTwoPi * float(k) / float(n));
                *next++ = std::sin(kTwoPi * float(k) / float(n));
            }
        }
    }
};

const CosTables& Tables()
{
    // Built on first use, and only once even if several threads arrive together, as the language
    // guarantees for local statics.
    static const CosTables tables;
    return tables;
}

// Hermite form of the Catmull-Rom segment from p1 to p2 at t.
BUVector3 CatmullRom(const BUVector3& p0, const BUVector3& p1, const BUVector3& p2, const BUVector3& p3, float t)
{
    const float t2 = t * t, t3 = t2 * t;
    const BUVector3 m1 = (p2 - p0) * 0.5f;
    const BUVector3 m2 = (p3 - p1) * 0.5f;
    return p1 * (2.0f * t3 - 3.0f * t2 + 1.0f) + m1 * (t3 - 2.0f * t2 + t) + p2 * (-2.0f * t3 + 3.0f * t2) +
           m2 * (t3 - t2);
}

// Interpolates one of five keys spread over four quarters of [0, 1].
float Key(const float* keys, float f)
{
    const float at = std::clamp(f, 0.0f, 1.0f) * float(kStringKeyQuarters);
    // The cap keeps q + 1 within the keys at the far end. f = 0.6 gives at = 2.4, thus key 2 plus
    // 0.4 of the way to key 3; f = 1 gives q = 3 with a full weight on key 4.
    const unsigned q = std::min(unsigned(at), kStringKeyQuarters - 1);
    return keys[q] + (keys[q + 1] - keys[q]) * (at - float(q));
}

void RequestUpdate(uint32_t slot)
{
    // Without a manager or a slot no update is requested, but the rebuild flag the caller raised
    // stays up for the next Update.
    if (gpWebMgrPtr != nullptr && slot != GRWebBC::kNoSlot)
        gpWebMgrPtr->SetNeedUpdate(slot);
}

} // namespace

const float* GRWebBC::GetCosTable()
{
    return Tables().cosTable;
}

const float* GRWebBC::GetCosSinList(unsigned sides)
{
    BU_ASSERT(sides >= kMinSides && sides <= kMaxSides, "a ring has 3 to 32 sides");
    return Tables().lists[sides];
}

GRWebBC::GRWebBC()
{
    mClipBox.mpWeb = this;
}

GRWebBC::~GRWebBC()
{
    FreeStrings();
    ReturnClipEntry();
    FreePositions();
    if (mpTexture != nullptr)
        mpTexture->Release();
}

void GRWebBC::Init(uint32_t slot, float width, RZResource* texture)
{
    muiSlot = slot;
    mfWidth = width;
    mpTexture = texture;
    // This reference is given back in the destructor. Init drops no earlier texture, so it is
    // meant to be called once per web.
    if (mpTexture != nullptr)
        mpTexture->Get();
    LinkClipEntry();
}

void GRWebBC::LinkClipEntry()
{
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->RegisterClippable(static_cast<GRClippableObjBox*>(&mClipBox), kClipKind);
}

void GRWebBC::ReturnClipEntry()
{
    if (mClipBox.mpEntry != nullptr && gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableObjBox*>(&mClipBox));
}

void GRWebBC::SetRenderCamMask(uint32_t mask)
{
    // Once the box has a clip entry the mask has to go through the clipping manager; before that
    // it is simply kept in the box.
    if (gpClippingMgrPtr != nullptr && mClipBox.mpEntry != nullptr)
        gpClippingMgrPtr->SetRenderCamMask(static_cast<GRClippableObjBox*>(&mClipBox), mask);
    else
        mClipBox.muiRenderCamMask = mask;
}

GRWebStringData* GRWebBC::GetString(unsigned index) const
{
    return index < muiStringCount ? &mpStrings[index] : nullptr;
}

uint32_t GRWebBC::GetColourWord() const
{
    uint32_t word = 0;
    // Copies the colour's first four bytes in memory order, so which of them ends up lowest in the
    // word depends on the machine.
    std::memcpy(&word, maColour, sizeof(word));
    return word;
}

void GRWebBC::FreePositions()
{
    delete[] mpAnchors;
    delete[] mpSamples;
    mpAnchors = nullptr;
    mpSamples = nullptr;
    muiAnchorCount = 0;
    muiSampleCapacity = 0;
    muiSampleCount = 0;
}

bool GRWebBC::AllocSamples()
{
    delete[] mpSamples;
    muiSampleCount = 0;
    // Room for the anchors and a full set of samples in each gap: 4 anchors at 5 a segment need 4
    // + 15 = 19. There must be anchors by now, since with none the subtraction would wrap round.
    muiSampleCapacity = muiAnchorCount + muiSamplesPerSegment * (muiAnchorCount - 1);
    mpSamples = new (std::nothrow) BUVector3[muiSampleCapacity];
    if (mpSamples == nullptr)
        muiSampleCapacity = 0;
    return mpSamples != nullptr;
}

// The anchor count always matches the arrays: 0 when the count is refused
// or memory runs out, so a later refresh never copies into freed arrays.
void GRWebBC::AllocPositions(uint32_t count)
{
    FreePositions();
    if (count < kMinAnchors || count > kMaxAnchors)
        return;
    mpAnchors = new (std::nothrow) BUVector3[count];
    if (mpAnchors == nullptr)
        return;
    muiAnchorCount = count;
    if (!AllocSamples())
        FreePositions();
}

void GRWebBC::RefreshBasePositions(int count, const BUVector3* anchors)
{
    // Null anchors or a count of 0 or less turn into 0, which frees the positions and leaves
    // Update with nothing to do.
    const uint32_t n = anchors != nullptr && count > 0 ? uint32_t(count) : 0;
    // An unchanged count reuses the arrays, so a web that moves every frame does not allocate.
    if (n != muiAnchorCount || mpAnchors == nullptr)
        AllocPositions(n);
    if (mpAnchors != nullptr)
        std::copy(anchors, anchors + muiAnchorCount, mpAnchors);
    mucRebuild = 1;
    RequestUpdate(muiSlot);
}

void GRWebBC::RequestRebuild()
{
    mucRebuild = 1;
    RequestUpdate(muiSlot);
}

void GRWebBC::Update()
{
    if (mpAnchors == nullptr)
        return;
    // Comes before the rebuild test, as a change of detail replaces the sample array and raises
    // the flag itself.
    UpdateCurrentLOD();
    if (mucRebuild == 0)
        return;
    InterpolateSamplePositions();
    RefreshWebStrings();
    for (uint32_t i = 0; i < muiStringCount; ++i) {
        GRWebStringData& string = mpStrings[i];
        string.muiSampleCount = string.mpAnchors != nullptr ? string.muiAnchorCount : 0;
        // A string's anchors serve as its samples directly, with no curve put through them. They
        // fit, because a sample array never has less room than there are anchors.
        if (string.muiSampleCount != 0)
            std::copy(string.mpAnchors, string.mpAnchors + string.muiAnchorCount, string.mpSamples);
        string.UpdateClippingBBox();
        string.mucRebuild = 0;
    }
    UpdateClippingBBox();
    mucRebuild = 0;
}

void GRWebBC::UpdateCurrentLOD()
{
    // The closest pair of camera and anchor decides, so a web is as fine as its nearest view
    // needs. Without cameras this stays at the maximum and the coarsest step is chosen.
    float nearest = FLT_MAX;
    const GRActiveCameras cameras;
    for (unsigned c = 0; c < cameras.GetCount(); ++c)
        for (uint32_t i = 0; i < muiAnchorCount; ++i)
            nearest = std::min(nearest, (mpAnchors[i] - cameras.Get(c)->mPosition).LengthSq());
    const LODStep* step = &kNearest;
    for (const LODStep& candidate : kLODSteps) {
        if (nearest > candidate.distanceSq) {
            step = &candidate;
            break;
        }
    }
    // mucLOD and muiMaxSamplesPerSegment are ceilings: distance can lower the detail but not raise
    // it past them.
    const uint8_t level = std::min(step->level, mucLOD);
    const uint32_t samples = std::min(step->samplesPerSegment, muiMaxSamplesPerSegment);
    if (level != mucCurrentLOD || samples != muiSamplesPerSegment) {
        mucCurrentLOD = level;
        muiSamplesPerSegment = samples;
        // The old samples are lost even on success, so a rebuild must follow. On failure the
        // anchors go as well, which keeps the counts in step with the arrays.
        if (!AllocSamples())
            FreePositions();
        RequestRebuild();
    }
    for (uint32_t i = 0; i < muiStringCount; ++i) {
        GRWebStringData& string = mpStrings[i];
        string.mucCurrentLOD = std::min(string.mucLOD, mucCurrentLOD);
        // The lower bound takes the smaller of 1 and the string's own density, so it cannot exceed
        // the upper one, as std::clamp requires. At a factor of 0.05 a density of 8 gives 0.4 and
        // is raised to 1, while a density of 0.5 stays 0.5.
        string.mfCurrentDensity =
            std::clamp(string.mfDensity * step->stringFactor, std::min(kMinStringDensity, string.mfDensity),
                       string.mfDensity);
    }
}

bool GRWebBC::CanSkipPosition(const BUVector3& a, const BUVector3& b, const BUVector3& c, const BUVector3& d)
{
    const BUVector3 first = b - a, second = d - c;
    const float firstSq = first.LengthSq(), secondSq = second.LengthSq();
    // A very short segment has no dependable direction and could divide by zero, so its point is
    // kept.
    if (firstSq <= kMinSegmentSq || secondSq <= kMinSegmentSq)
        return false;
    const BUVector3 turn = first * (1.0f / std::sqrt(firstSq)) - second * (1.0f / std::sqrt(secondSq));
    // The difference of two unit vectors is about the angle between them in radians; a square of
    // 1e-5 means roughly 0.003, or a fifth of a degree.
    return turn.LengthSq() < kSkipDirectionSq;
}

void GRWebBC::AppendSample(const BUVector3& p)
{
    BU_ASSERT(muiSampleCount < muiSampleCapacity, "samples stay within their capacity");
    if (muiSampleCount >= 2) {
        const BUVector3& a = mpSamples[muiSampleCount - 2];
        const BUVector3& b = mpSamples[muiSampleCount - 1];
        if (CanSkipPosition(a, b, b, p)) {
            // While the line runs straight on, its last sample is moved forward instead of a new
            // one being added, so evenly straight stretches shrink to their two ends. The first
            // sample is never replaced, and p always ends up last.
            mpSamples[muiSampleCount - 1] = p;
            return;
        }
    }
    mpSamples[muiSampleCount++] = p;
}

void GRWebBC::InterpolateSamplePositions()
{
    muiSampleCount = 0;
    if (mpSamples == nullptr)
        return;
    const uint32_t last = muiAnchorCount - 1;
    const uint32_t n = muiSamplesPerSegment;
    AppendSample(mpAnchors[0]);
    for (uint32_t i = 0; i < last; ++i) {
        const BUVector3& p1 = mpAnchors[i];
        const BUVector3& p2 = mpAnchors[i + 1];
        // The ends have no outer neighbour, so the next anchor is mirrored through the end one,
        // which makes the curve leave along its first segment. p3 does the same at the far end.
        const BUVector3 p0 = i == 0 ? p1 * 2.0f - p2 : mpAnchors[i - 1];
        const BUVector3 p3 = i + 1 == last ? p2 * 2.0f - p1 : mpAnchors[i + 2];
        // Samples lie strictly between the anchors, at 1 / 3 and 2 / 3 for n = 2, and p2 is then
        // added exactly. Together that is at most the capacity AllocSamples reserved.
        for (uint32_t k = 1; k <= n; ++k)
            AppendSample(CatmullRom(p0, p1, p2, p3, float(k) / float(n + 1)));
        AppendSample(p2);
    }
}

// Cumulative lengths along the samples, sized to the sample count in the
// thread's work buffer.
void GRWebBC::RefreshWebStrings()
{
    if (muiStringCount == 0 || muiSampleCount < kMinAnchors)
        return;
    MMWorkBuffer& work = MTThreadMgr::GetWorkBuffer();
    const unsigned bytes = muiSampleCount * unsigned(sizeof(float));
    auto* lengths = static_cast<float*>(work.Get(bytes));
    // Without work memory the strings keep the anchors of their last build.
    if (lengths == nullptr)
        return;
    lengths[0] = 0.0f;
    for (uint32_t i = 1; i < muiSampleCount; ++i)
        lengths[i] = lengths[i - 1] + (mpSamples[i] - mpSamples[i - 1]).Length();
    const float total = lengths[muiSampleCount - 1];
    for (uint32_t i = 0; i < muiStringCount; ++i)
        BuildString(mpStrings[i], lengths, total);
    // Given back only after the last string, as BuildString reads the lengths throughout, and with
    // the same byte count that was asked for.
    work.Free(bytes, lengths);
}

void GRWebBC::BuildString(GRWebStringData& string, const float* lengths, float total)
{
    const float wanted = string.mfCurrentDensity * total;
    // The range is tested before the conversion, which is undefined for a float that does not fit.
    // A density of 1.5 over a length of 10 gives 15 anchors; a string that would need more than
    // kMaxAnchors gets none.
    const uint32_t count = wanted > 0.0f && wanted < float(kMaxAnchors + 1) ? uint32_t(wanted) : 0;
    if (count != string.muiAnchorCount || string.mpAnchors == nullptr)
        string.AllocPositions(count);
    if (string.mpAnchors == nullptr)
        return;
    const float* cosTable = GetCosTable();
    uint32_t segment = 0;
    for (uint32_t k = 0; k < count; ++k) {
        const float f = float(k) / float(count - 1);
        const float arc = total * f;
        // The arc grows with k, so the search goes on from the last segment and one pass over the
        // samples serves all anchors. The bound keeps segment + 1 a valid sample.
        while (segment + 2 < muiSampleCount && lengths[segment + 1] < arc)
            ++segment;
        const BUVector3& a = mpSamples[segment];
        const BUVector3& b = mpSamples[segment + 1];
        const float span = lengths[segment + 1] - lengths[segment];
        const float t = span > 0.0f ? std::clamp((arc - lengths[segment]) / span, 0.0f, 1.0f) : 0.0f;
        BUVector3 direction = b - a;
        if (direction.LengthSq() <= kMinSegmentSq)
            direction = BUVector3(1.0f, 0.0f, 0.0f);
        direction.SetLength(1.0f);
        // Both choices are at right angles to the direction. The first shrinks to nothing as the
        // direction nears the y axis, so the second takes over there.
        BUVector3 side = std::fabs(direction.y) < 0.99f ? BUVector3(direction.z, 0.0f, -direction.x)
                                                       : BUVector3(0.0f, -direction.z, direction.y);
        side.SetLength(1.0f);
        const BUVector3 up = direction ^ side;
        // The twist is in radians per unit of length: 2 at an arc of 3 turns the string 6 radians
        // past its starting angle.
        const float angle = string.mfAngle + Key(string.mafTwist, f) * arc;
        // Within one turn first, so the table index always fits an int.
        const int index = int(std::floor(std::fmod(angle, kTwoPi) * float(kCosTableSize) / kTwoPi)) +
                          int(kCosTableSize);
        // Adding the table size lifts negative angles to a valid index. An angle of -1 gives
        // floor(-10.19) = -11, hence entry 53 for the cosine and (53 + 48) % 64 = 37 for the sine.
        const float c = cosTable[unsigned(index) % kCosTableSize];
        const float s = cosTable[(unsigned(index) + kSineShift) % kCosTableSize];
        const float radius = Key(string.mafRadius, f) + kStringClearance * mfWidth;
        string.mpAnchors[k] = a + (b - a) * t + side * (c * radius) + up * (s * radius);
    }
    string.mucRebuild = 1;
}

void GRWebBC::UpdateClippingBBox()
{
    // A web without samples gets a box at the origin, with only its width as extent.
    BUBox box(BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.0f, 0.0f));
    if (muiSampleCount != 0) {
        BUVector3 low = mpSamples[0], high = mpSamples[0];
        for (uint32_t i = 1; i < muiSampleCount; ++i) {
            low.Min(mpSamples[i]);
            high.Max(mpSamples[i]);
        }
        box.FromMinMax(low, high);
    }
    // The samples run along the middle of the tube, so the box grows by the width on each axis.
    // Strings are not included; each has its own box.
    box.mHalfExtents += BUVector3(mfWidth, mfWidth, mfWidth);
    mClipBox.SetBoundingVolume(box);
}

void GRWebBC::FreeStrings()
{
    delete[] mpStrings;
    mpStrings = nullptr;
    muiStringCount = 0;
}

void GRWebBC::SetNbWebStrings(unsigned count)
{
    // The same count keeps the strings and their settings. Any other count replaces them all, so
    // settings made on the old ones are lost.
    if (count == muiStringCount)
        return;
    FreeStrings();
    if (count != 0) {
        mpStrings = new (std::nothrow) GRWebStringData[count];
        if (mpStrings == nullptr)
            return;
        muiStringCount = count;
        for (unsigned i = 0; i < count; ++i) {
            GRWebStringData& string = mpStrings[i];
            // A new string is capped at the lowest level, whatever the web's own, until its mucLOD
            // is raised.
            string.mucLOD = string.mucCurrentLOD = GRWEBLOD_0;
            // Slot, width and texture are handed over as they are now, so the web's Init has to
            // come first.
            string.Init(muiSlot, mfWidth * kStringWidthFactor, mpTexture);
        }
    }
    RequestRebuild();
}

void GRWebBC::SetLOD(GRWebLOD_e level)
{
    if (level == mucLOD)
        return;
    // The level is taken as the current one at once; the next Update may lower it again by
    // distance.
    mucLOD = mucCurrentLOD = level;
    for (uint32_t i = 0; i < muiStringCount; ++i)
        mpStrings[i].mucLOD = mpStrings[i].mucCurrentLOD = level;
    RequestRebuild();
}
