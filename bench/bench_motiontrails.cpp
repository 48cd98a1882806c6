// Motion trails fed a point a frame at 60 Hz: the trail update (frame taken,
// ageing, box and length) and the strip built from it (indices and ribbon
// vertices) for every trail, against a reference that does the same work
// with a plain deque of frames per trail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Resources/RZMotionTrail.h"

namespace {

constexpr float kStep = 1.0f / 60.0f;
// A point lives 0.5 s, or 30 steps of 1/60 s, so the 90 steps of kCheckSteps cover three lifetimes
// and the comparison sees trails that have already dropped old points.
constexpr float kFrameLife = 0.5f;
constexpr float kFrequency = 60.0f;
constexpr float kSectionEnds[3] = {0.3f, 0.6f, 1.0f};
constexpr float kAngularSpeed = 3.0f;
constexpr float kMinLife = 1.0e-5f;
// Frames both sides take before their vertices are compared.
constexpr int kCheckSteps = 90;

// The point depends on the trail and the frame alone, so both sides get identical input. Each
// trail follows a unit circle in its own z plane, shifted by its index in radians; one step is 3 /
// 60 = 0.05 radians, which adds about 0.05 to the length.
BUVector3 Feed(size_t trail, int frame)
{
    const float angle = kAngularSpeed * float(frame) * kStep + float(trail);
    return BUVector3(std::cos(angle), std::sin(angle), float(trail));
}

RZMotionTrail::Values TrailValues()
{
    RZMotionTrail::Values values;
    values.frameLife = kFrameLife;
    values.sampleFrequency = kFrequency;
    std::copy_n(kSectionEnds, 3, values.sectionEnds);
    return values;
}

// What a good engineer writes first: a deque of frames per trail, dead ones
// popped from the old end, the strip built from the newest.
class Reference {
public:
    struct Frame {
        BUVector3 point;
        float life;
    };

    Reference(size_t trails, uint32_t capacity) : mTrails(trails), muiCapacity(capacity)
    {
        // Both buffers are sized once for the longest trail, with two vertices a frame. Update
        // keeps each deque within muiCapacity, so Build stays inside them.
        mIndices.resize(GRRenderMotionTrail::IndexCount(2, capacity));
        mVertices.resize(size_t(2) * capacity);
    }

    void Step(int frame)
    {
        for (size_t t = 0; t < mTrails.size(); ++t) {
            Update(mTrails[t], Feed(t, frame));
            Build(mTrails[t]);
        }
    }

    const std::vector<GRMotionTrailVtx3DS>& Vertices() const { return mVertices; }
    const std::deque<Frame>& Trail(size_t t) const { return mTrails[t]; }
    void BuildTrail(size_t t) { Build(mTrails[t]); }

private:
    void Update(std::deque<Frame>& frames, const BUVector3& point)
    {
        // The last frame holds kFrameLife here, so the new one starts a step above it and the
        // ageing loop takes that step off again. A trail's first frame skips the loop and starts
        // at kFrameLife directly.
        const float life = frames.empty() ? kFrameLife : std::max(frames.back().life + kStep, kMinLife);
        if (frames.size() == muiCapacity)
            frames.pop_front();
        frames.push_back({point, life});
        if (frames.size() > 1) {
            for (Frame& f : frames)
                f.life -= kStep;
            // Set outright so that adding and subtracting kStep leaves no rounding error in the
            // newest frame. The loop below therefore stops at this frame at the latest, and
            // frames.back() after it is valid.
            frames.back().life = kFrameLife;
            while (!frames.empty() && frames.front().life <= 0.0f)
                frames.pop_front();
        }
        BUVector3 low = frames.back().point, high = low;
        float length = 0.0f;
        for (size_t i = frames.size(); i-- > 0;) {
            low.Min(frames[i].point);
            high.Max(frames[i].point);
            if (i + 1 < frames.size())
                length += (frames[i].point - frames[i + 1].point).Length();
        }
        mBox.FromMinMax(low, high);
        mfLength = length;
    }

    void Build(const std::deque<Frame>& frames)
    {
        const uint32_t n = uint32_t(frames.size());
        GRRenderMotionTrail::WriteIndices(mIndices.data(), 2, n);
        for (uint32_t i = 0; i < n; ++i) {
            // The strip runs from newest to oldest while the deque stores the oldest first. Each
            // frame is paired with the next older one, and the oldest with itself.
            const Frame& f = frames[n - 1 - i];
            const Frame& next = i + 1 < n ? frames[n - 2 - i] : f;
            const float d = std::max(0.0f, 1.0f - f.life / kFrameLife);
            unsigned section = 2;
            float factor = 1.0f;
            // Takes the first section whose end is not below d, so the ends must ascend. With life
            // 0.275, d is 0.45: past 0.3 but within 0.6, hence section 1, factor (0.45 - 0.3) /
            // 0.3 = 0.5 and alpha 127. A section of no width gets 1 instead of a division by zero.
            for (unsigned s = 0; s < 3; ++s) {
                if (d <= kSectionEnds[s]) {
                    section = s;
                    const float start = s == 0 ? 0.0f : kSectionEnds[s - 1];
                    factor = kSectionEnds[s] == start ? 1.0f : (d - start) / (kSectionEnds[s] - start);
                    break;
                }
            }
            const uint8_t alpha = uint8_t(std::clamp(factor, 0.0f, 1.0f) * 255.0f);
            const BUVector3& p = f.point;
            const BUVector3& q = next.point;
            // The two vertices of a frame differ only in the w of the first vector, 0 or 1, and in
            // the 2 or 0 after alpha.
            mVertices[2 * i] = {{p.x, p.y, p.z, 0.0f}, {q.x, q.y, q.z, d}, uint8_t(section), alpha, 2, 0};
            mVertices[2 * i + 1] = {{p.x, p.y, p.z, 1.0f}, {q.x, q.y, q.z, d}, uint8_t(section), alpha, 0, 0};
        }
    }

