// Decal projection onto hand-built environment primitives: texture
// coordinates across a wall facing the projection, walls too steep, strip
// windings, degenerate and out-of-range indices (F10), one- and two-sided
// materials, the index width of each vertex format, the output limit, and
// a projection that finds nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/Clipping/GRClipQueryResults.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctreeBC.h"
#include "Engine/Graphics/GRVertex.h"
#include "RenderPassFixture.h"

namespace GRDecalProjectionTest_cpp {

namespace {

constexpr unsigned kMaterialBit = 0x4;
constexpr unsigned kDoubleSided = 0x1;
constexpr unsigned kMaxVertices = 64;

// A primitive with its own vertex and index bytes and material.
struct Prim {
    std::vector<float> positions;
    std::vector<uint8_t> indices;
    GROctreeMaterialRecord record;
    GROctreePrim prim;

    // Positions relative to the centre; 8-bit strip indices.
    Prim(const BUVector3& centre, std::initializer_list<BUVector3> points, std::initializer_list<uint8_t> strip,
         GRMaterial* material, uint32_t meshFlags = 0)
        : indices(strip)
    {
        for (const BUVector3& p : points)
            positions.insert(positions.end(), {p.x, p.y, p.z});
        record.mpMaterial = material;
        prim.mBox = BUBox(centre, BUVector3(2, 2, 2));
        GROctreeMeshData& d = prim.mData;
        d.mpRecord = &record;
        d.muiStride = 3 * sizeof(float);
        d.muiVertexCount = uint32_t(points.size());
        d.mpVertices = reinterpret_cast<const uint8_t*>(positions.data());
        d.muiAttribFlags = GRMeshConstants::kFormatIndex8;
        d.muiIndexCount = uint32_t(indices.size());
        d.mpIndices = indices.data();
        d.muiFlags = meshFlags;
    }
};

class GRDecalProjectionTest : public RenderPassTest {
protected:
    GRMaterial* Material(uint32_t flags) { return MakeMaterial(ContextDesc{}, flags); }

    // A wall in the plane z = 1 from (-1, -1) to (1, 1), facing the
    // projection along +z from the origin.
    Prim Wall(uint32_t materialFlags = kMaterialBit, uint32_t meshFlags = 0,
              std::initializer_list<uint8_t> strip = {0, 1, 2, 3})
    {
        return Prim(BUVector3(0, 0, 1), {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}}, strip,
                    Material(materialFlags), meshFlags);
    }

    // Projects along +z from the origin, size 1, up +y, onto the prims.
    std::vector<GRVertex> Project(std::initializer_list<Prim*> prims, unsigned maxVertices = kMaxVertices)
    {
        std::vector<GROctreePrim*> list;
        for (Prim* p : prims)
            list.push_back(&p->prim);
        GRClipRaycastResults results;
        results.muiMeshCount = uint32_t(list.size());
        results.mppMeshes = list.data();
        BUPlane planes[GRGraphicsMgrBase::kClippingPlanes];
        BUMatrix box, texture;
        GRGraphicsMgrBase::ComputeClippingPlanesFromDecalInfo(BUVector3(0, 0, 0), BUVector3(0, 0, 2),
                                                              BUVector3(0, 1, 0), 1.0f, planes, box, texture);
        std::vector<GRVertex> out(kMaxVertices);
        const unsigned n =
            gpGraphicsMgrPtr->ProjectInEnv(results, planes, box, texture, out.data(), maxVertices, kMaterialBit);
        out.resize(n);
        return out;
    }
};

} // namespace

