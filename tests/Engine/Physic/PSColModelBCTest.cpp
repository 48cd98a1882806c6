// Collision models: building from collision-volume records (sizes, clamps,
// frames, names, links, hostile data), copies, queries, and the contact
// passes against the environment and another model.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

#include "BaseUtils/Math/BUDbvtNode.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSEnvColAttrib.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"
#include "PSColModelFixture.h"
#include "PSCollisionMapFixture.h"
#include "PSHullFixture.h"

namespace PSColModelBCTest_cpp {

using PSColModelFixture::BuiltModel;
using romwriter::ColVolume;

namespace {

// Fields other than kind and values keep the record's defaults; tests override them afterwards
// where they matter.
ColVolume Volume(uint32_t kind, std::vector<float> values)
{
    ColVolume volume;
    volume.kind = kind;
    volume.values = std::move(values);
    return volume;
}

ColVolume SphereAt(float radius, const romwriter::Vec3& at)
{
    ColVolume volume = Volume(romwriter::kShapeSphere, {radius});
    volume.transform = romwriter::Translation(at);
    return volume;
}

// Primitives and shapes of one-primitive models come from the pools the
// physics manager sets up, as in the game.
class PSColModelBCTest : public ::testing::Test {
protected:
    PSPhysicMgr mPhysics;
};

} // namespace

TEST_F(PSColModelBCTest, OneRecordTakesPooledPrimitiveAndShapeWithItsFields)
{
    ColVolume volume = Volume(romwriter::kShapeSphere, {0.75f});
    volume.collisionMask = 0x11;
    volume.typeMask = 0x22;
    volume.noResponseMask = 0x33;
    volume.envNoResponseMask = 0x44;
    volume.groupMask = 0x55;
    // Only the low sixteen bits of the tag are compared below, so 0xABCD1234 is expected as
    // 0x1234.
    volume.tag = 0xABCD1234;
    volume.transform = romwriter::Translation({1, 2, 3});
    BuiltModel built({volume});
    const PSColModelBC& model = built.model;
    ASSERT_EQ(model.GetCount(), 1u);
    // A single primitive comes from the pools, so the model has no block of its own. With two or
    // more the model holds one, as the capsule and box test shows.
    EXPECT_EQ(model.GetStorage(), nullptr);
    // The cursor must end exactly at the end of the data, or a following reader would start at the
    // wrong byte.
    EXPECT_EQ(built.consumed, built.data.size());
    const PSObjColPrim& prim = built.Prim(0);
    ASSERT_NE(prim.shape, nullptr);
    EXPECT_EQ(prim.shape->GetKind(), COLPRIM_SPHERE);
    EXPECT_FLOAT_EQ(prim.shape->boundingRadius, 0.75f);
    EXPECT_FLOAT_EQ(prim.shape->innerRadius, 0.75f);
    EXPECT_EQ(prim.collisionMask, 0x11u);
    EXPECT_EQ(prim.typeMask, 0x22u);
    EXPECT_EQ(prim.noResponseMask, 0x33u);
    EXPECT_EQ(prim.envNoResponseMask, 0x44u);
    EXPECT_EQ(prim.groupMask, 0x55u);
    EXPECT_EQ(static_cast<uint16_t>(prim.primTag), 0x1234u);
    EXPECT_EQ(prim.frameIndex, PSObjColPrim::kNoFrameIndex);
    // Row 3 of the matrix holds the translation.
    EXPECT_EQ(prim.localTransform.GetRow(3), BUVector3(1, 2, 3));
    // Without a mass block the primitive weighs nothing.
    EXPECT_EQ(prim.mass, 0.0f);
    EXPECT_EQ(model.activeMask, 0x1u);
}

// Each kind's payload and optional blocks decide how far a record reaches.
TEST_F(PSColModelBCTest, RecordSizesFollowTheKindAndTheOptionalBlocks)
{
    struct Case {
        const char* name;
        uint32_t kind;
        std::vector<float> values;
        bool mass;
        bool link;
        size_t payload;
        bool shape;
    };
    // Payload is four bytes per value: 4 for a sphere, 8 for a swept sphere, 12 for a box. A plane
    // carries no payload yet gets a shape; the kinds none and 9 keep their primitive without one.
    const Case cases[] = {
        {"sphere", romwriter::kShapeSphere, {0.5f}, false, false, 4, true},
        {"swept sphere", romwriter::kShapeSweptSphere, {0.5f, 1.0f}, false, false, 8, true},
        {"box", romwriter::kShapeBox, {1, 2, 3}, false, false, 12, true},
        {"none", ColVolume::kKindNone, {}, false, false, 0, false},
        {"plane", ColVolume::kKindPlane, {}, false, false, 0, true},
        {"unknown kind", 9, {}, false, false, 0, false},
        {"sphere with mass and link", romwriter::kShapeSphere, {0.5f}, true, true, 4, true},
        {"box with mass", romwriter::kShapeBox, {1, 2, 3}, true, false, 12, true},
    };
    for (const Case& c : cases) {
        ColVolume volume = Volume(c.kind, c.values);
        volume.hasMass = c.mass;
        volume.hasLink = c.link;
        // A second record follows, so the cursor must land exactly on it.
        BuiltModel built({volume, Volume(romwriter::kShapeSphere, {0.25f})});
        const size_t first = PSColModelBC::kRecordFixedSize + (c.mass ? PSColModelBC::kMassBlockSize : 0) +
                             (c.link ? PSColModelBC::kLinkBlockSize : 0) + c.payload;
        // The second record is a plain sphere, so it adds the fixed part and one float. Its radius
        // of 0.25 is checked below as proof that reading resumed at the right byte.
        EXPECT_EQ(built.consumed, first + PSColModelBC::kRecordFixedSize + 4) << c.name;
        ASSERT_EQ(built.model.GetCount(), 2u) << c.name;
        EXPECT_EQ(built.Prim(0).shape != nullptr, c.shape) << c.name;
        ASSERT_NE(built.Prim(1).shape, nullptr) << c.name;
        EXPECT_FLOAT_EQ(built.Prim(1).shape->boundingRadius, 0.25f) << c.name;
    }
}

TEST_F(PSColModelBCTest, ShapeValuesAreTakenAndBoxExtentsClamped)
{
    BuiltModel built({Volume(romwriter::kShapeSweptSphere, {0.3f, 0.7f}),
                      Volume(romwriter::kShapeBox, {0.01f, 2.0f, std::numeric_limits<float>::infinity()})});
    const auto* capsule = static_cast<const PSColSweptSphere*>(built.Prim(0).shape);
    EXPECT_FLOAT_EQ(capsule->radius, 0.3f);
    EXPECT_FLOAT_EQ(capsule->localHalfHeight, 0.7f);
    // The bounding radius of a swept sphere is radius plus half height: 0.3 + 0.7 = 1.0.
    EXPECT_FLOAT_EQ(capsule->boundingRadius, 1.0f);
    const auto* box = static_cast<const PSColBox*>(built.Prim(1).shape);
    // Extents are clamped per axis: 0.01 rises to 0.05, 2 stays, and infinity drops to the largest
    // finite float, so later arithmetic starts from finite extents.
    EXPECT_EQ(box->halfExtents, BUVector3(0.05f, 2.0f, 3.4028235e38f));
    EXPECT_EQ(box->localHalfExtents, box->halfExtents);
    EXPECT_NE(built.model.GetStorage(), nullptr);
}

TEST_F(PSColModelBCTest, MassBlockGivesMassAndRotatedCentre)
{
    ColVolume volume = Volume(romwriter::kShapeSphere, {0.5f});
    volume.hasMass = true;
    volume.mass = 3.0f;
    volume.centreOfMass = {1, 0, 0};
    // A quarter turn about z: x goes to y.
    volume.transform = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1};
    BuiltModel built({volume});
    const PSObjColPrim& prim = built.Prim(0);
    EXPECT_EQ(prim.mass, 3.0f);
    EXPECT_EQ(prim.baseMass, 3.0f);
    // The centre is kept twice: as stored in the record, and turned into the model's frame. The
    // rotation takes (1, 0, 0) to (0, 1, 0), and the translation of 5 is not added, or y would be
    // 6.
    EXPECT_EQ(prim.localCenterOfMass, BUVector3(1, 0, 0));
    EXPECT_NEAR(prim.centerOfMass.y, 1.0f, 1e-6f);
    EXPECT_NEAR(prim.centerOfMass.x, 0.0f, 1e-6f);
}

