// Geometries: the description read with the class data (full form) or with
// each discardable load (short form); vertex and index buffers in device
// memory addressed by device address; morph and soft-body blocks kept as
// offsets; data that does not hold together refused.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceMemoryTestFixture.h"
#include "BaseUtils/Containers/BUPool.h"
#include "Engine/3ds/GEStartUp_3ds.h"
#include "Engine/Graphics/3ds/GRMaterialVertex.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Resources/RZDeviceData.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZTexture.h"
#include "Engine/Resources/SubModelInfo.h"
#include "RZModelTestFixture.h"

namespace RZGeometryTest_cpp {

namespace {

using namespace romwriter;

// Builds a two-LOD geometry in memory, loads its description with the class data or with the
// discardable data, and checks the result before, during and after the data is in device memory.
// Primitives start with offsets into their LOD's buffers; a data load adds the device base of each
// buffer, and an unload must bring the same offsets back. The refusal tests change a single aspect
// of the sound geometry at a time and expect no trace of the failed load. The names of materials
// are in ascending order, and the geometry names are consecutive so that loops can count up from
// kCar.
constexpr uint32_t kCar = 0x6E0001;
constexpr uint32_t kWheel = 0x6E0002;
constexpr uint32_t kPaint = 0x7E0021;
constexpr uint32_t kBody = 0x100;
constexpr uint32_t kGlass = 0x200;

// The engine's memory manager over mapped heap and device memory, for the
// whole test, so that buffers land in device memory.
GeomPrimitive Primitive(std::vector<uint8_t> materials, uint32_t vertexAddress, uint32_t indexAddress)
{
    // Two vertices and three indices are the common base; tests and Car() change what differs. The
    // addresses are offsets into the LOD's own buffers at this stage.
    GeomPrimitive primitive;
    primitive.materials = std::move(materials);
    primitive.vertexAddress = vertexAddress;
    primitive.vertexCount = 2;
    primitive.indexAddress = indexAddress;
    primitive.indexCount = 3;
    return primitive;
}

// Gives the bare payload, with no chunk header, so that block offsets in the tests count from the
// first word.
Bytes Words(const std::vector<uint32_t>& words)
{
    ChunkWriter chunk(0);
    for (const uint32_t word : words)
        chunk.U32(word);
    return chunk.Payload();
}

// Two LODs: the first with a skinned, morphed, soft-body primitive and an
// old-version one; the second with one primitive and no index buffer.
Geometry Car()
{
    Geometry car;
    car.sphere = {1.0f, 2.0f, 3.0f, 4.0f};
    // The first distance, 99, must read back as 0, and the last two have no LOD in this geometry;
    // just the 10 is expected to survive.
    car.distances = {99.0f, 10.0f, 20.0f, 30.0f};
    car.morphCount = 2;
    car.secondMorphCount = 3;
    // Pairs of name and material index: kBody names material 1, while kGlass names both 0 and 2,
    // which the cursor search needs.
    car.materialNames = {{kBody, 1}, {kGlass, 0}, {kGlass, 2}};
    car.materials = {MaterialChunk(1), MaterialChunk(2), MaterialChunk(3)};
    car.byteValue = -3;
    car.byteTable = {5, 6, 7};
    car.withMorphNames = true;
    // The indices run against the table order, so a lookup that returned the position in the table
    // would be caught: 0x20 is second but names morph 0.
    car.morphNames = {{0x10, 1}, {0x20, 0}};

    GeomLOD near;
    near.index = 0;
    near.flags = 0x300001;
    // The three counts add up to the number of primitives in the LOD, here 1 + 1 + 0 = 2; a data
    // record whose counts differ from the description's is refused.
    near.counts = {1, 1, 0};
    // Three materials make three sub-meshes, listed out of order so that the index list cannot be
    // mistaken for 0, 1, 2.
    GeomPrimitive skinned = Primitive({2, 0, 1}, 0, 0);
    skinned.flags = 0x8;
    skinned.palette = {4, 5};
    skinned.skinning = 1;
    skinned.morphOffset = 0;
    // Byte 4 of the soft-body block is its second word, 0x5B.
    skinned.softBodyOffset = 4;
    skinned.attribFlags = 0x1008;
    // Its vertex starts at byte 16 and its indices at byte 8, both nonzero, so adding a buffer
    // base is told apart from replacing the offset.
    GeomPrimitive old = Primitive({1}, 16, 8);
    old.version = 9;
    old.vertexCount = 1;
    near.primitives = {skinned, old};
    // Eight-bit indices of the first primitive, sixteen-bit ones of the old
    // one from byte 8: every index 0, every buffer just long enough.
    near.indices = Bytes(14, 0);
    // The skinned primitive's two vertices of 16 bytes fill all 32 bytes, so one byte less, or a
    // wider vertex, overruns the buffer.
    near.vertices = Bytes(32, 0xCD);
    near.withMorphData = true;
    // The first two words are the entries for the two morphs: offset 8, where 0x11 lies, and the
    // mark for no data.
    near.morphData = Words({8, 0xFFFFFFFFu, 0x11, 0x22});
    near.withSoftBodyData = true;
    near.softBodyData = Words({0, 0x5B});

    GeomLOD far;
    far.index = 1;
    far.flags = 0x20000;
    far.counts = {0, 0, 1};
    far.primitives = {Primitive({0}, 4, 0)};
    // This LOD has no index buffer, so its primitive must not ask for any indices.
    far.primitives[0].indexCount = 0;
    far.vertices = Bytes(8, 0xEF);
    car.lods = {near, far};
    return car;
}

class RZGeometryTest : public RZModelTestT<DeviceMemoryTest> {
protected:
    void TearDown() override
    {
        RZModelTestT<DeviceMemoryTest>::TearDown();
        // The pool is counted after the base tear-down, because tests end with geometries still
        // loaded and their materials would be counted before it.
        EXPECT_EQ(GRMaterial::sPool.GetLive(), 0u) << "every material released";
    }
    // Full puts the description in the class data; otherwise it has to come with the data record.
    // Neither form brings in the buffers, which a test loads itself with LoadData.
    RZGeometry* Load(const Geometry& geometry, bool full, uint32_t nameCRC = kCar)
    {
        EXPECT_TRUE(LoadLibrary(kChunkGeometryLibrary, {GeometryRecord(nameCRC, geometry, full, -1)}));
        return Find<RZGeometry>(CM_RESOURCE_GEOMETRY, nameCRC);
    }
    // The primitive's addresses, vertex then index, for each primitive.
    static std::vector<uint32_t> Addresses(const RZGeometry& geometry)
    {
        // A snapshot to compare before and after a load. For Car() it is 0, 0, 16, 8, 4, 0 while
        // the primitives hold offsets.
        std::vector<uint32_t> addresses;
        for (unsigned int lod = 0; lod < geometry.GetLODCount(); ++lod) {
            // The null returned past the last primitive ends the walk, so a geometry without a
            // description gives an empty list and not a failure.
            for (unsigned int i = 0; geometry.GetPrimitive(lod, i) != nullptr; ++i) {
                addresses.push_back(geometry.GetPrimitive(lod, i)->muiVertexAddress);
                addresses.push_back(geometry.GetPrimitive(lod, i)->muiIndexAddress);
            }
        }
        return addresses;
    }
};

TEST_F(RZGeometryTest, FullClassDataHoldsTheWholeDescription)
{
    RZGeometry* car = Load(Car(), true);
    ASSERT_NE(car, nullptr);
    EXPECT_FALSE(car->IsInfoInDiscardable());
    EXPECT_FLOAT_EQ(car->GetBoundingSphere()[3], 4.0f);
    EXPECT_EQ(car->GetMorphCount(), 2);
    EXPECT_EQ(car->GetSecondMorphCount(), 3);
    ASSERT_EQ(car->GetLODCount(), 2u);
    // With two LODs just the second has a distance: the stored 99 is replaced by 0, and the 20 and
    // 30 belong to LODs that do not exist.
    const float distances[] = {0.0f, 10.0f, 0.0f, 0.0f};
    for (unsigned int lod = 0; lod < 4; ++lod)
        EXPECT_FLOAT_EQ(car->GetLODDistance(lod), distances[lod]) << lod;
    ASSERT_EQ(car->GetMaterialCount(), 3u);
    EXPECT_EQ(car->GetMaterial(2)->GetKey(), 3u);
    EXPECT_EQ(car->GetByteTableCount(), 3);
    EXPECT_EQ(car->GetByteTableValue(), -3);
    EXPECT_EQ(car->GetByteTable()[2], 7);
    // The value returned is the morph index stored beside the name, not the entry's position.
    EXPECT_EQ(car->FindMorphIndexFromCRC(0x20, false), 0u);
    EXPECT_EQ(car->FindMorphIndexFromCRC(0x30, false), RZGeometryBC::kNotFound);

    const RZGeomLOD* near = car->GetLOD(0);
    ASSERT_NE(near, nullptr);
    // The loader adds two flags to the stored 0x300001, so the flags in memory are not equal to
    // those in the file.
    EXPECT_EQ(near->muiFlags, 0x300001u | RZGeomLOD::kFlagB16 | RZGeomLOD::kFlagFaceCameraBoth);
    EXPECT_EQ(car->GetLOD(1)->muiFlags, 0x20000u) << "bit 17 set: bit 16 not added";
    EXPECT_EQ(near->mauiCounts[0], 1);
    EXPECT_EQ(near->mauiCounts[1], 1);
    const RZGeomPrimitive* skinned = car->GetPrimitive(0, 0);
    ASSERT_NE(skinned, nullptr);
    EXPECT_EQ(skinned->muiFlags, 0x8u);
    EXPECT_EQ(skinned->muiSubMeshCount, 3u);
    EXPECT_EQ(skinned->mpMaterialIndices[0], 2);
    EXPECT_EQ(skinned->mpMaterialIndices[2], 1);
    EXPECT_EQ(skinned->muiAttribFlags, 0x1008u);
    EXPECT_EQ(skinned->muiVertexCount, 2u);
    EXPECT_EQ(skinned->muiIndexCount, 3u);
    EXPECT_EQ(skinned->muiPaletteSize, 2u);
    EXPECT_EQ(skinned->mauiPalette[1], 5u);
    EXPECT_EQ(skinned->muiSkinningWord, 1u);
    EXPECT_EQ(skinned->muiMorphOffset, 0u);
    EXPECT_EQ(skinned->muiSoftBodyOffset, 4u);
    EXPECT_EQ(skinned->mpRuntimeBuffer, nullptr);
    const RZGeomPrimitive* old = car->GetPrimitive(0, 1);
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->muiSubMeshCount, 1u) << "before version 10: one sub-mesh";
    EXPECT_EQ(old->mpMaterialIndices[0], 1);
    // A primitive without morph data has the no-data mark; 0 would not do, since it is a valid
    // offset and the one the first primitive uses.
    EXPECT_EQ(old->muiMorphOffset, RZGeomPrimitive::kNoData);
    // Out-of-range requests give null, both for a primitive past the LOD's two and for a LOD past
    // the four slots.
    EXPECT_EQ(car->GetPrimitive(0, 2), nullptr);
    EXPECT_EQ(car->GetPrimitive(4, 0), nullptr);
}

TEST_F(RZGeometryTest, LODDistancesFollowTheLODCount)
{
    Geometry three = Car();
    three.lods.push_back(three.lods[1]);
    // The copied LOD needs its own index, because a description that gives the same index twice is
    // refused.
    three.lods[2].index = 2;
    RZGeometry* car = Load(three, true);
    ASSERT_NE(car, nullptr);
    // A third LOD brings the stored 20 into use; the fourth distance, 30, is still dropped.
    const float expected[] = {0.0f, 10.0f, 20.0f, 0.0f};
    for (unsigned int lod = 0; lod < 4; ++lod)
        EXPECT_FLOAT_EQ(car->GetLODDistance(lod), expected[lod]) << lod;

    Geometry one = Car();
    one.lods.resize(1);
    RZGeometry* single = Load(one, true, kWheel);
    ASSERT_NE(single, nullptr);
    // A single LOD has nothing to switch to, so even the stored 10 is dropped.
    for (unsigned int lod = 0; lod < 4; ++lod)
        EXPECT_FLOAT_EQ(single->GetLODDistance(lod), 0.0f) << lod;
}

TEST_F(RZGeometryTest, MaterialCursorVisitsEveryMaterialOfAName)
{
    RZGeometry* car = Load(Car(), true);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->FindMaterialIndexFromCRC(kBody), 1u);
    // kNotFound starts a search from the beginning. Each hit moves the cursor on, so the same call
    // repeated gives material 0 and then 2.
    unsigned int cursor = RZGeometryBC::kNotFound;
    EXPECT_EQ(car->FindMaterialIndexFromCRC(kGlass, cursor), 0u);
    EXPECT_EQ(car->FindMaterialIndexFromCRC(kGlass, cursor), 2u);
    const unsigned int last = cursor;
    // A loop over the matches has to end on the returned value: the cursor does not change on a
    // miss and so cannot signal the end.
    EXPECT_EQ(car->FindMaterialIndexFromCRC(kGlass, cursor), RZGeometryBC::kNotFound);
    EXPECT_EQ(cursor, last) << "the cursor stays on a miss";
    cursor = RZGeometryBC::kNotFound;
    // 0x150 lies between the two names in the table, so the search must not settle for a
    // neighbour.
    EXPECT_EQ(car->FindMaterialIndexFromCRC(0x150, cursor), RZGeometryBC::kNotFound);
}

