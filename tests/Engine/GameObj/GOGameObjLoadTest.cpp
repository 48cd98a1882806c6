// Game objects built from game-object chunks written by the package writer:
// plain objects, logic, physics, parent info, language masks, and broken
// or hostile records that must build nothing and read nothing past the end.
#include <cfloat>
#include <memory>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgrBC.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/GameObj/GODeactivableItem.h"
#include "Engine/GameObj/GOGraph.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GOZone.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSShape.h"
#include "Engine/Resources/RZRefResourceArray.h"
#include "Engine/Resources/RZRefResourceArrayRef.h"
#include "Engine/Resources/RZResource.h"
#include "GOGameObjTestFixture.h"
#include "support/writer/ColVolumeWriter.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ModelWriter.h"
#include "support/writer/PackageWriter.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace GOGameObjLoadTest_cpp {

using namespace romwriter;

namespace {

// Gives a logic record that differs from the default only in the name of its code.
GameObjLogic LogicNamed(uint32_t codeNameCrc)
{
    GameObjLogic logic;
    logic.codeNameCrc = codeNameCrc;
    return logic;
}

constexpr uint32_t kLogicCodeName = 0xC0DE0001u;

// Runs the loader on chunks made in memory. Records are turned into bytes, Feed opens them as a
// stream, and Load passes them to the game-object manager with the current package. Tests then
// look at the result through Objects, which shows what the package lists, and Named, which shows
// what was registered by name.
class GOGameObjLoadTest : public GOGameObjTestFixture {
protected:
    // A fresh package 7 with one language slot (English): its language mask is 1.
    void NewPackage()
    {
        // Also used as a reset between cases. Assigning the new package destroys the previous one
        // with its objects, which is what lets a test compare the free handle count afterwards.
        // The language map has to be loaded before any object, since header masks are tested
        // against it.
        mPackage = std::make_unique<PKPackage>(*mPackages);
        mPackage->Preload(7, 0xFFFFFFFFu, 0, LOADING_PRIORITY_NORMAL, 100);
        Feed(LanguageMapChunk({LANGUAGE_ENGLISH}),
             [this](LDChunk& chunk, BUStream& stream) { mPackage->LoadLanguageMap(chunk, stream); });
    }

    void SetUp() override
    {
        // The order matters: the resource manager must exist before the logic library is loaded
        // into it, and the package manager before the package, which is built on a reference to
        // it.
        GOGameObjTestFixture::SetUp();
        UseResources();
        PKPackageBC::smpEngine = &mEngine;
        mPackages = std::make_unique<PKPackageMgr>();
        NewPackage();
        // The package's logic code, found by name by the objects' logic records.
        ResourceLibrary library;
        library.chunkType = kChunkLogicCodeLibrary;
        library.records = {LogicCodeRecord(kLogicCodeName, "LoadTestLogic")};
        Feed(ResourceLibraryChunk(library), [this](LDChunk& chunk, BUStream& stream) {
            mResources->LoadRezLibrary(chunk, stream, mPackage->GetIndex());
        });
        // Only the handle is kept, for comparing with the one a loaded logic instance gets. The
        // reference from the lookup is given back at once, so the test does not hold the resource.
        RZResource* code = mResources->GetResourceByCRC(CM_RESOURCE_LOGIC_CODE, kLogicCodeName, false);
        ASSERT_NE(code, nullptr);
        mhLogicCode = code->GetHandle();
        code->Release();
    }

    void TearDown() override
    {
        // Undone in reverse: the package goes before the manager it refers to, and both go while
        // the engine pointer and the base fixture's managers are still set. The parameter-block
        // pointer is cleared because one test points it at an object of its own.
        mPackage.reset();
        mPackages.reset();
        PKPackageBC::smpEngine = nullptr;
        GOGameObjTestFixture::TearDown();
        gpParamBlockMgrPtr = nullptr;
    }

    template <class F>
    static void Feed(const ChunkWriter& chunk, F&& reader)
    {
        // A chunk after the one read, as in a package file.
        Bytes bytes = chunk.Build();
        bytes.resize(bytes.size() + ChunkWriter::kHeaderSize, 0);
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned>(bytes.size()), BUStream::kAccRead);
        LDChunk root;
        // If the root header cannot be read, the reader is not called and nothing is reported
        // here, so a test notices it only through its missing objects.
        if (root.Read(stream))
            reader(root, stream);
    }

    void Load(const std::vector<ChunkWriter>& objects)
    {
        // The records are wrapped in one game-objects chunk, so they load in the order given and
        // parent links among them can be resolved together.
        Feed(GameObjsChunk(objects),
             [this](LDChunk& chunk, BUStream& stream) { mManager->LoadChunk(chunk, stream, mPackage.get()); });
    }

    std::vector<GOGameObj*> Objects() const
    {
        std::vector<GOGameObj*> objects;
        // Follows the package's own list in order. An object that went to the manager's list
        // instead does not appear here.
        for (GOGameObj* object = mPackage->GetFirstObject(); object; object = object->listNext)
            objects.push_back(object);
        return objects;
    }

    GOGameObj* Named(uint32_t nameCrc)
    {
        // Goes from name to handle to object, so it also proves that the name was registered.
        // Tests expect null from it for an object that was refused.
        const GameObjHandle handle = mManager->FindGameObjFromCRC(GAMEOBJ_ALL, nameCrc, false);
        return mManager->GetObj(handle, nullptr, nullptr, GAMEOBJ_ALL, false, false);
    }

    // The smallest valid record: a name and the writer's defaults. Tests change one aspect of it
    // at a time.
    static GameObjRecord Plain(uint32_t nameCrc)
    {
        GameObjRecord record;
        record.nameCrc = nameCrc;
        record.name = "object";
        return record;
    }

    ResourceHandle mhLogicCode = kNoResourceHandle;
    GEEngineMgrBC mEngine;
    std::unique_ptr<PKPackageMgr> mPackages;
    // Declared after the package manager, so it is destroyed first even if TearDown did not reset
    // it.
    std::unique_ptr<PKPackage> mPackage;
};