TEST_F(PSColModelBCTest, ThirtyThreePrimitivesNeverEnableTheThirtyThird)
{
    BuiltModel built(PSColModelFixture::Shapeless(33));
    ASSERT_EQ(built.model.GetCount(), 33u);
    // The active mask has 32 bits, so the primitive at index 32 has no bit and stays off.
    EXPECT_EQ(built.model.activeMask, 0xFFFFFFFFu);
    built.Prim(0).primFlags = 0;
    // The mask is a summary of the primitive flags and has to be rebuilt after one changes.
    // Clearing primitive 0 drops bit 0: 0xFFFFFFFE.
    built.model.CalculateBitFields();
    EXPECT_EQ(built.model.activeMask, 0xFFFFFFFEu);
}

TEST_F(PSColModelBCTest, NameLookupFindsEveryEntryOfSmallAndLargerTables)
{
    for (unsigned size : {1u, 2u, 7u}) {
        std::vector<PSColModelBC::NameEntry> names;
        // Keys ascend while indices descend, so a lookup that returned the position in the table
        // would fail: with seven entries, 100 gives 7 and 160 gives 1. The first index equals the
        // primitive count, which shows that the lookup returns what is stored without checking it
        // against the count.
        for (unsigned i = 0; i < size; ++i)
            names.push_back({100 + 10 * i, size - i});
        const romwriter::Bytes data = romwriter::ColVolumeData(std::vector<ColVolume>(size, Volume(4, {})));
        PSColModelBC model;
        // The false argument leaves the name table with the vector; the model must not free it.
        model.InitCollisionVolumes(size, data.data(), data.size(), names.data(), size, false, nullptr, nullptr,
                                   nullptr);
        for (unsigned i = 0; i < size; ++i)
            EXPECT_EQ(model.FindColPrimIndexFromCRC(100 + 10 * i), static_cast<int>(size - i)) << size << " " << i;
        // Misses lie below the first key, between keys where there are several, just past the last
        // (170 for seven entries) and at the top of the range, so a search has to end properly on
        // either side.
        for (uint32_t miss : {0u, 105u, 100u + 10 * size, 0xFFFFFFFFu})
            EXPECT_EQ(model.FindColPrimIndexFromCRC(miss), -1) << size << " miss " << miss;
    }
    // A model with no table answers -1 too.
    PSColModelBC empty;
    EXPECT_EQ(empty.FindColPrimIndexFromCRC(100), -1);
}