TEST_F(RZGeometryTest, BuffersAreAddressedInDeviceMemoryAndReturnToOffsets)
{
    const Geometry geometry = Car();
    RZGeometry* car = Load(geometry, true);
    ASSERT_NE(car, nullptr);
    // Taken before the buffers exist, so these are the stored offsets that both unloads below have
    // to restore.
    const std::vector<uint32_t> offsets = Addresses(*car);
    ASSERT_TRUE(LoadData(*car, GeometryDataRecord(geometry, false)));

    const RZGeomLOD* near = car->GetLOD(0);
    ASSERT_NE(near->mpVertexBuffer, nullptr);
    ASSERT_NE(near->mpIndexBuffer, nullptr);
    // Either device heap will do; what counts is that the buffer is not in ordinary memory, where
    // it would have no device address.
    EXPECT_EQ(Heap(MEMHEAP_DEVICE)->Contains(near->mpVertexBuffer) ||
                  Heap(MEMHEAP_DEVICE_FRONT)->Contains(near->mpVertexBuffer),
              true);
    EXPECT_EQ(near->muiVertexBufferSize, 32u);
    EXPECT_EQ(static_cast<const uint8_t*>(near->mpVertexBuffer)[31], 0xCD);
    // An address is the stored offset plus the device address of the LOD's own buffer, which is
    // why vertex and index bases are taken separately.
    const uint32_t vertexBase = RZDeviceData::DeviceOffset(near->mpVertexBuffer);
    const uint32_t indexBase = RZDeviceData::DeviceOffset(near->mpIndexBuffer);
    EXPECT_NE(vertexBase, 0u);
    EXPECT_EQ(car->GetPrimitive(0, 1)->muiVertexAddress, 16 + vertexBase);
    EXPECT_EQ(car->GetPrimitive(0, 1)->muiIndexAddress, 8 + indexBase);
    EXPECT_EQ(car->GetLOD(1)->mpIndexBuffer, nullptr);
    EXPECT_EQ(car->GetPrimitive(1, 0)->muiIndexAddress, 0u) << "no index buffer: left as stored";

    const uint32_t* morph = car->GetMorphData(0, 0);
    ASSERT_NE(morph, nullptr);
    // Unlike the vertex and index addresses, morph entries are not rebased: the 8 still counts
    // from the start of the block.
    EXPECT_EQ(morph[0], 8u) << "entries stay offsets into the block";
    EXPECT_EQ(morph[1], RZGeomPrimitive::kNoData);
    EXPECT_EQ(car->GetMorphData(0, 1), nullptr);
    const uint8_t* softBody = car->GetSBMeshData(0, 0);
    // The pointer is to the primitive's own part, at offset 4, so its first byte is the low byte
    // of 0x5B and not the leading zero word.
    ASSERT_NE(softBody, nullptr);
    EXPECT_EQ(softBody[0], 0x5B);
    EXPECT_EQ(car->GetSBMeshData(0, 1), nullptr);
    EXPECT_EQ(car->GetSBMeshData(4, 0), nullptr);
    EXPECT_EQ(car->GetSBMeshData(0, 9), nullptr);
    EXPECT_NE(car->GetFlags() & RZGeometryBC::kFlagAttachedData, 0u);

    // Unloading has to take the base away again as well as free the buffers; the description
    // stays, since it came with the class data.
    car->UnloadDiscardableData();
    EXPECT_EQ(Addresses(*car), offsets);
    EXPECT_EQ(car->GetMorphData(0, 0), nullptr);
    EXPECT_EQ(car->GetPrimitive(0, 0)->muiFlags, 0x8u);
    EXPECT_EQ(car->GetFlags() & RZGeometryBC::kFlagAttachedData, 0u);
    EXPECT_EQ(car->GetLOD(0)->mpVertexBuffer, nullptr);

    ASSERT_TRUE(LoadData(*car, GeometryDataRecord(geometry, false)));
    // The base is read afresh because the new buffer may lie elsewhere. Had the unload left the
    // old base in place, this load would add a second one.
    const uint32_t again = RZDeviceData::DeviceOffset(car->GetLOD(0)->mpVertexBuffer);
    EXPECT_EQ(car->GetPrimitive(0, 1)->muiVertexAddress, 16 + again);
    car->UnloadDiscardableData();
    EXPECT_EQ(Addresses(*car), offsets);
}

