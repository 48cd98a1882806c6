// HUD 3D objects of packages: shown on a screen's HUD (in that root's list)
// or in the world (in the visibility tree with its render cameras), hidden,
// and dropped from the lists with their package.
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../GameObj/GOGameObjTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "support/writer/ModelWriter.h"

namespace HUD3DObjTest_cpp {

namespace {

using namespace romwriter;

constexpr unsigned kPackageA = 6;
constexpr unsigned kPackageB = 7;
constexpr uint32_t kObjectA = 0xA0B0;
constexpr uint32_t kObjectB = 0xB0B0;
constexpr uint32_t kHUD = HUD3DObjBC::kObjFlagHUD;
constexpr uint32_t kShown = HUD3DObjBC::kStateShown;
constexpr uint32_t kActive = HUD3DObjBC::kFlagActive;

class HUD3DObjTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
        gpPackageMgrPtr = &mPackages;
        mClipping = std::make_unique<GRClippingMgrBC>();
        gpClippingMgrPtr = mClipping.get();
        mpA = Object(kObjectA);
        mpB = Object(kObjectB);
        Enter(kPackageA, {kObjectA, kObjectB});
        Enter(kPackageB, {kObjectB});
    }
    void TearDown() override
    {
        for (unsigned index : {kPackageA, kPackageB}) {
            mHud->RemoveCRCFromPak(index);
            mPackages.EnterPackage(index, nullptr);
        }
        mPackageList.clear();
        // Children first: an object leaves its parent as it goes.
        for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it) {
            mClipping->UnregisterClippable<GRClippableObjSphere>(&(*it)->clipSphere);
            delete *it;
        }
        mObjects.clear();
        gpClippingMgrPtr = nullptr;
        mClipping.reset();
        gpPackageMgrPtr = nullptr;
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        GOGameObjTestFixture::TearDown();
    }

    // A named 3D object with one child, both registered with the
    // visibility manager with its default cameras (so in the tree's root).
    GOGameObj* Object(uint32_t name)
    {
        GO3dObj* object = new GO3dObj(0);
        GO3dObj* child = new GO3dObj(0);
        for (GO3dObj* o : {object, child}) {
            mObjects.push_back(o);
            o->GetHandle();
            o->flags |= GOGameObj::kFlagsFullyActive;
            mClipping->RegisterClippableObjSphere(&o->clipSphere, GRCLIPOBJ_3DOBJ);
        }
        object->AddChild(child);
        mManager->SetObjectHandle(GAMEOBJ_3DOBJ, name, object->GetHandle());
        return object;
    }

    // A package at index whose HUD 3D objects show these objects, resolved
    // and with the package active.
    void Enter(unsigned index, const std::vector<uint32_t>& objects)
    {
        auto package = std::make_unique<PKPackage>(mPackages);
        package->Preload(index, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        // Records carry a language mask; the package takes its first language.
        package->UpdateActiveLanguage();
        ResourceLibrary library;
        library.chunkType = CM_CHUNK_HUD_3D_OBJECT_LIBRARY;
        for (uint32_t object : objects) {
            ResourceRecord record;
            record.header.nameCRC = 0x3D000000u | object;
            record.classData = ChunkWriter(0).U32(object);
            library.records.push_back(record);
        }
        mBytes.push_back(ResourceLibraryChunk(library).Build());
        Bytes& bytes = mBytes.back();
        BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        package->LoadHUD3DObjLib(chunk, stream);
        const PKHUDLibs& libs = package->GetHUDLibs();
        ASSERT_EQ(libs.Get3DObjCount(), objects.size());
        for (unsigned i = 0; i < libs.Get3DObjCount(); ++i) {
            libs.Get3DObj(i)->ResolveCRC();
            libs.Get3DObj(i)->SetFlags(kActive);
        }
        mPackages.EnterPackage(index, package.get());
        mPackageList.push_back(std::move(package));
    }

    static HUD3DObjHandle Handle(unsigned package, unsigned index) { return package << 16 | index; }
    static HUD3DObj* Obj(HUD3DObjHandle handle) { return HUDMgrBC::Get3DObjFromHandle(handle); }

    // Both roots' lists as "upper: handles | lower: handles".
    std::string Lists()
    {
        std::ostringstream out;
        for (unsigned screen = 0; screen < 2; ++screen) {
            out << (screen == 0 ? "upper:" : " | lower:");
            const HUDRootWindow& root = mHud->GetRoot(screen);
            unsigned n = 0;
            for (const HUD3DObj* o = root.GetFirst3DObj(); o != nullptr; o = o->mpNext, ++n)
                out << " " << std::hex << o->GetHandle();
            EXPECT_EQ(n, root.Get3DObjCount());
        }
        return out.str();
    }

    std::unique_ptr<HUDMgrImp> mHud;
    PKPackageMgr mPackages;
    std::vector<std::unique_ptr<PKPackage>> mPackageList;
    std::vector<Bytes> mBytes;
    // The object is in the tree (linked in some node), and the mask its
    // clippable and its entry hold (they must agree).
    static bool InTree(const GOGameObj* object)
    {
        const GRClipEntrySphereObj* entry = static_cast<const GO3dObj*>(object)->clipSphere.GetEntry();
        return entry != nullptr && entry->mpNode != nullptr;
    }
    static uint32_t Mask(const GOGameObj* object)
    {
        const GRClippableObjSphere& sphere = static_cast<const GO3dObj*>(object)->clipSphere;
        EXPECT_EQ(sphere.GetEntry()->muiRenderCamMask, sphere.muiRenderCamMask & 0xFFFFu);
        return sphere.muiRenderCamMask;
    }
    unsigned RootCount() const { return mClipping->GetClipTree().GetRoot()->GetEntryCount(); }

    std::unique_ptr<GRClippingMgrBC> mClipping;
    std::vector<GO3dObj*> mObjects;
    GOGameObj* mpA = nullptr;
    GOGameObj* mpB = nullptr;
};

