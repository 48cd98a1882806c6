// HUD 3D objects of packages: shown on a screen's HUD (in that root's list)
// or in the world (in the visibility tree with its render cameras), hidden,
// and dropped from the lists with their package.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../GameObj/GOGameObjTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Hud/HUDClipTreeStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "support/writer/ModelWriter.h"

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
        HUDClipTreeStandIn::smpTree = &mTree;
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
        HUDClipTreeStandIn::smpTree = nullptr;
        gpPackageMgrPtr = nullptr;
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        GOGameObjTestFixture::TearDown();
    }

    // A named 3D object with one child.
    GOGameObj* Object(uint32_t name)
    {
        GOGameObj* object = Loose(GAMEOBJ_3DOBJ);
        GOGameObj* child = Loose(GAMEOBJ_3DOBJ);
        for (GOGameObj* o : {object, child}) {
            o->GetHandle();
            o->flags |= GOGameObj::kFlagsFullyActive;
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
    HUDClipTreeStandIn mTree;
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
    EXPECT_FALSE(mTree.Contains(mpA));
    EXPECT_EQ(mpA->flags & kHUD, 0u);
    EXPECT_TRUE(mHud->Deactivate3DObject(a));
    EXPECT_EQ(Lists(), "upper: 70000 | lower: 60001") << "the world's objects are in no list";

    // With cameras 0x3: in the tree, every child with the mask.
    ASSERT_TRUE(mHud->Activate3DObjectInGame(a, 0x3));
    EXPECT_TRUE(mTree.Contains(mpA));
    EXPECT_EQ(mTree.GetMask(mpA), 0x3u);
    EXPECT_EQ(mTree.GetMask(mpA->firstChild), 0x3u);
    EXPECT_EQ(Obj(a)->GetRenderCameras(), 0x3u);
    EXPECT_TRUE(mHud->Deactivate3DObject(a));

    // Back on a HUD: out of the tree, mask 0.
    ASSERT_TRUE(mHud->Activate3DObjectInHUD(a, SCREEN_BOTTOM));
    EXPECT_FALSE(mTree.Contains(mpA));
    EXPECT_EQ(mTree.GetMask(mpA->firstChild), 0u);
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

} // namespace
