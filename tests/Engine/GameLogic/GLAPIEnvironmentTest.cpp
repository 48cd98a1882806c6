// The Environment family through its table: an environment of a loaded
// package found by name, its octree's materials, their animations and
// texts reached through it, and handles that resolve to nothing answering
// the slots' defaults.
#include <bit>
#include <string>

#include <gtest/gtest.h>

#include "../Package/PKPackageTestFixture.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GELanguages.h"
#include "Engine/GameLogic/GLAPIEnvironment.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Engine/Package/PKEnvironment.h"
#include "Engine/Package/PKPackage.h"
#include "support/writer/EnvironmentWriter.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/OctreeWriter.h"

namespace GLAPIEnvironmentTest_cpp {

namespace {

using namespace romwriter;

// Writes a package with two environments, loads it through the package manager and works on it
// through the Environment interface. The street has an octree with four materials; the bare one
// has none, which separates a handle that finds no environment from one that finds an environment
// without an octree. Calls start from an environment handle and a material index, and results are
// checked against the octree that the fixture fetches straight from the package. Street() and the
// expected indices depend on each other, so the order of its materials has to be kept.
constexpr uint32_t kStreet = 0x57EE7, kBare = 0xBA4E;
constexpr uint32_t kStone = 0x51000001, kNeon = 0x51000002, kUnlit = 0x51000003, kBumpy = 0x51000004;
// Must match the number of materials Street() adds; the tests also use it as the first index past
// the end.
constexpr uint32_t kMaterials = 4;
constexpr uint32_t kFlicker = 0x101;
// The package number sits above kEnvironmentShift and the environment's index below it. The street
// is index 0, so nothing is added here, while the bare environment is this value with 1 in its low
// bits.
constexpr EnvironmentHandle kStreetHandle = PKPackageBC::kMainPackage << PKPackageBC::kEnvironmentShift;

// The street's octree: stone, neon with two animations, an unlit material
// (flag 0x20) and one with a normal map.
OctreeDesc Street()
{
    MaterialAnimChannelDesc channel;
    channel.type = CM_MATANIM_SCALAR_A;
    // Key values are stored as raw 32-bit words, hence the bit casts. The channel runs from 0 at
    // time 0 to 1 at time 3, which gives the duration of 3 read in the first test.
    channel.keys = {{0, 0, {std::bit_cast<uint32_t>(0.0f)}}, {3, 0, {std::bit_cast<uint32_t>(1.0f)}}};
    MaterialDesc neon;
    neon.key = 0xE0002;
    // Pairs of animation name and index: kFlicker names animation 1, the one that has the channel.
    // Animation 0 is empty and makes the wanted index differ from a default of 0.
    neon.index = {{0x100, 0}, {kFlicker, 1}};
    neon.animations = {{0, -1, {}}, {0, -1, {channel}}};
    OctreeDesc o;
    MaterialDesc unlit;
    unlit.key = 0xE0003;
    unlit.flags = GRMaterialImp::kFlagUnlit;
    MaterialDesc bumpy;
    bumpy.key = 0xE0004;
    bumpy.normalMapSlot = 0;
    // Each name carries the position of its material in the list below, so reordering the
    // push_back calls without these pairs would make names reach the wrong material.
    o.materialNames = {{kStone, 0}, {kNeon, 1}, {kUnlit, 2}, {kBumpy, 3}};
    o.materials.push_back(MaterialChunk(0xE0001));
    o.materials.push_back(MaterialChunk(neon));
    o.materials.push_back(MaterialChunk(unlit));
    o.materials.push_back(MaterialChunk(bumpy));
    return o;
}

class GLAPIEnvironmentTest : public PKPackageTest {
protected:
    // The texture, material and octree classes are initialised before the load that creates such
    // objects. The package is written and mounted first; LoadPackage then places the request and
    // RunLoads carries it out, so the environments exist when the test body starts.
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

    // Goes round the interface to the loaded octree, so a test can tell a real change from an
    // echoed value. It answers null if the package, the environment or the octree is absent, which
    // is why tests assert on it before using it.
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
    // The rest of the test works through this handle, so a wrong one ends it here.
    ASSERT_EQ(street, kStreetHandle);
    EXPECT_EQ(mpAPI->MaterialGetCount(street), kMaterials);
    const uint32_t neon = mpAPI->FindMaterialIndexFromCRC(street, kNeon);
    EXPECT_EQ(neon, 1u);
    EXPECT_EQ(mpAPI->FindMaterialIndexFromCRC(street, 0x12345), GLAPIEnvironment::kNoIndex);

