// Zones: loading the record and its points, point-in-zone and nearest point,
// audio values, registration with the renderer's cube-map zones, cube-map
// tables and copies.
#include <cmath>
#include <memory>
#include <numbers>

#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GOZone.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Resources/RZResource.h"
#include "GOGameObjTestFixture.h"
#include "GOGameObjTypeTestSupport.h"
#include "support/writer/GameObjTypeWriter.h"

namespace GOZoneTest_cpp {

using namespace romwriter;

namespace {

// Loads zones from records written in memory and checks their geometry, audio values, registration
// with the renderer, and cube-map tables. Loaded turns fields and points into a chunk, has a new
// GOZone read it, and keeps the zone for TearDown to delete. Because zones outlive the test body,
// a test that points a global manager at a local object clears that pointer before it ends. Copies
// are not in the list and are owned by the tests that make them.
constexpr float kEps = 1e-4f;

class GOZoneTest : public GOGameObjTestFixture {
protected:
    // Zones are deleted before the base fixture goes, including those whose load was refused.
    void TearDown() override
    {
        for (GOZone* zone : mZones)
            delete zone;
        GOGameObjTestFixture::TearDown();
    }

    // A zone loaded from a record and its points, as the loader reads them.
    GOZone* Loaded(const ZoneFields& fields, const std::vector<Point3>& points, bool* loaded = nullptr)
    {
        GOZone* zone = new GOZone(0);
        // Entered in the list before loading, so that a failed load doesn't leak the zone.
        mZones.push_back(zone);
        const Bytes bytes = ZoneRecord(fields, points);
        FeedChunk(ChunkWriter(0).Raw(bytes), [&](LDChunk& chunk, BUStream& stream) {
            CMChunkGOZone record;
            stream.Read(record.bytes, CMChunkGOZone::kSize);
            // The record has already been read, so the size handed over is what remains for the
            // points. The point count is checked against it.
            const bool ok = zone->Load(record, stream, chunk.GetSize() - CMChunkGOZone::kSize);
            if (loaded)
                *loaded = ok;
        });
        return zone;
    }

    // An L: the square 0..4 with the quarter x > 2, z > 2 cut away.
    GOZone* LShape()
    {
        // The default fields give a height of 2, which the point table below relies on.
        return Loaded(ZoneFields{}, {{0, 0, 0}, {4, 0, 0}, {4, 0, 2}, {2, 0, 2}, {2, 0, 4}, {0, 0, 4}});
    }

    std::vector<GOZone*> mZones;
};

TEST_F(GOZoneTest, PointInZoneTable)
{
    GOZone* zone = LShape();
    Place(zone, 10.0f, 0.0f, 0.0f);
    struct Case {
        const char* what;
        BUVector3 point;
        bool inside;
    };
    // The zone stands at x = 10, so 10 comes off x before comparing with the outline: (13, 1, 3)
    // is local (3, 1, 3), inside the notch. The top face at exactly 2 counts as inside.
    const Case cases[] = {
        {"inside the foot", {11, 1, 1}, true},  {"at the height", {11, 2, 1}, true},
        {"just above", {11, 2.001f, 1}, false}, {"below the floor", {11, -0.01f, 1}, false},
        {"in the notch", {13, 1, 3}, false},    {"in the upright", {11, 1, 3}, true},
        {"far away", {50, 1, 1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zone->IsPointInZone(c.point), c.inside) << c.what;
    // The bounding sphere rejects first: a point on it is outside.
    GOZone* tall = Loaded(ZoneFields{0, 2.0f}, {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}});
    const BUSphere& sphere = tall->localSphere;
    EXPECT_FALSE(tall->IsPointInZone(sphere.mCenter + BUVector3(0, -sphere.mRadius, 0)));
    // A zone without points has no outline, so even its own origin is outside.
    EXPECT_FALSE(Loaded(ZoneFields{}, {})->IsPointInZone(BUVector3(0, 0, 0)));
}

TEST_F(GOZoneTest, NearestPointClampsToTheHeightAndFindsTheOutline)
{
    GOZone* square = Loaded(ZoneFields{0, 2.0f}, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}});
    BUVector3 out;
    // The point is within the outline but above the zone, so just its y is held, from 5 to the
    // height of 2.
    square->GetNearestPoint(BUVector3(2, 5, 2), out);
    EXPECT_NEAR((out - BUVector3(2, 2, 2)).Length(), 0.0f, kEps);
    square->GetNearestPoint(BUVector3(2, 1, 2), out);
    // A point inside comes back exactly as given, hence the comparison without tolerance.
    EXPECT_EQ(out, BUVector3(2, 1, 2));
    // Outside the outline the answer moves to the closest edge, here x = 4, and keeps the height.
    square->GetNearestPoint(BUVector3(7, 1, 2), out);
    EXPECT_NEAR((out - BUVector3(4, 1, 2)).Length(), 0.0f, kEps);