TEST_F(GOGameObjLoadTest, PlainObjectGetsItsNameTransformActivityAndPackage)
{
    GameObjRecord record = Plain(0x1111);
    // The matrix is stored row by row, so elements 12 and 13 are m[3][0] and m[3][1], the x and y
    // of the translation.
    record.matrix[12] = 3.0f;
    record.matrix[13] = -2.0f;
    record.logicDistance = 40.0f;
    GameObjRecord inactive = Plain(0x2222);
    // Without flags the object is still built and named. It just does not become active and gets
    // no deactivable item.
    inactive.flags = 0;
    Load({GameObjChunk(record), GameObjChunk(inactive)});

    ASSERT_EQ(Objects().size(), 2u);
    GOGameObj* object = Named(0x1111);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->type, GAMEOBJ_BASE);
    EXPECT_EQ(object->packageIndex, 7);
    EXPECT_EQ(object->registeredNameCrc, 0x1111u);
    EXPECT_EQ(object->worldMatrix.m[3][0], 3.0f);
    EXPECT_EQ(object->worldMatrix.m[3][1], -2.0f);
    EXPECT_TRUE(object->IsActive());
    // During loading the package lists the object, so the manager's own list must not hold it too.
    EXPECT_FALSE(object->flags & GOGameObj::kFlagInGOMgrList);
    GODeactivableDistances distances;
    object->GetDeactivableDistances(distances);
    EXPECT_EQ(distances.logic, 40.0f);
    // The record sets only the logic distance. A distance that was not given reads as FLT_MAX,
    // meaning no limit.
    EXPECT_EQ(distances.physics, FLT_MAX);
    GOGameObj* other = Named(0x2222);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->flags & GOGameObj::kFlagActive);
    EXPECT_EQ(other->deactivableItem, nullptr);
}

TEST_F(GOGameObjLoadTest, HeaderMaskThatMissesThePackageLeavesNoObjectHandleOrName)
{
    // Taken before loading, so a handle that was reserved for the object and not given back would
    // show as a lower count at the end.
    const unsigned freeHandles = GOGameObjMgrBC::sHandles.GetFreeCount();
    GameObjRecord record = Plain(0x3333);
    // The package's mask is 1, and 0x2 & 0x1 is 0, so the object is meant for another language and
    // is passed over.
    record.languageMask = 0x2;
    Load({GameObjChunk(record)});

    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(mManager->FindGameObjFromCRC(GAMEOBJ_ALL, 0x3333, false), GOGameObj::kNoHandle);
    EXPECT_EQ(GOGameObjMgrBC::sHandles.GetFreeCount(), freeHandles);
}

TEST_F(GOGameObjLoadTest, LogicRecordGivesTheObjectAnInstanceWithItsCodeAndCurves)
{
    GameObjRecord record = Plain(0x4444);
    GameObjLogic logic;
    logic.codeNameCrc = kLogicCodeName;
    // A tag that differs from the curve's own, to show that loading replaces it with
    // UpdateFrequencyCurve::kTag instead of keeping what the record says.
    logic.curves[0].tag = 0x12345678;
    // Three pairs of distance and delay, then the cut-off. The middle distance is therefore the
    // third value, 20, and a cut-off of 0 is read as none, FLT_MAX.
    logic.curves[0].values = {5.0f, 0.1f, 20.0f, 0.2f, 60.0f, 0.3f, 0.0f};
    record.logic = logic;
    Load({GameObjChunk(record)});

    GOGameObj* object = Named(0x4444);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->logicInstances, nullptr);
    // The instance points back at its object and is the only one in its list. Its code handle must
    // be the one SetUp found by name.
    EXPECT_EQ(object->logicInstances->mpOwner, object);
    EXPECT_EQ(object->logicInstances->mpNextInstance, nullptr);
    EXPECT_EQ(object->logicInstances->mhCode, mhLogicCode);
    EXPECT_NE(mhLogicCode, kNoResourceHandle);
    UpdateFrequencyParams params;
    object->GetUpdateFrequencyParams(params);
    EXPECT_EQ(params.curves[0].tag, UpdateFrequencyCurve::kTag);
    EXPECT_EQ(params.curves[0].middleDistance, 20.0f);
    EXPECT_EQ(params.curves[0].cutOffDistance, FLT_MAX);
    // The package's post-load pass constructs the logic of every object.
    EXPECT_EQ(mLogic.Count("Constructor"), 1u);
}

TEST_F(GOGameObjLoadTest, PhysicsRecordVersionsGiveBodyDistancesAndDeactivationDistance)
{
    struct Case {
        uint16_t version;
        float distanceA;
        float distanceB;
        float deactivation;
        float wantA;
        float wantB;
        float wantPhysics;
    };
    // Later versions read more fields. Version 1 takes only distance A, so B stays at FLT_MAX;
    // version 2 adds B, and version 3 the deactivation distance. Values that set no limit become
    // FLT_MAX, as with A = -1 in the second row and a deactivation distance of 0 in the last.
    const Case cases[] = {
        {1, 12.0f, 0.0f, 30.0f, 12.0f, FLT_MAX, FLT_MAX},
        {2, -1.0f, 7.0f, 30.0f, FLT_MAX, 7.0f, FLT_MAX},
        {3, 4.0f, 5.0f, 30.0f, 4.0f, 5.0f, 30.0f},
        {3, 4.0f, 5.0f, 0.0f, 4.0f, 5.0f, FLT_MAX},
    };
    uint32_t name = 0x5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The objects of all four cases stay in the same package, so each needs its own name or
        // Named could find an earlier one.
        GameObjRecord record = Plain(++name);
        GameObjPhysic physic;
        physic.version = c.version;
        physic.flags = 0x2 | 0x8;
        physic.distanceA = c.distanceA;
        physic.distanceB = c.distanceB;
        physic.deactivationDistance = c.deactivation;
        record.physic = physic;
        Load({GameObjChunk(record)});
        GOGameObj* object = Named(name);
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->physicBody, nullptr);
        EXPECT_EQ(object->physicBody->GetOwner(), object);
        // The record's 0x2 | 0x8 is 0xA. Masking with it allows the body to carry further flags of
        // its own.
        EXPECT_EQ(object->physicBody->muiPhysicFlags & 0xAu, 0xAu) << "the record's flags are the physics flags";
        EXPECT_EQ(object->physicBody->muiInertiaCount, 1u);
        EXPECT_EQ(object->physicBody->mafDistances[0], c.wantA);
        EXPECT_EQ(object->physicBody->mafDistances[1], c.wantB);
        GODeactivableDistances distances;
        object->GetDeactivableDistances(distances);
        EXPECT_EQ(distances.physics, c.wantPhysics);
    }
}