    const MaterialAnimHandle flicker = mpAPI->FindMaterialAnimHandleFromCRC(street, neon, kFlicker);
    EXPECT_EQ(flicker, 1u << 16 | 1u);
    // Looking the animation up by index must give the same handle as looking it up by name.
    EXPECT_EQ(mpAPI->MaterialAnimGetHandle(street, neon, 1), flicker);
    EXPECT_EQ(mpAPI->MaterialAnimGetCount(street, neon), 2u);
    // The calls that follow name the material but no animation, so they concern the animation
    // started here.
    mpAPI->MaterialAnimPlay(street, 0, flicker, 0, kNoGameObjHandle, nullptr);
    EXPECT_EQ(mpAPI->MaterialAnimGetDuration(street, neon), 3.0f);
    EXPECT_TRUE(mpAPI->MaterialAnimSetSpeedScale(street, neon, 0.5f));
    EXPECT_EQ(mpAPI->MaterialAnimGetSpeedScale(street, neon), 0.5f);
    // Read from the octree itself, this shows that the scale was stored there.
    EXPECT_EQ(Octree()->MaterialAnimGetSpeedScale(neon), 0.5f);
    EXPECT_TRUE(mpAPI->MaterialAnimPause(street, neon, true));
    EXPECT_TRUE(mpAPI->MaterialAnimStop(street, neon));

