/*
 * Samples a moving owner's points into a ring of frames whose points lie in one flat array, a
 * block per frame. Update drives a step: it may add a frame, pins the newest one to the owner,
 * ages the rest, then wraps the scroll, measures the box and length and trims. Keyframes come from
 * sampling, and the super samples between them are placed again whenever the keyframes around them
 * change. The owner and bone matrices saved at the end of one update are the starting point of the
 * next. Nothing is sampled until SetPoints and then AllocArrays have been called.
 */
#include "Engine/Graphics/FX/GRTrailSystem.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/FX/GRMotionTrailUpdateParams.h"

namespace {

// The trail's enabled bit in the flags it records.
constexpr uint32_t kTrailEnabled = 0x1;

// A Hermite point between p1 and p2 at t; the tangents follow the
// neighbouring segments, each scaled by the share of the middle segment.
BUVector3 HermitePoint(const BUVector3& p0, const BUVector3& p1, const BUVector3& p2, const BUVector3& p3, float t)
{
    const float d01 = (p1 - p0).Length(), d12 = (p2 - p1).Length(), d23 = (p3 - p2).Length();
    const float in = d01 + d12, out = d12 + d23;
    // The tangent is the chord past p1 scaled by the middle segment's share: lengths of 1 and 3
    // give 3 / 4, equal lengths give 1 / 2. Uneven spacing therefore does not make the curve
    // overshoot as a fixed half would. Coinciding points get a zero tangent, which also avoids
    // dividing by zero.
    const BUVector3 m1 = in >= GRTrailSystem::kMinSegment ? (p2 - p0) * (d12 / in) : BUVector3();
    const BUVector3 m2 = out >= GRTrailSystem::kMinSegment ? (p3 - p1) * (d12 / out) : BUVector3();
    const float t2 = t * t, t3 = t2 * t;
    return p1 * (2.0f * t3 - 3.0f * t2 + 1.0f) + m1 * (t3 - 2.0f * t2 + t) + p2 * (3.0f * t2 - 2.0f * t3) +
           m2 * (t3 - t2);
}

} // namespace

GRTrailSystem::GRTrailSystem()
{
    // Identity bones make the saved pose equal to the owner's alone, so a trail that is never
    // given bones can still use maLastBones in DistributeLatestSuperSamples.
    mLastOwner.SetIdentity();
    for (BUMatrix& bone : maLastBones)
        bone.SetIdentity();
}

void GRTrailSystem::SetPoints(uint32_t count, const BUVector3* offsets)
{
    // The point array is sized by the point count and indexed with it, so the count may only
    // change while no array is allocated.
    BU_ASSERT(mpPoints == nullptr, "trail points changed under allocated arrays");
    // A count of 0 still yields one point, with a zero offset, because the loop below tests the
    // unclamped count.
    muiPointCount = std::clamp<uint32_t>(count, 1, kMaxPoints);
    for (uint32_t i = 0; i < kMaxPoints; ++i)
        maOffsets[i] = offsets != nullptr && i < count ? offsets[i] : BUVector3();
}

void GRTrailSystem::CubicInterpolation(const BUVector3* p0, const BUVector3* p1, const BUVector3* p2,
                                       const BUVector3* p3, float t, uint32_t count, BUVector3* out)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = HermitePoint(p0[i], p1[i], p2[i], p3[i], t);
}

void GRTrailSystem::LinearInterpolation(const BUVector3* p1, const BUVector3* p2, float t, uint32_t count,
                                        BUVector3* out)
{
    for (uint32_t i = 0; i < count; ++i)
        out[i] = p1[i] + (p2[i] - p1[i]) * t;
}

float GRTrailSystem::InterpolateLifeTime(float older, float newer, uint32_t j, uint32_t count)
{
    // Spaces the lives evenly and leaves out both ends: from 0.2 to 0.8 with two frames between, j
    // = 0 gives 0.4 and j = 1 gives 0.6.
    return older + (newer - older) * float(j + 1) / float(count + 1);
}