TEST_F(GOGameObjLoadTest, CollisionVolumesAreBuiltFromEntriesAndTheWholeData)
{
    GameObjRecord record = Plain(0x6001);
    // The object's x position must reach the origin of the body's collision model.
    record.matrix[12] = 1.0f;
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = 4;
    // Names and values are kept in entry order, so the second entry is found at index 1.
    physic.collisionEntries = {{0xAAAA, 1}, {0xBBBB, 2}};
    // Longer than the 2048 bytes a fixed buffer would hold: kept whole.
    physic.collisionData.assign(3000, 0x5A);
    record.physic = physic;
    Load({GameObjChunk(record)});

    GOGameObj* object = Named(0x6001);
    ASSERT_NE(object, nullptr);
    const PSRigidBodyGO& body = *object->physicBody;
    EXPECT_EQ(body.muiVolumeCount, 2u);
    EXPECT_EQ(body.muiVolumeVersion, 4u);
    ASSERT_EQ(body.mVolumeNames.size(), 2u);
    EXPECT_EQ(body.mVolumeNames[1].hash, 0xBBBBu);
    EXPECT_EQ(body.mVolumeNames[1].value, 2u);
    EXPECT_EQ(body.mVolumeData.size(), 3000u);
    EXPECT_EQ(body.mafColModelOrigin[0], 1.0f);
    EXPECT_EQ(body.mafColModelOrigin[3], 3.0f);
    // Only a lower bound is checked, since loading may reset the transform more than once.
    EXPECT_GE(body.muiResetTransformCount, 1u);
}

// The record's flags reach the physics flags, so a record asking for
// rotational inertia gives the body an inertia tensor once the volumes
// give it their mass (the disabled one carries none).
TEST_F(GOGameObjLoadTest, BodyTakesTheMassOfItsVolumesAndTheInertiaItsRecordAsksFor)
{
    struct Case {
        uint32_t flags;
        bool inertia;
    };
    const Case cases[] = {{0x2, true}, {0x0, false}};
    uint32_t name = 0x6200;
    for (const Case& c : cases) {
        std::vector<ColVolume> volumes(3);
        // All three volumes are given a mass of 2 first; the changes below make the second a box
        // and the third a disabled volume of mass 50.
        for (ColVolume& volume : volumes) {
            volume.hasMass = true;
            volume.mass = 2.0f;
        }
        volumes[1].kind = kShapeBox;
        volumes[1].values = {0.5f, 1.0f, 1.5f};
        volumes[2].primFlags = 0;
        volumes[2].mass = 50.0f;
        GameObjRecord record = Plain(++name);
        GameObjPhysic physic;
        physic.flags = c.flags;
        physic.hasCollision = true;
        physic.collisionVersion = 4;
        physic.collisionEntries = {{0xAAAA, 0}, {0xBBBB, 1}, {0xCCCC, 2}};
        physic.collisionData = ColVolumeData(volumes);
        record.physic = physic;
        Load({GameObjChunk(record)});

        const PSRigidBodyGO& body = *Named(name)->physicBody;
        // Two enabled volumes of 2 give 4, and the inverse is 1 / 4 = 0.25. Had the disabled one
        // counted, the mass would be 54.
        EXPECT_FLOAT_EQ(body.mfMass, 4.0f) << c.flags;
        EXPECT_FLOAT_EQ(body.mfInverseMass, 0.25f) << c.flags;
        EXPECT_FALSE(body.IsStatic()) << c.flags;
        // The mass is the same in both cases. Only flag 0x2 decides whether the inverse inertia is
        // filled in or left at zero.
        EXPECT_EQ(body.mInvLocalInertia.m[0][0] > 0.0f, c.inertia) << c.flags;
    }
}

TEST_F(GOGameObjLoadTest, CollisionVolumesBuildTheBodysModelAndAnInstanceBuildsItsOwn)
{
    std::vector<ColVolume> volumes(2);
    volumes[1].kind = kShapeBox;
    volumes[1].values = {0.5f, 1.0f, 1.5f};
    volumes[1].collisionMask = 0x2;
    const Bytes data = ColVolumeData(volumes);
    GameObjRecord source = Plain(0x6101);
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionVersion = 4;
    physic.collisionEntries = {{0xAAAA, 0}, {0xBBBB, 1}};
    physic.collisionData = data;
    source.physic = physic;
    // This record has no physics of its own. Its body and volumes can only come from the source,
    // which stands before it in the chunk.
    GameObjRecord copy = Plain(0x6102);
    copy.instanceSourceCrc = 0x6101;
    Load({GameObjChunk(source), GameObjChunk(copy)});

    // Used for the source and the instance alike. A failed ASSERT inside leaves only this lambda,
    // not the test.
    const auto expectModel = [](const GOGameObj* object) {
        ASSERT_NE(object, nullptr);
        ASSERT_NE(object->physicBody, nullptr);
        const PSColModelBC* model = object->physicBody->mpColModel;
        // The pointer must lead to the body's own model. An instance that pointed at its source's
        // model would fail here.
        ASSERT_EQ(model, &object->physicBody->mColModel);
        ASSERT_EQ(model->GetCount(), 2u);
        EXPECT_EQ(model->GetPrim(0)->shape->GetKind(), COLPRIM_SPHERE);
        EXPECT_EQ(model->GetPrim(1)->shape->GetKind(), COLPRIM_BOX);
        EXPECT_EQ(model->GetPrim(1)->collisionMask, 0x2u);
        EXPECT_EQ(model->FindColPrimIndexFromCRC(0xBBBB), 1);
        EXPECT_NE(model->GetStorageSize(), 0u);
    };
    const GOGameObj* made = Named(0x6102);
    expectModel(Named(0x6101));
    expectModel(made);
    // Equal contents are not enough: separate storage keeps one body's model usable whatever
    // happens to the other's.
    EXPECT_NE(made->physicBody->mpColModel->GetStorage(), Named(0x6101)->physicBody->mpColModel->GetStorage());
}

