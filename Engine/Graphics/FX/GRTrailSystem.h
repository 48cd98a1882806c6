// The sampling side of a motion trail: turns its owner's sampled points
// into a ring of frames (by time or by distance), fills the gaps between
// frames with interpolated super samples, ages the frames, trims the trail
// to its maximum length, scrolls the texture coordinate and measures the
// trail's box and length.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Graphics/FX/MTFrameBuffer.h"
#include "Engine/Resources/RZMotionTrail.h"

struct GRMotionTrailUpdateParams;

class GRTrailSystem {
public:
    using TrailValues = RZMotionTrail::Values;

    static constexpr uint32_t kMaxPoints = 4;
    static constexpr uint32_t kLatestSuperSamples = 20;
    // Frames are drawn with two vertices at least.
    static constexpr uint32_t kMinVerticesPerFrame = 2;
    static constexpr float kMinLife = 1.0e-5f;
    // Shorter segments give an interpolation tangent no length.
    static constexpr float kMinSegment = 1.0e-4f;
    // Keyframes of one interpolation window.
    static constexpr unsigned kWindow = 4;

    GRTrailSystem();
    ~GRTrailSystem() { Free(); }
    GRTrailSystem(const GRTrailSystem&) = delete;
    GRTrailSystem& operator=(const GRTrailSystem&) = delete;

    // The points sampled per frame and their offsets in their bones' frames.
    void SetPoints(uint32_t count, const BUVector3* offsets);
    uint32_t GetPointCount() const { return muiPointCount; }
    // Frames and points for the capacity; with reset the old frames go and
    // the clocks and flags clear. False when the memory cannot be had.
    bool AllocArrays(uint32_t capacity, bool reset);
    void Free();
    bool HasArrays() const { return mFrames.GetFrames() != nullptr && mpPoints != nullptr; }

    void Update(GRMotionTrailUpdateParams* params, const TrailValues& data);
    // The owner's points from its matrices: one per point.
    void ComputePoints(const BUMatrix& owner, const BUMatrix* bones, BUVector3* out) const;
    // A frame at the owner's points under the last update's owner matrix.
    void AddFrame(const TrailValues& data, bool paused, const BUMatrix* bones, float life, float step,
                  bool superSample);
    // A frame at the given points (and, with super samples, the frames
    // spread between the previous frame and them).
    void AddFrameAt(const TrailValues& data, bool paused, const BUVector3* points, float life, float step,
                    bool superSample);
    void UpdateFrames(const TrailValues& data, float step);
    void DistributeLatestSuperSamples(const TrailValues& data, const BUVector3* current);
    // Re-interpolates the frames between the keyframes of the newest
    // window, and their lives.
    void AdjustInterpolation(const TrailValues& data);
    // count points between p1 and p2 at t: a cubic whose tangents follow
    // the neighbours p0 and p3, or a straight line.
    static void CubicInterpolation(const BUVector3* p0, const BUVector3* p1, const BUVector3* p2, const BUVector3* p3,
                                   float t, uint32_t count, BUVector3* out);
    static void LinearInterpolation(const BUVector3* p1, const BUVector3* p2, float t, uint32_t count, BUVector3* out);
    // The life of in-between frame j of count between keyframe lives.
    static float InterpolateLifeTime(float older, float newer, uint32_t j, uint32_t count);
    // Adds the frame life to the scroll and every live frame's u once the
    // scroll has passed 0.
    void WrapUScroll(const TrailValues& data);
    // The bounds of every live point (a zero box at position without one)
    // and each live frame's path length from the newest; the trail's length.
    void UpdateClippingBBoxAndMotionTrailLength(BUBox& box, const BUVector3& position, float& length);
    // Kills the frames whose path reaches the maximum length, shortens the
    // lives of the others.
    void TrimToMaxLength(const TrailValues& data);

    // Flags of the trail at its last update (its enabled bit matters here).
    void RecordFlags(uint32_t flags) { muiLastFlags = flags; }
    void ClearSampling();

    const MTFrameBuffer& GetFrames() const { return mFrames; }
    GRMotionTrailFrame* GetNewest() const { return mFrames.GetLiveCount() != 0 ? mFrames.GetNewest() : nullptr; }
    const BUVector3* GetPos(const GRMotionTrailFrame* frame) const
    {
        return mpPoints + size_t(muiPointCount) * mFrames.IndexOf(frame);
    }
    uint32_t GetVertexCount() const { return muiVertexCount; }
    void ClearVertexCount() { muiVertexCount = 0; }
    float GetLength() const { return mfLength; }
    float GetClock() const { return mfClock; }
    float GetSuperSampleClock() const { return mfSuperClock; }
    void AddSuperSampleTime(float step) { mfSuperClock += step; }
    void ClearSuperSampleClock() { mfSuperClock = 0.0f; }
    void ClearLatestSuperSamples() { muiLatestCount = 0; }
    uint32_t GetLatestSuperSampleCount() const { return muiLatestCount; }
    float GetUScroll() const { return mfUScroll; }
    void SetLastOwner(const BUMatrix& owner) { mLastOwner = owner; }

private:
    BUVector3* MutablePos(const GRMotionTrailFrame* frame)
    {
        return mpPoints + size_t(muiPointCount) * mFrames.IndexOf(frame);
    }
    uint32_t VerticesPerFrame() const
    {
        return muiPointCount > kMinVerticesPerFrame ? muiPointCount : kMinVerticesPerFrame;
    }
    void Recount();
    // The frames between keyframes w[i] and w[i + 1] of the n keyframes w
    // (oldest first).
    void InterpolateSegment(GRMotionTrailFrame* const* w, unsigned n, unsigned i);
    bool NeedsDistanceFrame(const TrailValues& data, const BUVector3* current) const;
    // Each live frame's path length from the newest (walking older links);
    // calls visit(frame) on each; returns the largest.
    template <class Visit>
    float WalkLengths(Visit&& visit);

    MTFrameBuffer mFrames;
    BUVector3* mpPoints = nullptr;
    uint32_t muiPointCount = 0;
    BUVector3 maOffsets[kMaxPoints] = {};
    uint32_t muiVertexCount = 0;
    float mfUScroll = 0.0f;
    float mfLength = 0.0f;
    float mfClock = 0.0f;
    float mfSuperClock = 0.0f;
    GRMotionTrailFrame* mapLatest[kLatestSuperSamples] = {};
    uint32_t muiLatestCount = 0;
    uint32_t muiLastFlags = 0;
    BUMatrix mLastOwner;
    BUMatrix maLastBones[kMaxPoints];
};