TEST_F(RZGeometryTest, ShortClassDataTakesTheDescriptionWithEachLoad)
{
    Geometry geometry = Car();
    // The first texture is loaded below and the second is in no library, so one reference resolves
    // and the other stays null.
    geometry.textures = {kPaint, 0xDEAD};
    geometry.withSubModels = true;
    GeomSubModel wheel;
    wheel.geometryCRC = kWheel;
    wheel.vectors[2] = {7.0f, 8.0f, 9.0f};
    wheel.word = 42;
    geometry.subModels = {wheel};
    // The car is loaded before its texture and its wheel, so neither can be bound while loading;
    // both wait for ResolveCRC.
    RZGeometry* car = Load(geometry, false);
    ASSERT_TRUE(LoadLibrary(kChunkTextureLibrary, {TextureRecord(kPaint, {4, 4, 1, 0}, false, -1)}));
    ASSERT_TRUE(LoadLibrary(kChunkGeometryLibrary, {GeometryRecord(kWheel, Car(), true, -1)}));
    ASSERT_NE(car, nullptr);
    EXPECT_TRUE(car->IsInfoInDiscardable());
    // The short form still gives the number of LODs, but no materials or primitives until a data
    // load brings the description.
    EXPECT_EQ(car->GetLODCount(), 2u);
    EXPECT_EQ(car->GetMaterialCount(), 0u);
    EXPECT_EQ(car->GetPrimitive(0, 0), nullptr);
    // Texture names and sub-models are in the class data even in the short form, so they can be
    // read and resolved before any data load.
    ASSERT_EQ(car->GetTextureCount(), 2u);
    EXPECT_EQ(car->GetTextureName(1), 0xDEADu);
    ASSERT_EQ(car->GetSubModelCount(), 1u);
    const SubModelInfo* info = car->GetSubModelInfo(0);
    EXPECT_EQ(info->muiTag, SubModelInfo::kTag);
    EXPECT_EQ(info->muiSize, SubModelInfo::kSize);
    EXPECT_FLOAT_EQ(info->maVectors[2].y, 8.0f);
    EXPECT_EQ(info->muiGeometryCRC, kWheel);
    EXPECT_EQ(info->muiWord, 42u);

    mpResourceMgr->ResolveCRC(kPackage);
    EXPECT_EQ(car->GetTexture(0), Find<RZTexture>(CM_RESOURCE_TEXTURE, kPaint));
    EXPECT_EQ(car->GetTexture(1), nullptr);
    EXPECT_EQ(car->GetSubModel(0), Find<RZGeometry>(CM_RESOURCE_GEOMETRY, kWheel));

    // The second round shows that an unload leaves nothing behind that would get in the way of
    // reading the whole description again.
    for (int round = 0; round < 2; ++round) {
        // The last argument puts the description into the data record, as a geometry loaded in the
        // short form needs.
        ASSERT_TRUE(LoadData(*car, GeometryDataRecord(geometry, true))) << round;
        EXPECT_TRUE(car->IsInfoInDiscardable());
        ASSERT_EQ(car->GetMaterialCount(), 3u) << round;
        ASSERT_NE(car->GetPrimitive(0, 0), nullptr) << round;
        EXPECT_EQ(car->GetPrimitive(0, 0)->mauiPalette[0], 4u) << round;
        EXPECT_NE(car->GetLOD(0)->mpVertexBuffer, nullptr) << round;
        // Here the unload drops materials and primitives too, since they came with the data; what
        // came with the class data stays.
        car->UnloadDiscardableData();
        EXPECT_EQ(car->GetPrimitive(0, 0), nullptr) << round;
        EXPECT_EQ(car->GetMaterialCount(), 0u) << round;
        EXPECT_EQ(car->GetTexture(0), Find<RZTexture>(CM_RESOURCE_TEXTURE, kPaint)) << "textures stay";
        EXPECT_EQ(car->GetSubModelCount(), 1u);
    }
    car->UnresolveCRC();
    EXPECT_EQ(car->GetTexture(0), nullptr);
    EXPECT_EQ(car->GetSubModel(0), nullptr);
}