// Link names resolve through the other model; the frame byte goes where
// the name entry says, never past the records.
TEST_F(PSColModelBCTest, LinksResolveAndFrameBytesGoWhereTheNamesSay)
{
    // The second name gives index 5 although the model has two primitives; the link below takes it
    // as it stands.
    std::vector<PSColModelBC::NameEntry> otherNames = {{0x10, 3}, {0x20, 5}};
    const romwriter::Bytes otherData = romwriter::ColVolumeData(std::vector<ColVolume>(2, Volume(4, {})));
    PSColModelBC other;
    other.InitCollisionVolumes(2, otherData.data(), otherData.size(), otherNames.data(), 2, false, nullptr, nullptr,
                               nullptr);

    std::vector<ColVolume> volumes(3, Volume(4, {}));
    for (ColVolume& v : volumes)
        v.hasLink = true;
    // One name the other model knows, one it doesn't, and the value that means no link. The first
    // resolves to 5 and the other two end as kNoLinkedPrim.
    volumes[0].linkCrc = 0x20;
    volumes[1].linkCrc = 0x99;
    volumes[2].linkCrc = PSColModelBC::kNoLinkName;
    const romwriter::Bytes data = romwriter::ColVolumeData(volumes);
    // Entry 1 names a position past the records: nothing is written for it.
    std::vector<PSColModelBC::NameEntry> names = {{1, 2}, {2, 40}};
    // Filled with 7 so that an untouched byte can be told from a written one. The first name entry
    // points to index 2, so byte 2 changes and byte 0, the entry's own position in the table, does
    // not.
    uint8_t frames[4] = {7, 7, 7, 7};
    PSColModelBC model;
    model.InitCollisionVolumes(3, data.data(), data.size(), names.data(), 2, false, nullptr, frames, &other);
    EXPECT_EQ(model.GetPrim(0)->linkedPrimIndex, 5u);
    EXPECT_EQ(model.GetPrim(1)->linkedPrimIndex, PSObjColPrim::kNoLinkedPrim);
    EXPECT_EQ(model.GetPrim(2)->linkedPrimIndex, PSObjColPrim::kNoLinkedPrim);
    EXPECT_EQ(frames[2], PSObjColPrim::kNoFrameIndex);
    EXPECT_EQ(frames[0], 7u);
    EXPECT_EQ(frames[1], 7u);
    EXPECT_EQ(frames[3], 7u);
}

