// Projected decals: the two record versions, the projection and the clip
// box, registration in the clip tree by resource and render-camera mask,
// sets refused when they do not fit their chunk, and a set loaded on a
// worker thread and registered on the main thread.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "../../Resources/RZModelTestFixture.h"
#include "Engine/Graphics/Clipping/3ds/GRClippingMgrImp.h"
#include "Engine/Graphics/Clipping/GRClipTreeNode.h"
#include "Engine/Graphics/FX/GRProjectedDecal.h"
#include "Engine/Graphics/FX/GRProjectedDecalInfo.h"
#include "Engine/Resources/RZProjectedDecal.h"
#include "support/writer/SceneryEffectsWriter.h"

namespace GRProjectedDecalInfoTest_cpp {

namespace {

using namespace romwriter;

// The fixture puts the first of these in the resource library and leaves the second out, so a
// decal naming the second loads with a null resource.
constexpr uint32_t kDecalResource = 0xDEC1;
constexpr uint32_t kMissingResource = 0xDEC2;
constexpr float kTolerance = 1e-4f;
const BUVector3 kPosition(10.0f, 20.0f, 30.0f);

// The frame holds the full size of the projection on its diagonal, 4 x 2 x 1, and its origin in
// the last row. The origin is the middle of the near face: x reaches 2 and y reaches 1 to either
// side of it, while z runs only forward, from 0 to 1.
ProjectedDecalDesc Decal(uint32_t resource, uint16_t version = 2)
{
    ProjectedDecalDesc decal;
    decal.resource = resource;
    decal.version = version;
    decal.frame = {4, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, kPosition.x, kPosition.y, kPosition.z, 1};
    return decal;
}

void ExpectNear(const BUVector3& actual, const BUVector3& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// Points the global clipping manager at one the fixture owns, so that a test can count the entries
// and tree links its own set makes.
class GRProjectedDecalInfoTest : public RZModelTest {
protected:
    void SetUp() override
    {
        RZModelTest::SetUp();
        gpClippingMgrPtr = &mClip;
        ASSERT_TRUE(LoadLibrary(kChunkProjectedDecalLibrary, {ProjectedDecalRecord(kDecalResource, 7)}));
    }
    void TearDown() override
    {
        // The set goes first, while the clipping manager it registers with and the resources it
        // refers to are still there.
        mSet.reset();
        gpClippingMgrPtr = nullptr;
        RZModelTest::TearDown();
    }

    // The returned reference lasts until the next call or TearDown, as each call replaces the set.
    // The checks are EXPECT because ASSERT returns without a value and so cannot be used in a
    // function that returns one.
    GRProjectedDecalInfo& Load(const ChunkWriter& writer)
    {
        mBytes = writer.Build();
        BUMemStream stream(mBytes.data(), static_cast<unsigned int>(mBytes.size()), BUStream::kAccRead);
        LDChunk chunk;
        EXPECT_TRUE(chunk.Read(stream));
        mSet = std::make_unique<GRProjectedDecalInfo>();
        EXPECT_TRUE(mSet->Load(chunk, stream));
        return *mSet;
    }

    GRClipTreeNode* Root() { return mClip.GetClipTree().GetRoot(); }
    GRClipEntryArray<GRClipEntryBox>& Boxes() { return mClip.GetEntryArray<GRClipEntryBox>(); }

    GRClippingMgrImp mClip;
    Bytes mBytes;
    std::unique_ptr<GRProjectedDecalInfo> mSet;
};

} // namespace

TEST_F(GRProjectedDecalInfoTest, TheResourceKeepsItsValueAndDrawsWithoutAMaterial)
{
    // The record was written with the value 7 and no material. A missing material must not keep
    // the resource from counting as loaded.
    auto* resource = Find<RZProjectedDecal>(kResourceTypeProjectedDecal, kDecalResource);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->GetValue(), 7u);
    EXPECT_EQ(resource->GetMaterial(), nullptr);
    EXPECT_TRUE(resource->IsSpecificSubResourcesLoaded(true));
    EXPECT_EQ(resource->GetDeleteDelay(), 3);
}

// Version 1 has no texture transform: u = 0.5 x + 0.5, v = 0.5 - 0.5 y over
// the box scaled to [-1, 1]; depth runs from 0 at the near plane to 1 at
// the far side.
TEST_F(GRProjectedDecalInfoTest, AVersionOneDecalProjectsWithTheDefaultTextureTransform)
{
    GRProjectedDecalInfo& set = Load(ProjectedDecalsChunk({Decal(kDecalResource, 1)}));
    const GRProjectedDecal& decal = *set.GetDecal(0);
    EXPECT_EQ(decal.GetSetting(), GRProjectedDecalBC::kDefaultSetting);
    // Offsets from the position are divided by the half sizes 2 and 1 first. The corner (2, 1, 1)
    // becomes x = y = 1, hence u = 0.5 + 0.5 = 1 and v = 0.5 - 0.5 = 0. The near plane lies 0.001
    // in front of the origin, so a depth of 0.5 maps to 0.499 / 0.999, about 0.4995, which the
    // tolerance still tells from 0.5.
    const BUMatrix& projection = decal.GetProjection();
    ExpectNear(projection.TransformedPoint(kPosition + BUVector3(0, 0, 0.001f)), BUVector3(0.5f, 0.5f, 0.0f),
               "centre at the near plane");
    ExpectNear(projection.TransformedPoint(kPosition + BUVector3(2, 1, 1)), BUVector3(1.0f, 0.0f, 1.0f),
               "corner at the far side");
    ExpectNear(projection.TransformedPoint(kPosition + BUVector3(-2, -1, 0.5f)),
               BUVector3(0.0f, 1.0f, (0.5f - 0.001f) / (1.0f - 0.001f)), "opposite corner halfway down");
}

TEST_F(GRProjectedDecalInfoTest, ALaterDecalReadsItsTextureTransformAndSetting)
{
    ProjectedDecalDesc desc = Decal(kDecalResource);
    // Two scales, then two offsets, applied to the box scaled to [-1, 1]. The corner at x = y = 1
    // gives u = 1 * 1 + 0.25 = 1.25 and v = 2 * 1 - 1 = 1.
    desc.textureTransform = {1.0f, 2.0f, 0.25f, -1.0f};
    desc.setting = 42;
    GRProjectedDecalInfo& set = Load(ProjectedDecalsChunk({desc}));
    const GRProjectedDecal& decal = *set.GetDecal(0);
    EXPECT_EQ(decal.GetSetting(), 42u);
    ExpectNear(decal.GetProjection().TransformedPoint(kPosition + BUVector3(2, 1, 1)), BUVector3(1.25f, 1.0f, 1.0f),
               "scaled and offset");
}

TEST_F(GRProjectedDecalInfoTest, RegistrationFollowsTheResourceAndTheMask)
{
    // The decal without a resource stands between two good ones, so registering has to pass over
    // it and go on to the last. It still counts as a decal of the set.
    GRProjectedDecalInfo& set =
        Load(ProjectedDecalsChunk({Decal(kDecalResource), Decal(kMissingResource), Decal(kDecalResource)}));
    ASSERT_EQ(set.GetCount(), 3u);
    EXPECT_EQ(set.GetDecal(1)->GetResource(), nullptr);
    EXPECT_FALSE(set.IsRegistered());

    set.Register();
    EXPECT_EQ(Boxes().GetLiveCount(), 2u) << "the decal without resource stays out";
    EXPECT_FALSE(set.GetDecal(1)->IsRegistered());
    EXPECT_EQ(Root()->GetEntryCount(), 2u);
    GRClipEntryBox* entry = set.GetDecal(0)->GetClipBox().GetEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->mucKind, GRProjectedDecalBC::kClipKind);
    EXPECT_EQ(entry->muiRenderCamMask, GRClippable::kDefaultRenderCamMask);
    ExpectNear(entry->mBox.mCenter, kPosition, "box centre");
    ExpectNear(entry->mBox.mHalfExtents, BUVector3(2.0f, 1.0f, 0.5f), "a quarter of the corners' extent");

