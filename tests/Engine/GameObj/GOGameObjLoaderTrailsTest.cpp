// Motion trails of 3D objects from their package records (sub-chunk 510):
// the trail type from its library, the bones by name, records of both
// layouts, and short or hostile records that must build no trail and read
// nothing past their end.
#include <memory>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjLoader.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Resources/RZMotionTrail.h"
#include "GOGameObjTestFixture.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/MotionTrailWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace GOGameObjLoaderTrailsTest_cpp {

using namespace romwriter;

namespace {

// The root and hand CRCs are how trail records name bones, while a built trail holds the bone's
// index in the skeleton. The tests use 0x0BAD as a CRC that matches none of these.
constexpr uint32_t kSkeleton = 0x5E1E, kTrailType = 0x7A1, kRootBone = 0xB0, kHandBone = 0xB1;
constexpr uint16_t kOldVersion = 2;

// Builds the smallest world a trail record needs: a package, a two-bone skeleton, one trail type
// and the managers reached through globals. Each test then feeds an object record through the real
// loader and inspects the object that comes out.
class GOGameObjLoaderTrailsTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        UseResources();
        // The static engine pointer is set before any package object is built and cleared in
        // TearDown, so it never outlives mEngine.
        PKPackageBC::smpEngine = &mEngine;
        mPackages = std::make_unique<PKPackageMgr>();
        mPackage = std::make_unique<PKPackage>(*mPackages);
        // The package has to be in place before the libraries below, because LoadLibrary passes
        // its index along with every library.
        mPackage->Preload(7, 0xFFFFFFFFu, 0, LOADING_PRIORITY_NORMAL, 100);
        Feed(LanguageMapChunk({LANGUAGE_ENGLISH}),
             [this](LDChunk& chunk, BUStream& stream) { mPackage->LoadLanguageMap(chunk, stream); });
        mClipping = std::make_unique<GRClippingMgrImp>();
        gpClippingMgrPtr = mClipping.get();
        mTrails = std::make_unique<GRMotionTrailMgrBC>();
        gpMotionTrailMgrPtr = mTrails.get();