bool GRTrailSystem::AllocArrays(uint32_t capacity, bool reset)
{
    if (reset) {
        Free();
        mfClock = mfSuperClock = 0.0f;
        muiLastFlags = 0;
    }
    // Without a reset, arrays that already exist are kept, and the capacity asked for is then
    // ignored.
    if (mFrames.GetFrames() == nullptr && !mFrames.AllocFrames(capacity))
        return false;
    // Sized by the capacity the ring reports, not by the argument, since the points are indexed by
    // a frame's place in that ring.
    if (mpPoints == nullptr)
        mpPoints = new (std::nothrow) BUVector3[size_t(mFrames.GetCapacity()) * muiPointCount];
    if (mpPoints == nullptr) {
        // The frames go too, so that a failed call leaves both arrays absent and Update returns at
        // once.
        mFrames.FreeFrames();
        return false;
    }
    return true;
}

void GRTrailSystem::Free()
{
    mFrames.FreeFrames();
    delete[] mpPoints;
    mpPoints = nullptr;
    // This also empties the list of latest super samples, whose pointers lead into the frames just
    // freed.
    ClearSampling();
}

void GRTrailSystem::ClearSampling()
{
    muiVertexCount = 0;
    mfUScroll = mfLength = 0.0f;
    mfSuperClock = 0.0f;
    muiLatestCount = 0;
}

void GRTrailSystem::ComputePoints(const BUMatrix& owner, const BUMatrix* bones, BUVector3* out) const
{
    for (uint32_t i = 0; i < muiPointCount; ++i) {
        if (bones == nullptr) {
            owner.TransformPoint(out[i], maOffsets[i]);
            continue;
        }
        BUMatrix world;
        // A bone is relative to the owner, so the offset goes through the bone first and the owner
        // second. Without bones the offsets are taken in the owner's own space.
        bones[i].Multiply(world, owner);
        world.TransformPoint(out[i], maOffsets[i]);
    }
}

void GRTrailSystem::Update(GRMotionTrailUpdateParams* params, const TrailValues& data)
{
    if (!HasArrays())
        return;
    BUVector3 current[kMaxPoints];
    ComputePoints(params->owner, params->bones, current);
    mfClock += params->step;
    const bool stopped = params->paused || params->pausedByDistance;
    if ((data.flags & RZMotionTrail::kFlagDistanceSampling) == 0) {
        const float period = data.sampleFrequency > 0.0f ? 1.0f / data.sampleFrequency : 0.0f;
        if (period > 0.0f && mfClock >= period) {
            // Takes off every whole period and keeps the remainder: with a period of 0.1, a clock
            // of 0.25 drops to 0.05. A long step thus adds one keyframe, not several, and since
            // the clock also wraps while the trail is stopped, resuming brings no backlog.
            mfClock = std::max(mfClock - std::floor(mfClock / period) * period, 0.0f);
            if (!stopped) {
                // Must run before AddFrame: it shifts the super samples recorded since the last
                // keyframe and empties their list before the ring hands out further frames.
                DistributeLatestSuperSamples(data, current);
                AddFrame(data, stopped, params->bones, data.frameLife, params->step, false);
            }
        }
    } else if (!params->paused && NeedsDistanceFrame(data, current)) {
        AddFrame(data, stopped, params->bones, data.frameLife, params->step, false);
    }
    if (mFrames.GetLiveCount() != 0) {
        GRMotionTrailFrame* newest = mFrames.GetNewest();
        // AddFrame placed the new frame by the last update's owner matrix; this moves the newest
        // frame to the present pose, so the head of the trail stays on its owner between samples
        // too.
        if (!params->paused)
            std::copy_n(current, muiPointCount, MutablePos(newest));
        // A held frame loses the newest frame's exemption from ageing in UpdateFrames, so a
        // stopped trail fades out from its tail to its head.
        if (stopped)
            newest->flags |= GRMotionTrailFrame::kFlagHeld;
        UpdateFrames(data, params->step);
    }
    WrapUScroll(data);
    UpdateClippingBBoxAndMotionTrailLength(params->box, params->owner.GetRow(BUMatrix::kTranslationRow),
                                           params->length);
    if (data.maxLength > 0.0f && mfLength > data.maxLength) {
        // Trimming relies on the path lengths just measured and lowers mfLength, so the caller's
        // length is written again. The box is not measured again and still covers the trimmed
        // frames.
        TrimToMaxLength(data);
        params->length = mfLength;
    }
    // Saved last, because the steps above still need the previous pose.
    mLastOwner = params->owner;
    for (uint32_t i = 0; i < muiPointCount && params->bones != nullptr; ++i)
        maLastBones[i] = params->bones[i];
}