TEST_F(GOGameObjLoadTest, ParentInfoAttachesChildrenToParentsOfTheChunk)
{
    GameObjRecord child = Plain(0x7002);
    child.parentCrc = 0x7001;
    child.matrix[12] = 1.0f;
    GameObjRecord parent = Plain(0x7001);
    parent.matrix[13] = 5.0f;
    GameObjRecord orphan = Plain(0x7003);
    orphan.parentCrc = 0x7999;
    // The child stands before its parent, so the link cannot be made while the child is being
    // read. It is noted in the package's table and resolved once the chunk's objects exist.
    Load({GameObjChunk(child), GameObjChunk(parent), GameObjChunk(orphan)});

    GOGameObj* parentObject = Named(0x7001);
    GOGameObj* childObject = Named(0x7002);
    ASSERT_NE(childObject, nullptr);
    EXPECT_EQ(childObject->parent, parentObject);
    // The child's offset of 1 along x and the parent's 5 along y add up, which shows that the
    // world matrix was recomputed when the link was made.
    EXPECT_EQ(childObject->worldMatrix.m[3][0], 1.0f);
    EXPECT_EQ(childObject->worldMatrix.m[3][1], 5.0f);
    // The orphan's parent is nowhere to be found. It stays a root, and its entry is dropped with
    // the others, so the table ends empty.
    EXPECT_EQ(Named(0x7003)->parent, nullptr);
    EXPECT_EQ(mPackage->GetParentInfoCount(), 0u);
}

// A 3D parent named by the child's record takes it at the named bone when
// its hierarchy has that bone, and directly otherwise.
TEST_F(GOGameObjLoadTest, ParentInfoHangsChildrenFromBonesOfA3dParent)
{
    BUMatrix bone;
    bone.SetIdentity();
    bone.m[0][0] = 0.0f; // a quarter turn about z, then a move along x
    bone.m[0][1] = 1.0f;
    bone.m[1][0] = -1.0f;
    bone.m[1][1] = 0.0f;
    bone.SetRow(3, BUVector3(10.0f, 0.0f, 0.0f));
    // Both bones get the same matrix. The child is expected at index 1, so its parentBone and not
    // its position tells which bone was chosen.
    GOGameObj* parent = Boned({bone, bone});
    // This parent does not come from a chunk, so its name has to be registered by hand before the
    // children can find it.
    mManager->SetObjectHandle(GAMEOBJ_3DOBJ, 0x7101, parent->handle);

    GameObjRecord atBone = Plain(0x7102);
    atBone.parentCrc = 0x7101;
    atBone.parentBoneCrc = 0xB1;
    atBone.matrix[12] = 1.0f;
    GameObjRecord unknownBone = Plain(0x7103);
    unknownBone.parentCrc = 0x7101;
    unknownBone.parentBoneCrc = 0xBAD;
    Load({GameObjChunk(atBone), GameObjChunk(unknownBone)});

    GOGameObj* child = Named(0x7102);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, parent);
    EXPECT_EQ(child->parentBone, 1u);
    // (1, 0, 0) turned to (0, 1, 0), then moved: local applies first.
    EXPECT_FLOAT_EQ(child->worldMatrix.m[3][0], 10.0f);
    EXPECT_FLOAT_EQ(child->worldMatrix.m[3][1], 1.0f);
    GOGameObj* direct = Named(0x7103);
    EXPECT_EQ(direct->parent, parent);
    // With no such bone the link still succeeds, but to the object itself: the child then follows
    // the parent's world matrix instead of a bone's.
    EXPECT_EQ(direct->parentBone, GOGameObj::kNoBone);
    EXPECT_EQ(direct->parentMatrix, &parent->worldMatrix);
    EXPECT_EQ(mPackage->GetParentInfoCount(), 0u);
}

TEST_F(GOGameObjLoadTest, ParentInfoRefusesNoParentAndAFullTable)
{
    // Both 0 and 0xFFFFFFFF mean that there is no parent. They are refused without using up an
    // entry.
    EXPECT_FALSE(mPackage->AddParentInfoForGO(0x10001, 0, 0xFFFFFFFFu));
    EXPECT_FALSE(mPackage->AddParentInfoForGO(0x10001, 0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_EQ(mPackage->GetParentInfoCount(), 0u);
    for (unsigned i = 0; i < PKPackageBC::kParentInfoCapacity; ++i)
        ASSERT_TRUE(mPackage->AddParentInfoForGO(0x10001, 0x1234, 0xFFFFFFFFu));
    // One entry past the capacity is refused and the count stays where it was.
    EXPECT_FALSE(mPackage->AddParentInfoForGO(0x10001, 0x1234, 0xFFFFFFFFu));
    EXPECT_EQ(mPackage->GetParentInfoCount(), PKPackageBC::kParentInfoCapacity);
    // Processing empties the table even though no object is named 0x1234, so links that cannot be
    // made do not pile up for the next chunk.
    mPackage->ProcessParentInfoForGO();
    EXPECT_EQ(mPackage->GetParentInfoCount(), 0u);
}

TEST_F(GOGameObjLoadTest, InstanceSourceIsCopiedWithItsLogic)
{
    GameObjRecord source = Plain(0x8001);
    source.logic = LogicNamed(kLogicCodeName);
    GameObjRecord copy = Plain(0x8002);
    copy.instanceSourceCrc = 0x8001;
    // The instance names different logic in its own record, so a copy that used this record
    // instead of the source's logic could be told apart.
    copy.logic = LogicNamed(0x999);
    Load({GameObjChunk(source), GameObjChunk(copy)});

    GOGameObj* made = Named(0x8002);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->sourceHandle, Named(0x8001)->handle);
    EXPECT_EQ(made->nameCrc, 0x8002u);
    // The copy keeps the instance copied from its source; the record's goes.
    ASSERT_NE(made->logicInstances, nullptr);
    // One instance only: keeping both the copied and the recorded logic would run two on the same
    // object. The Copy count shows that it came from the source.
    EXPECT_EQ(made->logicInstances->mpNextInstance, nullptr);
    EXPECT_EQ(mLogic.Count("Copy"), 1u);
}

TEST_F(GOGameObjLoadTest, ParamBlocksAfterReferencesAreLoaded)
{
    // A static initialised by a comma expression, so the two pools are set up once per process
    // even if the test is repeated.
    static const bool pools = (GLParamBlock::StaticInit(), GLParamBlockArray::StaticInit(), true);
    (void)pools;
    // Static, so it outlives the objects that use it. TearDown clears the global pointer after the
    // package is gone.
    static GLParamBlockMgr blocks;
    gpParamBlockMgrPtr = &blocks;
    GameObjRecord record = Plain(0x9001);
    // An empty reference array, so the loader has to step past it to reach the parameter blocks
    // that follow.
    record.references = ChunkWriter(kChunkRefArray).U32(0);
    record.paramBlocks = ParamBlockArrayChunk(1, {ParamBlockChunk(0x77, ArgsRecordWriter(0x55).U32(9).Build())});
    Load({GameObjChunk(record)});

    GOGameObj* object = Named(0x9001);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->paramBlocks, nullptr);
    EXPECT_EQ(object->paramBlocks->GetCount(), 1u);
}

