// Decals projected onto the environment, as impacts are: a floor of
// primitive strips, and for each decal the triangles that face its box and
// cross it, with their texture coordinates, against a reference that does
// the same tests triangle by triangle, transforming each triangle's corners
// as it meets them, into a growing vector. Both use the same box, planes
// and texture frame; the set-up checks that they keep the same vertices.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "BenchGraphicsHost.h"
#include "BenchRatio.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/Clipping/GRClipQueryResults.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctreeBC.h"
#include "Engine/Graphics/GRVertex.h"
#include "Engine/Loading/LDChunk.h"
#include "support/writer/MaterialWriter.h"

namespace {

// Lays out a flat floor of strips and a set of decal boxes, then projects every decal through the
// graphics manager and through a simple reference. Scene owns the floor, the material and the
// decals; EngineSide and Reference refer to it and must not outlive it. BM_Decals first runs both
// over each decal and compares the vertices byte by byte, so Reference has to keep the same order
// of corners and the same arithmetic. BM_DecalsReference runs earlier and leaves the time that the
// ratio is taken against.
constexpr unsigned kHeapBytes = 0x1000000;
// The floor's material carries this bit and ProjectInEnv is asked for the same one, so the two
// have to change together.
constexpr uint32_t kMaterialBit = 0x4;
// The floor: rows of quads 1 unit wide, each row one strip primitive.
constexpr unsigned kRows = 24;
constexpr unsigned kQuadsPerRow = 32;
// Two vertices on each of 33 columns make 66, which fits the 8-bit indices and gives 64 triangles
// a row.
constexpr unsigned kRowVertices = 2 * (kQuadsPerRow + 1);
constexpr float kBoxHalfHeight = 0.5f;
// Decals dropped from above onto scattered points of the floor.
constexpr float kDecalSize = 1.5f;
constexpr float kDropHeight = 1.0f;
constexpr unsigned kScatter = 7919; // a prime: points in no particular order
// A multiple of three, 682 triangles, so a full block ends with a whole triangle.
constexpr unsigned kMaxVertices = 2046;

// The engine's projection rules, as the reference states them.
constexpr float kFrontFacing = -1.0e-6f;
constexpr float kMinNormalSq = 1.0e-5f;
constexpr float kPlaneMissesBox = 1.0e-6f;
// The cosine between the decal's direction and the triangle's normal; 0.25 drops triangles tilted
// more than about 75 degrees away.
constexpr float kMinFacing = 0.25f;

float At(const BUVector3& v, unsigned axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

struct Row {
    std::vector<float> positions;
    std::vector<uint8_t> indices;
    GROctreeMaterialRecord record;
    GROctreePrim prim;
};

struct Decal {
    BUPlane planes[GRGraphicsMgrBase::kClippingPlanes];
    // The rows of box are the decal box's half axes and its centre in world space; texture takes a
    // world point to coordinates that run from 0 to 1 across the box.
    BUMatrix box, texture;
};

struct Scene {
    // Declared first, so it is there before the material is loaded and goes after everything else
    // in the scene.
    BenchGraphicsHost host{kHeapBytes};
    GRMaterial* material = nullptr;
    // Each row has its own allocation because prims, and the pointers inside a row, refer to its
    // address; rows held by value would move as the vector grows.
    std::vector<std::unique_ptr<Row>> rows;
    std::vector<GROctreePrim*> prims;
    std::vector<Decal> decals;

    explicit Scene(unsigned decalCount)
    {
        romwriter::MaterialDesc desc;
        desc.key = 1;
        desc.flags = kMaterialBit;
        const romwriter::Bytes bytes = romwriter::MaterialChunk(desc).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        if (chunk.Read(stream))
            material = GRMaterial::LoadMaterial(stream, chunk);
        for (unsigned r = 0; r < kRows; ++r) {
            Row& row = *rows.emplace_back(std::make_unique<Row>());
            const BUVector3 centre(0.5f * kQuadsPerRow, 0.0f, float(r) + 0.5f);
            // Each column adds its two vertices, so column q owns 2q and 2q + 1. Positions are
            // relative to the box centre: the first vertex of row 0 is stored as (-16, 0, -0.5)
            // and lies at the world origin.
            for (unsigned q = 0; q <= kQuadsPerRow; ++q)
                for (float dz : {-0.5f, 0.5f})
                    row.positions.insert(row.positions.end(), {float(q) - centre.x, 0.0f, dz});
            for (unsigned i = 0; i < kRowVertices; ++i)
                row.indices.push_back(uint8_t(i));
            row.record.mpMaterial = material;
            row.prim.mBox = BUBox(centre, BUVector3(0.5f * kQuadsPerRow, kBoxHalfHeight, 0.5f));
            GROctreeMeshData& d = row.prim.mData;
            d.mpRecord = &row.record;
            d.muiStride = 3 * sizeof(float);
            d.muiVertexCount = kRowVertices;
            // Taken after the positions are complete; adding more later could move the storage and
            // leave this pointer behind.
            d.mpVertices = reinterpret_cast<const uint8_t*>(row.positions.data());
            d.muiAttribFlags = GRMeshConstants::kFormatIndex8;
            d.muiIndexCount = kRowVertices;
            d.mpIndices = row.indices.data();
            prims.push_back(&row.prim);
        }
        for (unsigned i = 0; i < decalCount; ++i) {
            // The remainder spreads the decals over the floor: decal 1 gives 7919 % 997 = 940 and
            // so x of about 30.2. The different modulus for z keeps the two from moving in step.
            const float x = float(i * kScatter % 997) / 997.0f * kQuadsPerRow;
            const float z = float(i * kScatter % 991) / 991.0f * kRows;
            Decal& decal = decals.emplace_back();
            GRGraphicsMgrBase::ComputeClippingPlanesFromDecalInfo(
                BUVector3(x, kDropHeight, z), BUVector3(x, -kDropHeight, z), BUVector3(0.0f, 0.0f, 1.0f), kDecalSize,
                decal.planes, decal.box, decal.texture);
        }
    }
    ~Scene()
    {
        // The material goes before the graphics manager.
        rows.clear();
        // Stays null if the chunk was not read. The rows are cleared before this because their
        // records point at the material.
        if (material != nullptr)
            GRMaterial::ReleaseMaterial(material, false);
    }
};

// The engine: every decal's triangles into one block, as the decal
// manager asks for them.
class EngineSide {
public:
    // The block is sized once here, so projecting allocates nothing on this side's behalf.
    explicit EngineSide(Scene& scene) : mScene(scene), mOut(kMaxVertices) {}

    // Returns the number of vertices written; each call overwrites those of the decal before.
    unsigned Project(Decal& decal)
    {
        // Every row of the floor is handed over for every decal, so rejecting the distant ones is
        // part of the timed work, as it is in the reference.
        GRClipRaycastResults results;
        results.muiMeshCount = uint32_t(mScene.prims.size());
        results.mppMeshes = mScene.prims.data();
        return gpGraphicsMgrPtr->ProjectInEnv(results, decal.planes, decal.box, decal.texture, mOut.data(),
                                              kMaxVertices, kMaterialBit);
    }
    const GRVertex* Vertices() const { return mOut.data(); }

private:
    Scene& mScene;
    std::vector<GRVertex> mOut;
};

// What a good engineer writes first: primitives whose boxes stay clear of
// the decal box's world extent left out, then each strip triangle on its
// own, its corners transformed as they come.
class Reference {
public:
    explicit Reference(const Scene& scene) : mScene(scene) {}

    const std::vector<GRVertex>& Project(const Decal& decal)
    {
        // Clearing keeps the capacity, so the vector stops growing once it has held the largest
        // decal.
        mOut.clear();
        for (const GROctreePrim* prim : mScene.prims) {
            if (Apart(prim->mBox, decal.box))
                continue;
            const GROctreeMeshData& d = prim->mData;
            // Written as i + 2 < count because count - 2 would wrap round for a strip of fewer
            // than two indices.
            for (unsigned i = 0; i + 2 < d.muiIndexCount; ++i) {
                const bool even = (i & 1) == 0;
                // Strip triangles alternate in winding, so two corners are swapped on even ones:
                // the first two triangles become 0, 2, 1 and 1, 2, 3, which turn the same way.
                // Without this, every second triangle would fail the facing test.
                const unsigned ia = d.mpIndices[i], ib = d.mpIndices[even ? i + 2 : i + 1],
                               ic = d.mpIndices[even ? i + 1 : i + 2];
                // A repeated index gives a triangle without area, as strips use to join pieces.
                if (ia == ib || ib == ic || ia == ic)
                    continue;
                // Vertices are not remembered between triangles, so one inside the strip is
                // transformed up to three times.
                Triangle(Corner(*prim, ia, decal), Corner(*prim, ib, decal), Corner(*prim, ic, decal), decal);
            }
        }
        return mOut;
    }

private:
    struct Point {
        BUVector3 world;
        BUVector3 uvw;
    };

    // The decal box's extent along each world axis, against the
    // primitive's box.
    static bool Apart(const BUBox& prim, const BUMatrix& box)
    {
        const BUVector3 origin = box.GetRow(BUMatrix::kTranslationRow);
        const BUVector3 x = box.GetRow(BUMatrix::kRightRow), y = box.GetRow(BUMatrix::kUpRow),
                        z = box.GetRow(BUMatrix::kForwardRow);
        for (unsigned axis = 0; axis < 3; ++axis) {
            // The sum is how far the box extends from its centre along this world axis. With a
            // reach of 1, a decal at z = 5 and a row centred at 0.5 are 4.5 apart, more than 1 +
            // 0.5, so the row is left out.
            const float reach = std::fabs(At(x, axis)) + std::fabs(At(y, axis)) + std::fabs(At(z, axis));
            if (std::fabs(At(origin, axis) - At(prim.mCenter, axis)) > reach + At(prim.mHalfExtents, axis))
                return true;
        }
        return false;
    }

    static Point Corner(const GROctreePrim& prim, unsigned index, const Decal& decal)
    {
        float xyz[3];
        // Copied out because the vertices are a plain byte array read at a stride. The box centre
        // is added next, since positions are stored relative to it.
        std::memcpy(xyz, prim.mData.mpVertices + size_t(index) * prim.mData.muiStride, sizeof xyz);
        const BUVector3 world = BUVector3(xyz[0], xyz[1], xyz[2]) + prim.mBox.mCenter;
        return {world, decal.texture.TransformedPoint(world)};
    }

    // Outside the unit box on one side for all three corners.
    static bool AllOutside(const Point& a, const Point& b, const Point& c)
    {
        for (unsigned axis = 0; axis < 3; ++axis) {
            const float pa = At(a.uvw, axis), pb = At(b.uvw, axis), pc = At(c.uvw, axis);
            // All three corners must be beyond the same side; a triangle with corners at -0.2 and
            // 1.3 may still cross the box and is kept. The sign bit makes -0.0 count as outside,
            // which a comparison with zero would not.
            if ((std::signbit(pa) && std::signbit(pb) && std::signbit(pc)) ||
                (std::signbit(1.0f - pa) && std::signbit(1.0f - pb) && std::signbit(1.0f - pc)))
                return true;
        }
        return false;
    }

    void Triangle(const Point& a, const Point& b, const Point& c, const Decal& decal)
    {
        if (AllOutside(a, b, c))
            return;
        // Twice the signed area in texture space, negative for triangles that face the decal.
        // Corners (0,0), (0,1), (1,0) give -1 and pass; the reverse order gives 1 and is dropped,
        // as are triangles seen edge-on.
        const float cross = (b.uvw.x - a.uvw.x) * (c.uvw.y - b.uvw.y) - (c.uvw.x - b.uvw.x) * (b.uvw.y - a.uvw.y);
        if (cross > kFrontFacing)
            return;
        BUVector3 n = (a.world - b.world) ^ (a.world - c.world);
        // Tested before the normal is scaled to length 1, because a sliver's cross product is too
        // short to give a usable direction.
        if (n.LengthSq() < kMinNormalSq)
            return;
        n.SetLength(1.0f);
        const BUVector3 origin = decal.box.GetRow(BUMatrix::kTranslationRow);
        const BUVector3 x = decal.box.GetRow(BUMatrix::kRightRow), y = decal.box.GetRow(BUMatrix::kUpRow),
                        z = decal.box.GetRow(BUMatrix::kForwardRow);
        // The distance from the box centre to the triangle's plane, less the box's reach along the
        // normal. With a reach of 1, a centre 0.4 above the plane gives -0.6 and stays, while one
        // 1.5 above gives 0.5 and is dropped.
        if (std::fabs(n.Dot(origin - a.world)) - std::fabs(x.Dot(n)) - std::fabs(y.Dot(n)) - std::fabs(z.Dot(n)) >
            kPlaneMissesBox)
            return;
        BUVector3 forward = z;
        forward.SetLength(1.0f);
        // A triangle is added whole or not at all: with 2043 vertices one more fits, with 2046
        // none does.
        if (std::fabs(forward.Dot(n)) < kMinFacing || mOut.size() + 3 > kMaxVertices)
            return;
        for (const Point* p : {&a, &b, &c})
            mOut.push_back(GRVertex{p->world.x, p->world.y, p->world.z, GRVertex::kWhite, p->uvw.x, p->uvw.y});
    }

    const Scene& mScene;
    std::vector<GRVertex> mOut;
};

// The decal count is part of the key, so 16 and 128 decals each get their own reference time.
std::string Key(const benchmark::State& state) { return "decals/" + std::to_string(state.range(0)); }

void BM_DecalsReference(benchmark::State& state)
{
    Scene scene(unsigned(state.range(0)));
    Reference reference(scene);
    BenchTimer timer;
    for (auto _ : state)
        for (const Decal& decal : scene.decals)
            benchmark::DoNotOptimize(reference.Project(decal).data());
    RecordReference(state, Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_DecalsReference)->Arg(16)->Arg(128);

void BM_Decals(benchmark::State& state)
{
    Scene scene(unsigned(state.range(0)));
    EngineSide engine(scene);
    {
        // Lives in its own block, so the reference and its vector are gone before timing starts.
        Reference reference(scene);
        size_t differing = 0;
        for (Decal& decal : scene.decals) {
            const std::vector<GRVertex>& expected = reference.Project(decal);
            const unsigned n = engine.Project(decal);
            // An empty result counts as a difference, so two sides that both find nothing cannot
            // pass as agreeing.
            const bool same = n != 0 && n == expected.size() &&
                              std::memcmp(engine.Vertices(), expected.data(), n * sizeof(GRVertex)) == 0;
            differing += same ? 0 : 1;
        }
        if (!FailUnlessSameWork(state, differing == 0, std::to_string(differing) + " decals' vertices"))
            return;
    }
    BenchTimer timer;
    // One iteration projects all the decals, so the time is for the whole set and not for a single
    // decal.
    for (auto _ : state)
        for (Decal& decal : scene.decals)
            benchmark::DoNotOptimize(engine.Project(decal));
    ReportRatio(state, "ratio", Key(state), timer.NsPerIteration(state));
}
BENCHMARK(BM_Decals)->Arg(16)->Arg(128);

} // namespace