// Data cut anywhere inside a record, or a count past the records, builds
// nothing; the cursor moves past the data.
TEST_F(PSColModelBCTest, TruncatedOrOvercountedDataIsRefused)
{
    PSHullFixture::StoredHull hull(PSHullFixture::BoxVertices(BUVector3(1, 1, 1)), PSHullFixture::BoxFaces());
    ColVolume hullVolume = Volume(romwriter::kShapeHull, {});
    hullVolume.hull.assign(hull.Bytes(), hull.Bytes() + hull.Size());
    // Comes first and carries both optional blocks, so a cut can fall in each part of a record
    // ahead of the hull.
    ColVolume massive = Volume(romwriter::kShapeBox, {1, 1, 1});
    massive.hasMass = true;
    massive.hasLink = true;
    const romwriter::Bytes data = romwriter::ColVolumeData({massive, hullVolume});
    struct Case {
        const char* name;
        unsigned count;
        size_t size;
    };
    // After the fixed part: 16 bytes of mass block, 4 of link name and 12 for the three box
    // extents.
    const size_t firstSize = PSColModelBC::kRecordFixedSize + 16 + 4 + 12;
    // The buffer stays whole and only the stated size shrinks, so it is this size that must bound
    // the reading. The last two cases do the reverse: all bytes are there but the count asks for
    // more records than they hold.
    const Case cases[] = {
        {"no bytes", 2, 0},
        {"inside the fixed part", 2, 50},
        {"inside the mass block", 2, PSColModelBC::kRecordFixedSize + 8},
        {"inside the payload", 2, firstSize - 1},
        {"inside the hull header", 2, firstSize + PSColModelBC::kRecordFixedSize + 40},
        {"inside the hull arrays", 2, data.size() - 1},
        {"a count past the records", 3, data.size()},
        {"a huge count", 0xFFFFFFFFu, data.size()},
    };
    for (const Case& c : cases) {
        PSColModelBC model;
        EXPECT_EQ(
            model.InitCollisionVolumes(c.count, data.data(), c.size, nullptr, 0, false, nullptr, nullptr, nullptr),
            c.size)
            << c.name;
        // Refusal is complete: even when the first record is whole and a later one is cut, no
        // primitive, mask bit or storage remains.
        EXPECT_EQ(model.GetCount(), 0u) << c.name;
        EXPECT_EQ(model.activeMask, 0u) << c.name;
        EXPECT_EQ(model.GetStorage(), nullptr) << c.name;
    }
    // The same bytes at full length build both primitives, so the refusals above come from the
    // sizes and counts and not from the data.
    PSColModelBC whole;
    EXPECT_EQ(whole.InitCollisionVolumes(2, data.data(), data.size(), nullptr, 0, false, nullptr, nullptr, nullptr),
              data.size());
    ASSERT_EQ(whole.GetCount(), 2u);
    ASSERT_NE(whole.GetPrim(1)->shape, nullptr);
    const auto* shape = static_cast<const PSColConvexHull*>(whole.GetPrim(1)->shape);
    ASSERT_NE(shape->hullDef, nullptr);
    EXPECT_EQ(shape->hullDef->faceCount, 6u);
    // The stored size covers the hull's arrays without its header.
    EXPECT_EQ(shape->hullDataSize, hull.Size() - CMConvexHullDef::kHeaderSize);
}

// A hull whose topology names faces or vertices outside its arrays is left
// without shape; the rest of the model stands.
TEST_F(PSColModelBCTest, HullWithIndicesOutsideItsArraysHasNoShape)
{
    PSHullFixture::StoredHull hull(PSHullFixture::BoxVertices(BUVector3(1, 1, 1)), PSHullFixture::BoxFaces());
    std::vector<uint8_t> bytes(hull.Bytes(), hull.Bytes() + hull.Size());
    // The first start face (after the four counts), far past the six faces.
    constexpr size_t kStartFacesAt = 8;
    const uint16_t badFace = 60;
    // A box has faces 0 to 5, so 60 lies outside. The record keeps its length, which is why the
    // sphere after it can still be read.
    std::memcpy(bytes.data() + kStartFacesAt, &badFace, sizeof badFace);
    ColVolume volume = Volume(romwriter::kShapeHull, {});
    volume.hull = bytes;
    BuiltModel built({volume, Volume(romwriter::kShapeSphere, {1.0f})});
    ASSERT_EQ(built.model.GetCount(), 2u);
    EXPECT_EQ(built.Prim(0).shape, nullptr);
    EXPECT_NE(built.Prim(1).shape, nullptr);
}

