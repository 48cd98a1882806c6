// A registered octree's cube maps among the active environment maps and its
// 3D texts in the graphics manager's environment list, both leaving with
// it; texts of materials the octree does not have are refused.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Graphics/GRCubeMapInfos.h"
#include "Engine/Graphics/GROctree.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "RenderPassFixture.h"
#include "support/writer/OctreeWriter.h"

namespace GROctreeRegistryTest_cpp {

namespace {

using namespace romwriter;

// A map set by hand instead of by an octree. It lies inside the range that ActiveIds scans and
// apart from the octrees' ids 1 to 3.
constexpr unsigned kPersistentId = 9;
// Used where a test cares only whether a text is listed, not what it says.
constexpr StringHandle kNoString = 0xFFFFFFFFu;

// Load leaves an octree unregistered, so a test decides itself when its maps and texts appear. The
// fixture owns the octrees and deletes them at the end.
class GROctreeRegistryTest : public RenderPassTest {
protected:
    void SetUp() override
    {
        RenderPassTest::SetUp();
        GROctree::StaticInit();
    }
    void TearDown() override
    {
        for (GROctree* octree : mOctrees) {
            // Unregistered before it is deleted, so the manager keeps no pointer to it. This also
            // runs for octrees that a test has already taken out.
            gpGraphicsMgrPtr->Unregister(octree);
            delete octree;
        }
        gpGraphicsMgrPtr->ClearActiveEnvMap(true);
        RenderPassTest::TearDown();
    }

    // An octree of two materials and one primitive with these cube-map ids.
    GROctree* Load(const std::vector<uint32_t>& cubeMapIds)
    {
        OctreeDesc o;
        for (uint32_t id : cubeMapIds)
            o.cubeMaps.emplace_back(id, 0x7E000000 + id);
        for (uint32_t m = 0; m < 2; ++m) {
            MaterialDesc material;
            // Materials are shared by key, so the counter runs on across octrees: the first gets
            // 0x0D10 and 0x0D11, the second 0x0D12 and 0x0D13. Otherwise two octrees would hold
            // the same materials.
            material.key = 0x0D10 + mNextMaterial++;
            material.contexts[0] = ContextDesc{}.Encode();
            o.materials.push_back(MaterialChunk(material));
            o.materialNames.emplace_back(0x51000000 + m, m);
        }
        o.vertexBuffers = {Bytes(36)};
        o.indexBuffers = {Bytes(6)};
        o.prims.resize(1);
        const Bytes bytes = OctreeChunk(o).Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), unsigned(bytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        auto* octree = new GROctree(0, 0);
        EXPECT_TRUE(octree->Load(chunk, stream));
        // Recorded even when loading failed, so that TearDown still deletes it.
        mOctrees.push_back(octree);
        return octree;
    }

    // Scans ids 0 to 15 upwards, so expected lists must be in ascending order. The comparison with
    // the manager's own count catches a map active under an id outside that range, or one counted
    // twice.
    static std::vector<unsigned> ActiveIds()
    {
        std::vector<unsigned> ids;
        for (unsigned id = 0; id < 16; ++id)
            if (gpGraphicsMgrPtr->FindActiveEnvMap(id) != nullptr)
                ids.push_back(id);
        EXPECT_EQ(ids.size(), gpGraphicsMgrPtr->GetActiveEnvMapCount());
        return ids;
    }

    // Follows the manager's linked list in its own order, which the tests rely on, and checks that
    // the stored count agrees with its length.
    static std::vector<const Text3DInfo*> ListedTexts()
    {
        std::vector<const Text3DInfo*> texts;
        for (const Text3DInfo* t = gpGraphicsMgrPtr->GetFirstEnvText3DInfo(); t != nullptr; t = t->mpNextEnv)
            texts.push_back(t);
        EXPECT_EQ(texts.size(), gpGraphicsMgrPtr->GetEnvText3DInfoCount());
        return texts;
    }