    // Read before the mask changes, as the test checks the difference: two linked entries leave
    // the tree and the counter rises by two.
    const int32_t changes = Root()->GetChangeCounter();
    set.SetRenderCamMask(0);
    EXPECT_EQ(Root()->GetEntryCount(), 0u) << "mask 0 unlinks every entry";
    EXPECT_EQ(Boxes().GetLiveCount(), 2u) << "the entries are kept";
    EXPECT_EQ(Root()->GetChangeCounter(), changes + 2);
    // The entries outlived mask 0, so a nonzero mask links them again without another Register.
    set.SetRenderCamMask(0xF);
    EXPECT_EQ(Root()->GetEntryCount(), 2u) << "linked again at the root";
    EXPECT_EQ(set.GetRenderCamMask(), 0xFu);

    // Unlike mask 0, this gives up the entries themselves and not just their links.
    set.Unregister();
    EXPECT_FALSE(set.IsRegistered());
    EXPECT_EQ(Boxes().GetLiveCount(), 0u);
    EXPECT_EQ(Root()->GetEntryCount(), 0u);
}

TEST_F(GRProjectedDecalInfoTest, AMaskSetBeforeRegistrationKeepsTheEntriesOutOfTheTree)
{
    GRProjectedDecalInfo& set = Load(ProjectedDecalsChunk({Decal(kDecalResource)}));
    // The set has no entries yet, so it must remember the mask and apply it when Register creates
    // them: one live entry, none linked. Unregister then has to cope with an entry that is not in
    // the tree.
    set.SetRenderCamMask(0);
    set.Register();
    EXPECT_EQ(Boxes().GetLiveCount(), 1u);
    EXPECT_EQ(Root()->GetEntryCount(), 0u);
    set.Unregister();
}