// A copy owns its block: its shapes answer their virtual calls after the
// source is gone, and its names are its own when the source owned them.
TEST_F(PSColModelBCTest, CopyOfSeveralPrimitivesWorksAfterTheSourceIsReleased)
{
    GOGameObj srcObject(0, GAMEOBJ_BASE);
    GOGameObj dstObject(0, GAMEOBJ_BASE);
    // Allocated with new[] because the true argument below hands the table to the model.
    auto* names = new PSColModelBC::NameEntry[2]{{0x10, 0}, {0x20, 2}};
    PSHullFixture::StoredHull hull(PSHullFixture::BoxVertices(BUVector3(1, 1, 1)), PSHullFixture::BoxFaces());
    ColVolume hullVolume = Volume(romwriter::kShapeHull, {});
    hullVolume.hull.assign(hull.Bytes(), hull.Bytes() + hull.Size());
    std::vector<ColVolume> volumes = {SphereAt(0.5f, {1, 0, 0}), Volume(romwriter::kShapeBox, {1, 2, 3}), hullVolume};
    const romwriter::Bytes data = romwriter::ColVolumeData(volumes);
    // On the heap so that it can be destroyed in the middle of the test.
    auto source = std::make_unique<PSColModelBC>();
    source->InitCollisionVolumes(3, data.data(), data.size(), names, 2, true, nullptr, nullptr, nullptr);
    // Gives the source a bound radius, which the copy is compared with.
    source->PreCalcData(nullptr);
    PSColModelBC copy;
    // With one object missing the copy is left empty and does not fail.
    source->Copy(copy, nullptr, &dstObject);
    EXPECT_EQ(copy.GetCount(), 0u) << "nothing without both objects";
    source->Copy(copy, &srcObject, &dstObject);
    ASSERT_EQ(copy.GetCount(), 3u);
    // Different addresses for block and names show that the copy holds its own, before the source
    // goes.
    EXPECT_NE(copy.GetStorage(), source->GetStorage());
    EXPECT_NE(copy.GetNameTable(), source->GetNameTable());
    EXPECT_EQ(copy.activeMask, source->activeMask);
    EXPECT_EQ(copy.boundRadius, source->boundRadius);
    // From here on the checks use the copy alone; a shape or name still referring to the source's
    // memory would now be reading freed storage.
    source.reset();

    EXPECT_EQ(copy.FindColPrimIndexFromCRC(0x20), 2);
    const CMColPrimTypes_e kinds[] = {COLPRIM_SPHERE, COLPRIM_BOX, COLPRIM_CONVEX_HULL};
    BUMatrix at;
    at.SetIdentity();
    for (unsigned i = 0; i < 3; ++i) {
        PSShape* shape = copy.GetPrim(i)->shape;
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(shape->GetKind(), kinds[i]);
        BUVector3 min;
        BUVector3 max;
        // A virtual call on each shape. For the hull it also needs the vertex data, so that has to
        // have come along.
        shape->CalculateAabb(at, min, max);
        EXPECT_GT(max.x, min.x) << i;
    }
    // Without a body matrix the shapes are placed by their local transforms, so the first sphere
    // lands at x = 1.
    copy.PreCalcData(nullptr);
    EXPECT_NEAR(copy.GetPrim(0)->shape->worldTransform.GetRow(3).x, 1.0f, 1e-6f);
}

TEST_F(PSColModelBCTest, PreCalcDataSumsTheActivePrimitivesAndKeepsTheSphereWithoutAny)
{
    ColVolume a = SphereAt(1.0f, {-2, 0, 0});
    a.collisionMask = 0x3;
    a.typeMask = 0x10;
    a.groupMask = 0x6;
    ColVolume b = SphereAt(0.5f, {2, 0, 0});
    b.collisionMask = 0x5;
    b.typeMask = 0x20;
    b.groupMask = 0xC;
    // Disabled, far away and with a mask bit of its own, so it would show up in the union and in
    // the sphere if it were counted.
    ColVolume off = SphereAt(9.0f, {50, 0, 0});
    off.primFlags = 0;
    off.collisionMask = 0x80;
    BuiltModel built({a, b, off});
    PSColModelBC& model = built.model;
    model.PreCalcData(nullptr);
    // The "any" masks join the active primitives and the common ones intersect them: 0x3 | 0x5 =
    // 0x7 and 0x10 | 0x20 = 0x30, against 0x6 & 0xC = 0x4 and 0x3 & 0x5 = 0x1.
    EXPECT_EQ(model.anyObjColMask, 0x7u);
    EXPECT_EQ(model.anyEnvColMask, 0x30u);
    EXPECT_EQ(model.commonExcludeBits, 0x4u);
    EXPECT_EQ(model.commonObjColMask, 0x1u);
    // The centre lies midway between the sphere centres at -2 and 2. The radius is the farthest
    // reach from there, 2 + 1 = 3, and not 2 + 0.5.
    EXPECT_EQ(model.boundCentre, BUVector3(0, 0, 0));
    EXPECT_FLOAT_EQ(model.boundRadius, 3.0f);

    // With nothing active the union is empty and the intersection keeps all bits set, while the
    // sphere from the previous call stays as it was.
    model.activeMask = 0;
    model.PreCalcData(nullptr);
    EXPECT_EQ(model.anyObjColMask, 0u);
    EXPECT_EQ(model.commonExcludeBits, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(model.boundRadius, 3.0f);
}

TEST_F(PSColModelBCTest, ContactNormalsChooseTheirDirectionManifold)
{
    // The largest component picks the axis and its sign the side: 0 and 1 for x, 2 and 3 for y, 4
    // and 5 for z, the odd one being positive. On a tie the earlier axis wins, so (0.6, -0.6, 0)
    // goes to 1 and (0, 0.5, 0.5) to 3. A zero normal lands in 0.
    const struct {
        BUVector3 normal;
        unsigned manifold;
    } cases[] = {
        {{0, 0, 0}, 0},       {{-1, 0, 0}, 0},      {{1, 0, 0}, 1},  {{0.6f, -0.6f, 0}, 1},    {{0, -1, 0}, 2},
        {{0.1f, 0.9f, 0}, 3}, {{0, 0.5f, 0.5f}, 3}, {{0, 0, -1}, 4}, {{0.1f, -0.2f, 0.9f}, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PSColModelBC::DirectionManifold(c.normal), c.manifold)
            << c.normal.x << " " << c.normal.y << " " << c.normal.z;
}

namespace {

constexpr uint32_t kFloorFlags = 0x1;

// A floor at y = 0 from -10 to 10 and a box primitive of half extent 1
// whose top is at y = 0 around x = 20.
romwriter::CollisionMap FloorAndBlock()
{
    using PSCollisionMapFixture::Triangle;
    romwriter::CollisionMap map;
    romwriter::CollisionMaterial material;
    material.collisionFlags = kFloorFlags;
    material.friction = 0.5f;
    map.materials.push_back(material);
    // The square is split along z = x. The resting tests use x = 2, z = -3, well inside the second
    // triangle, so a primitive there meets one triangle and not the shared edge.
    map.triangles.push_back(Triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}));
    map.triangles.push_back(Triangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}));
    romwriter::CollisionShape block;
    block.kind = romwriter::kShapeBox;
    block.values = {1, 1, 1};
    // The centre is one half extent below zero, which puts the top level with the floor. Starting
    // at x = 19, the block stays clear of the floor's edge at 10.
    block.transform = romwriter::Translation({20, -1, 0});
    map.shapes = {block};
    // The bounds have to enclose the placed shape: 20 - 1 to 20 + 1 on x, -2 to 0 on y.
    map.prims = {{0, 0, {19, -2, -1}, {21, 0, 1}}};
    return map;
}