    std::vector<GROctree*> mOctrees;
    uint64_t mNextMaterial = 0;
};

TEST_F(GROctreeRegistryTest, RegisteredOctreesBringTheirCubeMapsAndTakeThemAwayWhenTheyLeave)
{
    gpGraphicsMgrPtr->SetEnvMapTexture(kPersistentId, kNoResourceHandle);
    // The two octrees overlap in id 2, which must be active once while both are registered and
    // stay until the second one leaves.
    GROctree* a = Load({1, 2});
    GROctree* b = Load({2, 3});
    EXPECT_EQ(ActiveIds(), (std::vector<unsigned>{kPersistentId})) << "loading alone applies nothing";
    ASSERT_TRUE(gpGraphicsMgrPtr->Register(a));
    ASSERT_TRUE(gpGraphicsMgrPtr->Register(b));
    EXPECT_EQ(ActiveIds(), (std::vector<unsigned>{1, 2, 3, kPersistentId}));

    // Passing false keeps the map set by hand and drops those of the octrees, although both are
    // still registered; the refresh then brings theirs back.
    gpGraphicsMgrPtr->ClearActiveEnvMap(false);
    EXPECT_EQ(ActiveIds(), (std::vector<unsigned>{kPersistentId}));
    gpGraphicsMgrPtr->RefreshActiveEnvMap();
    EXPECT_EQ(ActiveIds(), (std::vector<unsigned>{1, 2, 3, kPersistentId})) << "every registered octree again";

    gpGraphicsMgrPtr->Unregister(a);
    EXPECT_EQ(ActiveIds(), (std::vector<unsigned>{2, 3, kPersistentId})) << "2 stays for the other octree";
    gpGraphicsMgrPtr->Unregister(b);
    EXPECT_EQ(ActiveIds(), (std::vector<unsigned>{kPersistentId}));
}

TEST_F(GROctreeRegistryTest, TextsAreListedWhileTheOctreeIsRegisteredAndReadBackWhole)
{
    GROctree* octree = Load({});
    // Set before registration: the text exists and points to its material's record, but enters the
    // list only when the octree is registered.
    octree->SetText(1, kNoString);
    ASSERT_NE(octree->GetTextInfo(1), nullptr);
    EXPECT_EQ(octree->GetTextInfo(1)->mpEnvRecord, octree->GetMaterialRecord(1));
    EXPECT_EQ(ListedTexts(), std::vector<const Text3DInfo*>{}) << "not registered yet";

    ASSERT_TRUE(gpGraphicsMgrPtr->Register(octree));
    EXPECT_EQ(ListedTexts(), std::vector<const Text3DInfo*>{octree->GetTextInfo(1)});
    octree->SetText(0, kNoString);
    // Material 1 already has a listed text, so setting it again adds no second entry. Material 0's
    // text is new and goes to the end.
    octree->SetText(1, kNoString);
    EXPECT_EQ(ListedTexts(), (std::vector<const Text3DInfo*>{octree->GetTextInfo(1), octree->GetTextInfo(0)}))
        << "a text is listed once";

    octree->SetFormatedText(0, u"Gate");
    // The count includes the terminator: 3 leaves room for two characters, "Ga", and 5 is just
    // enough for the four of "Gate".
    struct Case {
        unsigned count;
        std::u16string expected;
    } cases[] = {{1, u""}, {3, u"Ga"}, {5, u"Gate"}, {64, u"Gate"}};
    for (const Case& c : cases) {
        char16_t out[64];
        // Filled with a visible character, so a terminator written too late would leave extra
        // characters in the result.
        std::fill(std::begin(out), std::end(out), u'#');
        octree->GetText(0, out, c.count);
        EXPECT_EQ(std::u16string(out), c.expected) << c.count;
    }

    gpGraphicsMgrPtr->Unregister(octree);
    EXPECT_EQ(ListedTexts(), std::vector<const Text3DInfo*>{});
    // Changing a text after the octree has left must not put it back into the list; registering
    // again lists both texts.
    octree->SetText(0, kNoString);
    EXPECT_EQ(ListedTexts(), std::vector<const Text3DInfo*>{}) << "an unregistered octree lists nothing";
    ASSERT_TRUE(gpGraphicsMgrPtr->Register(octree));
    EXPECT_EQ(ListedTexts().size(), 2u);
}

TEST_F(GROctreeRegistryTest, TextsOfMaterialsTheOctreeDoesNotHaveAreRefused)
{
    GROctree* octree = Load({});
    // As an unsigned number -1 is 4294967295, so both cases lie past the last valid index, one
    // just barely and one by far.
    ASSERT_TRUE(gpGraphicsMgrPtr->Register(octree));
    // A failed name search gives -1; the count is one past the last.
    const unsigned bad[] = {unsigned(GROctreeBC::kNotFound), octree->GetMaterialCount()};
    for (unsigned material : bad) {
        octree->SetText(material, kNoString);
        EXPECT_EQ(octree->GetTextInfo(material), nullptr);
        char16_t out[4] = {u'#', u'#', u'#', u'#'};
        octree->GetText(material, out, 4);
        // Reading a refused material still terminates the buffer, so the caller gets an empty
        // string and not its old contents.
        EXPECT_EQ(out[0], 0) << "an empty string";
        out[0] = u'#';
        octree->GetText(material, out, 0);
        EXPECT_EQ(out[0], u'#') << "count 0 writes nothing";
    }
    EXPECT_EQ(ListedTexts(), std::vector<const Text3DInfo*>{});
}

} // namespace

} // namespace GROctreeRegistryTest_cpp