TEST_F(HUD3DObjTest, ResolutionMarksTheObjectsForTheHUD)
{
    EXPECT_EQ(Obj(Handle(kPackageA, 0))->GetObject(), mpA->GetHandle());
    EXPECT_NE(mpA->flags & kHUD, 0u);
    EXPECT_NE(mpA->firstChild->flags & kHUD, 0u);
    EXPECT_EQ(Obj(Handle(kPackageA, 5)), nullptr);
    EXPECT_EQ(Obj(Handle(9, 0)), nullptr);
    EXPECT_FALSE(mHud->Activate3DObjectInHUD(Handle(9, 0), SCREEN_TOP));
    EXPECT_FALSE(mHud->Deactivate3DObject(Handle(9, 0)));
}

TEST_F(HUD3DObjTest, ActivationSequences)
{
    const HUD3DObjHandle a = Handle(kPackageA, 0);
    const HUD3DObjHandle b = Handle(kPackageA, 1);
    const HUD3DObjHandle c = Handle(kPackageB, 0);
    ASSERT_TRUE(mHud->Activate3DObjectInHUD(a, SCREEN_TOP));
    ASSERT_TRUE(mHud->Activate3DObjectInHUD(b, SCREEN_BOTTOM));
    ASSERT_TRUE(mHud->Activate3DObjectInHUD(c, SCREEN_TOP));
    EXPECT_EQ(Lists(), "upper: 60000 70000 | lower: 60001");
    EXPECT_EQ(Obj(a)->GetFlags(), kActive | kShown | HUD3DObjBC::kStateActivated);
    EXPECT_NE(mpA->flags & 0x80, 0u);

    // Shown: refused and nothing changes, whatever the package's state.
    EXPECT_FALSE(mHud->Activate3DObjectInHUD(a, SCREEN_BOTTOM));
    EXPECT_FALSE(mHud->Activate3DObjectInGame(a, 0x3));
    Obj(a)->SetFlags(Obj(a)->GetFlags() & ~kActive);
    EXPECT_FALSE(mHud->Activate3DObjectInHUD(a, SCREEN_TOP)) << "no second link while the package is inactive";
    EXPECT_EQ(Lists(), "upper: 60000 70000 | lower: 60001");

    // Hiding unlinks from exactly one list; then the world may take it.
    EXPECT_TRUE(mHud->Deactivate3DObject(a));
    EXPECT_EQ(Lists(), "upper: 70000 | lower: 60001");
    EXPECT_EQ(Obj(a)->GetFlags() & (kShown | HUD3DObjBC::kStateActivated), 0u);
    EXPECT_EQ(mpA->flags & 0x80, 0u);
    EXPECT_FALSE(mHud->Deactivate3DObject(a)) << "not shown";
    Obj(a)->SetFlags(Obj(a)->GetFlags() | kActive);

    // In the world without cameras: shown but out of the tree.
    ASSERT_TRUE(mHud->Activate3DObjectInGame(a, 0));
    EXPECT_NE(Obj(a)->GetFlags() & HUD3DObjBC::kStateInWorld, 0u);
    EXPECT_FALSE(InTree(mpA));
    EXPECT_EQ(Mask(mpA), 0u);
    EXPECT_EQ(mpA->flags & kHUD, 0u);
    EXPECT_TRUE(mHud->Deactivate3DObject(a));
    EXPECT_EQ(Lists(), "upper: 70000 | lower: 60001") << "the world's objects are in no list";

    // With cameras 0x3: in the tree, every child with the mask.
    ASSERT_TRUE(mHud->Activate3DObjectInGame(a, 0x3));
    EXPECT_TRUE(InTree(mpA));
    EXPECT_TRUE(InTree(mpA->firstChild));
    EXPECT_EQ(Mask(mpA), 0x3u);
    EXPECT_EQ(Mask(mpA->firstChild), 0x3u);
    EXPECT_EQ(Obj(a)->GetRenderCameras(), 0x3u);
    EXPECT_TRUE(mHud->Deactivate3DObject(a));

    // Back on a HUD: out of the tree, mask 0.
    ASSERT_TRUE(mHud->Activate3DObjectInHUD(a, SCREEN_BOTTOM));
    EXPECT_FALSE(InTree(mpA));
    EXPECT_FALSE(InTree(mpA->firstChild));
    EXPECT_EQ(Mask(mpA), 0u);
    EXPECT_EQ(Mask(mpA->firstChild), 0u);
    EXPECT_NE(mpA->flags & kHUD, 0u);
    EXPECT_EQ(Lists(), "upper: 70000 | lower: 60001 60000");
}

