// The graphics manager's registries of the world: active environment maps,
// sky domes, haloed objects with the test of which a camera sees, and the
// environment's 3D texts.
#include <deque>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/GRCubeMapInfos.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"
#include "GraphicsMessagesFixture.h"

namespace GRGraphicsMgrRegistriesTest_cpp {

namespace {

// Holds the objects and resources that the tests register with the manager, so that the
// registries' pointers stay valid until TearDown. Everything made through Resource and Object is
// released there, and tests need not free it themselves.
class GRGraphicsMgrRegistriesTest : public GraphicsMessagesTest {
protected:
    void TearDown() override
    {
        // Persistent maps go too: entries hold references on textures that are destroyed a few
        // lines below.
        gpGraphicsMgrPtr->ClearActiveEnvMap(true);
        for (GO3dObj* object : mObjects3d) {
            // The entry may be an element of VisibleHaloTest's mEntries, which the object does not
            // own, so the link is cut before the delete.
            object->clipSphere.mpEntry = nullptr;
            delete object;
        }
        mObjects3d.clear();
        mTextures.clear();
        mGeometries.clear();
        GraphicsMessagesTest::TearDown();
    }

    // A texture (or a geometry) with a handle, held by the test.
    RZResource* Resource(bool texture = true)
    {
        // The cast gives both branches the common type RZResource*; pointers to the two different
        // classes could not be combined in one conditional.
        RZResource* r = texture ? static_cast<RZResource*>(&mTextures.emplace_back(std::make_unique<Held<RZTexture>>())->r)
                                : &mGeometries.emplace_back(std::make_unique<Held<RZGeometry>>())->r;
        r->SetHandle(RZResourceMgrBC::TakeHandle(r));
        // This is the test's own reference. It makes 1 the count of a resource that no registry
        // uses, the base for every count expected below.
        r->Get();
        return r;
    }

    // Makes an object that TearDown deletes. It starts fully active, so a test that needs an
    // inactive one has to clear a flag.
    GO3dObj* Object()
    {
        GO3dObj* object = new GO3dObj(0);
        mObjects3d.push_back(object);
        object->GetHandle();
        object->flags |= GOGameObj::kFlagsFullyActive;
        return object;
    }

