// Web lines rebuilt and turned into tubes every frame, as soft-body ropes
// are: new anchors, Catmull-Rom samples with collinear ones merged, and the
// tube's rings and strip, for every web, against a reference that does the
// same work with plain vectors and sines and cosines computed in place.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderWeb.h"
#include "Engine/Graphics/FX/GRWeb.h"

namespace {

// Times the rebuilding of many swinging ropes into three-sided tubes, once with GRWeb and once
// with a plain reference. Anchors makes the same input for both from a web number and a frame
// number. Reference turns it into samples and then rings, while EngineSide passes it through a
// GRWeb's refresh, update and vertex generation, in that order. Before timing, BM_Webs compares
// the vertices of the two sides byte for byte, so a change to the float arithmetic on either side,
// even a reordering, can make it fail.
constexpr unsigned kAnchors = 24;
constexpr float kStep = 1.0f / 60.0f;
constexpr float kWidth = 0.05f;
constexpr float kTwoPi = 6.2831855f;
// Far from every camera: level 0, two samples a segment, three sides.
constexpr unsigned kSamplesPerSegment = 2;
constexpr unsigned kSides = 3;
// A squared length, used both for segments too short to have a direction and for the difference of
// two unit directions. The root is about 0.0032, so directions within roughly 0.18 degrees count
// as collinear.
constexpr float kSkipSq = 1.0e-5f;

// A sagging, swinging rope of kAnchors points.
void Anchors(size_t web, int frame, BUVector3* out)
{
    // The web number shifts the phase, so webs in the same frame have different shapes.
    const float swing = std::sin(float(frame) * kStep * 2.0f + float(web));
    for (unsigned i = 0; i < kAnchors; ++i) {
        const float t = float(i) / float(kAnchors - 1);
        // The first anchor stays at (web, 0, 0) and the last swings in z between -1 and 1, four
        // units along x. The sag factor runs from 0.7 to 1.3.
        out[i] = BUVector3(t * 4.0f + float(web), -std::sin(t * 3.1415927f) * (1.0f + 0.3f * swing), swing * t);
    }
}

// What a good engineer writes first: samples into a vector, then rings
// with sin and cos per vertex.
class Reference {
public:
    // Nothing carries over from one web to the next but the vectors' capacity, so one Reference
    // serves them all; Vertices() holds the latest web only.
    void Step(size_t web, int frame)
    {
        Anchors(web, frame, mAnchors);
        Sample();
        Tube();
    }

    const std::vector<WebVertex>& Vertices() const { return mVertices; }

private:
    // Cubic Hermite form with half the distance between the neighbours as tangents: t = 0 gives p1
    // and t = 1 gives p2. At t = 1/3 the weights of p0 to p3 are -2/27, 21/27, 9/27 and -1/27,
    // which sum to 1.
    static BUVector3 CatmullRom(const BUVector3& p0, const BUVector3& p1, const BUVector3& p2, const BUVector3& p3,
                                float t)
    {
        const float t2 = t * t, t3 = t2 * t;
        return p1 * (2.0f * t3 - 3.0f * t2 + 1.0f) + (p2 - p0) * 0.5f * (t3 - 2.0f * t2 + t) +
               p2 * (-2.0f * t3 + 3.0f * t2) + (p3 - p1) * 0.5f * (t3 - t2);
    }

    // Drops the middle one of three points in line by moving the last sample on to p. The first
    // two points are pushed unconditionally and a merge keeps the count, so at least two samples
    // remain, which Tube relies on. Points closer than about 0.0032 are pushed without a merge.
    void Append(const BUVector3& p)
    {
        const size_t n = mSamples.size();
        if (n >= 2) {
            const BUVector3 a = mSamples[n - 1] - mSamples[n - 2], b = p - mSamples[n - 1];
            if (a.LengthSq() > kSkipSq && b.LengthSq() > kSkipSq &&
                (a * (1.0f / a.Length()) - b * (1.0f / b.Length())).LengthSq() < kSkipSq) {
                mSamples.back() = p;
                return;
            }
        }
        mSamples.push_back(p);
    }

    void Sample()
    {
        mSamples.clear();
        Append(mAnchors[0]);
        for (unsigned i = 0; i + 1 < kAnchors; ++i) {
            const BUVector3& p1 = mAnchors[i];
            const BUVector3& p2 = mAnchors[i + 1];
            // The ends have no outer neighbour, so one is mirrored through the end anchor. The
            // tangent there becomes p2 - p1, the direction of the end segment.
            const BUVector3 p0 = i == 0 ? p1 * 2.0f - p2 : mAnchors[i - 1];
            const BUVector3 p3 = i + 2 == kAnchors ? p2 * 2.0f - p1 : mAnchors[i + 2];
            // Two inner samples at t = 1/3 and 2/3, then the anchor itself, added exactly rather
            // than evaluated at t = 1. Unmerged, 23 segments give 1 + 23 * 3 = 70 samples.
            for (unsigned k = 1; k <= kSamplesPerSegment; ++k)
                Append(CatmullRom(p0, p1, p2, p3, float(k) / float(kSamplesPerSegment + 1)));
            Append(p2);
        }
    }