TEST_F(HUD3DObjTest, DestroyingAPackageUnlinksItsShownObjects)
{
    ASSERT_TRUE(mHud->Activate3DObjectInHUD(Handle(kPackageA, 0), SCREEN_TOP));
    ASSERT_TRUE(mHud->Activate3DObjectInHUD(Handle(kPackageB, 0), SCREEN_TOP));
    ASSERT_TRUE(mHud->Activate3DObjectInHUD(Handle(kPackageA, 1), SCREEN_BOTTOM));
    EXPECT_EQ(Lists(), "upper: 60000 70000 | lower: 60001");
    mHud->RemoveCRCFromPak(kPackageA);
    EXPECT_EQ(Lists(), "upper: 70000 | lower:");
    EXPECT_EQ(Obj(Handle(kPackageA, 0))->GetFlags() & kShown, 0u);
    EXPECT_EQ(mpA->flags & 0x80, 0u) << "hidden with its package";
    EXPECT_NE(Obj(Handle(kPackageB, 0))->GetFlags() & kShown, 0u);
    EXPECT_TRUE(mHud->Deactivate3DObject(Handle(kPackageB, 0)));
    EXPECT_EQ(Lists(), "upper: | lower:");
}

// The tree's root holds what is registered with cameras: a HUD takes the
// object and its child out, the world puts them back once, with the cached
// distances of a new arrival.
TEST_F(HUD3DObjTest, TheWorldPutsTheObjectInTheTreeRootOnce)
{
    const HUD3DObjHandle a = Handle(kPackageA, 0);
    GRClipEntrySphereObj* entry = static_cast<GO3dObj*>(mpA)->clipSphere.GetEntry();
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(InTree(mpA));
    EXPECT_EQ(RootCount(), 4u) << "both objects and their children, as registered";

    ASSERT_TRUE(mHud->Activate3DObjectInHUD(a, SCREEN_TOP));
    EXPECT_FALSE(InTree(mpA));
    EXPECT_FALSE(InTree(mpA->firstChild));
    EXPECT_EQ(RootCount(), 2u);
    EXPECT_TRUE(mHud->Deactivate3DObject(a));
    EXPECT_EQ(RootCount(), 2u) << "hiding leaves the tree alone";

    entry->mfNearestDistance = entry->mfNearestVisibleDistance = 5.0f;
    ASSERT_TRUE(mHud->Activate3DObjectInGame(a, 0x3));
    EXPECT_EQ(entry->mpNode, mClipping->GetClipTree().GetRoot());
    EXPECT_EQ(entry->mfNearestDistance, kGRClipFarDistance);
    EXPECT_EQ(entry->mfNearestVisibleDistance, kGRClipFarDistance);
    EXPECT_EQ(RootCount(), 4u);
    EXPECT_TRUE(mHud->Deactivate3DObject(a));
    EXPECT_TRUE(InTree(mpA)) << "hidden in the world, still registered";

    // Already in the tree: other cameras, no second link, distances kept.
    entry->mfNearestDistance = 7.0f;
    ASSERT_TRUE(mHud->Activate3DObjectInGame(a, 0x5));
    EXPECT_EQ(RootCount(), 4u);
    EXPECT_EQ(entry->mfNearestDistance, 7.0f);
    EXPECT_EQ(Mask(mpA), 0x5u);
    EXPECT_EQ(Mask(mpA->firstChild), 0x5u);
    EXPECT_TRUE(mHud->Deactivate3DObject(a));

    // No cameras: out of the tree although shown.
    ASSERT_TRUE(mHud->Activate3DObjectInGame(a, 0));
    EXPECT_FALSE(InTree(mpA));
    EXPECT_FALSE(InTree(mpA->firstChild));
    EXPECT_EQ(RootCount(), 2u);
    EXPECT_NE(Obj(a)->GetFlags() & kShown, 0u);
}

