/*
 * Tests how PhotoSubjectManager builds and maintains its list of photo subjects from parameter
 * blocks. The fixture makes objects with hand-built blocks and replaces a few entries of the 3D
 * object, physics and resource APIs, so that geometry, bones, primitives and shared blocks come
 * from its own maps. Subjects enter the list through Register(), a package notice sent by Loaded()
 * or a whole record, and the tests compare the result with List(), Listed() and Find(). Objects
 * must exist with their blocks before a registration or notice, since those read them.
 * Registrations may be posted, so Register() flushes.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Gamelogic/BaseGameplay/Manager/PhotoSubjectManager.h"
#include "RewardManagersFixture.h"

namespace PhotoSubjectManagerTest_cpp {

namespace {

using PSM = PhotoSubjectManager;
using Subj = PhotoSubjectBaseData;

constexpr uint32_t kPackage = 7;
constexpr uint32_t kOtherPackage = 8;
// Seven words of four bytes, as SubjectBlock() writes for each frame element.
constexpr uint32_t kFrameSize = 28;
constexpr uint32_t kFrameTypeId = 0xF7A3;
// The seven fixed words of a subject block take 28 bytes; the zone names start behind them.
constexpr uint32_t kFirstExtra = 28;
constexpr ResourceHandle kFirstGeometry = 0x600;
constexpr ResourceHandle kSharedResource = 0x700;
constexpr uint32_t kSharedName = 0x5A4ED;
constexpr uint32_t kBoneName = 0xB0E;
constexpr uint32_t kBoneIndex = 17;
constexpr uint32_t kMissingBone = 0xB0F;

// The second value comes before the first in the block, so valueB stands ahead of valueA here;
// initializers such as {0.5f, 0.6f, 11, 22} set B to 11 and A to 22.
struct FrameValues {
    float ratioX;
    float ratioY;
    uint32_t valueB;
    uint32_t valueA;
};

struct Prim {
    CMColPrimTypes_e shape;
    uint32_t flags;
};

// A subject block: kind, zone names, frame elements, bone hash.
std::vector<uint32_t> SubjectBlock(uint32_t kind, const std::vector<uint32_t>& zones = {},
                                   const std::vector<FrameValues>& frames = {{0.5f, 0.6f, 11, 22}},
                                   uint32_t bone = PSM::kNoName)
{
    // The frame elements follow the zone names: two names of four bytes put the first frame at
    // byte 36.
    const uint32_t framesAt = kFirstExtra + static_cast<uint32_t>(zones.size()) * 4;
    // An array word holds the distance from itself to its first element in the low half and the
    // count in the high half. An empty array is a plain 0.
    const uint32_t zoneArray = zones.empty() ? 0 : (kFirstExtra - PSM::kArgZones) | uint32_t(zones.size()) << 16;
    const uint32_t frameArray = frames.empty() ? 0 : (framesAt - PSM::kArgFrames) | uint32_t(frames.size()) << 16;
    std::vector<uint32_t> words = {0, PSM::kBlockSubject, 1, zoneArray, frameArray, kind, bone};
    // Zones must be appended before frames, or the offsets computed above would point at the wrong
    // data.
    words.insert(words.end(), zones.begin(), zones.end());
    for (const FrameValues& f : frames)
        words.insert(words.end(), {kFrameSize, kFrameTypeId, 1, std::bit_cast<uint32_t>(f.ratioX),
                                   std::bit_cast<uint32_t>(f.ratioY), f.valueB, f.valueA});
    // The size is known only now. A block with one frame and no zones has 14 words, so 56 bytes.
    words[0] = static_cast<uint32_t>(words.size() * 4);
    return words;
}

std::vector<uint32_t> ReferenceBlock(uint32_t name)
{
    return {16, PSM::kBlockReference, 1, name};
}

std::vector<uint32_t> OtherBlock()
{
    return {16, 0x0DDB10C, 1, 0};
}

class PhotoSubjectManagerTest : public RewardManagersFixture {
protected:
    // The functions put into the API tables below capture nothing, so they reach the maps of the
    // running test through this.
    static PhotoSubjectManagerTest* Self() { return static_cast<PhotoSubjectManagerTest*>(Current()); }

    void SetUp() override
    {
        RewardManagersFixture::SetUp();
        mWordCounts[PSM::kMsgAddListener] = 1;
        mWordCounts[PSM::kMsgRemoveListener] = 1;
        // The level manager's recorder, the packages and the API tables must be in place before
        // the manager is created, because it announces itself to the level manager as it starts.
        mhLevels = Recorder(PSM::kLevelManagerName, "levels");
        EnterPackages();
        Install();
        mpManager = Manager("PhotoSubjectManager");
    }

    void TearDown() override
    {
        // The arrays belong to this fixture, not to the objects, so the pointers are taken back
        // before the base fixture tears down.
        for (GOGameObj* object : mWithBlocks)
            object->paramBlocks = nullptr;
        gpAPI3dObj = mpPrevious3dObj;
        gpAPIPhysic = mpPreviousPhysic;
        gpAPIResource = mpPreviousResource;
        RewardManagersFixture::TearDown();
        gpPackageMgrPtr = mpPreviousPackages;
        // Each package was constructed with a reference to the package manager, so the packages go
        // first.
        mPackages.clear();
        mPackageMgr.reset();
    }

    // The two packages of the tests, active, so that a package query walks
    // the manager's lists.
    void EnterPackages()
    {
        mpPreviousPackages = gpPackageMgrPtr;
        mPackageMgr = std::make_unique<PKPackageMgr>();
        for (uint32_t index : {kPackage, kOtherPackage}) {
            mPackages.push_back(std::make_unique<PKPackage>(*mPackageMgr));
            PKPackage& package = *mPackages.back();
            package.Preload(index, kNoGameObjHandle, 0, LOADING_PRIORITY_NORMAL, 0);
            package.ClearState(PKPackage::kStateQueued);
            package.SetState(PKPackage::kStateActive);
            // The manager is given a plain pointer; mPackages keeps the package itself alive.
            mPackageMgr->EnterPackage(index, &package);
        }
        gpPackageMgrPtr = mPackageMgr.get();
    }

    void ResetStatics() override
    {
        RewardManagersFixture::ResetStatics();
        PSM::shPhotoSubjectManager = kNoGameObjHandle;
    }

    void Install()
    {
        mpPrevious3dObj = gpAPI3dObj;
        // The whole table is copied first, so entries not replaced below keep their behaviour.
        m3dObj = *gpAPI3dObj;
        m3dObj.GeometryGet = [](GameObjHandle object, GetObjParams*) -> ResourceHandle {
            auto it = Self()->mGeometryOf.find(object);
            return it != Self()->mGeometryOf.end() ? it->second : kNoResourceHandle;
        };
        m3dObj.FindBoneIndexFromCRC = [](GameObjHandle, GetObjParams*, uint32_t crc) -> uint32_t {
            // Every object has this one bone; any other hash gives the not-found value 0xFFFFFFFF.
            return crc == kBoneName ? kBoneIndex : 0xFFFFFFFFu;
        };
        gpAPI3dObj = &m3dObj;

        mpPreviousPhysic = gpAPIPhysic;
        mPhysic = *gpAPIPhysic;
        mPhysic.ColPrimGetNb = [](GameObjHandle object, GetObjParams*) -> unsigned int {
            // Looking up an unknown object creates an empty list, so it reports no primitives.
            return static_cast<unsigned int>(Self()->mPrims[object].size());
        };
        mPhysic.ColPrimGetShape = [](GameObjHandle object, GetObjParams*, unsigned int i) {
            // at() throws for an index beyond the count, so reading too far cannot pass unnoticed.
            return Self()->mPrims[object].at(i).shape;
        };
        mPhysic.ColPrimCollisionFlagsObjGet = [](GameObjHandle object, GetObjParams*, unsigned int i) -> unsigned int {
            return Self()->mPrims[object].at(i).flags;
        };
        gpAPIPhysic = &mPhysic;

        mpPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            // Only the name kSharedName resolves, and only as a parameter block; any other
            // reference stays unresolved.
            return type == CM_RESOURCE_PARAM_BLOCK && crc == kSharedName ? kSharedResource : kNoResourceHandle;
        };
        mResource.GetParamBlockCount = [](ResourceHandle resource) -> uint32_t {
            return static_cast<uint32_t>(Self()->mResourceBlocks[resource].size());
        };
        mResource.GetParamBlock = [](ResourceHandle resource, uint32_t index) -> GLParamBlock* {
            auto& blocks = Self()->mResourceBlocks[resource];
            return index < blocks.size() ? blocks[index] : nullptr;
        };
        gpAPIResource = &mResource;
    }

    GLParamBlock* Block(const std::vector<uint32_t>& words)
    {
        // The blocks are held by pointer, so their addresses stay the same while mBlocks grows.
        mBlocks.push_back(std::make_unique<GLParamBlock>());
        mBlocks.back()->SetParamBlock(reinterpret_cast<const BaseArgs*>(words.data()));
        return mBlocks.back().get();
    }

    // A 3D object of the package with its own blocks and box primitives.
    GameObjHandle Subject(uint32_t package, const std::vector<std::vector<uint32_t>>& blocks,
                          const std::vector<Prim>& prims = {{COLPRIM_BOX, PSM::kFlagBox1 | PSM::kFlagBox2}},
                          GameObjectTypes_e type = GAMEOBJ_3DOBJ)
    {
        // The count of earlier subjects makes each object's number different: the first is 0x50B0,
        // the next 0x50B1.
        GOGameObj* object = new GOGameObj(0x50B0 + static_cast<uint32_t>(mWithBlocks.size()), type);
        const GameObjHandle handle = object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        object->packageIndex = static_cast<uint16_t>(package);
        mGameObjMgr->Register(object);
        mArrays.push_back(std::make_unique<GLParamBlockArray>());
        GLParamBlockArray& array = *mArrays.back();
        mBlockPointers.push_back(std::make_unique<std::vector<GLParamBlock*>>());
        for (const std::vector<uint32_t>& words : blocks)
            mBlockPointers.back()->push_back(Block(words));
        array.muiCount = static_cast<uint32_t>(blocks.size());
        // A single block is pointed to directly and several through an array of pointers. The
        // array's address is taken only once it is filled, since growth could move it.
        if (blocks.size() == 1)
            array.mpBlock = mBlockPointers.back()->front();
        else if (!blocks.empty())
            array.mppBlocks = mBlockPointers.back()->data();
        object->paramBlocks = &array;
        mWithBlocks.push_back(object);
        mPrims[handle] = prims;
        return handle;
    }

    void GiveGeometry(GameObjHandle object, const std::vector<std::vector<uint32_t>>& blocks)
    {
        // The handle comes from the number of entries so far, so it is computed before this object
        // is added: 0x600, then 0x601.
        const ResourceHandle geometry = kFirstGeometry + static_cast<ResourceHandle>(mGeometryOf.size());
        mGeometryOf[object] = geometry;
        for (const std::vector<uint32_t>& words : blocks)
            mResourceBlocks[geometry].push_back(Block(words));
    }

    GameObjHandle Zone(uint32_t name)
    {
        GOGameObj* object = new GOGameObj(name, GAMEOBJ_ZONE);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(object);
        // Subject blocks name their zones, so the zone must also be entered under its name to be
        // found.
        mGameObjMgr->SetObjectHandle(GAMEOBJ_ZONE, name, object->GetHandle());
        return object->GetHandle();
    }

    void Loaded(uint32_t package) { Send(mpManager, PSM::kMsgLevelLoaded, &package); }

    void Register(GameObjHandle object)
    {
        PSM::RegisterSubjectData(&object);
        FlushAll();
    }

    const PSM::SubjectList& List() const { return As<PSM>(mpManager)->GetList(); }

    std::vector<GameObjHandle> Listed() const
    {
        std::vector<GameObjHandle> handles;
        for (const Subj& record : List())
            handles.push_back(record.mhSubject);
        return handles;
    }

    // The result points into the manager's list and is good only until that list changes.
    const Subj* Find(GameObjHandle subject) const
    {
        for (const Subj& record : List())
            if (record.mhSubject == subject)
                return &record;
        return nullptr;
    }

    GOGameObj* mpManager = nullptr;
    GameObjHandle mhLevels = kNoGameObjHandle;
    API3dObj m3dObj{};
    API3dObj* mpPrevious3dObj = nullptr;
    APIPhysic mPhysic{};
    APIPhysic* mpPreviousPhysic = nullptr;
    APIResource mResource{};
    APIResource* mpPreviousResource = nullptr;
    std::map<GameObjHandle, ResourceHandle> mGeometryOf;
    std::map<ResourceHandle, std::vector<GLParamBlock*>> mResourceBlocks;
    std::map<GameObjHandle, std::vector<Prim>> mPrims;
    std::vector<std::unique_ptr<GLParamBlock>> mBlocks;
    std::vector<std::unique_ptr<GLParamBlockArray>> mArrays;
    std::vector<std::unique_ptr<std::vector<GLParamBlock*>>> mBlockPointers;
    // Objects whose paramBlocks point into mArrays, kept so that TearDown() can clear them.
    std::vector<GOGameObj*> mWithBlocks;
    PKPackageMgr* mpPreviousPackages = nullptr;
    std::unique_ptr<PKPackageMgr> mPackageMgr;
    std::vector<std::unique_ptr<PKPackage>> mPackages;
};

TEST_F(PhotoSubjectManagerTest, ListensToTheLevelManagerWhileItLives)
{
    EXPECT_EQ(PSM::shPhotoSubjectManager, mpManager->GetHandle());
    EXPECT_EQ(GLAPIGameObj::GetGroupId(mpManager->GetHandle(), nullptr), PSM::kGroupId);
    ASSERT_EQ(GotBy("levels").size(), 1u);
    EXPECT_EQ(GotBy("levels")[0].id, PSM::kMsgAddListener);
    // The listener message carries the manager's own handle.
    EXPECT_EQ(GotBy("levels")[0].words, std::vector<uint32_t>{mpManager->GetHandle()});
    Instance(mpManager)->Terminate();
    ASSERT_EQ(GotBy("levels").size(), 2u);
    EXPECT_EQ(GotBy("levels")[1].id, PSM::kMsgRemoveListener);
    EXPECT_EQ(PSM::shPhotoSubjectManager, kNoGameObjHandle);
    // With no manager alive there is no list to give, so callers must expect null.
    EXPECT_EQ(PSM::GetSubjectList(), nullptr);
}

// The frame element's ratios are held to their ranges; not a number reads
// as the upper bound; the values are carried as they are.
TEST_F(PhotoSubjectManagerTest, RatiosAreClampedAndValuesCarried)
{
    struct Case {
        FrameValues frame;
        float ratioX;
        float ratioY;
    };
    // Ratio X is held between 0.3 and 0.8 and ratio Y between 0.3 and 0.9: the first case raises
    // 0.1 to 0.3 and lowers 2.0 to 0.9.
    const Case cases[] = {
        {{0.1f, 2.0f, 1, 2}, 0.3f, 0.9f},
        {{0.5f, 0.6f, 3, 4}, 0.5f, 0.6f},
        {{0.9f, 0.2f, 5, 6}, 0.8f, 0.3f},
        {{std::nanf(""), std::nanf(""), 7, 8}, 0.8f, 0.9f},
    };
    for (const Case& c : cases) {
        const GameObjHandle subject = Subject(kPackage, {SubjectBlock(3, {}, {c.frame})});
        Register(subject);
        const Subj* record = Find(subject);
        // The dereferences below need the record, so a missing one ends the test here.
        ASSERT_NE(record, nullptr);
        EXPECT_FLOAT_EQ(record->mfRatioX, c.ratioX);
        EXPECT_FLOAT_EQ(record->mfRatioY, c.ratioY);
        EXPECT_EQ(record->muiValueB, c.frame.valueB);
        EXPECT_EQ(record->muiValueA, c.frame.valueA);
        EXPECT_EQ(record->muiPackage, kPackage);
        EXPECT_EQ(record->muiKind, 3);
        // SubjectBlock() leaves the bone at kNoName by default, which gives no index and is no
        // reason for refusal.
        EXPECT_EQ(record->muiBone, Subj::kNoIndex);
    }
}

TEST_F(PhotoSubjectManagerTest, ZoneSubjectsNeedOneToFourNamesAndOneZone)
{
    const GameObjHandle a = Zone(0x20A);
    const GameObjHandle b = Zone(0x20B);
    // All five zones exist, so the subject with five names can only be refused for their number.
    Zone(0x20C);
    Zone(0x20D);
    Zone(0x20E);
    const GameObjHandle five = Subject(kPackage, {SubjectBlock(9, {0x20A, 0x20B, 0x20C, 0x20D, 0x20E})});
    // Only the middle name exists. The missing ones are skipped, and the subject is listed with
    // that single zone at index 0.
    const GameObjHandle oneFound = Subject(kPackage, {SubjectBlock(9, {0x999, 0x20B, 0x998})});
    const GameObjHandle noneFound = Subject(kPackage, {SubjectBlock(9, {0x999})});
    const GameObjHandle noNames = Subject(kPackage, {SubjectBlock(9)});
    // This subject has no primitives at all, which shows that kind 9 does without the boxes that
    // kind 3 needs. Its zones keep the order of the block, b before a.
    const GameObjHandle two = Subject(kPackage, {SubjectBlock(9, {0x20B, 0x20A})}, {});
    for (GameObjHandle subject : {five, oneFound, noneFound, noNames, two})
        Register(subject);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{oneFound, two}));
    ASSERT_EQ(Find(oneFound)->mZones.GetCount(), 1u);
    EXPECT_EQ(Find(oneFound)->mZones[0], b);
    ASSERT_EQ(Find(two)->mZones.GetCount(), 2u);
    EXPECT_EQ(Find(two)->mZones[0], b);
    EXPECT_EQ(Find(two)->mZones[1], a);
}

// The last box primitive with each flag; both flags on one primitive give
// it as both boxes; a subject without both is refused.
TEST_F(PhotoSubjectManagerTest, BoxSubjectsTakeTheLastMarkedBoxPrimitives)
{
    const uint32_t both = PSM::kFlagBox1 | PSM::kFlagBox2;
    // The sphere carries both flags but is not a box, so both boxes come from primitive 1.
    const GameObjHandle single = Subject(kPackage, {SubjectBlock(3)}, {{COLPRIM_SPHERE, both}, {COLPRIM_BOX, both}});
    // Primitives 0 and 2 both carry the first flag and the later one wins, so box 1 is 2 and box 2
    // is 1.
    const GameObjHandle split =
        Subject(kPackage, {SubjectBlock(3)},
                {{COLPRIM_BOX, PSM::kFlagBox1}, {COLPRIM_BOX, PSM::kFlagBox2}, {COLPRIM_BOX, PSM::kFlagBox1}});
    const GameObjHandle sphereOnly = Subject(kPackage, {SubjectBlock(3)}, {{COLPRIM_SPHERE, both}});
    const GameObjHandle halfMarked = Subject(kPackage, {SubjectBlock(3)}, {{COLPRIM_BOX, PSM::kFlagBox1}});
    for (GameObjHandle subject : {single, split, sphereOnly, halfMarked})
        Register(subject);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{single, split}));
    EXPECT_EQ(Find(single)->muiBox1, 1);
    EXPECT_EQ(Find(single)->muiBox2, 1);
    EXPECT_EQ(Find(split)->muiBox1, 2);
    EXPECT_EQ(Find(split)->muiBox2, 1);
}

TEST_F(PhotoSubjectManagerTest, BonesEmptyFramesAndReferences)
{
    // This block is reached only through a reference; its kind 5 and value 10 identify it in the
    // record.
    mResourceBlocks[kSharedResource].push_back(Block(SubjectBlock(5, {}, {{0.4f, 0.4f, 9, 10}})));
    const GameObjHandle boned = Subject(kPackage, {SubjectBlock(3, {}, {{0.5f, 0.5f, 0, 0}}, kBoneName)});
    // A named bone that the object lacks gets the whole subject refused, unlike a block that names
    // none.
    const GameObjHandle missingBone = Subject(kPackage, {SubjectBlock(3, {}, {{0.5f, 0.5f, 0, 0}}, kMissingBone)});
    const GameObjHandle noFrame = Subject(kPackage, {SubjectBlock(3, {}, {})});
    // The first block is neither a subject nor a reference, so the scan passes over it and follows
    // the second.
    const GameObjHandle shared = Subject(kPackage, {OtherBlock(), ReferenceBlock(kSharedName)});
    // The second block alone would be accepted, but the unresolved reference ends the scan before
    // it.
    const GameObjHandle unresolved = Subject(kPackage, {ReferenceBlock(0x404), SubjectBlock(3)});
    const GameObjHandle noName = Subject(kPackage, {ReferenceBlock(PSM::kNoName)});
    for (GameObjHandle subject : {boned, missingBone, noFrame, shared, unresolved, noName})
        Register(subject);
    // The first describing block ends the scan, even when it registers
    // nothing.
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{boned, shared}));
    EXPECT_EQ(Find(boned)->muiBone, kBoneIndex);
    EXPECT_EQ(Find(shared)->muiKind, 5);
    EXPECT_EQ(Find(shared)->muiValueA, 10u);
}

// The geometry's block registers first; the object's own block replaces it,
// unless the object's block is refused.
TEST_F(PhotoSubjectManagerTest, ObjectBlocksReplaceGeometryBlocks)
{
    // The last frame value tells the sources apart: 1 is the object's own block, 2 and 3 come from
    // geometries.
    const GameObjHandle both = Subject(kPackage, {SubjectBlock(4, {}, {{0.5f, 0.5f, 0, 1}})});
    GiveGeometry(both, {OtherBlock(), SubjectBlock(6, {}, {{0.5f, 0.5f, 0, 2}})});
    // No zone 0x999 exists, so the object's own block is refused and the geometry's record with
    // value 3 has to survive.
    const GameObjHandle refused = Subject(kPackage, {SubjectBlock(9, {0x999})});
    GiveGeometry(refused, {SubjectBlock(6, {}, {{0.5f, 0.5f, 0, 3}})});
    // Its primitives and geometry would do for a subject, so only the object's type keeps it off
    // the list.
    const GameObjHandle notA3dObject =
        Subject(kPackage, {}, {{COLPRIM_BOX, PSM::kFlagBox1 | PSM::kFlagBox2}}, GAMEOBJ_BASE);
    GiveGeometry(notA3dObject, {SubjectBlock(6)});
    for (GameObjHandle subject : {both, refused, notA3dObject})
        Register(subject);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{both, refused}));
    EXPECT_EQ(Find(both)->muiValueA, 1u);
    EXPECT_EQ(Find(both)->muiKind, 4);
    EXPECT_EQ(Find(refused)->muiValueA, 3u);
}

// A loaded package is rebuilt in object order; an unloaded one loses
// exactly its records.
TEST_F(PhotoSubjectManagerTest, PackageNoticesRebuildAndDrop)
{
    const GameObjHandle first = Subject(kPackage, {SubjectBlock(3)});
    const GameObjHandle other = Subject(kOtherPackage, {SubjectBlock(3)});
    // Belongs to the package but has no describing block, so the rebuild must pass over it.
    const GameObjHandle plain = Subject(kPackage, {OtherBlock()});
    const GameObjHandle second = Subject(kPackage, {SubjectBlock(3)});
    // The package loaded first comes first in the list, although its object was created second.
    Loaded(kOtherPackage);
    Loaded(kPackage);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{other, first, second}));
    (void)plain;

    // A second loaded notice rebuilds the package's records at the end.
    Loaded(kPackage);
    Loaded(kOtherPackage);
    // Reloading kPackage leaves {other, first, second}; reloading the other package then moves its
    // record behind them.
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{first, second, other}));

    // The package to drop is in the first word of the notice.
    uint32_t unloaded[2] = {kPackage, 0};
    Send(mpManager, PSM::kMsgKillLevel, unloaded);
    EXPECT_EQ(Listed(), std::vector<GameObjHandle>{other});
}

// Re-registering a listed object moves it to the end; with 100 listed a
// block registration changes nothing while a whole record replaces.
TEST_F(PhotoSubjectManagerTest, FullListRefusesBlocksButTakesWholeRecords)
{
    const GameObjHandle first = Subject(kPackage, {SubjectBlock(3, {}, {{0.5f, 0.5f, 0, 1}})});
    const GameObjHandle second = Subject(kPackage, {SubjectBlock(3)});
    Register(first);
    Register(second);
    // The old record of first is removed and a new one added at the end, so there is no duplicate.
    Register(first);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{second, first}));

    // Two subjects are already listed, so 98 whole records bring the list to 100.
    for (uint32_t i = 0; Listed().size() < PSM::kMaxSubjects; ++i) {
        Subj record;
        record.mhSubject = 0x9000 + i;
        Send(mpManager, PSM::kMsgAddRecord, &record);
    }
    // With room this would move second to the end; here it has to stay in front, with its old
    // record intact.
    Register(second);
    EXPECT_EQ(Listed().front(), second);
    Subj replacement;
    replacement.mhSubject = second;
    replacement.muiValueA = 77;
    replacement.mZones.muiCount = 12;
    // The subject is already listed, so its old record makes room for the new one and the count
    // stays at 100.
    Send(mpManager, PSM::kMsgAddRecord, &replacement);
    EXPECT_EQ(List().GetCount(), PSM::kMaxSubjects);
    EXPECT_EQ(Listed().back(), second);
    EXPECT_EQ(List()[PSM::kMaxSubjects - 1].muiValueA, 77u);
    // The 12 zones claimed by the record are held to the capacity.
    EXPECT_EQ(List()[PSM::kMaxSubjects - 1].mZones.muiCount, Subj::kMaxZones);

    Subj extra;
    extra.mhSubject = 0x8888;
    // A subject not yet listed frees no place, so even a whole record is refused.
    Send(mpManager, PSM::kMsgAddRecord, &extra);
    EXPECT_EQ(Find(0x8888), nullptr);
}

// Removal by subject, sent at once in the frame's single-threaded part and
// posted while objects are being built.
TEST_F(PhotoSubjectManagerTest, UnregisterRemovesTheSubject)
{
    const GameObjHandle first = Subject(kPackage, {SubjectBlock(3)});
    const GameObjHandle second = Subject(kPackage, {SubjectBlock(3)});
    const GameObjHandle third = Subject(kPackage, {SubjectBlock(3)});
    Loaded(kPackage);
    GameObjHandle handle = second;
    PSM::UnregisterSubjectData(&handle);
    EXPECT_EQ(Listed(), (std::vector<GameObjHandle>{first, third}));

    handle = 0x4321;
    // A handle that is not listed must leave the two remaining records alone.
    PSM::UnregisterSubjectData(&handle);
    EXPECT_EQ(List().GetCount(), 2u);

    // From an object's constructor the removal waits for the flush.
    TestLogic::sOnConstruct = [first](TestLogic&) {
        GameObjHandle gone = first;
        PSM::UnregisterSubjectData(&gone);
    };
    // Creating the recorder runs the hook above during construction, so the removal is posted, not
    // carried out.
    Recorder(0xC0457, "constructed");
    // The hook is static and would otherwise run again for later objects.
    TestLogic::sOnConstruct = nullptr;
    EXPECT_EQ(List().GetCount(), 2u);
    FlushAll();
    EXPECT_EQ(Listed(), std::vector<GameObjHandle>{third});
}

TEST_F(PhotoSubjectManagerTest, SubjectListDropsKilledSubjects)
{
    const GameObjHandle enemy = Subject(kPackage, {SubjectBlock(3)});
    const GameObjHandle statue = Subject(kPackage, {SubjectBlock(3)});
    Loaded(kPackage);
    // The kill alone is not what the test relies on: the list is read after GetSubjectList(),
    // which drops subjects that are no longer alive.
    GLAPIGameObj::Kill(enemy, nullptr);
    const PSM::SubjectList* list = PSM::GetSubjectList();
    // The returned pointer is the manager's own list, not a copy, so the removal shows in Listed()
    // too.
    ASSERT_EQ(list, &List());
    EXPECT_EQ(Listed(), std::vector<GameObjHandle>{statue});
}

} // namespace

} // namespace PhotoSubjectManagerTest_cpp