// The references are read with the object's own name (naming itself reads
// as none); an object refused whole takes its references along, and the
// next object reads only its own.
TEST_F(GOGameObjLoadTest, ReferencesAreReadIntoTheObjectAndSkippedWithARefusedOne)
{
    constexpr uint32_t kHeightMap = 35;
    constexpr uint32_t kGameObj = 265;
    GameObjRecord holder = Plain(0x9101);
    // Each reference is a pair of type and name, so four words make two records. The second names
    // the object itself and must read back as kNone, which keeps an object from referring to
    // itself.
    holder.references = ChunkWriter(kChunkRefArray).U32(kHeightMap).U32(0x77).U32(kGameObj).U32(0x9101);
    GameObjRecord refused = Plain(0x9102);
    // Type 300 is not a known object type, so the whole object is refused, including the reference
    // to 0x88 that comes after its data.
    refused.type = 300;
    refused.references = ChunkWriter(kChunkRefArray).U32(kHeightMap).U32(0x88);
    GameObjRecord after = Plain(0x9103);
    Load({GameObjChunk(holder), GameObjChunk(refused), GameObjChunk(after)});

    ASSERT_EQ(Objects().size(), 2u);
    GOGameObj* object = Named(0x9101);
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->usedResources, nullptr);
    RZRefResourceArray& refs = object->usedResources->GetArray();
    ASSERT_EQ(refs.GetCount(), 2u);
    EXPECT_EQ(refs.GetRecord(0).muiType, kHeightMap);
    EXPECT_EQ(refs.GetRecord(0).muiCRC, 0x77u);
    EXPECT_EQ(refs.GetRecord(1).muiType, kGameObj);
    EXPECT_EQ(refs.GetRecord(1).muiCRC, RZRefResource::kNone);
    EXPECT_EQ(Named(0x9102), nullptr);
    GOGameObj* next = Named(0x9103);
    ASSERT_NE(next, nullptr);
    // A leftover of the refused object's references would show up here, since this object has none
    // of its own.
    EXPECT_EQ(next->usedResources, nullptr);
}

// Broken object chunks build nothing (not even a handle or a name) and leave
// the objects around them alone.
TEST_F(GOGameObjLoadTest, MalformedObjectsAreRefusedWhole)
{
    struct Case {
        const char* what;
        GameObjRecord record;
    };
    std::vector<Case> cases;
    GameObjRecord unknownType = Plain(0xB001);
    unknownType.type = 300;
    unknownType.logic = LogicNamed(kLogicCodeName);
    cases.push_back({"type 300", unknownType});
    GameObjRecord cutZone = Plain(0xB002);
    cutZone.type = 262;
    // Twenty bytes are too few for a zone record, so the type is known but its data is cut.
    cutZone.typeRecord.assign(20, 0);
    cases.push_back({"cut zone record", cutZone});
    GameObjRecord noInfo = Plain(0xB003);
    // Without its info sub-chunk the object cannot be built, even though physics and parameter
    // blocks follow.
    noInfo.hasInfo = false;
    noInfo.physic = GameObjPhysic{};
    noInfo.paramBlocks = ParamBlockArrayChunk(1, {});
    cases.push_back({"no 511", noInfo});
    GameObjRecord lyingCount = Plain(0xB004);
    GameObjPhysic lying;
    lying.hasCollision = true;
    lying.collisionEntries = {{1, 2}};
    // The payload holds one entry. This count is chosen to overflow: 0x20000001 x 8 is
    // 0x100000008, which is 8 in 32 bits, so a size computed without care would seem to fit.
    lying.claimedCollisionCount = 0x20000001;
    lyingCount.physic = lying;
    cases.push_back({"collision count beyond the payload", lyingCount});
    GameObjRecord shortBody = Plain(0xB005);
    // This record supplies only the name and the case. Its chunk is replaced in the loop by one
    // written by hand, because the writer always makes a body that matches its version.
    GameObjPhysic v1;
    v1.version = 2;
    shortBody.physic = v1;
    cases.push_back({"v2 record read as v1", shortBody});

    const unsigned freeHandles = GOGameObjMgrBC::sHandles.GetFreeCount();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good object follows each broken one, to prove that the reader finds the next chunk
        // again.
        std::vector<ChunkWriter> objects{GameObjChunk(c.record), GameObjChunk(Plain(0xC000))};
        if (std::string(c.what) == "v2 record read as v1") {
            // The body sub-chunk claims version 1 but holds 12 bytes.
            GameObjRecord record = c.record;
            record.physic.reset();
            // The second argument is the version. Three words follow, 12 bytes, which does not fit
            // the layout version 1 announces.
            ChunkWriter body(0, 1);
            body.U32(0).F32(1.0f).F32(2.0f);
            ChunkWriter physic(kChunkObjPhysic);
            physic.Sub(body);
            ChunkWriter data(0);
            data.Sub(GameObjInfoChunk(record)).Sub(physic);
            ChunkWriter object(0);
            object.Sub(ResourceHeaderChunk(record.nameCrc, 1, "short")).Sub(data);
            objects[0] = object;
        }
        Load(objects);
        EXPECT_EQ(mManager->FindGameObjFromCRC(GAMEOBJ_ALL, c.record.nameCrc, false), GOGameObj::kNoHandle);
        ASSERT_EQ(Objects().size(), 1u);
        EXPECT_EQ(Objects()[0]->nameCrc, 0xC000u);
        // Drops the good object as well, so the handle count can return to its starting value and
        // the next case begins with an empty package.
        NewPackage();
        EXPECT_EQ(GOGameObjMgrBC::sHandles.GetFreeCount(), freeHandles);
    }
}