// Two objects shown in and out of the world from two threads at once, as
// the ThreadSanitizer build runs it: each placement goes through the tree's
// lock, so the root's lists stay whole and its count right.
TEST_F(HUD3DObjTest, PlacingInTheTreeHoldsTheTreeLock)
{
    constexpr int kRounds = 200;
    const auto shower = [this](HUD3DObjHandle handle) {
        for (int i = 0; i < kRounds; ++i) {
            mHud->Activate3DObjectInGame(handle, 0x3);
            mHud->Deactivate3DObject(handle);
            mHud->Activate3DObjectInGame(handle, 0);
            mHud->Deactivate3DObject(handle);
        }
    };
    std::thread other(shower, Handle(kPackageB, 0));
    shower(Handle(kPackageA, 0));
    other.join();
    for (const GOGameObj* object : {mpA, mpA->firstChild, mpB, mpB->firstChild})
        EXPECT_FALSE(InTree(object));
    ASSERT_TRUE(mHud->Activate3DObjectInGame(Handle(kPackageB, 0), 0x1));
    // Every entry the root counts is in one of its lists.
    const GRClipTreeNode* root = mClipping->GetClipTree().GetRoot();
    unsigned linked = 0;
    for (unsigned list = 0; list < GRCLIPLIST_COUNT; ++list) {
        const GRClipEntryLink& head = root->GetList(list);
        for (const GRClipEntryLink* l = head.mpNext; l != &head; l = l->mpNext)
            ++linked;
    }
    EXPECT_EQ(linked, root->GetEntryCount());
    EXPECT_EQ(RootCount(), 2u) << "B and its child";
}

} // namespace

} // namespace HUD3DObjTest_cpp