TEST_F(GRDecalProjectionTest, AWallFacingTheProjectionTakesTheDecalAcrossItsBox)
{
    Prim wall = Wall();
    const std::vector<GRVertex> out = Project({&wall});
    ASSERT_EQ(out.size(), 6u) << "both strip triangles";
    for (const GRVertex& v : out) {
        EXPECT_EQ(v.colour, GRVertex::kWhite);
        EXPECT_FLOAT_EQ(v.z, 1.0f);
        // u = 0.5 + x / 2, v = 0.5 - y / 2: the centre maps to (0.5, 0.5).
        EXPECT_FLOAT_EQ(v.u, 0.5f + v.x * 0.5f);
        EXPECT_FLOAT_EQ(v.v, 0.5f - v.y * 0.5f);
    }
    // Strip triangle 0 is (s0, s2, s1), triangle 1 (s1, s2, s3).
    EXPECT_FLOAT_EQ(out[1].x, 1.0f);
    EXPECT_FLOAT_EQ(out[1].y, -1.0f);
    EXPECT_FLOAT_EQ(out[2].x, -1.0f);
    EXPECT_FLOAT_EQ(out[2].y, 1.0f);
    EXPECT_FLOAT_EQ(out[3].y, 1.0f);
    EXPECT_FLOAT_EQ(out[5].x, 1.0f);
    EXPECT_FLOAT_EQ(out[5].y, 1.0f);
}

TEST_F(GRDecalProjectionTest, WallsTheDecalCannotReachOrFaceAreLeftOut)
{
    // Parallel to the projection (|cos| below 0.25), behind the start,
    // another material, and excluded from projections.
    Prim parallel(BUVector3(0.5f, 0, 1), {{0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 1}}, {0, 1, 2, 3},
                  Material(kMaterialBit));
    Prim behind(BUVector3(0, 0, -1.5f), {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}}, {0, 1, 2, 3},
                Material(kMaterialBit));
    Prim other = Wall(0x2);
    Prim excluded = Wall(kMaterialBit, 0x10);
    EXPECT_TRUE(Project({&parallel, &behind, &other, &excluded}).empty());
}

TEST_F(GRDecalProjectionTest, RepeatedAndOutOfRangeIndicesAndShortStripsGiveNoTriangle)
{
    // 0 0 1 2: triangle (0 1 0) repeats an index and (0 1 2) faces away.
    // Index 9 names no vertex.
    Prim repeated = Wall(kMaterialBit, 0, {0, 0, 1, 2});
    EXPECT_TRUE(Project({&repeated}).empty());
    Prim beyond = Wall(kMaterialBit, 0, {0, 1, 9, 3});
    EXPECT_TRUE(Project({&beyond}).empty());
    for (std::initializer_list<uint8_t> strip :
         {std::initializer_list<uint8_t>{}, std::initializer_list<uint8_t>{0}, std::initializer_list<uint8_t>{0, 1}}) {
        Prim shortStrip = Wall(kMaterialBit, 0, strip);
        EXPECT_TRUE(Project({&shortStrip}).empty()) << strip.size();
    }
}

TEST_F(GRDecalProjectionTest, AFiveIndexStripAlternatesItsWinding)
{
    // Three quads' worth of a strip: every triangle faces the projection.
    Prim strip(BUVector3(0, 0, 1), {{-1, -1, 0}, {-1, 1, 0}, {0, -1, 0}, {0, 1, 0}, {1, -1, 0}}, {0, 1, 2, 3, 4},
               Material(kMaterialBit));
    const std::vector<GRVertex> out = Project({&strip});
    ASSERT_EQ(out.size(), 9u);
    // Triangle 2 (even) is (s2, s4, s3).
    EXPECT_FLOAT_EQ(out[6].x, 0.0f);
    EXPECT_FLOAT_EQ(out[6].y, -1.0f);
    EXPECT_FLOAT_EQ(out[7].x, 1.0f);
    EXPECT_FLOAT_EQ(out[8].y, 1.0f);
}