TEST_F(RZGeometryTest, ShortInformationRecordOfVersion7)
{
    // Sixteen words of four bytes make the 64 bytes of the short version. The last three are 5, 6
    // and 7 so that each field can be told apart.
    const Bytes record = ChunkWriter(0)
                             .F32(0)
                             .F32(0)
                             .F32(0)
                             .F32(0)
                             .U32(0)
                             .U32(1)
                             .U32(0)
                             .U32(0)
                             .F32(0)
                             .F32(0)
                             .F32(0)
                             .F32(0)
                             .U32(0)
                             .U32(5)
                             .U32(6)
                             .U32(7)
                             .Payload();
    // The cast is needed because the stream takes a non-const pointer; it is opened for reading.
    // The bytes must outlive the stream, which reads them in place of a file.
    BUMemStream stream(const_cast<uint8_t*>(record.data()), static_cast<unsigned int>(record.size()),
                       BUStream::kAccRead);
    CMChunkGeomInfo info;
    ASSERT_TRUE(info.Read(stream, CMChunkGeomInfo::kShortVersion));
    EXPECT_EQ(info.muiPrimitiveCount, 5u);
    // The record has no word of 20: the size is worked out from the count, 5 primitives at 4 bytes
    // each.
    EXPECT_EQ(info.muiPrimitiveDataBytes, 20u);
    EXPECT_EQ(info.muiPrimitivePointerCount, 6u);
    EXPECT_EQ(info.muiWord16, 7u);

    Geometry geometry = Car();
    geometry.infoVersion = CMChunkGeomInfo::kShortVersion;
    // The same record version is used for both geometries, so the form has to be told from the
    // size of the data: anything beyond the record means that the description follows.
    RZGeometry* full = Load(geometry, true);
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->IsInfoInDiscardable()) << "64 + names bytes: the full form";
    EXPECT_NE(full->GetPrimitive(0, 0), nullptr);
    RZGeometry* brief = Load(geometry, false, kWheel);
    ASSERT_NE(brief, nullptr);
    EXPECT_TRUE(brief->IsInfoInDiscardable()) << "exactly 64 bytes: the short form";
}