// An object chunk cut at every 4-byte boundary of its payload: its
// sub-chunks then claim more than there is. Nothing is built and nothing
// is read past the end (AddressSanitizer watches the reads).
TEST_F(GOGameObjLoadTest, TruncatedObjectChunkBuildsNothing)
{
    GameObjRecord record = Plain(0xD001);
    record.logic = LogicNamed(kLogicCodeName);
    GameObjPhysic physic;
    physic.hasCollision = true;
    physic.collisionEntries = {{1, 2}};
    physic.collisionData.assign(8, 1);
    record.physic = physic;
    const ChunkWriter whole = GameObjChunk(record);
    // Cutting only the payload keeps the outer size honest, so the damage is always found inside
    // the object and not by the list that holds it.
    const Bytes& payload = whole.Payload();
    const unsigned freeHandles = GOGameObjMgrBC::sHandles.GetFreeCount();
    // The loop stops before the full size, so no round contains the whole object. The first, with
    // 0 bytes, is an object chunk without any sub-chunk.
    for (size_t cut = 0; cut < payload.size(); cut += 4) {
        SCOPED_TRACE(cut);
        ChunkWriter object(0);
        object.Raw(Bytes(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(cut)));
        Load({object});
        EXPECT_TRUE(Objects().empty());
        EXPECT_EQ(GOGameObjMgrBC::sHandles.GetFreeCount(), freeHandles);
    }
}

} // namespace

namespace {

// A sub-chunk that claims 64 bytes more than it holds.
ChunkWriter Overrun(uint32_t type)
{
    ChunkWriter chunk(type);
    // One word is 4 bytes and 68 are claimed, hence the 64 that are not there.
    chunk.U32(0);
    chunk.ClaimSize(68);
    return chunk;
}

} // namespace

// An object whose own size is right but one of whose sub-chunks claims more
// than its parent holds, at each level of the object chunk: that object is
// passed over alone, leaving neither handle nor name, and the next object
// still loads.
TEST_F(GOGameObjLoadTest, SubChunkOverrunPassesOverItsObjectAlone)
{
    constexpr uint32_t kBroken = 0xB0B0;
    constexpr uint32_t kNext = 0xB0B1;
    const GameObjRecord record = Plain(kBroken);
    // The mask has all bits set, so the language test cannot be what passes the object over.
    const ChunkWriter header = ResourceHeaderChunk(kBroken, 0xFFFFFFFFu, "broken");
    const ChunkWriter info = GameObjInfoChunk(record);
    struct Case {
        const char* what;
        ChunkWriter data;
        std::vector<ChunkWriter> trailing;
    };
    GameObjPhysic physic;
    // Each of these is a valid sub-chunk with an overrun appended to its list, so the reader gets
    // through good data before it meets the bad size.
    ChunkWriter infoWithOverrun = info;
    infoWithOverrun.Sub(Overrun(510));
    ChunkWriter logicWithOverrun = GameObjLogicChunk(LogicNamed(kLogicCodeName));
    logicWithOverrun.Sub(Overrun(3201));
    ChunkWriter physicWithOverrun = GameObjPhysicChunk(physic);
    physicWithOverrun.Sub(Overrun(0));
    std::vector<Case> cases;
    // The cases go from the object's data list down into info, logic and physics. In the last one
    // the data is intact and the overrun comes after it, when the object has already been read.
    cases.push_back({"data chunk list", ChunkWriter(0).Sub(info).Sub(Overrun(kChunkObjLogic)), {}});
    cases.push_back({"object info list", ChunkWriter(0).Sub(infoWithOverrun), {}});
    cases.push_back({"logic list", ChunkWriter(0).Sub(info).Sub(logicWithOverrun), {}});
    cases.push_back({"physics list", ChunkWriter(0).Sub(info).Sub(physicWithOverrun), {}});
    cases.push_back({"after the object data", ChunkWriter(0).Sub(info), {Overrun(kChunkRefArray)}});
    const unsigned freeHandles = GOGameObjMgrBC::sHandles.GetFreeCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkWriter object(0);
        object.Sub(header).Sub(c.data);
        // Siblings of the data chunk, added after it in the object's own list.
        for (const ChunkWriter& sub : c.trailing)
            object.Sub(sub);
        Load({object, GameObjChunk(Plain(kNext))});
        EXPECT_EQ(mManager->FindGameObjFromCRC(GAMEOBJ_ALL, kBroken, false), GOGameObj::kNoHandle);
        const std::vector<GOGameObj*> loaded = Objects();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0]->nameCrc, kNext);
        NewPackage();
        EXPECT_EQ(GOGameObjMgrBC::sHandles.GetFreeCount(), freeHandles);
    }
}