bool GRTrailSystem::NeedsDistanceFrame(const TrailValues& data, const BUVector3* current) const
{
    const GRMotionTrailFrame* newest = GetNewest();
    // An empty trail takes its first frame even when the frequency is 0.
    if (newest == nullptr)
        return true;
    if (data.sampleFrequency <= 0.0f)
        return false;
    const BUVector3* last = GetPos(newest);
    float total = 0.0f;
    for (uint32_t i = 0; i < muiPointCount; ++i)
        total += (current[i] - last[i]).Length();
    // In this mode the frequency counts samples per unit of distance, and the points' average
    // movement is compared: at a frequency of 4 the threshold is 0.25, so two points that moved
    // 0.2 and 0.4 average 0.3 and call for a frame.
    return total / float(muiPointCount) > 1.0f / data.sampleFrequency;
}

void GRTrailSystem::AddFrame(const TrailValues& data, bool paused, const BUMatrix* bones, float life, float step,
                             bool superSample)
{
    BUVector3 points[kMaxPoints];
    ComputePoints(mLastOwner, bones, points);
    AddFrameAt(data, paused, points, life, step, superSample);
}

void GRTrailSystem::AddFrameAt(const TrailValues& data, bool paused, const BUVector3* points, float life, float step,
                               bool superSample)
{
    if (!HasArrays())
        return;
    const GRMotionTrailFrame* previous = GetNewest();
    const bool previousLive = previous != nullptr && previous->IsLive();
    BUVector3 from[kMaxPoints];
    // The previous frame's points and life are copied out first, because the frames added below
    // may take over its slot in the ring.
    if (previousLive)
        std::copy_n(GetPos(previous), muiPointCount, from);
    const float previousLife = previousLive ? previous->life : 0.0f;
    // A hold passes on to the new frames only while the trail is still paused, so the first frame
    // after a pause starts free.
    const bool held = paused && previousLive && (previous->flags & GRMotionTrailFrame::kFlagHeld) != 0;
    if (mFrames.GetLiveCount() == 0)
        mfUScroll = data.frameLife;
    const uint32_t count = data.superSamples;
    const float share = step / float(count + 1);
    // Gaps are filled only when there is a live frame to start from and the new frame is not
    // itself a super sample.
    const bool spread = count > 0 && previousLive && !superSample;
    const uint32_t frames = spread ? count + 1 : 1;
    const uint32_t baseFlags = GRMotionTrailFrame::kFlagLive | GRMotionTrailFrame::kFlagNew |
                               (held ? GRMotionTrailFrame::kFlagHeld : 0) |
                               (superSample ? GRMotionTrailFrame::kFlagSuperSample : 0);
    for (uint32_t m = 1; m <= frames; ++m) {
        GRMotionTrailFrame* frame = mFrames.AddFrame(muiVertexCount, VerticesPerFrame());
        // With a live predecessor the life argument is not used; lives climb from the
        // predecessor's by equal shares of the step. For a step of 0.04, three super samples and a
        // previous life of 0.5, the four frames get 0.51, 0.52, 0.53 and 0.54. The floor keeps a
        // new frame from starting out dead.
        frame->life = std::max(previousLive ? previousLife + share * float(m) : life, kMinLife);
        // Frames spread before the new points are in-between samples.
        frame->flags = baseFlags | (m < frames ? GRMotionTrailFrame::kFlagSuperSample : 0);
        frame->u = mfUScroll;
        if (data.uScrollRate > 0.0f)
            mfUScroll -= share / data.uScrollRate;
        BUVector3* out = MutablePos(frame);
        if (spread)
            LinearInterpolation(from, points, float(m) / float(frames), muiPointCount, out);
        else
            std::copy_n(points, muiPointCount, out);
        // The new flag stands only while the frame's u and points are being written.
        frame->flags &= ~GRMotionTrailFrame::kFlagNew;
        // Super samples beyond the list's size are still added, but DistributeLatestSuperSamples
        // will not shift them.
        if (superSample && muiLatestCount < kLatestSuperSamples)
            mapLatest[muiLatestCount++] = frame;
    }
}