// A body with its six environment manifolds over the floor map.
class PSColModelEnvTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        // The global is pointed at this fixture's manager for the length of the test and reset in
        // TearDown, so it does not outlive it.
        gpPhysicMgrPtr = &mPhysics;
        mMap = PSCollisionMapFixture::Load(FloorAndBlock());
        ASSERT_NE(mMap, nullptr);
        mPhysics.Register(mMap.get());
        mBody.mWorld.SetIdentity();
        mBody.mInvWorld.SetIdentity();
    }
    void TearDown() override
    {
        // The body's manifolds go back while the map and the manager are still in place.
        mBody.ReleaseEnvManifold();
        mPhysics.Unregister(mMap.get());
        gpPhysicMgrPtr = nullptr;
    }

    // Builds the model, places it and runs the environment pass once.
    void Collide(BuiltModel& built)
    {
        mBody.mpColModel = &built.model;
        mBody.AllocEnvManifold(&mPhysics.GetEnvBody());
        // The order matters: PreCalcData places the shapes and computes the bounds, the cache
        // gathers the surroundings within them, and the contact pass tests against what was
        // gathered. The manifolds must already exist to receive the points.
        built.model.PreCalcData(&mBody.mWorld);
        mCache.Update(built.model.boundCentre, built.model.boundRadius, nullptr, 0xFFFFFFFFu);
        built.model.CheckRBEnvCol(mCache, mBody);
    }
    unsigned TotalPoints() const
    {
        unsigned total = 0;
        // A body may have no manifolds, for example after ReleaseEnvManifold, so null entries
        // count as zero.
        for (const PSManifold* m : mBody.mpEnvManifolds)
            total += m != nullptr ? m->GetNumContacts() : 0;
        return total;
    }

    // Declared first and therefore destroyed last, after the map, body and cache that are used
    // with it.
    PSPhysicMgr mPhysics;
    std::unique_ptr<PSCollisionMap> mMap;
    PSRigidBody mBody{PSRigidBody::kKindGameObjBody};
    PSColPrimCache mCache;
};

} // namespace