// Each leaves the geometry without a description, and the package goes on.
TEST_F(RZGeometryTest, DescriptionThatDoesNotHoldTogetherIsRefused)
{
    struct Case {
        const char* name;
        Geometry geometry;
    };
    // Every case starts from the sound Car() and spoils one thing, so a refusal can be put down to
    // that change.
    std::vector<Case> cases;
    cases.push_back({"a LOD index past the four LODs", Car()});
    // Indices 0 to 3 are valid, so 4 is the first one outside.
    cases.back().geometry.lods[1].index = 4;
    cases.push_back({"the same LOD twice", Car()});
    cases.back().geometry.lods[1].index = 0;
    cases.push_back({"five LODs", Car()});
    cases.back().geometry.claimedLODCount = 5;
    cases.push_back({"a material index past the materials", Car()});
    // There are three materials, so 3 is one past the last; the valid 0 before it shows that the
    // whole list is checked.
    cases.back().geometry.lods[0].primitives[0].materials = {0, 3};
    cases.push_back({"an old primitive's material past the materials", Car()});
    cases.back().geometry.lods[0].primitives[1].materials = {9};
    cases.push_back({"records past the block", Car()});
    // A palette of 24 words needs 96 bytes while the record claims a block of 0 bytes, so the
    // primitive cannot be stored in the claimed space.
    cases.back().geometry.lods[0].primitives[0].palette = std::vector<uint32_t>(24, 1);
    cases.back().geometry.claimedDataBytes = 0;
    cases.push_back({"more LOD sub-chunks promised than written", Car()});
    // Three LODs are claimed and two are written; the reader must notice the missing one and not
    // keep the two it has.
    cases.back().geometry.claimedLODCount = 3;
    cases.push_back({"a material name naming no material", Car()});
    cases.back().geometry.materialNames[1].second = 7;
    uint32_t name = kCar;
    for (const Case& test : cases) {
        RZGeometry* geometry = Load(test.geometry, true, name++);
        ASSERT_NE(geometry, nullptr) << test.name;
        // Materials may have been read before the fault was met, so a count of 0 shows that they
        // were given back; the tear-down check on the pool backs this up.
        EXPECT_EQ(geometry->GetMaterialCount(), 0u) << test.name;
        EXPECT_EQ(geometry->GetPrimitive(0, 0), nullptr) << test.name;
        // Without a description there is nothing to attach buffers to, so the data has to be
        // refused even where the fault was in the description alone.
        EXPECT_FALSE(LoadData(*geometry, GeometryDataRecord(test.geometry, false))) << test.name;
    }
}