void GRTrailSystem::UpdateFrames(const TrailValues& data, float step)
{
    // A lone frame is left alone, so it does not age here.
    if (mFrames.GetLiveCount() <= 1)
        return;
    GRMotionTrailFrame* newest = mFrames.GetNewest();
    GRMotionTrailFrame* frames = mFrames.GetFrames();
    for (uint32_t i = 0; i < mFrames.GetCapacity(); ++i) {
        GRMotionTrailFrame& frame = frames[i];
        if (!frame.IsLive())
            continue;
        if (&frame == newest && (frame.flags & GRMotionTrailFrame::kFlagHeld) == 0) {
            // The newest frame is refreshed to full life as long as it is not held; its ageing
            // starts once a newer one follows.
            frame.life = data.frameLife;
            continue;
        }
        frame.life -= step;
        if (frame.life <= 0.0f) {
            frame.life = 0.0f;
            frame.flags = 0;
        }
    }
    Recount();
    if (data.superSamples > 0)
        AdjustInterpolation(data);
}

void GRTrailSystem::Recount()
{
    // Frames may die or revive anywhere in the ring, so the live count is taken by a full scan. A
    // one-point trail still counts two vertices a frame: five live frames make 10.
    uint32_t live = 0;
    const GRMotionTrailFrame* frames = mFrames.GetFrames();
    for (uint32_t i = 0; i < mFrames.GetCapacity(); ++i)
        live += frames[i].IsLive() ? 1 : 0;
    mFrames.SetLiveCount(live);
    muiVertexCount = live * VerticesPerFrame();
}

void GRTrailSystem::DistributeLatestSuperSamples(const TrailValues& data, const BUVector3* current)
{
    const uint32_t n = muiLatestCount;
    // Emptied before the early returns, so that the recorded pointers are dropped whichever way
    // the method ends.
    muiLatestCount = 0;
    if ((muiLastFlags & kTrailEnabled) == 0 || n == 0)
        return;
    for (uint32_t j = 0; j < n; ++j) {
        if (mapLatest[j]->flags & GRMotionTrailFrame::kFlagHeld)
            return;
    }
    BUVector3 last[kMaxPoints];
    ComputePoints(mLastOwner, maLastBones, last);
    for (uint32_t j = 0; j < n; ++j) {
        BUVector3* points = MutablePos(mapLatest[j]);
        // The movement since the last update is dealt out by age, the oldest sample moving least:
        // three samples get 1 / 4, 2 / 4 and 3 / 4 of it.
        const float share = float(j + 1) / float(n + 1);
        for (uint32_t i = 0; i < muiPointCount; ++i)
            points[i] += (current[i] - last[i]) * share;
    }
    if (data.superSamples > 0)
        AdjustInterpolation(data);
}

void GRTrailSystem::AdjustInterpolation(const TrailValues&)
{
    // The newest keyframes, newest first; dead in-between frames are walked
    // through since interpolation may revive them.
    GRMotionTrailFrame* keys[kWindow];
    unsigned n = 0;
    for (GRMotionTrailFrame* f = GetNewest(); f != nullptr && n < kWindow; f = f->older) {
        if (!f->IsKey())
            continue;
        if (!f->IsLive())
            break;
        keys[n++] = f;
    }
    if (n < 2)
        return;
    std::reverse(keys, keys + n);
    // Only the two newest segments are redone, since a new or moved newest keyframe changes no
    // others. With four keyframes these are segments 1 and 2; with two, segment 0 alone.
    for (unsigned i = n >= 3 ? n - 3 : 0; i + 1 < n; ++i)
        InterpolateSegment(keys, n, i);
    // Interpolated lives may have revived or ended frames, so the counts are taken anew.
    Recount();
}