    // Made with the global allocator: the resource classes have pools of their own.
    template <class T>
    struct Held {
        T r{0};
    };
    // Kept in order of creation, which lets a test find the object it added n-th by index.
    std::vector<GO3dObj*> mObjects3d;
    // The vector may move its pointers when it grows, but not the resources themselves, so what
    // Resource returned stays valid.
    std::vector<std::unique_ptr<Held<RZTexture>>> mTextures;
    std::vector<std::unique_ptr<Held<RZGeometry>>> mGeometries;
};

// Fills a record without taking a reference on the texture; the counts in the tests rise only
// through the manager's entries.
GRCubeMapInfos Record(uint16_t id, uint16_t flags, RZResource* texture)
{
    GRCubeMapInfos record;
    record.id = id;
    record.flags = flags;
    record.texture = texture;
    return record;
}

TEST_F(GRGraphicsMgrRegistriesTest, AnExistingIdChangesOnlyItsTextureAndKeepsItsFirstFlags)
{
    RZResource* first = Resource();
    RZResource* second = Resource();
    // Ids 1 and 14 share a bucket.
    GRCubeMapInfos records[] = {Record(1, GRCubeMapInfos::kFlagPersistent, first), Record(14, 0, first)};
    gpGraphicsMgrPtr->SetActiveEnvMap(2, records);
    // One reference is the test's own and each of the two entries holds another.
    EXPECT_EQ(first->GetRefCount(), 3);
    GRCubeMapInfos again[] = {Record(1, 0, second), Record(14, GRCubeMapInfos::kFlagPersistent, nullptr)};
    // The second call swaps the flags of both ids as well as the textures, but only the textures
    // may change: id 1 stays persistent and id 14 stays without flags.
    gpGraphicsMgrPtr->SetActiveEnvMap(2, again);

    EXPECT_EQ(gpGraphicsMgrPtr->GetActiveEnvMapCount(), 2u);
    const GRCubeMapInfos* one = gpGraphicsMgrPtr->FindActiveEnvMap(1);
    const GRCubeMapInfos* fourteen = gpGraphicsMgrPtr->FindActiveEnvMap(14);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(fourteen, nullptr);
    EXPECT_EQ(one->texture, second);
    EXPECT_EQ(one->flags, GRCubeMapInfos::kFlagPersistent);
    EXPECT_EQ(fourteen->texture, nullptr);
    EXPECT_EQ(fourteen->flags, 0);
    EXPECT_EQ(first->GetRefCount(), 1) << "both old references released";
    EXPECT_EQ(second->GetRefCount(), 2);
    // 27 continues the step of 13 from 1 to 14 but was never set, so the lookup must find nothing
    // although other entries exist.
    EXPECT_EQ(gpGraphicsMgrPtr->FindActiveEnvMap(27), nullptr);
}

TEST_F(GRGraphicsMgrRegistriesTest, ClearingKeepsPersistentMapsUnlessAllGoAndGivesEntriesBack)
{
    RZResource* texture = Resource();
    GRCubeMapInfos records[] = {Record(3, 0, texture), Record(16, 0, texture), Record(5, 0, texture)};
    gpGraphicsMgrPtr->SetActiveEnvMap(3, records);
    // An entry made through this call is persistent, which is why 29 alone survives the first
    // clearing.
    gpGraphicsMgrPtr->SetEnvMapTexture(29, texture->GetHandle());
    // Read once all four entries exist, so the pool must fall by three at the first clearing and
    // by the fourth at the second.
    const unsigned live = GRCubeMapInfos::sPool.GetLive();

    gpGraphicsMgrPtr->ClearActiveEnvMap(false);
    EXPECT_EQ(gpGraphicsMgrPtr->GetActiveEnvMapCount(), 1u);
    ASSERT_NE(gpGraphicsMgrPtr->FindActiveEnvMap(29), nullptr);
    EXPECT_EQ(gpGraphicsMgrPtr->FindActiveEnvMap(3), nullptr);
    EXPECT_EQ(gpGraphicsMgrPtr->FindActiveEnvMap(16), nullptr);
    EXPECT_EQ(GRCubeMapInfos::sPool.GetLive(), live - 3);
    // Left are the test's reference and that of entry 29.
    EXPECT_EQ(texture->GetRefCount(), 2);

    gpGraphicsMgrPtr->ClearActiveEnvMap(true);
    EXPECT_EQ(gpGraphicsMgrPtr->GetActiveEnvMapCount(), 0u);
    EXPECT_EQ(GRCubeMapInfos::sPool.GetLive(), live - 4);
    EXPECT_EQ(texture->GetRefCount(), 1);
}

TEST_F(GRGraphicsMgrRegistriesTest, EnvMapTexturesMustBeTextures)
{
    RZResource* texture = Resource();
    RZResource* other = Resource(false);
    // The first handle belongs to a geometry and the second to no resource made here. Neither may
    // create an entry or take a reference.
    gpGraphicsMgrPtr->SetEnvMapTexture(7, other->GetHandle());
    gpGraphicsMgrPtr->SetEnvMapTexture(8, 0x7FFF0001u);
    EXPECT_EQ(gpGraphicsMgrPtr->GetActiveEnvMapCount(), 0u);
    EXPECT_EQ(other->GetRefCount(), 1);

    gpGraphicsMgrPtr->SetEnvMapTexture(7, texture->GetHandle());
    // Unlike a handle that is refused, the "no resource" handle does create an entry, one with a
    // null texture.
    gpGraphicsMgrPtr->SetEnvMapTexture(9, kNoResourceHandle);
    EXPECT_EQ(gpGraphicsMgrPtr->FindActiveEnvMap(7)->texture, texture);
    EXPECT_EQ(texture->GetRefCount(), 2);
    ASSERT_NE(gpGraphicsMgrPtr->FindActiveEnvMap(9), nullptr);
    EXPECT_EQ(gpGraphicsMgrPtr->FindActiveEnvMap(9)->texture, nullptr);
    EXPECT_EQ(gpGraphicsMgrPtr->FindActiveEnvMap(9)->flags, GRCubeMapInfos::kFlagPersistent);
}

// Collects the handles in table order, so that a test can compare membership and order in one
// step.
std::vector<GameObjHandle> Domes()
{
    std::vector<GameObjHandle> out;
    for (uint32_t i = 0; i < gpGraphicsMgrPtr->GetDomeCount(); ++i)
        out.push_back(gpGraphicsMgrPtr->GetDome(i).handle);
    return out;
}

TEST_F(GRGraphicsMgrRegistriesTest, DomesKeepPriorityOrderWithEqualPrioritiesAfterEarlierOnes)
{
    GO3dObj* a = Object();
    GO3dObj* b = Object();
    GO3dObj* c = Object();
    // The offset is there to be overridden: adding the dome must leave its world position at zero
    // and not at (4, 5, 6).
    a->localMatrix.SetRow(3, BUVector3(4, 5, 6));
    gpGraphicsMgrPtr->AddDome(a->GetHandle(), 5);
    gpGraphicsMgrPtr->AddDome(b->GetHandle(), 1);
    gpGraphicsMgrPtr->AddDome(c->GetHandle(), 5);
    EXPECT_EQ(Domes(), (std::vector<GameObjHandle>{b->GetHandle(), a->GetHandle(), c->GetHandle()}));
    EXPECT_EQ(a->worldMatrix.GetRow(3), BUVector3(0, 0, 0)) << "a dome sits at the world origin";

    // Read as a signed number this priority would be -1 and put the dome first; unsigned it is the
    // largest and puts it last.
    gpGraphicsMgrPtr->AddDome(b->GetHandle(), 0xFFFFFFFFu);
    EXPECT_EQ(Domes(), (std::vector<GameObjHandle>{a->GetHandle(), c->GetHandle(), b->GetHandle()}))
        << "re-adding moves the dome; priorities compare unsigned";
    gpGraphicsMgrPtr->RemoveDomeWithHandle(c->GetHandle());
    // No dome has this handle, so only the removal of c may show in the table.
    gpGraphicsMgrPtr->RemoveDomeWithHandle(0x1234);
    EXPECT_EQ(Domes(), (std::vector<GameObjHandle>{a->GetHandle(), b->GetHandle()}));
    gpGraphicsMgrPtr->AddDome(kNoGameObjHandle, 0);
    EXPECT_EQ(gpGraphicsMgrPtr->GetDomeCount(), 2u) << "a handle that does not resolve changes nothing";
}

TEST_F(GRGraphicsMgrRegistriesTest, TheDomeTableHoldsSixteenAndDropsDomesWhoseObjectsAreGone)
{
    std::vector<GO3dObj*> domes;
    // Fills the table with priorities 0 to 15, so each dome's index is also its priority.
    for (unsigned i = 0; i < GRGraphicsMgr::kDomeSlots; ++i) {
        domes.push_back(Object());
        gpGraphicsMgrPtr->AddDome(domes.back()->GetHandle(), i);
    }
    GO3dObj* extra = Object();
    // Priority 3 would belong in the middle of the table, yet a full table must neither take it
    // nor push out the last dome.
    gpGraphicsMgrPtr->AddDome(extra->GetHandle(), 3);
    EXPECT_EQ(gpGraphicsMgrPtr->GetDomeCount(), 16u) << "a 17th dome is refused";
    EXPECT_EQ(Domes().back(), domes.back()->GetHandle());

    // The dome's old place is given up before the new one is needed, so the count stays at 16.
    gpGraphicsMgrPtr->AddDome(domes[2]->GetHandle(), 100);
    EXPECT_EQ(Domes().back(), domes[2]->GetHandle()) << "a present dome moves even with a full table";
    EXPECT_EQ(gpGraphicsMgrPtr->GetDomeCount(), 16u);

    // A dome whose object is gone is dropped even when the add is refused.
    GOGameObjMgrBC::ReleaseGameObjectHandle(domes[0]->GetHandle());
    GOGameObjMgrBC::ReleaseGameObjectHandle(domes[1]->GetHandle());
    GO3dObj* late = Object();
    gpGraphicsMgrPtr->AddDome(late->GetHandle(), 1);
    // Sixteen less the two released domes plus the new one makes 15. The lowest priority left is
    // 3, so the new dome with 1 comes first.
    EXPECT_EQ(gpGraphicsMgrPtr->GetDomeCount(), 15u);
    EXPECT_EQ(Domes()[0], late->GetHandle()) << "before every remaining dome";
}

TEST_F(GRGraphicsMgrRegistriesTest, RemovingAHaloedObjectMovesTheLastIntoItsPlace)
{
    GO3dObj* objects[4] = {Object(), Object(), Object(), Object()};
    for (GO3dObj* object : objects)
        gpGraphicsMgrPtr->AddHaloedObj(object);
    gpGraphicsMgrPtr->AddHaloedObj(objects[1]);
    EXPECT_EQ(gpGraphicsMgrPtr->GetHaloedObjCount(), 4u) << "an object already on the list is not added again";
    // The list {0, 1, 2, 3} becomes {3, 1, 2}: the last object fills the gap and the others keep
    // their index. Order is therefore not preserved, unlike in the dome table.
    gpGraphicsMgrPtr->RemoveHaloedObj(objects[0]);
    EXPECT_EQ(gpGraphicsMgrPtr->GetHaloedObjCount(), 3u);
    EXPECT_EQ(gpGraphicsMgrPtr->GetHaloedObj(0), objects[3]);
    EXPECT_EQ(gpGraphicsMgrPtr->GetHaloedObj(1), objects[1]);
    // The flag follows membership: cleared on the object taken off and still set on the one that
    // was only moved.
    EXPECT_FALSE(objects[0]->flags3d & GO3dObjBC::kFlags3dHaloed);
    EXPECT_TRUE(objects[3]->flags3d & GO3dObjBC::kFlags3dHaloed);
    // A second removal must do nothing; taking the last entry regardless would drop an object that
    // is still haloed.
    gpGraphicsMgrPtr->RemoveHaloedObj(objects[0]);
    EXPECT_EQ(gpGraphicsMgrPtr->GetHaloedObjCount(), 3u);
}

TEST_F(GRGraphicsMgrRegistriesTest, TheHaloListGrowsBeyondItsFirstSixteen)
{
    for (unsigned i = 0; i < 40; ++i)
        gpGraphicsMgrPtr->AddHaloedObj(Object());
    EXPECT_EQ(gpGraphicsMgrPtr->GetHaloedObjCount(), 40u);
    // Both lists are in order of adding, so the same index must give the same object after the
    // list has grown.
    EXPECT_EQ(gpGraphicsMgrPtr->GetHaloedObj(39), mObjects3d[39]);
}

// A camera at the origin with a 90-degree field of view, its clip camera
// bit 2, and haloed objects whose clip entries the test fills.
class VisibleHaloTest : public GRGraphicsMgrRegistriesTest {
protected:
    static constexpr uint16_t kBit = 0x4;