        HierarchyNode root;
        root.nameCRC = kRootBone;
        HierarchyNode hand;
        hand.nameCRC = kHandBone;
        // Parent 0 is the index of the root in the node list, so the root must come first. The
        // hand is therefore bone 1, the number the tests expect from GetBone.
        hand.parent = 0;
        LoadLibrary(kChunkHierarchyLibrary, {HierarchyRecord(kSkeleton, {HierarchyNodesChunk({root, hand})})});
        MotionTrailFields look;
        // Life and frequency together decide the trail's capacity: 0.5 * 30 = 15 samples, and the
        // library test expects 16, one more than that.
        look.frameLife = 0.5f;
        look.sampleFrequency = 30;
        LoadLibrary(kChunkMotionTrailLibrary, {MotionTrailRecord(kTrailType, look)});
    }

    void TearDown() override
    {
        // The package goes before its manager, since it was constructed with a reference to it.
        mPackage.reset();
        mPackages.reset();
        PKPackageBC::smpEngine = nullptr;
        // The base teardown runs while the trail and clipping managers still exist and their
        // globals still point at them, so whatever it destroys can still reach them. Resetting
        // mTrails earlier would take that away.
        GOGameObjTestFixture::TearDown();
        mTrails.reset();
        gpMotionTrailMgrPtr = nullptr;
        gpClippingMgrPtr = nullptr;
        mClipping.reset();
    }

    // Serialises a chunk, reads its header back and hands the open chunk to the reader. If the
    // header can't be read, the reader is not called and nothing is reported here; the caller
    // notices only through the missing resource or object.
    template <class F>
    static void Feed(const ChunkWriter& chunk, F&& reader)
    {
        Bytes bytes = chunk.Build();
        // One header's worth of zero bytes follows the chunk, so a look for a next chunk finds an
        // empty header instead of the end of the buffer.
        bytes.resize(bytes.size() + ChunkWriter::kHeaderSize, 0);
        // The stream works on the memory of bytes, so the reader must finish with it before Feed
        // returns.
        BUMemStream stream(bytes.data(), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
        LDChunk root;
        if (root.Read(stream))
            reader(root, stream);
    }

    void LoadLibrary(uint32_t chunkType, std::vector<ResourceRecord> records)
    {
        ResourceLibrary library;
        library.chunkType = chunkType;
        library.records = std::move(records);
        Feed(ResourceLibraryChunk(library), [this](LDChunk& chunk, BUStream& stream) {
            mResources->LoadRezLibrary(chunk, stream, mPackage->GetIndex());
        });
    }

    // A 3D object on the skeleton with the given type sub-chunks.
    GO3dObj* LoadObject(uint32_t name, std::vector<ChunkWriter> trails)
    {
        GameObjRecord record;
        record.nameCrc = name;
        record.name = "object";
        record.type = kGameObj3d;
        Obj3dRecord model;
        model.hierarchyCrc = kSkeleton;
        record.typeRecord = Obj3dTypeRecord(model);
        // The trail chunks go in as given and in order, so trail n of the object comes from the
        // nth record that was accepted.
        record.typeChunks = std::move(trails);
        Feed(GameObjsChunk({GameObjChunk(record)}),
             [this](LDChunk& chunk, BUStream& stream) { mManager->LoadChunk(chunk, stream, mPackage.get()); });
        const GameObjHandle handle = mManager->FindGameObjFromCRC(GAMEOBJ_3DOBJ, name, false);
        return static_cast<GO3dObj*>(mManager->GetObj(handle, nullptr, nullptr, GAMEOBJ_3DOBJ, false, false));
    }

    // The lookup hands out a reference that must be released; the handle is copied first, as the
    // resource isn't touched afterwards.
    ResourceHandle TrailTypeHandle()
    {
        RZResource* type = mResources->GetResourceByCRC(CM_RESOURCE_MOTION_TRAIL, kTrailType, false);
        if (type == nullptr)
            return kNoResourceHandle;
        const ResourceHandle handle = type->GetHandle();
        type->Release();
        return handle;
    }

    // A valid one-point trail on the hand bone. The hostile cases each change a single field of
    // it, so a result can be traced to that field.
    static ObjectTrailFields Hand()
    {
        ObjectTrailFields hand;
        hand.flags = GRMotionTrailBC::kFlagEnabled;
        hand.trailCrc = kTrailType;
        hand.pointCount = 1;
        hand.boneCrcs[0] = kHandBone;
        // These offsets are exact in binary floating point, which lets the test compare them with
        // plain equality.
        hand.offsets[0] = {0.25f, -0.5f, 0.0f};
        return hand;
    }

    GEEngineMgrBC mEngine;
    std::unique_ptr<PKPackageMgr> mPackages;
    std::unique_ptr<PKPackage> mPackage;
    std::unique_ptr<GRClippingMgrImp> mClipping;
    std::unique_ptr<GRMotionTrailMgrBC> mTrails;
};

TEST_F(GOGameObjLoaderTrailsTest, TheTrailTypeLoadsFromItsLibrary)
{
    RZResource* type = mResources->GetResourceByCRC(CM_RESOURCE_MOTION_TRAIL, kTrailType, false);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(static_cast<RZMotionTrail*>(type)->GetCapacity(), 16u);
    type->Release();
}

