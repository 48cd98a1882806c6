// Spline queries as an object moving along a path makes them every frame:
// a position by distance, searched from the caller's cursor, against a
// binary search of the samples (std::upper_bound) for the same segment;
// and the zone's point-in-zone test against a sphere reject and polygon test
// over a world sphere and inverse matrix worked out once.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GOZone.h"

namespace {

constexpr unsigned kNodes = 64;
constexpr unsigned kSamplesPerSegment = 8;
constexpr float kStep = 0.37f;

// A winding open path of kNodes nodes.
GOSpline& Path()
{
    static GOSpline spline(0);
    static const bool built = [] {
        std::vector<BSplinePoint> points(kNodes);
        for (unsigned i = 0; i < kNodes; ++i) {
            const float x = static_cast<float>(i) * 4.0f;
            points[i].position = BUVector3(x, 0.0f, 3.0f * std::sin(x * 0.2f));
            points[i].incoming = points[i].position - BUVector3(1.0f, 0.0f, 0.0f);
            points[i].outgoing = points[i].position + BUVector3(1.0f, 0.0f, 0.0f);
        }
        BSplineDefinition definition;
        definition.points = points.data();
        definition.pointCount = kNodes;
        definition.samplesPerSegment = kSamplesPerSegment;
        spline.LoadDynamic(definition, 0);
        return true;
    }();
    (void)built;
    return spline;
}

// Reference: the sample segment holding x, found by a binary search of
// the samples' distances with no cursor, then the same interpolation.
BUVector3 PositionByUpperBound(const GOSpline& spline, float x)
{
    const auto beyond = std::upper_bound(spline.samples.begin() + 1, spline.samples.end() - 1, x,
                                         [](float d, const GOSplineSample& s) { return d < s.distance; });
    const GOSplineSample& a = *(beyond - 1);
    const GOSplineSample& b = *beyond;
    BUVector3 position = a.position + (b.position - a.position) * ((x - a.distance) / (b.distance - a.distance));
    spline.matrix.TransformPoint(position, position);
    return position;
}

// Both sides walk the whole path once at the benchmark's step and must
// find the same points.
bool SamePositions(GOSpline& spline, std::string& difference)
{
    constexpr float kTolerance = 1e-3f;
    BSplineCursor cursor;
    for (float x = 0.0f; x < spline.length; x += kStep) {
        BUVector3 ours;
        spline.GetPosAbsolute(x, &ours, nullptr, &cursor);
        const BUVector3 reference = PositionByUpperBound(spline, x);
        if ((ours - reference).Length() > kTolerance) {
            difference = "position at distance " + std::to_string(x);
            return false;
        }
    }
    return true;
}

bool CheckPositions(benchmark::State& state, GOSpline& spline)
{
    std::string difference;
    return FailUnlessSameWork(state, SamePositions(spline, difference), "spline " + difference);
}

void BM_SplinePositionUpperBoundReference(benchmark::State& state)
{
    GOSpline& spline = Path();
    if (!CheckPositions(state, spline))
        return;
    float x = 0.0f;
    BenchTimer timer;
    for (auto _ : state) {
        x = x + kStep < spline.length ? x + kStep : 0.0f;
        benchmark::DoNotOptimize(PositionByUpperBound(spline, x));
    }
    RecordReference(state, "spline position", timer.NsPerIteration(state));
}
BENCHMARK(BM_SplinePositionUpperBoundReference);

void BM_SplinePositionWithCursor(benchmark::State& state)
{
    GOSpline& spline = Path();
    if (!CheckPositions(state, spline))
        return;
    float x = 0.0f;
    BSplineCursor cursor;
    BenchTimer timer;
    for (auto _ : state) {
        x = x + kStep < spline.length ? x + kStep : 0.0f;
        BUVector3 position;
        spline.GetPosAbsolute(x, &position, nullptr, &cursor);
        benchmark::DoNotOptimize(position);
    }
    ReportRatio(state, "ratio", "spline position", timer.NsPerIteration(state));
}
BENCHMARK(BM_SplinePositionWithCursor);

GOZone& Zone()
{
    static GOZone zone(0);
    static const bool built = [] {
        for (int i = 0; i < 12; ++i) {
            const float angle = static_cast<float>(i) * 0.5236f;
            zone.points.push_back(BUVector3(10.0f * std::cos(angle), 0.0f, 10.0f * std::sin(angle)));
        }
        zone.height = 4.0f;
        zone.CalculateLocalBoundingSphere();
        zone.localMatrix.SetIdentity();
        zone.localMatrix.SetRow(3, BUVector3(50.0f, 0.0f, 50.0f));
        zone.UpdateFrame();
        return true;
    }();
    (void)built;
    return zone;
}

// Points spread over a square twice the zone's size: most are far away.
std::vector<BUVector3> Probes()
{
    std::vector<BUVector3> probes;
    for (int i = 0; i < 256; ++i)
        probes.push_back(
            BUVector3(static_cast<float>(i % 16) * 8.0f - 14.0f, 1.0f, static_cast<float>(i / 16) * 8.0f - 14.0f));
    return probes;
}

// The reference as a careful engineer would write it for a zone that does
// not move: the zone's world bounding sphere and inverse matrix worked out
// once, a sphere reject, then the height and polygon test.
class ZonePointReference {
public:
    explicit ZonePointReference(const GOZone& zone) : mZone(zone)
    {
        zone.worldMatrix.Invert(mInverse);
        zone.worldMatrix.TransformPoint(mCentre, zone.localSphere.mCenter);
        mRadiusSq = zone.localSphere.mRadius * zone.localSphere.mRadius;
    }

    bool Contains(const BUVector3& p) const
    {
        if ((p - mCentre).LengthSq() >= mRadiusSq)
            return false;
        BUVector3 q;
        mInverse.TransformPoint(q, p);
        if (q.y < 0.0f || q.y > mZone.height)
            return false;
        bool inside = false;
        const std::vector<BUVector3>& points = mZone.points;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const BUVector3& a = points[j];
            const BUVector3& b = points[i];
            if (((q.z > a.z && q.z <= b.z) || (q.z > b.z && q.z <= a.z)) &&
                a.x + (q.z - a.z) / (b.z - a.z) * (b.x - a.x) < q.x)
                inside = !inside;
        }
        return inside;
    }

private:
    const GOZone& mZone;
    BUMatrix mInverse;
    BUVector3 mCentre;
    float mRadiusSq;
};

void BM_ZonePointPolygonReference(benchmark::State& state)
{
    GOZone& zone = Zone();
    const std::vector<BUVector3> probes = Probes();
    const ZonePointReference reference(zone);
    bool same = true;
    for (const BUVector3& probe : probes)
        same &= reference.Contains(probe) == zone.IsPointInZone(probe);
    if (!FailUnlessSameWork(state, same, "a probe is inside on one side only"))
        return;
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(reference.Contains(probes[next++ % probes.size()]));
    RecordReference(state, "zone point", timer.NsPerIteration(state));
}
BENCHMARK(BM_ZonePointPolygonReference);

void BM_ZoneIsPointInZone(benchmark::State& state)
{
    GOZone& zone = Zone();
    const std::vector<BUVector3> probes = Probes();
    size_t next = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(zone.IsPointInZone(probes[next++ % probes.size()]));
    ReportRatio(state, "ratio", "zone point", timer.NsPerIteration(state));
}
BENCHMARK(BM_ZoneIsPointInZone);

} // namespace