    EXPECT_TRUE(mpAPI->MaterialSetFormatedText(street, 0, u"Open"));
    // Eight characters leave room for the four of the text and its terminator.
    char16_t out[8] = {};
    EXPECT_TRUE(mpAPI->MaterialGetText(street, 0, out, 8));
    EXPECT_EQ(std::u16string(out), u"Open");
    EXPECT_TRUE(mpAPI->MaterialSetText(street, 1, 0xFFFFFFFFu, 7));
    // Material 1 was given no text before this, so an existing text record comes from the call
    // above.
    EXPECT_NE(Octree()->GetTextInfo(1), nullptr);
}

TEST_F(GLAPIEnvironmentTest, HandlesThatResolveToNoOctreeAnswerDefaults)
{
    // The street must have its octree, or the defaults below would prove nothing about the
    // handles.
    ASSERT_NE(Octree(), nullptr);
    const EnvironmentHandle bare = mpAPI->FindEnvironmentFromCRC(kBare);
    EXPECT_EQ(bare, kStreetHandle | 1u) << "found, but it has no octree";
    EXPECT_EQ(mpAPI->FindEnvironmentFromCRC(0x404), GLAPIEnvironment::kNoEnvironment);
    // In order: an environment without an octree, an index past the two environments, the street's
    // handle with a high bit set that must not be ignored, the no-environment value, and package
    // 7, which is not loaded.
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
        // The marker characters show that a failed read leaves the buffer alone and does not even
        // write a terminator.
        char16_t out[2] = {u'#', u'#'};
        EXPECT_FALSE(mpAPI->MaterialGetText(handle, 0, out, 2));
        EXPECT_EQ(out[0], u'#');
        EXPECT_EQ(mpAPI->MaterialGetName(handle, 0), nullptr);
        EXPECT_EQ(mpAPI->MaterialGetTextStyle(handle, 0), kNoResourceHandle);
        // Has no result to check; the street's first material is inspected after the loop to show
        // that it was not switched off by mistake.
        mpAPI->MaterialSetEnable(handle, 0, false);
    }
    EXPECT_NE(Octree()->GetMaterialRecord(0)->mucFlags & GROctreeMaterialRecord::kFlagPresent, 0)
        << "the bare environment's handle reached no octree";
    // Package slots resolve the package alone.
    const EnvironmentHandle unresolved[] = {0x10000000u | kStreetHandle, 7u << PKPackageBC::kEnvironmentShift};
    // The bare handle and the index past the end are left out of this list: their package is
    // loaded, and these calls need no more than that.
    for (EnvironmentHandle handle : unresolved) {
        EXPECT_FALSE(mpAPI->Activate(handle, 1));
        EXPECT_FALSE(mpAPI->SetRenderCamMask(handle, 3));
        EXPECT_EQ(mpAPI->GetRenderCamMask(handle), 0u);
        EXPECT_EQ(mpAPI->FindOccluderIndexFromCRC(handle, 5), GLAPIEnvironment::kNoIndex);
        EXPECT_FALSE(mpAPI->OccluderRegister(handle, 0));
    }
    // A material the octree does not have.
    EXPECT_EQ(mpAPI->FindMaterialAnimHandleFromCRC(kStreetHandle, 2, kFlicker), GLAPIEnvironment::kNoIndex);
    // The plays in the loop all went to handles without an octree, so the street's must have no
    // player.
    EXPECT_EQ(Octree()->GetPlayerCount(), 0u) << "no play reached the octree";
}

TEST_F(GLAPIEnvironmentTest, MaterialsAreSwitchedAndSwappedOnlyBetweenAlikeMaterials)
{
    ASSERT_NE(Octree(), nullptr);
    GROctreeMaterialRecord* stone = Octree()->GetMaterialRecord(0);
    mpAPI->MaterialSetEnable(kStreetHandle, 0, false);
    EXPECT_EQ(stone->mucFlags & GROctreeMaterialRecord::kFlagPresent, 0);
    mpAPI->MaterialSetEnable(kStreetHandle, 0, true);
    EXPECT_NE(stone->mucFlags & GROctreeMaterialRecord::kFlagPresent, 0);
    // One past the last material: the call has to return without touching a record.
    mpAPI->MaterialSetEnable(kStreetHandle, kMaterials, false);

    struct Case {
        const char* name;
        uint32_t material, other;
        bool swapped;
    };
    // Stone is lit and has no normal map, so it may trade places with neon but not with the unlit
    // or the bumpy material. The third case uses the first index past the end.
    const Case cases[] = {
        {"unlit against lit", 0, 2, false},
        {"normal map against none", 0, 3, false},
        {"other past the count", 0, kMaterials, false},
        {"alike", 0, 1, true},
    };
    for (const Case& c : cases) {
        // Puts stone's own material back before each case, so a swap in one cannot decide the
        // next.
        stone->mpMaterial = Octree()->GetMaterial(0);
        mpAPI->MaterialSwap(kStreetHandle, c.material, c.other);
        EXPECT_EQ(stone->mpMaterial, Octree()->GetMaterial(c.swapped ? c.other : 0)) << c.name;
    }
    // The last case did swap, so stone is restored before the remaining checks.
    stone->mpMaterial = Octree()->GetMaterial(0);

    mpAPI->MaterialSetAlphaWrite(kStreetHandle, 1, true);
    EXPECT_NE(Octree()->GetMaterial(1)->GetFlags() & GRMaterialImp::kFlagAlphaWrite, 0u);
    mpAPI->MaterialSetAlphaWrite(kStreetHandle, 1, false);
    EXPECT_EQ(Octree()->GetMaterial(1)->GetFlags() & GRMaterialImp::kFlagAlphaWrite, 0u);
    // An existing material without a name answers an empty string, while an index past the end
    // answers null; callers can tell the two apart.
    EXPECT_STREQ(mpAPI->MaterialGetName(kStreetHandle, 3), "");
    EXPECT_EQ(mpAPI->MaterialGetName(kStreetHandle, kMaterials), nullptr);
}

TEST_F(GLAPIEnvironmentTest, AlternateTextColoursAreQuantisedAndChecked)
{
    ASSERT_NE(Octree(), nullptr);
    BUVector4 out(9, 9, 9, 9);
    // Colours belong to a material's text, so before a text is set the write is dropped and the
    // read leaves its output at 9.
    mpAPI->MaterialSetTextAlternateColor(kStreetHandle, 0, 1, BUVector4(0.5f, 1.0f, 0.0f, 0.25f));
    mpAPI->MaterialGetTextAlternateColor(kStreetHandle, 0, 1, out);
    EXPECT_EQ(out, BUVector4(9, 9, 9, 9)) << "no text yet";
    ASSERT_TRUE(mpAPI->MaterialSetFormatedText(kStreetHandle, 0, u"Bar"));
    struct Case {
        BUVector4 in, stored;
    };
    // Components are clamped to 0..1 and rounded to steps of 1/255: 0.5 * 255 = 127.5 becomes 128,
    // 0.25 * 255 = 63.75 becomes 64, and 0.99999 * 255 rounds to 255, which reads back as exactly
    // 1. -0.5 ends at 0 and 2 at 1.
    const Case cases[] = {
        {BUVector4(0.5f, 1.0f, 0.0f, 0.25f), BUVector4(128.0f / 255.0f, 1.0f, 0.0f, 64.0f / 255.0f)},
        {BUVector4(-0.5f, 0.99999f, 2.0f, 0.0f), BUVector4(0.0f, 1.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        mpAPI->MaterialSetTextAlternateColor(kStreetHandle, 0, 1, c.in);
        mpAPI->MaterialGetTextAlternateColor(kStreetHandle, 0, 1, out);
        EXPECT_EQ(out, c.stored) << c.in.x;
    }
    BUVector4 untouched(9, 9, 9, 9);
    // kColours is the first index past the colours; the write is dropped and both reads below
    // leave the output as it was.
    mpAPI->MaterialSetTextAlternateColor(kStreetHandle, 0, Text3DInfo::kColours, BUVector4(1, 1, 1, 1));
    mpAPI->MaterialGetTextAlternateColor(kStreetHandle, 0, Text3DInfo::kColours, untouched);
    mpAPI->MaterialGetTextAlternateColor(kStreetHandle, kMaterials, 0, untouched);
    EXPECT_EQ(untouched, BUVector4(9, 9, 9, 9)) << "past the colours or the materials";
}

TEST_F(GLAPIEnvironmentTest, TheRenderCameraMaskIsThePackagesForTheEnvironment)
{
    EXPECT_TRUE(mpAPI->SetRenderCamMask(kStreetHandle, 0x5));
    EXPECT_EQ(mpAPI->GetRenderCamMask(kStreetHandle), 0x5u);
    // An environment that is found still answers kNoIndex for an occluder name it does not hold.
    EXPECT_EQ(mpAPI->FindOccluderIndexFromCRC(kStreetHandle, 0x404), GLAPIEnvironment::kNoIndex);
}

} // namespace

} // namespace GLAPIEnvironmentTest_cpp
