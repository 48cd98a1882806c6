// The Environment family through its table: an environment of a loaded
// package found by name, its octree's materials, their animations and
// texts reached through it, and handles that resolve to nothing answering
// the slots' defaults.
#include <bit>
#include <string>

#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "Engine/GELanguages.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "support/writer/EnvironmentWriter.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/OctreeWriter.h"

namespace {

using namespace romwriter;

constexpr uint32_t kStreet = 0x57EE7, kBare = 0xBA4E;
constexpr uint32_t kStone = 0x51000001, kNeon = 0x51000002;
constexpr uint32_t kFlicker = 0x101;
constexpr EnvironmentHandle kStreetHandle = PKPackageBC::kMainPackage << PKPackageBC::kEnvironmentShift;

// The street's octree: stone, then neon with two animations.
OctreeDesc Street()
{
    MaterialAnimChannelDesc channel;
    channel.type = CM_MATANIM_SCALAR_A;
    channel.keys = {{0, 0, {std::bit_cast<uint32_t>(0.0f)}}, {3, 0, {std::bit_cast<uint32_t>(1.0f)}}};
    MaterialDesc neon;
    neon.key = 0xE0002;
    neon.index = {{0x100, 0}, {kFlicker, 1}};
    neon.animations = {{0, -1, {}}, {0, -1, {channel}}};
    OctreeDesc o;
    o.materialNames = {{kStone, 0}, {kNeon, 1}};
    o.materials.push_back(MaterialChunk(0xE0001));
    o.materials.push_back(MaterialChunk(neon));
    return o;
}

class GLAPIEnvironmentTest : public PKPackageTest {
protected:
    void SetUp() override
    {
        PKPackageTest::SetUp();
        GRTexture::StaticInit();
        GRMaterial::StaticInitAll();
        GROctree::StaticInit();
        Environment street;
        street.header.nameCRC = kStreet;
        street.parts = {OctreeChunk(Street())};
        Environment bare;
        bare.header.nameCRC = kBare;
        PackageWriter writer;
        writer.Add(LanguageMapChunk({LANGUAGE_ENGLISH}))
            .Add(EnvironmentsChunk({street, bare}))
            .Add(EmptyGameObjsChunk());
        Write("Main.pak", writer.Build());
        Mount();
        Mgr().LoadPackage(PKPackageBC::kMainPackage, PKPackageBC::kNoRequester, 0, LOADING_PRIORITY_URGENT);
        RunLoads();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    GROctree* Octree()
    {
        const PKPackage* main = Mgr().GetPackage(PKPackageBC::kMainPackage);
        const PKEnvironment* street = main != nullptr ? main->GetEnvironment(0) : nullptr;
        return street != nullptr ? street->GetRenderOctree() : nullptr;
    }

    GLAPIEnvironment mFamily;
    APIEnvironment* mpAPI = nullptr;
};

TEST_F(GLAPIEnvironmentTest, AnEnvironmentsMaterialsAreReachedByName)
{
    ASSERT_NE(Octree(), nullptr);
    const EnvironmentHandle street = mpAPI->FindEnvironmentFromCRC(kStreet);
    ASSERT_EQ(street, kStreetHandle);
    EXPECT_EQ(mpAPI->MaterialGetCount(street), 2u);
    const uint32_t neon = mpAPI->FindMaterialIndexFromCRC(street, kNeon);
    EXPECT_EQ(neon, 1u);
    EXPECT_EQ(mpAPI->FindMaterialIndexFromCRC(street, 0x12345), GLAPIEnvironment::kNoIndex);

    const MaterialAnimHandle flicker = mpAPI->FindMaterialAnimHandleFromCRC(street, neon, kFlicker);
    EXPECT_EQ(flicker, 1u << 16 | 1u);
    EXPECT_EQ(mpAPI->MaterialAnimGetHandle(street, neon, 1), flicker);
    EXPECT_EQ(mpAPI->MaterialAnimGetCount(street, neon), 2u);
    mpAPI->MaterialAnimPlay(street, 0, flicker, 0, kNoGameObjHandle, nullptr);
    EXPECT_EQ(mpAPI->MaterialAnimGetDuration(street, neon), 3.0f);
    EXPECT_TRUE(mpAPI->MaterialAnimSetSpeedScale(street, neon, 0.5f));
    EXPECT_EQ(mpAPI->MaterialAnimGetSpeedScale(street, neon), 0.5f);
    EXPECT_EQ(Octree()->MaterialAnimGetSpeedScale(neon), 0.5f);
    EXPECT_TRUE(mpAPI->MaterialAnimPause(street, neon, true));
    EXPECT_TRUE(mpAPI->MaterialAnimStop(street, neon));

    EXPECT_TRUE(mpAPI->MaterialSetFormatedText(street, 0, u"Open"));
    char16_t out[8] = {};
    EXPECT_TRUE(mpAPI->MaterialGetText(street, 0, out, 8));
    EXPECT_EQ(std::u16string(out), u"Open");
    EXPECT_TRUE(mpAPI->MaterialSetText(street, 1, 0xFFFFFFFFu, 7));
    EXPECT_NE(Octree()->GetTextInfo(1), nullptr);
}

TEST_F(GLAPIEnvironmentTest, HandlesThatResolveToNoOctreeAnswerDefaults)
{
    ASSERT_NE(Octree(), nullptr);
    const EnvironmentHandle bare = mpAPI->FindEnvironmentFromCRC(kBare);
    EXPECT_EQ(bare, kStreetHandle | 1u) << "found, but it has no octree";
    EXPECT_EQ(mpAPI->FindEnvironmentFromCRC(0x404), GLAPIEnvironment::kNoEnvironment);
    const EnvironmentHandle handles[] = {bare, kStreetHandle | 2u, 0x10000000u | kStreetHandle,
                                         GLAPIEnvironment::kNoEnvironment, 7u << PKPackageBC::kEnvironmentShift};
    for (EnvironmentHandle handle : handles) {
        EXPECT_EQ(mpAPI->MaterialGetCount(handle), 0u) << std::hex << handle;
        EXPECT_EQ(mpAPI->FindMaterialIndexFromCRC(handle, kStone), GLAPIEnvironment::kNoIndex);
        EXPECT_EQ(mpAPI->FindMaterialAnimHandleFromCRC(handle, 1, kFlicker), GLAPIEnvironment::kNoIndex);
        EXPECT_EQ(mpAPI->MaterialAnimPlay(handle, 0, 1u << 16 | 1u, 0, kNoGameObjHandle, nullptr), 0);
        EXPECT_FALSE(mpAPI->MaterialAnimStop(handle, 1));
        EXPECT_EQ(mpAPI->MaterialAnimGetDuration(handle, 1), 0.0f);
        EXPECT_FALSE(mpAPI->MaterialSetText(handle, 0, 0xFFFFFFFFu));
        char16_t out[2] = {u'#', u'#'};
        EXPECT_FALSE(mpAPI->MaterialGetText(handle, 0, out, 2));
        EXPECT_EQ(out[0], u'#');
    }
    // A material the octree does not have.
    EXPECT_EQ(mpAPI->FindMaterialAnimHandleFromCRC(kStreetHandle, 2, kFlicker), GLAPIEnvironment::kNoIndex);
    EXPECT_EQ(Octree()->GetPlayerCount(), 0u) << "no play reached the octree";
}

} // namespace