    square->localMatrix.SetIdentity();
    square->localMatrix.SetYawPitchRoll(std::numbers::pi_v<float> * 0.5f, 0.0f, 0.0f);
    square->localMatrix.SetRow(3, BUVector3(0, 10, 0));
    square->UpdateFrame();
    BUVector3 world;
    // The query point and the expected answer are both taken from zone space through the world
    // matrix, so the check holds whichever way the yaw turns.
    square->worldMatrix.TransformPoint(world, BUVector3(7, 1, 2));
    square->GetNearestPoint(world, out);
    BUVector3 expected;
    square->worldMatrix.TransformPoint(expected, BUVector3(4, 1, 2));
    EXPECT_NEAR((out - expected).Length(), 0.0f, kEps);
}

TEST_F(GOZoneTest, AudioValuesAndTheOcclusionMaximum)
{
    ADAudioOcclusionMgr occlusion;
    gpAudioOcclusionMgrPtr = &occlusion;
    struct Case {
        float value;
        float factor;
    };
    // A value of 0 gives a factor of 1 and 10 doubles it. From -100 downwards the factor is 0.
    for (const Case& c : {Case{-100.0f, 0.0f}, Case{-150.0f, 0.0f}, Case{10.0f, 2.0f}, Case{0.0f, 1.0f}}) {
        ZoneFields fields;
        fields.audioValue = c.value;
        EXPECT_NEAR(Loaded(fields, {{0, 0, 0}})->audioFactor, c.factor, kEps) << c.value;
    }
    ZoneFields loud;
    loud.audioDistance = 30.0f;
    Loaded(loud, {{0, 0, 0}});
    // The smaller distance is loaded second, so a manager that kept the latest value instead of
    // the largest would end with 12.
    loud.audioDistance = 12.0f;
    Loaded(loud, {{0, 0, 0}});
    EXPECT_EQ(occlusion.mfZoneDistanceMax, 30.0f);
    // The manager is a local variable, while the zones are deleted later in TearDown, so the
    // global must not go on pointing to it.
    gpAudioOcclusionMgrPtr = nullptr;
}

TEST_F(GOZoneTest, APointCountBeyondTheRecordIsRefused)
{
    ZoneFields fields;
    // The count claims over 500 million points while two are supplied. It has to be refused
    // against the bytes that remain, before any points are stored.
    fields.claimedPointCount = 0x20000000;
    // Starts as true so that the false expected below must come from Load.
    bool loaded = true;
    GOZone* zone = Loaded(fields, {{0, 0, 0}, {1, 0, 0}}, &loaded);
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(zone->points.empty());
}

TEST_F(GOZoneTest, RegistrationQueuesOnceAndHandsTheCubeMapToTheRenderer)
{
    auto graphics = std::make_unique<GRGraphicsMgr>();
    gpGraphicsMgrPtr = graphics.get();
    GOZone* zone = Loaded(ZoneFields{GOZone::kZoneFlagCubeMap}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    zone->GetHandle();
    zone->Register();
    // Registering queues the zone with the manager and sets the pending bit, which stops a second
    // entry.
    EXPECT_EQ(mManager->GetPendingZoneCount(), 1u);
    EXPECT_TRUE(zone->zoneFlags & GOZone::kZoneFlagPendingRegister);
    // A copy made this frame carries the bit and is not queued again.
    std::unique_ptr<GOGameObj> copy(zone->Copy(nullptr, true, 0, nullptr));
    copy->GetHandle();
    copy->Register();
    EXPECT_EQ(mManager->GetPendingZoneCount(), 1u);
    // The copy is unregistered before it is destroyed, so that the renderer is not left holding a
    // pointer to it.
    copy->Unregister(false);
    copy.reset();
    // The copy's slot was cleared; the zone keeps the first.
    EXPECT_EQ(graphics->GetCubeMapZone(0), zone);
    EXPECT_EQ(graphics->GetCubeMapZone(1), nullptr);
    // Unregistering empties the renderer's slot and also clears the pending bit, so the zone could
    // be queued again.
    zone->Unregister(false);
    EXPECT_EQ(graphics->GetCubeMapZone(0), nullptr);
    EXPECT_FALSE(zone->zoneFlags & GOZone::kZoneFlagPendingRegister);
    // Cleared before the graphics manager is destroyed at the end of the test, since TearDown
    // deletes the zone after that.
    gpGraphicsMgrPtr = nullptr;
}

TEST_F(GOZoneTest, CubeMapTablesHashByKeyAndCopiesHoldTheirOwnTextures)
{
    UseResources();
    GOZone* zone = Loaded(ZoneFields{}, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    bool loaded = false;
    FeedChunk(ZoneCubeMapChunk(7, {{1, 0x100}, {14, 0x200}, {2, 0x300}}),
              [&](LDChunk& chunk, BUStream& stream) { loaded = zone->LoadCubeMap(chunk, stream); });
    ASSERT_TRUE(loaded);
    ASSERT_NE(zone->cubeMap, nullptr);
    EXPECT_EQ(zone->cubeMap->firstWord, 7u);
    // Keys 1 and 14 share a bucket; the later one is at its head.
    ASSERT_NE(zone->cubeMap->buckets[1], nullptr);
    EXPECT_EQ(zone->cubeMap->buckets[1]->id, 14);
    EXPECT_EQ(zone->cubeMap->buckets[1]->next->id, 1);
    EXPECT_EQ(zone->cubeMap->buckets[2]->id, 2);

    // Without the textures loaded the entries stay empty; with one in hand
    // every copy takes its own reference.
    zone->ResolveCRC();
    EXPECT_EQ(zone->cubeMap->entries[0].texture, nullptr);
    class Texture : public RZResource {
    public:
        // Made with the same 0x100 as the first entry. Load and Unload do nothing, as the test is
        // about the reference count alone.
        Texture() : RZResource(4, 0x100, false) {}
        void Load(LDChunk&, BUStream&) override {}
        void Unload() override {}
    } texture;
    // One reference for the test itself; the second, taken below, belongs to the table entry that
    // is filled by hand.
    texture.Get();
    zone->cubeMap->entries[0].texture = &texture;
    texture.Get();
    std::unique_ptr<GOGameObj> copy(zone->Copy(nullptr, true, 0, nullptr));
    GOZone& zoneCopy = static_cast<GOZone&>(*copy);
    ASSERT_NE(zoneCopy.cubeMap, nullptr);
    EXPECT_EQ(zoneCopy.cubeMap->entries[0].texture, &texture);
    EXPECT_EQ(zoneCopy.points.size(), 3u);
    // The test, the zone's entry and the copy's entry hold one reference each. Destroying the copy
    // must give back its own and leave 2.
    EXPECT_EQ(texture.GetRefCount(), 3);
    copy.reset();
    EXPECT_EQ(texture.GetRefCount(), 2);
    // The entry is emptied and its reference released by hand, because the texture is a local
    // variable and the zone is deleted after it has gone.
    zone->cubeMap->entries[0].texture = nullptr;
    texture.Release();
    EXPECT_EQ(texture.GetRefCount(), 1);
}

TEST_F(GOZoneTest, CubeMapWithMoreEntriesThanItsPayloadIsRefused)
{
    GOZone* zone = Loaded(ZoneFields{}, {{0, 0, 0}});
    bool loaded = true;
    // The chunk claims 1000 entries but carries one. The load must fail and leave no table behind,
    // not even a partly filled one.
    FeedChunk(ZoneCubeMapChunk(0, {{1, 2}}, 1000),
              [&](LDChunk& chunk, BUStream& stream) { loaded = zone->LoadCubeMap(chunk, stream); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(zone->cubeMap, nullptr);
}

} // namespace

} // namespace GOZoneTest_cpp