void GRTrailSystem::InterpolateSegment(GRMotionTrailFrame* const* w, unsigned n, unsigned i)
{
    GRMotionTrailFrame* older = w[i];
    GRMotionTrailFrame* newer = w[i + 1];
    GRMotionTrailFrame* between[RZMotionTrail::kMaxCapacity];
    uint32_t count = 0;
    for (GRMotionTrailFrame* f = newer->older; f != nullptr && f != older; f = f->older)
        between[count++] = f;
    if (count == 0)
        return;
    const BUVector3* p1 = GetPos(older);
    const BUVector3* p2 = GetPos(newer);
    BUVector3 p0[kMaxPoints], p3[kMaxPoints];
    for (uint32_t k = 0; k < muiPointCount; ++k) {
        p0[k] = i > 0 ? GetPos(w[i - 1])[k] : p1[k] * 2.0f - p2[k];
        // At the newest end there is no keyframe beyond, so p1 is mirrored through p2: 1 and 3
        // give 5, and the curve arrives along the segment itself.
        p3[k] = i + 2 < n ? GetPos(w[i + 2])[k] : p2[k] * 2.0f - p1[k];
    }
    for (uint32_t j = 0; j < count; ++j) {
        // between[] runs newest first: the oldest in-between frame is j = 0.
        GRMotionTrailFrame* frame = between[count - 1 - j];
        const float t = float(j + 1) / float(count + 1);
        // Segment 0 has no older keyframe in the window to shape its start and stays a straight
        // line.
        if (i > 0)
            CubicInterpolation(p0, p1, p2, p3, t, muiPointCount, MutablePos(frame));
        else
            LinearInterpolation(p1, p2, t, muiPointCount, MutablePos(frame));
        frame->life = InterpolateLifeTime(older->life, newer->life, j, count);
        // Life decides the state both ways: a dead in-between frame returns when its keyframes
        // give it life again, and one left with none is cleared.
        frame->flags = frame->life > 0.0f ? (frame->flags | GRMotionTrailFrame::kFlagLive) : 0;
    }
}

void GRTrailSystem::WrapUScroll(const TrailValues& data)
{
    if (data.uScrollRate <= 0.0f || mfUScroll >= 0.0f)
        return;
    // The scroll counts down from the frame life. Raising it and all live frames by the same
    // amount keeps the differences between frames: with a life of 2, a scroll of -0.1 becomes 1.9
    // and a u of 0.3 becomes 2.3.
    mfUScroll += data.frameLife;
    GRMotionTrailFrame* frames = mFrames.GetFrames();
    for (uint32_t i = 0; i < mFrames.GetCapacity(); ++i) {
        if (frames[i].IsLive())
            frames[i].u += data.frameLife;
    }
}

template <class Visit>
float GRTrailSystem::WalkLengths(Visit&& visit)
{
    float travelled[kMaxPoints] = {};
    float longest = 0.0f;
    const BUVector3* previous = nullptr;
    for (GRMotionTrailFrame* f = GetNewest(); f != nullptr; f = f->older) {
        if (!f->IsLive())
            continue;
        const BUVector3* points = GetPos(f);
        float length = 0.0f;
        for (uint32_t i = 0; i < muiPointCount; ++i) {
            // Each point adds up its own path, and the frame takes the longest: if one point moved
            // 1 and another 3 since the newest frame, its length is 3. Dead frames are skipped, so
            // the path runs straight across them.
            if (previous != nullptr)
                travelled[i] += (points[i] - previous[i]).Length();
            length = std::max(length, travelled[i]);
        }
        f->length = length;
        longest = std::max(longest, length);
        previous = points;
        // Called once the length is set and the points are taken, so the visitor may kill the
        // frame without disturbing the walk.
        visit(*f);
    }
    return longest;
}

void GRTrailSystem::UpdateClippingBBoxAndMotionTrailLength(BUBox& box, const BUVector3& position, float& length)
{
    const GRMotionTrailFrame* newest = GetNewest();
    if (newest == nullptr || !newest->IsLive()) {
        box = BUBox(position, BUVector3());
        length = mfLength = 0.0f;
        return;
    }
    BUVector3 low = GetPos(newest)[0], high = low;
    mfLength = WalkLengths([&](const GRMotionTrailFrame& frame) {
        const BUVector3* points = GetPos(&frame);
        for (uint32_t i = 0; i < muiPointCount; ++i) {
            low.Min(points[i]);
            high.Max(points[i]);
        }
    });
    box.FromMinMax(low, high);
    length = mfLength;
}

void GRTrailSystem::TrimToMaxLength(const TrailValues& data)
{
    const float limit = data.maxLength;
    float kept = 0.0f;
    WalkLengths([&](GRMotionTrailFrame& frame) {
        if (frame.length >= limit) {
            frame.life = 0.0f;
            frame.flags = 0;
            return;
        }
        // Life now follows the distance from the head and replaces the aged value: with a limit of
        // 10 and a frame life of 2, a length of 4 leaves 1.2. The limit must be above 0, which
        // Update checks.
        frame.life = (1.0f - frame.length / limit) * data.frameLife;
        kept = std::max(kept, frame.length);
    });
    Recount();
    // The walk's own result still counts the frames just killed, so the longest surviving length
    // is kept separately.
    mfLength = kept;
}