// Each primitive kind resting 0.1 deep on a map triangle or on the map's
// box primitive: contacts in the +y manifold only, normal up, depth -0.1,
// the environment point on the surface and the body point below it.
TEST_F(PSColModelEnvTest, RestingPrimitivesGetTheirContactsInTheUpManifold)
{
    struct Case {
        const char* name;
        ColVolume volume;
        bool onTriangle;
        unsigned minPoints;
    };
    ColVolume capsule = Volume(romwriter::kShapeSweptSphere, {0.3f, 0.5f});
    // The lowest point is 0.7 - 0.5 - 0.3 = -0.1. The sphere and the boxes at 0.4 with a reach of
    // 0.5 end at the same depth, so one set of expectations serves all cases.
    capsule.transform = romwriter::Translation({2, 0.7f, -3});
    ColVolume box = Volume(romwriter::kShapeBox, {0.5f, 0.5f, 0.5f});
    box.transform = romwriter::Translation({2, 0.4f, -3});
    ColVolume boxOnBlock = box;
    boxOnBlock.transform = romwriter::Translation({20, 0.4f, 0});
    const Case cases[] = {
        {"sphere on a triangle", SphereAt(0.5f, {2, 0.4f, -3}), true, 1},
        {"capsule on a triangle", capsule, true, 1},
        {"box on a triangle", box, true, 4},
        {"sphere on a box primitive", SphereAt(0.5f, {20, 0.4f, 0}), false, 1},
        {"box on a box primitive", boxOnBlock, false, 1},
    };
    for (const Case& c : cases) {
        BuiltModel built({c.volume});
        Collide(built);
        const PSManifold& up = *mBody.mpEnvManifolds[3];
        ASSERT_GE(up.GetNumContacts(), c.minPoints) << c.name;
        // Equal totals mean that the other five directions stayed empty.
        EXPECT_EQ(TotalPoints(), up.GetNumContacts()) << c.name;
        for (uint32_t p = 0; p < up.GetNumContacts(); ++p) {
            const PSManifoldPoint& point = up.GetContactPoint(p);
            EXPECT_NEAR(point.normal.y, 1.0f, 1e-4f) << c.name;
            EXPECT_NEAR(point.distance, -0.1f, 1e-3f) << c.name;
            EXPECT_NEAR(point.worldPointB.y, 0.0f, 1e-3f) << c.name;
            // The environment does not move, so its local and world points are the same.
            EXPECT_EQ(point.localPointB, point.worldPointB) << c.name;
            EXPECT_NEAR(point.worldPointA.y, -0.1f, 1e-3f) << c.name;
            EXPECT_NEAR(point.localPointA.y, -0.1f, 1e-3f) << c.name;
            // The two points differ along the normal alone.
            EXPECT_NEAR(point.worldPointA.x, point.worldPointB.x, 1e-4f) << c.name;
            EXPECT_EQ(point.primIndexA, 0u) << c.name;
            // An environment contact has no primitive index on its side; a triangle pointer tells
            // a triangle hit from one on a box primitive.
            EXPECT_EQ(point.primIndexB, PSManifoldPoint::kNoPrimitive) << c.name;
            EXPECT_EQ(point.triangle != nullptr, c.onTriangle) << c.name;
            ASSERT_NE(point.material, nullptr) << c.name;
            EXPECT_EQ(point.material->collisionFlags, kFloorFlags) << c.name;
            // Compares with the manifold's own function, so it proves that the value was stored
            // for this material and not how friction is combined.
            EXPECT_FLOAT_EQ(point.combinedFriction, up.CalculateCombinedFriction(point.material)) << c.name;
        }
        // Emptied so that the points of one case are not counted in the next.
        mBody.ReleaseEnvManifold();
    }
}

// The body point is kept in the body's frame.
TEST_F(PSColModelEnvTest, BodyPointIsStoredInTheBodyFrame)
{
    mBody.mWorld.SetRow(3, BUVector3(2, 0.4f, -3));
    mBody.mInvWorld.SetIdentity();
    // The inverse has to be set by hand to match the world matrix; the pass uses it to bring the
    // contact into the body's frame. The sphere's lowest point is y = -0.5 there and -0.5 + 0.4 =
    // -0.1 in the world.
    mBody.mInvWorld.SetRow(3, BUVector3(-2, -0.4f, 3));
    BuiltModel built({SphereAt(0.5f, {0, 0, 0})});
    Collide(built);
    ASSERT_EQ(mBody.mpEnvManifolds[3]->GetNumContacts(), 1u);
    const PSManifoldPoint& point = mBody.mpEnvManifolds[3]->GetContactPoint(0);
    EXPECT_NEAR(point.localPointA.x, 0.0f, 1e-4f);
    EXPECT_NEAR(point.localPointA.y, -0.5f, 1e-4f);
    EXPECT_NEAR(point.worldPointA.y, -0.1f, 1e-4f);
}