// A parameter-block array whose block list breaks gives no array at all,
// not the blocks read before the break.
TEST_F(GOGameObjLoadTest, BrokenParamBlockArrayLoadsNoBlocks)
{
    GameObjRecord record = Plain(0xB1B1);
    // The array announces two blocks and holds one good one, with the broken one next. Keeping the
    // first would leave the array with fewer blocks than it says.
    ChunkWriter array = ParamBlockArrayChunk(2, {ParamBlockChunk(0x78, ArgsRecordWriter(0x55).U32(9).Build())});
    array.Sub(Overrun(0));
    record.paramBlocks = array;
    Load({GameObjChunk(record)});
    GOGameObj* object = Named(0xB1B1);
    // Unlike the overruns that refuse a whole object, this one costs only the parameter blocks:
    // the object still loads.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->paramBlocks, nullptr);
}

// Lights, cameras, zones, splines and graphs built from their records and
// type sub-chunks.
TEST_F(GOGameObjLoadTest, TypedObjectsLoadTheirRecordsAndSubChunks)
{
    GameObjRecord light = Plain(0x7001);
    light.type = kGameObjLight;
    // The numbers before the values are byte offsets into the light record; the one at 32 must
    // come out as the range.
    light.typeRecord = LightRecordWriter().U32(0, 0x10).F32(32, 7.0f).F32(28, 1.0f).Build();
    GameObjRecord camera = Plain(0x7002);
    camera.type = kGameObjCamera;
    camera.typeRecord = CameraRecord(0, 0.5f, 40.0f, 1.0f, 1);
    GameObjRecord zone = Plain(0x7003);
    zone.type = kGameObjZone;
    // The three points go into the type record, while the cube map comes as a sub-chunk of its
    // own, so the zone is filled from two places.
    zone.typeRecord = ZoneRecord(ZoneFields{}, {{0, 0, 0}, {2, 0, 0}, {0, 0, 2}});
    zone.typeChunks = {ZoneCubeMapChunk(1, {{3, 0xAB}})};
    GameObjRecord spline = Plain(0x7004);
    spline.type = kGameObjSpline;
    spline.typeRecord = SplineRecord(false, 1, 2);
    // The two nodes are 4 apart and their other points coincide with them, so the curve is a
    // straight line of length 4. One segment sampled twice gives three samples with the end point.
    spline.typeChunks = {SplineNodesChunk(
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, std::nullopt}, {{4, 0, 0}, {4, 0, 0}, {4, 0, 0}, std::nullopt}})};
    GameObjRecord graph = Plain(0x7005);
    graph.type = kGameObjGraph;
    GraphNodeRecord node;
    node.nameCrc = 0x99;
    graph.typeChunks = {GraphChunk({node}, {}, {})};
    Load({GameObjChunk(light), GameObjChunk(camera), GameObjChunk(zone), GameObjChunk(spline), GameObjChunk(graph)});

    ASSERT_EQ(Objects().size(), 5u);
    GOGameObj* loadedLight = Named(0x7001);
    ASSERT_NE(loadedLight, nullptr);
    // The type is asserted before the cast, which would otherwise read the range from an object of
    // another class.
    ASSERT_EQ(loadedLight->type, GAMEOBJ_LIGHT);
    EXPECT_EQ(static_cast<GOLight*>(loadedLight)->range, 7.0f);
    GOGameObj* loadedCamera = Named(0x7002);
    ASSERT_NE(loadedCamera, nullptr);
    EXPECT_EQ(static_cast<GOCamera*>(loadedCamera)->farClip, 40.0f);
    EXPECT_EQ(static_cast<GOCamera*>(loadedCamera)->screen, 1);
    GOGameObj* loadedZone = Named(0x7003);
    ASSERT_NE(loadedZone, nullptr);
    EXPECT_EQ(static_cast<GOZone*>(loadedZone)->points.size(), 3u);
    ASSERT_NE(static_cast<GOZone*>(loadedZone)->cubeMap, nullptr);
    GOGameObj* loadedSpline = Named(0x7004);
    ASSERT_NE(loadedSpline, nullptr);
    EXPECT_EQ(static_cast<GOSpline*>(loadedSpline)->samples.size(), 3u);
    EXPECT_NEAR(static_cast<GOSpline*>(loadedSpline)->length, 4.0f, 1e-4f);
    GOGameObj* loadedGraph = Named(0x7005);
    ASSERT_NE(loadedGraph, nullptr);
    // The node is found by its name and, being the only one, has index 0.
    EXPECT_EQ(static_cast<GOGraph*>(loadedGraph)->FindNodeIndexFromCRC(0x99), 0);
}

// A cut record or a count the data cannot hold passes over its object alone.
TEST_F(GOGameObjLoadTest, CutOrLyingTypeRecordsAreRefusedWhole)
{
    constexpr uint32_t kBroken = 0xBAD7;
    constexpr uint32_t kNext = 0x600D;
    struct Case {
        const char* what;
        uint32_t type;
        Bytes record;
        std::vector<ChunkWriter> chunks;
    };
    ZoneFields lying;
    // The record claims 1000 points and is written with just one, so trusting the count would read
    // far past its end.
    lying.claimedPointCount = 1000;
    ChunkWriter cutNode(kChunkSplineNodes);
    // A node chunk with a single float, far short of the three points a node needs.
    cutNode.Sub(ChunkWriter(0).Sub(ChunkWriter(0).F32(1.0f)));
    const std::vector<Case> cases = {
        {"short light", kGameObjLight, Bytes(100, 0), {}},
        {"short camera", kGameObjCamera, Bytes(12, 0), {}},
        {"short zone", kGameObjZone, Bytes(20, 0), {}},
        {"zone points beyond its record", kGameObjZone, ZoneRecord(lying, {{0, 0, 0}}), {}},
        {"lying cube map", kGameObjZone, ZoneRecord(ZoneFields{}, {{0, 0, 0}}), {ZoneCubeMapChunk(0, {{1, 2}}, 500)}},
        {"cut spline node", kGameObjSpline, SplineRecord(false, 1, 1), {cutNode}},
        {"graph with a lying block count", kGameObjGraph, {}, {GraphChunk({}, {}, {}, 0x10000000)}},
        {"unknown type", 300, {}, {}},
    };
    const unsigned freeHandles = GOGameObjMgrBC::sHandles.GetFreeCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObjRecord broken = Plain(kBroken);
        broken.type = c.type;
        broken.typeRecord = c.record;
        broken.typeChunks = c.chunks;
        Load({GameObjChunk(broken), GameObjChunk(Plain(kNext))});
        EXPECT_EQ(mManager->FindGameObjFromCRC(GAMEOBJ_ALL, kBroken, false), GOGameObj::kNoHandle);
        const std::vector<GOGameObj*> loaded = Objects();
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0]->nameCrc, kNext);
        // Passing over a bad object is not a failure of the package, which goes on loading the
        // rest.
        EXPECT_FALSE(mPackage->HasCreationFailed());
        NewPackage();
        EXPECT_EQ(GOGameObjMgrBC::sHandles.GetFreeCount(), freeHandles);
    }
}