TEST_F(GRDecalProjectionTest, TwoSidedMaterialsTakeBackFacesReversedAndDoubleSidedMeshesBothWindings)
{
    constexpr uint32_t kTwoSided = kMaterialBit | 0x1;
    // The wall's strip with each pair swapped faces away from the projection.
    Prim back = Wall(kMaterialBit, 0, {1, 0, 3, 2});
    EXPECT_TRUE(Project({&back}).empty()) << "one-sided: back faces are left out";
    Prim backTwoSided = Wall(kTwoSided, 0, {1, 0, 3, 2});
    const std::vector<GRVertex> reversed = Project({&backTwoSided});
    ASSERT_EQ(reversed.size(), 6u) << "CBA only";
    // Triangle 0 of 1 0 3 2 is A = v1, B = v3, C = v0; emitted C B A.
    EXPECT_FLOAT_EQ(reversed[0].x, -1.0f);
    EXPECT_FLOAT_EQ(reversed[0].y, -1.0f);
    EXPECT_FLOAT_EQ(reversed[2].x, -1.0f);
    EXPECT_FLOAT_EQ(reversed[2].y, 1.0f);
    Prim both = Wall(kTwoSided, kDoubleSided);
    const std::vector<GRVertex> twice = Project({&both});
    ASSERT_EQ(twice.size(), 12u);
    EXPECT_FLOAT_EQ(twice[0].x, twice[5].x) << "ABC then CBA";
    EXPECT_FLOAT_EQ(twice[2].y, twice[3].y);
}

TEST_F(GRDecalProjectionTest, IndicesAreReadAtTheWidthTheMeshIsDrawnWith)
{
    // The draw path reads 8-bit indices exactly when format flag 0x8 is set
    // and 16-bit ones otherwise; the projection must read the same bytes
    // the same way, whatever other format bits the mesh carries.
    constexpr uint32_t kOtherFormatBit = 0x10;
    const struct Case {
        uint32_t format;
        bool wide;
    } cases[] = {{GRMeshConstants::kFormatIndex8, false},
                 {0, true},
                 {kOtherFormatBit, true},
                 {GRMeshConstants::kFormatIndex8 | kOtherFormatBit, false}};
    const std::vector<uint8_t> narrow = {0, 1, 2, 3};
    const std::vector<uint8_t> wide = {0, 0, 1, 0, 2, 0, 3, 0}; // little-endian 0 1 2 3
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Prim wall = Wall();
        wall.indices = c.wide ? wide : narrow;
        wall.prim.mData.mpIndices = wall.indices.data();
        wall.prim.mData.muiIndexCount = uint32_t(narrow.size());
        wall.prim.mData.muiAttribFlags = c.format;
        const std::vector<GRVertex> out = Project({&wall});
        ASSERT_EQ(out.size(), 6u) << "both strip triangles";
        EXPECT_FLOAT_EQ(out[1].x, 1.0f);
        EXPECT_FLOAT_EQ(out[1].y, -1.0f);
        EXPECT_FLOAT_EQ(out[5].x, 1.0f);
        EXPECT_FLOAT_EQ(out[5].y, 1.0f);
    }
}

TEST_F(GRDecalProjectionTest, TheOutputLimitStopsTheStrip)
{
    Prim wall = Wall();
    EXPECT_EQ(Project({&wall}, 5).size(), 3u);
    // 3 x 21846 triangles wraps to a 2-vertex limit: nothing fits.
    EXPECT_TRUE(Project({&wall}, (3u * 21846u) & 0xFFFFu).empty());
}

TEST_F(GRDecalProjectionTest, NoGeometryReportsNothingAndLeavesTheOutputsAlone)
{
    const unsigned before = mRecord.mWorkBuffer.GetUsed();
    unsigned count = 77;
    GRVertex* vertices = reinterpret_cast<GRVertex*>(&count);
    EXPECT_FALSE(gpGraphicsMgrPtr->ProjectInOctrees(BUVector3(0, 0, 0), BUVector3(0, 0, 2), BUVector3(0, 1, 0), 1.0f,
                                                    count, vertices, 2048, kMaterialBit, false));
    EXPECT_EQ(count, 77u);
    EXPECT_EQ(vertices, reinterpret_cast<GRVertex*>(&count));
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), before) << "every block given back";
}

} // namespace GRDecalProjectionTest_cpp