    std::vector<std::deque<Frame>> mTrails;
    uint32_t muiCapacity;
    std::vector<uint16_t> mIndices;
    std::vector<GRMotionTrailVtx3DS> mVertices;
    BUBox mBox;
    float mfLength = 0.0f;
};

// The engine's GL trails, updated and turned into strips as the manager and
// the trail pass do.
class EngineSide {
public:
    explicit EngineSide(size_t trails) : mType(RZResource::kUnnamed, true)
    {
        mType.SetValues(TrailValues());
        for (size_t t = 0; t < trails; ++t) {
            mTrails.push_back(std::make_unique<GRMotionTrail>());
            mTrails.back()->InitGL(mType.GetHandle(), 0.0f);
        }
        mIndices.resize(GRRenderMotionTrail::IndexCount(2, mType.GetCapacity()));
        mVertices.resize(size_t(2) * mType.GetCapacity());
    }

    void Step(int frame)
    {
        for (size_t t = 0; t < mTrails.size(); ++t) {
            mTrails[t]->AddGLPosition(Feed(t, frame));
            mTrails[t]->UpdateGLTrail(kStep);
            Build(t);
        }
    }

    // All trails share one vertex buffer, so Vertices() shows the last trail built. When
    // BuildParams returns false the result is 0 and the buffer keeps its earlier contents.
    uint32_t Build(size_t t)
    {
        GRMTVtxBufParams params;
        if (!GRRenderMotionTrail::BuildParams(mTrails[t].get(), nullptr, 0.0f, params))
            return 0;
        const uint32_t n = GRRenderMotionTrail::CountChain(params.first);
        GRRenderMotionTrail::WriteIndices(mIndices.data(), 2, n);
        GRRenderMotionTrail::GenerateVtxBuffer(mVertices.data(), params);
        return n;
    }

    const std::vector<GRMotionTrailVtx3DS>& Vertices() const { return mVertices; }

private:
    // Declared before mTrails so that it is destroyed after the trails, which were initialised
    // with its handle.
    RZMotionTrail mType;
    std::vector<std::unique_ptr<GRMotionTrail>> mTrails;
    std::vector<uint16_t> mIndices;
    std::vector<GRMotionTrailVtx3DS> mVertices;
};

std::string Key(const benchmark::State& state)
{
    return "motiontrails/" + std::to_string(state.range(0));
}

uint32_t Capacity()
{
    return RZMotionTrail::ComputeCapacity(TrailValues());
}

void BM_MotionTrailsReference(benchmark::State& state)
{
    Reference reference(size_t(state.range(0)), Capacity());
    int frame = 0;
    BenchTimer timer;
    for (auto _ : state)
        reference.Step(frame++);
    RecordReference(state, Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_MotionTrailsReference)->Arg(64)->Arg(512);

void BM_MotionTrails(benchmark::State& state)
{
    const size_t trails = size_t(state.range(0));
    {
        Reference reference(trails, Capacity());
        EngineSide engine(trails);
        for (int frame = 0; frame < kCheckSteps; ++frame) {
            reference.Step(frame);
            engine.Step(frame);
        }
        size_t differing = 0;
        for (size_t t = 0; t < trails; ++t) {
            // Step leaves just the last trail in each side's buffer, so every trail is built again
            // before it is compared. The comparison is by bytes: a float that differs in its last
            // bit makes the trail count as differing.
            const uint32_t n = engine.Build(t);
            reference.BuildTrail(t);
            const bool same =
                n == reference.Trail(t).size() && std::memcmp(engine.Vertices().data(), reference.Vertices().data(),
                                                              size_t(2) * n * sizeof(GRMotionTrailVtx3DS)) == 0;
            differing += same ? 0 : 1;
        }
        if (!FailUnlessSameWork(state, differing == 0, std::to_string(differing) + " trails' vertices"))
            return;
    }
    // Starts with new trails at frame 0, as the reference's timed loop does, so both timings
    // include the steps in which the trails are still growing.
    EngineSide engine(trails);
    int frame = 0;
    BenchTimer timer;
    for (auto _ : state)
        engine.Step(frame++);
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_MotionTrails)->Arg(64)->Arg(512);

} // namespace