TEST_F(GOGameObjLoadTest, DynamicSplinesGoToTheLoadingPackageOrTheManager)
{
    BSplinePoint points[2];
    // The first point keeps its default place, and the expected length of 3 is the distance
    // between the two.
    points[1].position = BUVector3(3, 0, 0);
    BSplineDefinition definition;
    definition.points = points;
    definition.pointCount = 2;
    definition.samplesPerSegment = 2;
    // The global pointer is borrowed for the calls below and put back before the first ASSERT, so
    // a failure that ends the test early cannot leave it pointing at this fixture's manager.
    PKPackageMgr* const previous = gpPackageMgrPtr;
    gpPackageMgrPtr = mPackages.get();
    // No package is entered under 4000, so no spline is made.
    EXPECT_EQ(mManager->CreateDynamicGOSpline(definition, 4000), nullptr);
    // The package is entered just for this call and taken out again, since the fixture and not the
    // manager's table owns it.
    mPackages->EnterPackage(7, mPackage.get());
    GOSpline* spline = mManager->CreateDynamicGOSpline(definition, 7);
    mPackages->EnterPackage(7, nullptr);
    gpPackageMgrPtr = previous;
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->nameCrc, 0u);
    EXPECT_EQ(spline->packageIndex, 7);
    EXPECT_NEAR(spline->length, 3.0f, 1e-4f);
    // A spline made this way is ready for use but not active.
    EXPECT_TRUE(spline->flags & GOGameObj::kFlagInitialised);
    EXPECT_FALSE(spline->flags & GOGameObj::kFlagActive);
    // Which list holds the spline depends on the package: while it is loading the spline joins the
    // end of the package's list, otherwise the manager's. The test accepts either but demands that
    // the flag agrees.
    const bool listed = (spline->flags & GOGameObj::kFlagInGOMgrList) != 0;
    EXPECT_EQ(listed, !mPackage->IsLoading());
    if (listed) {
        EXPECT_EQ(mManager->GetFirstObj(GAMEOBJ_SPLINE), spline);
    } else {
        ASSERT_FALSE(Objects().empty());
        EXPECT_EQ(Objects().back(), spline);
    }
}

TEST_F(GOGameObjLoadTest, A3dObjectGetsItsSkeletonAndItsInstanceSharesIt)
{
    HierarchyNode root;
    root.nameCRC = 0xB0;
    HierarchyNode tip;
    tip.nameCRC = 0xB1;
    // The tip hangs from node 0, the root, so 0xB1 is bone 1, the index expected for the shadow
    // bone below.
    tip.parent = 0;
    ResourceLibrary library;
    library.chunkType = kChunkHierarchyLibrary;
    library.records = {HierarchyRecord(0x5E1E, {HierarchyNodesChunk({root, tip})})};
    // The skeleton must be in the resource manager before the objects load, as the 3D record names
    // it only by its hash.
    Feed(ResourceLibraryChunk(library),
         [this](LDChunk& chunk, BUStream& stream) { mResources->LoadRezLibrary(chunk, stream, mPackage->GetIndex()); });

    GameObjRecord source = Plain(0x8301);
    source.type = kGameObj3d;
    Obj3dRecord model;
    model.hierarchyCrc = 0x5E1E;
    model.shadowBoneCrc = 0xB1;
    model.loadFlags = 0x1000;
    model.lodOverrides = {1.0f, 2.0f, 3.0f, 4.0f};
    source.typeRecord = Obj3dTypeRecord(model);
    GameObjRecord instance = Plain(0x8302);
    instance.type = kGameObj3d;
    instance.instanceSourceCrc = 0x8301;
    // A default record that names no skeleton, so whatever the instance shows must come from its
    // source.
    instance.typeRecord = Obj3dTypeRecord(Obj3dRecord{});
    GameObjRecord shortRecord = Plain(0x8303);
    shortRecord.type = kGameObj3d;
    // A hundred bytes are too few for a 3D record, so this third object is refused while the two
    // before it stay.
    shortRecord.typeRecord = Bytes(100, 0);
    Load({GameObjChunk(source), GameObjChunk(instance), GameObjChunk(shortRecord)});

    auto* made = static_cast<GO3dObj*>(Named(0x8301));
    auto* copy = static_cast<GO3dObj*>(Named(0x8302));
    ASSERT_NE(made, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Named(0x8303), nullptr) << "a short type record builds nothing";
    EXPECT_EQ(made->GetBoneCount(), 2u);
    EXPECT_EQ(made->ownSourceInfo->shadowParams.bone, 1u);
    EXPECT_EQ(made->ownSourceInfo->lodDistanceOverrides[3], 4.0f);
    // The record names no shadow texture, so the handle is the empty one and the untextured flags
    // must be set to match.
    EXPECT_EQ(made->ownSourceInfo->shadowParams.textureHandle, kNoResourceHandle);
    EXPECT_NE(made->ownSourceInfo->shadowParams.flags & GOShadowSourceParams::kFlagsUntextured, 0u);
    EXPECT_TRUE(copy->IsInstance());
    // The instance points at the source object and is counted once in the source info.
    EXPECT_EQ(copy->instanceSource, made);
    EXPECT_EQ(made->ownSourceInfo->instanceCount, 1);
}

} // namespace GOGameObjLoadTest_cpp