    void SetUp() override
    {
        GRGraphicsMgrRegistriesTest::SetUp();
        // Half of this angle is 45 degrees, whose tangent is 1, so an object's clipDistance of 10
        // applies unscaled.
        mCamera.mfFov = 1.5707964f;
        mCamera.muiClipCamHandle = gpGraphicsMgrPtr->GetClippingMgr().AllocClipCam();
        gpGraphicsMgrPtr->GetClippingMgr().GetClipCam(mCamera.muiClipCamHandle)->muiCamMask = kBit;
    }

    void TearDown() override
    {
        // Must run before the base TearDown, while the manager that owns the clip camera can still
        // be used.
        gpGraphicsMgrPtr->GetClippingMgr().FreeClipCam(mCamera.muiClipCamHandle);
        GRGraphicsMgrRegistriesTest::TearDown();
    }

    // Adds a haloed object with its clip result filled in by hand. The masks hold one bit per
    // camera: whole for those that see all of it, part for those that see some of it. The distance
    // is that of the sphere's centre along z from the camera.
    GO3dObj* Haloed(uint16_t whole, uint16_t part, float distance, uint8_t haloFlags = 0)
    {
        GO3dObj* object = Object();
        GRClipEntrySphereObj& entry = mEntries.emplace_back();
        entry.mSphere = BUSphere(BUVector3(0, 0, distance), 1.0f);
        entry.muiVisibleCamMask = whole;
        entry.muiOccludedCamMask = part;
        object->clipSphere.mpEntry = &entry;
        object->clipDistance = 10.0f;
        object->haloFlags = haloFlags;
        gpGraphicsMgrPtr->AddHaloedObj(object);
        return object;
    }

