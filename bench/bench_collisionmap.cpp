// Collision-map queries on a 50,000-triangle map: sphere gathering and thin
// ray walks through the octree, each against Bullet's triangle-mesh BVH
// (btBvhTriangleMeshShape) over the same triangles in the same run; both
// must gather the same triangles and hit the same nearest ones.
#include <benchmark/benchmark.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "BaseUtils/Stream/BUMemStream.h"
#include "BenchRatio.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSGetPrimInVolume.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "support/writer/CollisionMapWriter.h"

namespace {

// Builds one random map and 256 fixed sphere and ray queries, then times the same queries on the
// map and on Bullet. GetScene and GetBulletLevel hold both sides as function-local statics, so all
// four benchmarks share them and they are built once. Each benchmark calls SameWork first, which
// compares both sides over every query and keeps a failed comparison from being timed. A Bullet
// benchmark records its time under a key, and the map benchmark with the same key turns it into a
// ratio, so the Bullet one has to be registered and run first.
constexpr uint32_t kTriangles = 50000;
constexpr float kWorldHalf = 200.0f;
constexpr float kTriangleSize = 2.0f;
constexpr float kSphereRadius = 3.0f;
constexpr float kRayLength = 40.0f;
constexpr int kQueries = 256;
// Room in every output buffer of both gatherers; a caller of GatherMap or GatherBullet must pass
// at least this many entries.
constexpr uint32_t kCapacity = 4096;
constexpr float kFractionTolerance = 1e-4f;

struct Scene {
    // Null when the chunk could not be read or loaded; CheckSameWork tests this before anything
    // dereferences it.
    std::unique_ptr<PSCollisionMap> map;
    std::vector<BUVector3> centres;
    std::vector<PSRayIntersectIn> rays;
};

// A ground of small random triangles spread over the world, like a level.
const Scene& GetScene()
{
    static Scene scene = [] {
        Scene s;
        // The fixed seed gives the same triangles and queries on every run with the same standard
        // library, so times of separate runs can be compared.
        std::mt19937 random(1);
        std::uniform_real_distribution<float> where(-kWorldHalf, kWorldHalf);
        std::uniform_real_distribution<float> height(-10.0f, 10.0f);
        std::uniform_real_distribution<float> offset(-kTriangleSize, kTriangleSize);
        romwriter::CollisionMap description;
        description.materials.push_back({});
        description.leafTriangles = 32;
        description.maxDepth = 8;
        // The world is 400 by 400 units, so 50,000 triangles come to about one for every 3.2
        // square units of ground.
        for (uint32_t i = 0; i < kTriangles; ++i) {
            const float x = where(random);
            const float y = height(random);
            const float z = where(random);
            romwriter::CollisionTriangle t;
            // Each corner strays at most 2 units from the chosen point on each axis, so a triangle
            // fits into a cube 4 units wide.
            for (auto& v : t.vertices)
                v = {x + offset(random), y + offset(random), z + offset(random)};
            t.flags = 0x10000;
            description.triangles.push_back(t);
        }
        romwriter::Bytes bytes = romwriter::CollisionMapChunk(description).Build();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        s.map = std::make_unique<PSCollisionMap>();
        // Load continues in the stream where reading the chunk left off, so the order of the two
        // calls matters. If either fails, the map goes back to null.
        if (!chunk.Read(stream) || !s.map->Load(chunk, stream))
            s.map.reset();
        std::uniform_real_distribution<float> direction(-1.0f, 1.0f);
        for (int i = 0; i < kQueries; ++i) {
            s.centres.emplace_back(where(random), height(random), where(random));
            PSRayIntersectIn ray;
            ray.start = BUVector3(where(random), height(random), where(random));
            // The height part is scaled down so that rays run mostly flat and stay longer in the
            // thin layer of triangles, which is at most 24 units high.
            BUVector3 d(direction(random), direction(random) * 0.3f, direction(random));
            d.SetLength(kRayLength);
            ray.rayVector = d;
            ray.environmentMask = 1;
            s.rays.push_back(ray);
        }
        return s;
    }();
    return scene;
}

uint32_t GatherMap(const Scene& s, PSEnvColTriangle** out, const BUVector3& centre)
{
    // The caller's array is handed over as it is, so the found triangles land there directly and
    // only their count comes back.
    PSGetPrimInVolume request;
    request.centre = centre;
    request.radius = kSphereRadius;
    request.mask = 1;
    request.triangles = out;
    request.triangleCapacity = kCapacity;
    s.map->GetPrimitivesInSphere(request);
    return request.triangleCount;
}

btVector3 ToBullet(const BUVector3& v)
{
    return btVector3(v.x, v.y, v.z);
}

// The point of triangle abc nearest p, by the region p projects into.
btVector3 NearestOnTriangle(const btVector3& p, const btVector3& a, const btVector3& b, const btVector3& c)
{
    // The six dot products below measure p from each corner along ab and ac. Their signs tell
    // which corner, edge or face is nearest; corners and edges are ruled out first, so the last
    // lines may assume that p projects inside.
    const btVector3 ab = b - a, ac = c - a, ap = p - a;
    const btScalar d1 = ab.dot(ap), d2 = ac.dot(ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const btVector3 bp = p - b;
    const btScalar d3 = ab.dot(bp), d4 = ac.dot(bp);
    if (d3 >= 0 && d4 <= d3)
        return b;
    // vc is the unscaled weight of corner c, and it is not positive when p lies beyond edge ab.
    // With a (0,0,0), b (4,0,0), c (0,4,0) and p (1,-1,0), d1 is 4, d3 is -12 and vc is -64, so
    // the result is a + ab * 4/16, the point (1,0,0).
    const btScalar vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0)
        return a + ab * (d1 / (d1 - d3));
    const btVector3 cp = p - c;
    const btScalar d5 = ab.dot(cp), d6 = ac.dot(cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const btScalar vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    // The same test for the edge opposite a. The two differences are p's distances along bc from b
    // and from c, both scaled by the edge length, so their share of the sum places the point on
    // the edge.
    const btScalar va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0)
        return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // The three weights are scaled to add up to 1. For the same triangle and p (1,1,5), va is 128
    // and vb and vc are 64 each, which gives a + ab/4 + ac/4, the point (1,1,0).
    const btScalar denominator = 1 / (va + vb + vc);
    return a + ab * (vb * denominator) + ac * (vc * denominator);
}

// The reference's side: the same triangles in Bullet's triangle-mesh BVH,
// in the map's order, so both sides name a triangle by the same index.
struct BulletLevel {
    // The shape keeps a pointer to this mesh, so the mesh is declared first and destroyed last.
    // For the same reason a BulletLevel must not be copied or moved.
    btTriangleMesh mesh;
    std::unique_ptr<btBvhTriangleMeshShape> shape;