    void Tube()
    {
        mVertices.clear();
        BUVector3 direction(1, 0, 0), previous(0, 0, 0);
        float length = 0.0f;
        for (size_t i = 0; i < mSamples.size(); ++i) {
            // The last sample has no next one and reuses the segment before it.
            const BUVector3 segment = i + 1 < mSamples.size() ? mSamples[i + 1] - mSamples[i]
                                                               : mSamples[i] - mSamples[i - 1];
            // A segment of almost no length keeps the direction of the ring before, which avoids a
            // division by zero.
            if (segment.LengthSq() >= 1.0e-12f)
                direction = segment * (1.0f / segment.Length());
            // Both choices are perpendicular to the direction. The first shrinks towards zero as
            // the rope nears vertical, hence the switch at 0.99.
            BUVector3 first = std::fabs(direction.y) < 0.99f ? BUVector3(direction.z, 0, -direction.x)
                                                             : BUVector3(0, -direction.z, direction.y);
            first.SetLength(1.0f);
            BUVector3 second = direction ^ first;
            // Negating both axes turns the ring by half a turn, which keeps its vertices in line
            // with the previous ring's instead of twisting the tube between them.
            if (i != 0 && first.Dot(previous) < 0.0f) {
                first = -first;
                second = -second;
            }
            if (i != 0)
                length += (mSamples[i] - mSamples[i - 1]).Length();
            for (unsigned k = 0; k < kSides; ++k) {
                const float angle = kTwoPi * float(k) / float(kSides);
                const BUVector3 p =
                    mSamples[i] + first * (std::cos(angle) * kWidth) + second * (std::sin(angle) * kWidth);
                // The first texture coordinate goes round the ring (0, 1/3, 2/3), the second is
                // the length along the rope so far.
                mVertices.push_back(WebVertex{{p.x, p.y, p.z}, {float(k) / float(kSides), length}});
            }
            previous = first;
        }
    }

    BUVector3 mAnchors[kAnchors];
    std::vector<BUVector3> mSamples;
    std::vector<WebVertex> mVertices;
};

// The engine's webs, refreshed, rebuilt and asked for their tubes as the
// web manager and the web pass do.
class EngineSide {
public:
    explicit EngineSide(size_t webs)
    {
        for (size_t w = 0; w < webs; ++w) {
            mWebs.push_back(std::make_unique<GRWeb>());
            Anchors(w, 0, mAnchors);
            mWebs.back()->Init(GRWebBC::kNoSlot, kWidth, nullptr);
            mWebs.back()->RefreshBasePositions(int(kAnchors), mAnchors);
        }
        uint32_t indices = 0, capacity = 0;
        // Sized for 24 * 3 = 72 points, just above the 70 samples of an unmerged web.
        GRRenderWeb::Counts(kAnchors * (kSamplesPerSegment + 1), 0, indices, capacity);
        mIndices.resize(indices);
        mVertices.resize(capacity);
    }

    unsigned Step(size_t web, int frame)
    {
        Anchors(web, frame, mAnchors);
        GRWeb& w = *mWebs[web];
        w.RefreshBasePositions(int(kAnchors), mAnchors);
        w.Update();
        // The counts go in as the room in the buffers, and vertexCount comes back as the number of
        // vertices made. Both sizes must fit in 16 bits.
        unsigned short vertexCount = uint16_t(mVertices.size()), indexCount = uint16_t(mIndices.size());
        w.GenerateVertices(nullptr, vertexCount, mVertices.data(), indexCount, mIndices.data());
        return vertexCount;
    }

    // The buffer is shared by all webs and keeps its full size, so only the count returned by the
    // latest Step says how much of it is valid.
    const std::vector<WebVertex>& Vertices() const { return mVertices; }

private:
    BUVector3 mAnchors[kAnchors];
    std::vector<std::unique_ptr<GRWeb>> mWebs;
    std::vector<unsigned short> mIndices;
    std::vector<WebVertex> mVertices;
};

// The web count is part of the key, so 16 webs are set against 16 and 128 against 128.
std::string Key(const benchmark::State& state)
{
    return "webs/" + std::to_string(state.range(0));
}

void BM_WebsReference(benchmark::State& state)
{
    const size_t webs = size_t(state.range(0));
    Reference reference;
    int frame = 0;
    BenchTimer timer;
    for (auto _ : state) {
        for (size_t w = 0; w < webs; ++w)
            reference.Step(w, frame);
        ++frame;
    }
    RecordReference(state, Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_WebsReference)->Arg(16)->Arg(128);

void BM_Webs(benchmark::State& state)
{
    const size_t webs = size_t(state.range(0));
    {
        Reference reference;
        EngineSide engine(webs);
        size_t differing = 0;
        for (size_t w = 0; w < webs; ++w) {
            // Frame 1, not 0: the constructor has already given the webs frame 0, so an engine
            // that failed to take new anchors would show up here.
            reference.Step(w, 1);
            const unsigned n = engine.Step(w, 1);
            const bool same = n == reference.Vertices().size() &&
                              std::memcmp(engine.Vertices().data(), reference.Vertices().data(),
                                          n * sizeof(WebVertex)) == 0;
            differing += same ? 0 : 1;
        }
        if (!FailUnlessSameWork(state, differing == 0, std::to_string(differing) + " webs' vertices"))
            return;
    }
    // A fresh set of webs, so the timed run starts from frame 0 as the reference does. One
    // iteration is one frame of all the webs.
    EngineSide engine(webs);
    int frame = 0;
    BenchTimer timer;
    for (auto _ : state) {
        for (size_t w = 0; w < webs; ++w)
            engine.Step(w, frame);
        ++frame;
    }
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_Webs)->Arg(16)->Arg(128);

} // namespace