    std::vector<GO3dObj*> Visible()
    {
        // Sized for the whole list, since no more than that can be visible; the returned count
        // then trims it.
        std::vector<GO3dObj*> out(gpGraphicsMgrPtr->GetHaloedObjCount());
        out.resize(gpGraphicsMgrPtr->GetVisibleHaloedObjs(out.data(), &mCamera));
        return out;
    }

    GRCamera mCamera;
    // A deque, because the objects keep pointers to the entries: adding at its end leaves existing
    // elements where they are, whereas a growing vector would move them.
    std::deque<GRClipEntrySphereObj> mEntries;
};

TEST_F(VisibleHaloTest, ACameraSeesHaloedObjectsWholeOrPartlyUnlessTheyAskOtherwise)
{
    GO3dObj* whole = Haloed(kBit, 0, 5.0f);
    // Both masks carry another camera's bit, so this camera must ignore the object.
    Haloed(0x1, 0x1, 5.0f);
    GO3dObj* part = Haloed(0, kBit, 5.0f);
    // With kHaloBlend being partly visible is not enough; the next object has the same flag but is
    // also seen whole, and counts.
    Haloed(0, kBit, 5.0f, GO3dObjBC::kHaloBlend);
    GO3dObj* wholeBlend = Haloed(kBit, kBit, 5.0f, GO3dObjBC::kHaloBlend);
    // The sphere's radius of 1 reaches back to 9.5, within the limit of 10, yet the object is not
    // seen: the distance to the centre decides.
    Haloed(kBit, 0, 10.5f);
    Haloed(kBit, 0, 5.0f)->flags &= ~GOGameObj::kFlagInRange;
    GO3dObj* noEntry = Object();
    gpGraphicsMgrPtr->AddHaloedObj(noEntry);
    EXPECT_EQ(Visible(), (std::vector<GO3dObj*>{whole, part, wholeBlend}))
        << "beyond the render distance (tan 45 = 1), inactive or without an entry: not seen";
}

TEST_F(VisibleHaloTest, ACameraWithoutAClipCameraSeesNothing)
{
    Haloed(kBit, 0, 1.0f);
    const uint32_t handle = mCamera.muiClipCamHandle;
    // Besides "none", the bad values are the live handle with its lowest bit flipped and with a
    // higher part changed, so a match in only part of the handle must not be accepted.
    for (uint32_t bad : {GRCamera::kNone, handle ^ 0x1u, handle + 0x00100000u}) {
        mCamera.muiClipCamHandle = bad;
        EXPECT_TRUE(Visible().empty()) << std::hex << bad;
    }
    // Restored for the check below, which shows that only the handle hid the object, and for
    // TearDown, which frees the clip camera by it.
    mCamera.muiClipCamHandle = handle;
    EXPECT_EQ(Visible().size(), 1u);
}

TEST_F(GRGraphicsMgrRegistriesTest, EnvironmentTextsUnlinkFromAnywhere)
{
    Text3DInfo texts[3];
    for (Text3DInfo& text : texts)
        gpGraphicsMgrPtr->AddEnvText3DInfo(&text);
    // Takes out the middle text first, so its two neighbours have to be joined in both directions
    // while the head stays.
    gpGraphicsMgrPtr->RemoveEnvText3DInfo(&texts[1]);
    EXPECT_EQ(gpGraphicsMgrPtr->GetEnvText3DInfoCount(), 2u);
    EXPECT_EQ(gpGraphicsMgrPtr->GetFirstEnvText3DInfo(), &texts[0]);
    EXPECT_EQ(texts[0].mpNextEnv, &texts[2]);
    EXPECT_EQ(texts[2].mpPrevEnv, &texts[0]);
    // A removed text must not keep its old link, as it is added again below.
    EXPECT_EQ(texts[1].mpNextEnv, nullptr);
    // Removes the head while another text follows it; the next call then removes the only one
    // left.
    gpGraphicsMgrPtr->RemoveEnvText3DInfo(&texts[0]);
    gpGraphicsMgrPtr->RemoveEnvText3DInfo(&texts[2]);
    EXPECT_EQ(gpGraphicsMgrPtr->GetFirstEnvText3DInfo(), nullptr);
    gpGraphicsMgrPtr->AddEnvText3DInfo(&texts[1]);
    EXPECT_EQ(gpGraphicsMgrPtr->GetFirstEnvText3DInfo(), &texts[1]);
    // The texts are local to the test and the manager links to them directly, so none may still be
    // listed when the test returns.
    gpGraphicsMgrPtr->RemoveEnvText3DInfo(&texts[1]);
}

} // namespace

} // namespace GRGraphicsMgrRegistriesTest_cpp