// Masks, switched-off surfaces and no-response rules keep contacts out.
TEST_F(PSColModelEnvTest, MasksAndNoResponseRulesStoreNothing)
{
    struct Case {
        const char* name;
        // Each case may alter the primitive's record, the loaded map or neither. A plain function
        // pointer is enough because the lambdas capture nothing.
        void (*change)(ColVolume&, PSCollisionMap&);
        bool stored;
    };
    const Case cases[] = {
        {"as is", [](ColVolume&, PSCollisionMap&) {}, true},
        {"type mask 0", [](ColVolume& v, PSCollisionMap&) { v.typeMask = 0; }, false},
        {"type mask misses the surface", [](ColVolume& v, PSCollisionMap&) { v.typeMask = 0x2; }, false},
        {"primitive disabled", [](ColVolume& v, PSCollisionMap&) { v.primFlags = 0; }, false},
        {"no response on the surface", [](ColVolume& v, PSCollisionMap&) { v.envNoResponseMask = kFloorFlags; }, false},
        {"surface switched off",
         [](ColVolume&, PSCollisionMap& map) { map.GetMaterial(0)->flags |= PSEnvColAttrib::kFlagCollisionOff; },
         false},
    };
    for (const Case& c : cases) {
        // Once over a floor triangle and once over the block, since the rules must hold for both
        // kinds of surface. Over the block z is 0, as it spans just -1 to 1.
        for (const float x : {2.0f, 20.0f}) {
            ColVolume volume = SphereAt(0.5f, {x, 0.4f, x > 10.0f ? 0.0f : -3.0f});
            // Before the model is built, because the record's values are read at that moment.
            c.change(volume, *mMap);
            BuiltModel built({volume});
            Collide(built);
            EXPECT_EQ(TotalPoints() != 0, c.stored) << c.name << " at x " << x;
            mBody.ReleaseEnvManifold();
            // The map is shared by all cases, so a surface switched off by one is switched on
            // again for the next.
            mMap->GetMaterial(0)->flags &= ~PSEnvColAttrib::kFlagCollisionOff;
        }
    }
}

// Two models: a sphere resting 0.1 deep on a box, and the object filters.
TEST_F(PSColModelEnvTest, SphereRestingOnABoxOfAnotherModel)
{
    struct Case {
        const char* name;
        uint32_t sphereMask;
        uint32_t sphereGroup;
        uint32_t sphereNoResponse;
        bool stored;
    };
    // Each refusal changes one field from the first row. The group case relies on the box carrying
    // 0x4 as well: a shared group bit keeps two primitives apart.
    const Case cases[] = {
        {"touching", 0x1, 0x0, 0x0, true},
        {"collision masks apart", 0x2, 0x0, 0x0, false},
        {"same group", 0x1, 0x4, 0x0, false},
        {"no response", 0x1, 0x0, 0x1, false},
    };
    for (const Case& c : cases) {
        ColVolume sphere = SphereAt(0.5f, {0, 0.9f, 0});
        sphere.collisionMask = c.sphereMask;
        sphere.groupMask = c.sphereGroup;
        sphere.noResponseMask = c.sphereNoResponse;
        // The top of the box is at y = 0.5 and the sphere reaches down to 0.9 - 0.5 = 0.4, which
        // gives the depth of 0.1 and the two contact heights checked below.
        ColVolume box = Volume(romwriter::kShapeBox, {1, 0.5f, 1});
        box.groupMask = 0x4;
        BuiltModel a({sphere});
        BuiltModel b({box});
        // Both models need their shapes placed and masks summed before they can be tested against
        // each other; null means no body matrix.
        a.model.PreCalcData(nullptr);
        b.model.PreCalcData(nullptr);
        PSRigidBody bodyA(PSRigidBody::kKindGameObjBody);
        PSRigidBody bodyB(PSRigidBody::kKindGameObjBody);
        for (PSRigidBody* body : {&bodyA, &bodyB}) {
            body->mWorld.SetIdentity();
            body->mInvWorld.SetIdentity();
        }
        bodyA.mpColModel = &a.model;
        bodyB.mpColModel = &b.model;
        PSManifold* manifold;
        {
            // The manager's lock is held while the manifold is taken and released at the end of
            // this scope, before the contact pass.
            BUScopedLock lock(mPhysics.GetManifoldMgr()->GetLock());
            manifold = mPhysics.GetManifoldMgr()->GetNewManifold(&bodyA, &bodyB);
        }
        ASSERT_NE(manifold, nullptr);
        // The sphere's model leads and its body is the first of the manifold, so the A side of a
        // point is the sphere, at 0.4, and the B side the box, at 0.5. The normal points from the
        // box to the sphere.
        a.model.CheckRBObjCol(b.model, manifold);
        ASSERT_EQ(manifold->GetNumContacts(), c.stored ? 1u : 0u) << c.name;
        if (c.stored) {
            const PSManifoldPoint& point = manifold->GetContactPoint(0);
            EXPECT_NEAR(point.normal.y, 1.0f, 1e-4f);
            EXPECT_NEAR(point.distance, -0.1f, 1e-4f);
            EXPECT_NEAR(point.worldPointB.y, 0.5f, 1e-4f);
            EXPECT_NEAR(point.worldPointA.y, 0.4f, 1e-4f);
            EXPECT_EQ(point.primIndexA, 0u);
            EXPECT_EQ(point.primIndexB, 0u);
        }
        // Returned in each case, with or without contacts, while both bodies it was made for still
        // exist.
        mPhysics.GetManifoldMgr()->ReleaseManifold(manifold);
    }
}

} // namespace PSColModelBCTest_cpp