TEST_F(GRProjectedDecalInfoTest, AnEmptySetRegistersNothing)
{
    GRProjectedDecalInfo& set = Load(ProjectedDecalsChunk({}));
    EXPECT_EQ(set.GetCount(), 0u);
    set.Register();
    EXPECT_EQ(Boxes().GetLiveCount(), 0u);
    // An index at or past the count gives null, so callers can ask without checking the count
    // first.
    EXPECT_EQ(set.GetDecal(0), nullptr);
}

// The package's loading thread reads the set and takes its resources; the
// main thread registers it.
TEST_F(GRProjectedDecalInfoTest, ASetLoadedOnAWorkerThreadRegistersOnTheMainThread)
{
    const Bytes bytes = ProjectedDecalsChunk({Decal(kDecalResource), Decal(kDecalResource)}).Build();
    auto set = std::make_unique<GRProjectedDecalInfo>();
    // Written by the worker and read only after join, which orders the two accesses, so it needs
    // no lock or atomic. The result is asserted on the main thread, where a fatal failure can end
    // the test.
    bool loaded = false;
    std::thread loader([&] {
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        loaded = chunk.Read(stream) && set->Load(chunk, stream);
    });
    loader.join();
    ASSERT_TRUE(loaded);
    set->Register();
    EXPECT_EQ(Boxes().GetLiveCount(), 2u);
    set->Unregister();
}

// The name is printed with a failed check, since one loop runs all the cases.
struct RefusedCase {
    const char* name;
    ChunkWriter chunk;
};

TEST_F(GRProjectedDecalInfoTest, SetsThatDoNotFitTheirChunkAreRefused)
{
    // The count says 2 and the first decal is whole. The second, a version-1 record, ends after
    // one of its 16 frame floats, so loading fails with one decal already read, and the set must
    // still end up with a count of 0.
    ChunkWriter cut = ChunkWriter(kChunkProjectedDecals).Sub(ChunkWriter(0).U32(2));
    cut.Sub(ProjectedDecalChunk(Decal(kDecalResource)));
    cut.Sub(ChunkWriter(0, 1).U32(kDecalResource).F32(1.0f));
    // A later version holding no more than a version-1 record.
    ChunkWriter frameOnly(0, 2);
    frameOnly.U32(kDecalResource);
    // The whole frame is written, so that the absent texture transform is all that is left to
    // refuse.
    for (int i = 0; i < 16; ++i)
        frameOnly.F32(1.0f);
    const ChunkWriter laterAsShort = ChunkWriter(kChunkProjectedDecals).Sub(ChunkWriter(0).U32(1)).Sub(frameOnly);
    // The counts are 32-bit: the case with no count holds just two bytes where four are needed.
    // The huge count cannot be multiplied by a record size in 32 bits without wrapping, so it has
    // to be held against the chunk's size in another way.
    const RefusedCase cases[] = {
        {"a count past the chunk", ProjectedDecalsChunk({Decal(kDecalResource)}, 3)},
        {"a huge count", ProjectedDecalsChunk({Decal(kDecalResource)}, 0xFFFFFFFFu)},
        {"a decal cut short", cut},
        {"a later version without its texture transform", laterAsShort},
        {"no count", ChunkWriter(kChunkProjectedDecals).Sub(ChunkWriter(0).U16(1))},
        {"nothing", ChunkWriter(kChunkProjectedDecals)},
    };
    for (const RefusedCase& c : cases) {
        const Bytes bytes = c.chunk.Build();
        BUMemStream stream(const_cast<uint8_t*>(bytes.data()), static_cast<unsigned int>(bytes.size()),
                           BUStream::kAccRead);
        LDChunk chunk;
        // Reading the outer chunk must succeed in every case, so that the refusal below comes from
        // the set and not from a broken header.
        ASSERT_TRUE(chunk.Read(stream)) << c.name;
        GRProjectedDecalInfo set;
        EXPECT_FALSE(set.Load(chunk, stream)) << c.name;
        EXPECT_EQ(set.GetCount(), 0u) << c.name;
        // A refused set must not have read beyond its own chunk, or whatever follows in the stream
        // would be disturbed.
        EXPECT_LE(stream.GetPos(), chunk.GetEnd()) << c.name;
    }
}

} // namespace GRProjectedDecalInfoTest_cpp