// Each leaves the geometry without buffers or blocks, primitives at their offsets.
TEST_F(RZGeometryTest, DiscardableDataThatDoesNotHoldTogetherIsRefused)
{
    // Description and data are separate so that one can be spoiled while the other stays sound:
    // many faults show only when the two are put together.
    struct Case {
        const char* name;
        Geometry description = Car();
        Geometry data = Car();
    };
    // The size must cover every index set below; an entry without a change would load successfully
    // and fail the test.
    std::vector<Case> cases(16);
    cases[0].name = "a morph offset outside its block";
    // The morph block is four words, 16 bytes, so 64 is well outside it.
    cases[0].description.lods[0].primitives[0].morphOffset = 64;
    cases[1].name = "a morph entry outside its block";
    // The second entry points to byte 400 of a 16-byte block; the first, 8, is still good, so each
    // entry has to be checked.
    cases[1].data.lods[0].morphData = Words({8, 400, 0, 0});
    cases[2].name = "morph entries running past the block";
    // The offset itself is inside the block, but two entries of 4 bytes from 12 end at 20, past
    // its 16 bytes.
    cases[2].description.lods[0].primitives[0].morphOffset = 12;
    cases[3].name = "a soft-body offset outside its block";
    // The block is 8 bytes long, so 8 is the first offset outside it.
    cases[3].description.lods[0].primitives[0].softBodyOffset = 8;
    cases[4].name = "a vertex offset past the vertex buffer";
    // The second primitive's vertices start at byte 16, exactly where the shortened buffer ends.
    cases[4].data.lods[0].vertices.resize(16);
    cases[5].name = "an index offset past the index buffer";
    // The second primitive's indices start at byte 8, which is now the end of the buffer.
    cases[5].data.lods[0].indices.resize(8);
    cases[6].name = "a LOD index past the LODs";
    cases[6].data.lods[1].index = 2;
    cases[7].name = "a primitive count other than the description's";
    // The counts now add up to 6 where the description has one primitive for this LOD.
    cases[7].data.lods[1].counts = {0, 5, 1};
    cases[8].name = "a vertex address one further";
    cases[8].description.lods[0].primitives[0].vertexAddress = 1;
    cases[9].name = "an index address one further";
    // Three sixteen-bit indices take 6 bytes, so from 9 they end at 15 in a buffer of 14.
    cases[9].description.lods[0].primitives[1].indexAddress = 9;
    cases[10].name = "one index more";
    // Four sixteen-bit indices from byte 8 end at 16, again past the 14 bytes.
    cases[10].description.lods[0].primitives[1].indexCount = 4;
    cases[11].name = "attribute flags that widen each vertex";
    cases[11].description.lods[0].primitives[0].attribFlags |= 0x2;
    cases[12].name = "a stride that widens each vertex";
    // Two vertices of 17 bytes need 34, two more than the buffer has.
    cases[12].description.lods[0].primitives[0].vertexArrayWord = 17u << GRMaterialVertex::kStrideShift;
    cases[13].name = "a vertex buffer one byte short";
    cases[13].data.lods[0].vertices.resize(31);
    cases[14].name = "an eight-bit index naming a vertex past the count";
    // Byte 2 is the first primitive's third index. With two vertices the valid indices are 0 and
    // 1, so 2 is the first one refused.
    cases[14].data.lods[0].indices[2] = 2;
    cases[15].name = "a sixteen-bit index naming a vertex past the count";
    // Bytes 8 and 9 are the second primitive's first index, so setting its high byte makes 256
    // where a single vertex exists. A check that looked at the low byte alone would miss it.
    cases[15].data.lods[0].indices[9] = 1;
    uint32_t name = kCar;
    for (const Case& test : cases) {
        RZGeometry* geometry = Load(test.description, true, name++);
        ASSERT_NE(geometry, nullptr) << test.name;
        // The description alone must be accepted here; otherwise the data load would be refused
        // for want of one and the case would prove nothing.
        ASSERT_NE(geometry->GetPrimitive(0, 0), nullptr) << test.name;
        const std::vector<uint32_t> offsets = Addresses(*geometry);
        EXPECT_FALSE(LoadData(*geometry, GeometryDataRecord(test.data, false))) << test.name;
        // A fault may be found after some addresses were already rebased, so a refused load has to
        // put every one of them back.
        EXPECT_EQ(Addresses(*geometry), offsets) << test.name;
        EXPECT_EQ(geometry->GetLOD(0)->mpVertexBuffer, nullptr) << test.name;
        EXPECT_EQ(geometry->GetLOD(0)->mpMorphData, nullptr) << test.name;
        EXPECT_EQ(geometry->GetMorphData(0, 0), nullptr) << test.name;
        EXPECT_EQ(geometry->GetFlags() & RZGeometryBC::kFlagAttachedData, 0u) << test.name;
    }
}

} // namespace

} // namespace RZGeometryTest_cpp