    explicit BulletLevel(const PSCollisionMap& map)
    {
        for (uint32_t i = 0; i < map.GetTriangleCount(); ++i) {
            const BUVector3* v = map.GetTriangle(i)->data.vertices;
            mesh.addTriangle(ToBullet(v[0]), ToBullet(v[1]), ToBullet(v[2]));
        }
        // The tree is built inside this constructor, so all triangles have to be in the mesh by
        // now. The flag asks for quantized boxes in the tree.
        shape = std::make_unique<btBvhTriangleMeshShape>(&mesh, true);
    }
};

// Dereferences the map on the first call, so callers must know that it loaded; CheckSameWork
// returns early otherwise.
const BulletLevel& GetBulletLevel()
{
    static BulletLevel level(*GetScene().map);
    return level;
}

// Collects the triangles the sphere touches among those the BVH finds
// under its box.
class SphereGather : public btTriangleCallback {
public:
    SphereGather(const BUVector3& centre, uint32_t* out) : mCentre(ToBullet(centre)), mpOut(out) {}
    // The tree reports triangles by their boxes, so the exact distance is tested here, squared
    // against 9, with touching counted as inside. Once the buffer is full, further triangles are
    // dropped.
    void processTriangle(btVector3* triangle, int, int index) override
    {
        if (mCount < kCapacity && mCentre.distance2(NearestOnTriangle(mCentre, triangle[0], triangle[1],
                                                                      triangle[2])) <= kSphereRadius * kSphereRadius)
            mpOut[mCount++] = static_cast<uint32_t>(index);
    }
    uint32_t Count() const { return mCount; }

private:
    btVector3 mCentre;
    uint32_t* mpOut;
    uint32_t mCount = 0;
};

uint32_t GatherBullet(const BulletLevel& level, uint32_t* out, const BUVector3& centre)
{
    SphereGather gather(centre, out);
    const btVector3 reach(kSphereRadius, kSphereRadius, kSphereRadius);
    level.shape->processAllTriangles(&gather, ToBullet(centre) - reach, ToBullet(centre) + reach);
    return gather.Count();
}

// The nearest hit along the ray, both faces of every triangle.
class NearestHit : public btTriangleRaycastCallback {
public:
    NearestHit(const btVector3& from, const btVector3& to) : btTriangleRaycastCallback(from, to) {}
    // The base class calls this for a hit nearer than the best so far and takes the returned
    // fraction as the new limit, so the last triangle stored is the nearest. After hits at 0.6 and
    // 0.3, one at 0.5 is not reported.
    btScalar reportHit(const btVector3&, btScalar fraction, int, int index) override
    {
        mTriangle = index;
        return fraction;
    }
    int Triangle() const { return mTriangle; }

private:
    // Stays -1 when the ray hits nothing, which CheckSameWork reads as a miss.
    int mTriangle = -1;
};

// Returns the hit as a fraction of the ray: 0.25 is 10 units from the start, and a miss leaves it
// at 1.
float RayBullet(const BulletLevel& level, const PSRayIntersectIn& ray, int& triangle)
{
    const btVector3 from = ToBullet(ray.start);
    const btVector3 to = ToBullet(ray.start + ray.rayVector);
    NearestHit hit(from, to);
    level.shape->performRaycast(&hit, from, to);
    triangle = hit.Triangle();
    return hit.m_hitFraction;
}

float RayMap(const Scene& s, const PSRayIntersectIn& ray, const PSEnvColTriangle*& triangle)
{
    PSRayIntersectOut out;
    // Starts at 1, the whole ray, as Bullet's own fraction does, so both sides are compared on one
    // scale.
    float fraction = 1.0f;
    triangle = s.map->CheckRayIntersectionNoRadius(ray, out, fraction) ? out.triangle : nullptr;
    return fraction;
}

// Every query once on both sides: the same triangles in every sphere, the
// same nearest triangle on every ray.
bool CheckSameWork(benchmark::State& state)
{
    const Scene& s = GetScene();
    if (!s.map)
        return FailUnlessSameWork(state, false, "the collision map did not load");
    const BulletLevel& level = GetBulletLevel();
    // The map gives triangles as pointers and Bullet as indices; this table turns the first into
    // the second.
    std::unordered_map<const PSEnvColTriangle*, uint32_t> indices;
    for (uint32_t t = 0; t < s.map->GetTriangleCount(); ++t)
        indices[s.map->GetTriangle(t)] = t;
    std::vector<PSEnvColTriangle*> found(kCapacity);
    std::vector<uint32_t> reference(kCapacity);
    for (int q = 0; q < kQueries; ++q) {
        std::vector<uint32_t> ours;
        for (uint32_t i = 0, n = GatherMap(s, found.data(), s.centres[q]); i < n; ++i)
            ours.push_back(indices.at(found[i]));
        const uint32_t gathered = GatherBullet(level, reference.data(), s.centres[q]);
        std::vector<uint32_t> theirs(reference.begin(), reference.begin() + gathered);
        // The two trees are walked in different orders, so order is ignored. Duplicates are not: a
        // triangle gathered twice on one side makes the lists differ.
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        if (ours != theirs)
            return FailUnlessSameWork(state, false,
                                      "sphere " + std::to_string(q) + " gathers " + std::to_string(ours.size()) +
                                          " triangles, Bullet " + std::to_string(theirs.size()));
        const PSEnvColTriangle* ourTriangle = nullptr;
        int theirTriangle = -1;
        const float ourFraction = RayMap(s, s.rays[q], ourTriangle);
        const float theirFraction = RayBullet(level, s.rays[q], theirTriangle);
        // When Bullet misses, the map must miss as well; otherwise both must name the very same
        // triangle, not merely one at an equal distance.
        const bool sameTriangle =
            theirTriangle < 0 ? ourTriangle == nullptr : ourTriangle == s.map->GetTriangle(uint32_t(theirTriangle));
        if (!sameTriangle || std::fabs(ourFraction - theirFraction) > kFractionTolerance)
            return FailUnlessSameWork(state, false, "ray " + std::to_string(q) + " hits another triangle");
    }
    return true;
}

// The comparison runs once in the process, on the first call, and later benchmarks reuse its
// outcome. It also builds both sides, which keeps that work out of the timed loops.
bool SameWork(benchmark::State& state)
{
    static const bool same = CheckSameWork(state);
    return same || FailUnlessSameWork(state, false, "see the first of these benchmarks");
}

void BM_MapSphereGatherBullet(benchmark::State& state)
{
    if (!SameWork(state))
        return;
    const Scene& s = GetScene();
    const BulletLevel& level = GetBulletLevel();
    std::vector<uint32_t> out(kCapacity);
    // Steps through the 256 queries in turn and starts over, so the time is an average over many
    // places rather than the cost of one.
    int i = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(GatherBullet(level, out.data(), s.centres[i++ % kQueries]));
    RecordReference(state, "collisionmap/sphere", timer.NsPerIteration(state));
}
BENCHMARK(BM_MapSphereGatherBullet);

void BM_MapSphereGather(benchmark::State& state)
{
    if (!SameWork(state))
        return;
    const Scene& s = GetScene();
    std::vector<PSEnvColTriangle*> out(kCapacity);
    int i = 0;
    BenchTimer timer;
    for (auto _ : state)
        benchmark::DoNotOptimize(GatherMap(s, out.data(), s.centres[i++ % kQueries]));
    ReportRatio(state, "ratio", "collisionmap/sphere", timer.NsPerIteration(state));
}
BENCHMARK(BM_MapSphereGather);

void BM_MapRayBullet(benchmark::State& state)
{
    if (!SameWork(state))
        return;
    const Scene& s = GetScene();
    const BulletLevel& level = GetBulletLevel();
    int i = 0;
    BenchTimer timer;
    for (auto _ : state) {
        // Left unset because RayBullet writes it on every call, with -1 for a miss.
        int triangle;
        benchmark::DoNotOptimize(RayBullet(level, s.rays[i++ % kQueries], triangle));
    }
    RecordReference(state, "collisionmap/ray", timer.NsPerIteration(state));
}
BENCHMARK(BM_MapRayBullet);

void BM_MapRay(benchmark::State& state)
{
    if (!SameWork(state))
        return;
    const Scene& s = GetScene();
    int i = 0;
    BenchTimer timer;
    for (auto _ : state) {
        // Made anew for every ray, as in RayMap, so that nothing of the previous ray's result
        // carries over.
        PSRayIntersectOut out;
        float fraction = 1.0f;
        benchmark::DoNotOptimize(s.map->CheckRayIntersectionNoRadius(s.rays[i++ % kQueries], out, fraction));
    }
    ReportRatio(state, "ratio", "collisionmap/ray", timer.NsPerIteration(state));
}
BENCHMARK(BM_MapRay);

} // namespace