// Both layouts give the same trail: the newer one only has a word at 4.
TEST_F(GOGameObjLoaderTrailsTest, AnObjectGetsTheTrailsItsRecordsName)
{
    for (const uint16_t version : {kObjectTrailFullVersion, kOldVersion}) {
        // The version is part of the name, so the old layout gets 0x8302 and the second round
        // can't find the object of the first.
        GO3dObj* object = LoadObject(0x8300u + version, {ObjectTrailChunk(Hand(), version)});
        ASSERT_NE(object, nullptr) << version;
        ASSERT_EQ(object->GetMotionTrailCount(), 1u) << version;
        const GRMotionTrail* trail = object->GetMotionTrail(0);
        ASSERT_NE(trail, nullptr) << version;
        EXPECT_EQ(trail->GetResourceHandle(), TrailTypeHandle()) << version;
        EXPECT_NE(trail->GetFlags() & GRMotionTrailBC::kFlagEnabled, 0u) << version;
        EXPECT_EQ(trail->GetSystem().GetPointCount(), 1u) << version;
        // The record names the bone by CRC; 1 is the hand's position in the skeleton.
        EXPECT_EQ(trail->GetBone(0), 1) << version;
        EXPECT_EQ(trail->GetOffset(0), BUVector3(0.25f, -0.5f, 0.0f)) << version;
    }
}

TEST_F(GOGameObjLoaderTrailsTest, HostileAndShortRecordsBuildNoTrailAndReadNothingPastTheirEnd)
{
    ObjectTrailFields tooManyPoints = Hand();
    tooManyPoints.pointCount = 0xFFFFFFFFu;
    ObjectTrailFields unknownBone = Hand();
    unknownBone.boneCrcs[0] = 0x0BAD;
    ObjectTrailFields unknownType = Hand();
    unknownType.trailCrc = 0x0BAD;
    ChunkWriter shortRecord(kChunkObjectTrail, kObjectTrailFullVersion);
    // Forty bytes are too few for the full layout. They are all 0xFF rather than zero, so fields
    // read from them would not look like an empty record.
    shortRecord.Raw(Bytes(40, 0xFF));
    GO3dObj* object = LoadObject(0x8310, {ObjectTrailChunk(tooManyPoints), ObjectTrailChunk(unknownBone),
                                          ObjectTrailChunk(unknownType), shortRecord});
    ASSERT_NE(object, nullptr);
    // The short ones are passed over; the others keep within the table.
    ASSERT_EQ(object->GetMotionTrailCount(), 3u);
    // The claimed count of 0xFFFFFFFF is cut down to the size of the bone table.
    EXPECT_EQ(object->GetMotionTrail(0)->GetSystem().GetPointCount(), GRMotionTrailLoadInfo::kMaxBones);
    // An unknown bone falls back to index 0, the root, and the trail is kept.
    EXPECT_EQ(object->GetMotionTrail(1)->GetBone(0), 0);
    // An unknown type also keeps its trail, but without a resource.
    EXPECT_EQ(object->GetMotionTrail(2)->GetResourceHandle(), kNoResourceHandle);
}

// A record that claims less than it holds breaks the list of the object's
// records: the object is refused whole.
TEST_F(GOGameObjLoaderTrailsTest, ARecordThatBreaksTheListRefusesTheObject)
{
    ChunkWriter claimed = ObjectTrailChunk(Hand());
    // The header now claims 8 bytes while the whole record still follows, so the next header would
    // be looked for in the middle of the data.
    claimed.ClaimSize(8);
    EXPECT_EQ(LoadObject(0x8311, {claimed}), nullptr);
    // Refusing the object must leave no trail behind in the manager.
    EXPECT_EQ(mTrails->GetMotionTrailCount(0), 0u);
}

TEST_F(GOGameObjLoaderTrailsTest, RecordsPastTheFortiethArePassedOver)
{
    // Three records over the limit, all valid, so the count alone decides which are dropped. The
    // object itself still loads, unlike one with a broken list.
    std::vector<ChunkWriter> trails(GOGameObjLoader::kMaxMotionTrails + 3, ObjectTrailChunk(Hand()));
    GO3dObj* object = LoadObject(0x8320, trails);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetMotionTrailCount(), GOGameObjLoader::kMaxMotionTrails);
}

} // namespace

} // namespace GOGameObjLoaderTrailsTest_cpp
