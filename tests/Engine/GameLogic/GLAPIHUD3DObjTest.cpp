// The HUD 3D object slots: a package's objects found by name and handle,
// shown on a screen's HUD or in the world and hidden again, their visible
// bit, their root object and their (absent) parameter blocks.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../GameObj/GOGameObjTestFixture.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUD3DObj.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Package/PKPackage.h"
#include "Engine/Package/PKPackageMgr.h"
#include "support/writer/ModelWriter.h"

namespace GLAPIHUD3DObjTest_cpp {

namespace {

using namespace romwriter;

// Builds a package holding one HUD 3D object in memory, loads it through the chunk reader and
// drives it through the API's handle calls. The 3D object refers to a game object by name, so
// SetUp files that name first, and EnterPackage then resolves the reference and registers the
// package. Tests pass the handle to the API and read the result from the HUD roots, the game
// object's flags and the 3D object's own state.
constexpr unsigned kPackage = 6;
constexpr uint32_t kObjectName = 0xA0B0;
constexpr uint32_t kHUDName = 0x3D00A0B0;
// The package is in the upper half and the index in the lower: 6 << 16 is 0x60000, object 0 of
// package 6. Adding 1 therefore names index 1, one past the package's single object.
constexpr HUD3DObjHandle kObject = kPackage << 16;
constexpr uint32_t kNone = 0xFFFFFFFFu;

class GLAPIHUD3DObjTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
        gpPackageMgrPtr = &mPackages;
        mpObject = Loose(GAMEOBJ_3DOBJ);
        mpObject->GetHandle();
        mpObject->flags |= GOGameObj::kFlagsFullyActive;
        // Has to come before EnterPackage, whose ResolveCRC turns this name into the game object.
        mManager->SetObjectHandle(GAMEOBJ_3DOBJ, kObjectName, mpObject->GetHandle());
        EnterPackage();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }
    void TearDown() override
    {
        // The names go first, then the manager's entry, then the package itself, so neither
        // look-up can lead to a destroyed package.
        mHud->RemoveCRCFromPak(kPackage);
        mPackages.EnterPackage(kPackage, nullptr);
        mPackage.reset();
        gpPackageMgrPtr = nullptr;
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        GOGameObjTestFixture::TearDown();
    }

    // A package whose one HUD 3D object shows the object, resolved, active
    // and named in the HUD manager's map.
    void EnterPackage()
    {
        mPackage = std::make_unique<PKPackage>(mPackages);
        mPackage->Preload(kPackage, GOGameObj::kNoHandle, 0, LOADING_PRIORITY_NORMAL, 0);
        mPackage->UpdateActiveLanguage();
        ResourceLibrary library;
        library.chunkType = CM_CHUNK_HUD_3D_OBJECT_LIBRARY;
        ResourceRecord record;
        record.header.nameCRC = kHUDName;
        // The record's class data is one word, the name of the game object to show. It differs
        // from kHUDName, the name of the 3D object itself.
        record.classData = ChunkWriter(0).U32(kObjectName);
        library.records.push_back(record);
        // Kept in a member, so the buffer under the stream outlives this function.
        mBytes = ResourceLibraryChunk(library).Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        ASSERT_TRUE(chunk.Read(stream));
        mPackage->LoadHUD3DObjLib(chunk, stream);
        HUD3DObj* object = mPackage->GetHUDLibs().Get3DObj(0);
        ASSERT_NE(object, nullptr);
        object->ResolveCRC();
        object->SetFlags(HUD3DObjBC::kFlagActive);
        // Done last, so the manager hands out the package only once its object is resolved and
        // active.
        mPackages.EnterPackage(kPackage, mPackage.get());
    }

    std::unique_ptr<HUDMgrImp> mHud;
    PKPackageMgr mPackages;
    std::unique_ptr<PKPackage> mPackage;
    Bytes mBytes;
    GOGameObj* mpObject = nullptr;
    GLAPIHUD mFamily;
    APIHUD* mpAPI = nullptr;
};

TEST_F(GLAPIHUD3DObjTest, FoundByNameWithItsRootObject)
{
    EXPECT_EQ(mpAPI->FindHUD3DObjFromCRC(kHUDName), kObject);
    EXPECT_EQ(mpAPI->GetHUD3DObjCRC(kObject), kHUDName);
    EXPECT_EQ(mpAPI->GetHUD3DRootObj(kObject), mpObject->GetHandle());
    EXPECT_EQ(mpAPI->GetHUD3DParamBlockCount(kObject), 0u);
    EXPECT_EQ(mpAPI->GetHUD3DParamBlock(kObject, 0), nullptr);
    EXPECT_EQ(mpAPI->FindHUD3DParamBlockIndexFromCRC(kObject, 1), kNone);
    EXPECT_EQ(mpAPI->GetHUD3DObjCRC(kObject + 1), kNone) << "an index past the package's objects";
}

TEST_F(GLAPIHUD3DObjTest, ShownOnAScreenOrInTheWorldAndHidden)
{
    mpAPI->Activate3DObjectInHUD(kObject, SCREEN_BOTTOM);
    // Root 1 belongs to the bottom screen and root 0 to the top one.
    EXPECT_EQ(mHud->GetRoot(1).Get3DObjCount(), 1u);
    EXPECT_EQ(mpObject->flags & HUD3DObjBC::kObjFlagHUD, HUD3DObjBC::kObjFlagHUD);
    mpAPI->Deactivate3DObject(kObject);
    EXPECT_EQ(mHud->GetRoot(1).Get3DObjCount(), 0u);
    // 0x3 is a camera mask that GetRenderCameras gives back. In the world the object is on neither
    // HUD root and loses the HUD flag.
    mpAPI->Activate3DObjectInGame(kObject, 0x3);
    // The counts are unsigned, so a sum of 0 means that both roots are empty.
    EXPECT_EQ(mHud->GetRoot(0).Get3DObjCount() + mHud->GetRoot(1).Get3DObjCount(), 0u);
    EXPECT_EQ(mpObject->flags & HUD3DObjBC::kObjFlagHUD, 0u);
    EXPECT_EQ(HUDMgrBC::Get3DObjFromHandle(kObject)->GetRenderCameras(), 0x3u);
    mpAPI->Deactivate3DObject(kObject);
    EXPECT_EQ(HUDMgrBC::Get3DObjFromHandle(kObject)->GetFlags() & HUD3DObjBC::kStateShown, 0u);
}

// The visible bit is 0x8 of the object's state, and only that bit moves.
TEST_F(GLAPIHUD3DObjTest, VisibleBit)
{
    HUD3DObj* object = HUDMgrBC::Get3DObjFromHandle(kObject);
    EXPECT_FALSE(mpAPI->IsHUD3DObjectVisible(kObject));
    mpAPI->ShowHUD3DObject(kObject);
    EXPECT_TRUE(mpAPI->IsHUD3DObjectVisible(kObject));
    // Compares the whole word and not just the bit, so a change to any other state bit would fail
    // here too.
    EXPECT_EQ(object->GetFlags(), HUD3DObjBC::kFlagActive | 0x8u);
    mpAPI->HideHUD3DObject(kObject);
    EXPECT_FALSE(mpAPI->IsHUD3DObjectVisible(kObject));
    EXPECT_EQ(object->GetFlags(), HUD3DObjBC::kFlagActive);
}

} // namespace

} // namespace GLAPIHUD3DObjTest_cpp
