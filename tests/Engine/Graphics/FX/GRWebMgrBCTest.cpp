// Web lines: the 512 slots and their free list, anchors refused or kept,
// collinear samples merged, level of detail by camera distance, helical
// strings, anchor counts past the limit (F12), the tube's vertices, and the
// web slots of the Graphics API.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../GraphicsTestFixture.h"
#include "Engine/GameLogic/GLAPIGraphics.h"
#include "Engine/Graphics/3ds/Render/Effects/GRRenderWeb.h"
#include "Engine/Graphics/FX/GRWeb.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "Engine/Graphics/FX/GRWebStringData.h"
#include "Engine/Graphics/GRWebStringParams.h"

namespace GRWebMgrBCTest_cpp {

namespace {

// Two anchors are the fewest that AddWeb accepts; the length of 3 matters only where samples are
// laid.
const BUVector3 kLine[2] = {BUVector3(0, 0, 0), BUVector3(3, 0, 0)};

// A zigzag of n anchors, every anchor a turn, from the given start.
std::vector<BUVector3> Zigzag(unsigned n, const BUVector3& start)
{
    // The height alternates between 0 and 1, so no three neighbours lie on a line and no anchor
    // can be merged away. Each of the n - 1 segments is the square root of 2 long.
    std::vector<BUVector3> anchors;
    for (unsigned i = 0; i < n; ++i)
        anchors.push_back(start + BUVector3(float(i), float(i % 2), 0.0f));
    return anchors;
}

// Runs the webs through the global manager and the Graphics API together, so a test can set a
// value through one and read it back through the other.
class GRWebMgrBCTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        mWebs = gpWebMgrPtr;
        ASSERT_NE(mWebs, nullptr);
        mFamily.Init();
        gpAPIGraphics = mFamily.GetAPI();
    }
    void TearDown() override
    {
        // The API came from mFamily, which dies with the fixture, so the global pointer is cleared
        // first. The webs go next, while the graphics set up by the base class still stand.
        gpAPIGraphics = nullptr;
        mWebs->Terminate();
        GraphicsTest::TearDown();
    }

    // Each web gets the width 0.1; the tests read it back with GetWidth when they work out radii.
    GRWebBC& Add(const std::vector<BUVector3>& anchors)
    {
        const int slot = mWebs->AddWeb(int(anchors.size()), anchors.data(), 0.1f, kNoResourceHandle);
        EXPECT_NE(slot, GRWebMgrBC::kNoWeb);
        return *mWebs->GetWeb(slot);
    }

    GRWebMgrBC* mWebs = nullptr;
    GLAPIGraphics mFamily;
};

} // namespace

TEST(GRWebMgrBCSlotsTest, FullTableFreeListAndSlotsOutsideTheTable)
{
    auto webs = std::make_unique<GRWebMgrBC>();
    // A fresh table hands out its slots in rising order, from 0 to 511.
    for (int i = 0; i < GRWebMgrBC::kSlots; ++i)
        ASSERT_EQ(webs->AddWeb(2, kLine, 0.1f, kNoResourceHandle), i);
    EXPECT_EQ(webs->AddWeb(2, kLine, 0.1f, kNoResourceHandle), GRWebMgrBC::kNoWeb) << "the 513th";
    webs->RemoveWeb(7);
    EXPECT_EQ(webs->GetWeb(7), nullptr);
    EXPECT_EQ(webs->AddWeb(2, kLine, 0.1f, kNoResourceHandle), 7) << "the freed slot heads the list";
    webs->RemoveWeb(511);
    EXPECT_EQ(webs->GetWeb(511), nullptr);
    // All 512 slots were taken; slot 7 was freed and filled again, slot 511 only freed, which
    // leaves 511 webs.
    EXPECT_EQ(webs->GetWebCount(), unsigned(GRWebMgrBC::kSlots - 1));
    // One slot above the table and one below it: both calls must be ignored and leave the count as
    // it is.
    webs->RemoveWeb(600);
    webs->RemoveWeb(-1);
    EXPECT_EQ(webs->GetWebCount(), unsigned(GRWebMgrBC::kSlots - 1));
    EXPECT_EQ(webs->GetWeb(GRWebMgrBC::kNoWeb), nullptr);
    webs->Terminate();
    EXPECT_EQ(webs->GetWebCount(), 0u);
}

TEST(GRWebMgrBCSlotsTest, TooFewOrNoAnchorsAreRefused)
{
    auto webs = std::make_unique<GRWebMgrBC>();
    EXPECT_EQ(webs->AddWeb(1, kLine, 0.1f, kNoResourceHandle), GRWebMgrBC::kNoWeb);
    // The count is signed, and a negative one must be refused as too small, not read as a huge
    // unsigned number.
    EXPECT_EQ(webs->AddWeb(-4, kLine, 0.1f, kNoResourceHandle), GRWebMgrBC::kNoWeb);
    EXPECT_EQ(webs->AddWeb(2, nullptr, 0.1f, kNoResourceHandle), GRWebMgrBC::kNoWeb);
    EXPECT_EQ(webs->GetWebCount(), 0u);
}

TEST(GRWebMgrBCSlotsTest, TheUpdateRangeWidensAsUnsignedNumbers)
{
    GRWebMgrBC webs;
    EXPECT_EQ(webs.GetUpdateLow(), GRWebMgrBC::kNoUpdate);
    // The first mark replaces both ends of the empty range, giving 9 to 9; the next one, 4, moves
    // only the low end.
    webs.SetNeedUpdate(9);
    webs.SetNeedUpdate(4);
    EXPECT_EQ(webs.GetUpdateLow(), 4u);
    EXPECT_EQ(webs.GetUpdateHigh(), 9u);
    // No web sits in slots 4 to 9, so the update must pass over empty slots and still reset the
    // range.
    webs.Update(0.0f);
    EXPECT_EQ(webs.GetUpdateLow(), GRWebMgrBC::kNoUpdate);
    EXPECT_EQ(webs.GetUpdateHigh(), 0u);
}

TEST(GRWebBCTest, CollinearAnchorsKeepOnlyTheEnds)
{
    GRWeb web;
    const BUVector3 straight[5] = {BUVector3(0, 0, 0), BUVector3(1, 1, 0), BUVector3(2, 2, 0), BUVector3(3, 3, 0),
                                   BUVector3(4, 4, 0)};
    web.RefreshBasePositions(5, straight);
    web.Update();
    ASSERT_EQ(web.GetSampleCount(), 2u);
    EXPECT_EQ(web.GetSamples()[0], straight[0]);
    EXPECT_EQ(web.GetSamples()[1], straight[4]);
    // The four points are the ends of two segments, here sharing the point (1, 0, 0). Only the
    // directions have to agree: lengths of 1 and 2 do not matter.
    EXPECT_TRUE(GRWebBC::CanSkipPosition(BUVector3(0, 0, 0), BUVector3(1, 0, 0), BUVector3(1, 0, 0),
                                         BUVector3(3, 0, 0)));
    // The second segment climbs 0.1 over 1 unit, a bend of nearly 6 degrees, which is enough to
    // keep the point.
    EXPECT_FALSE(GRWebBC::CanSkipPosition(BUVector3(0, 0, 0), BUVector3(1, 0, 0), BUVector3(1, 0, 0),
                                          BUVector3(2, 0.1f, 0)));
    EXPECT_FALSE(GRWebBC::CanSkipPosition(BUVector3(0, 0, 0), BUVector3(0.001f, 0, 0), BUVector3(0.001f, 0, 0),
                                          BUVector3(1, 0, 0)))
        << "a segment too short to have a direction";
}

TEST(GRWebBCTest, SamplesRunThroughEveryAnchorOnACatmullRomCurve)
{
    GRWeb web;
    const std::vector<BUVector3> anchors = Zigzag(3, BUVector3(0, 0, 0));
    // Caps the two samples that level 0 would give. Three anchors and one sample in each of two
    // segments make 5, with the anchors at the even indices.
    web.muiMaxSamplesPerSegment = 1;
    web.RefreshBasePositions(3, anchors.data());
    web.Update();
    // Level 0 far from every camera, one sample per segment at t = 1/2.
    ASSERT_EQ(web.GetSampleCount(), 5u);
    EXPECT_EQ(web.GetSamples()[0], anchors[0]);
    EXPECT_EQ(web.GetSamples()[2], anchors[1]);
    EXPECT_EQ(web.GetSamples()[4], anchors[2]);
    // Mirrored neighbour 2 P0 - P1 = (-1, -1, 0), tangents (1, 1) and (1, 0):
    // the first half point.
    const BUVector3 mid = web.GetSamples()[1];
    EXPECT_FLOAT_EQ(mid.x, 0.5f);
    // At t = 1/2 the curve is (P0 + P1) / 2 + (T0 - T1) / 8, so y = 0.5 + (1 - 0) / 8 = 0.625,
    // while the x tangents cancel out.
    EXPECT_FLOAT_EQ(mid.y, 0.625f);
}

// F12: a refused count leaves no anchors behind, so refreshing with it
// again copies nothing; a long web's strings fit their length block.
TEST(GRWebBCTest, AnchorCountsPastTheLimitLeaveNoArrays)
{
    GRWeb web;
    const std::vector<BUVector3> many(6000, BUVector3(1, 2, 3));
    // Starts from a good web, so that the refusal has arrays to take away; the second round then
    // refuses on a web that is already empty.
    web.RefreshBasePositions(2, kLine);
    for (int i = 0; i < 2; ++i) {
        web.RefreshBasePositions(int(many.size()), many.data());
        EXPECT_EQ(web.GetAnchorCount(), 0u);
        EXPECT_EQ(web.GetAnchors(), nullptr);
        EXPECT_EQ(web.GetSamples(), nullptr);
    }
    // An update with no anchors must come through and report no samples.
    web.Update();
    EXPECT_EQ(web.GetSampleCount(), 0u);
    web.RefreshBasePositions(2, kLine);
    web.Update();
    EXPECT_EQ(web.GetSampleCount(), 2u) << "a good count brings the arrays back";
}

TEST_F(GRWebMgrBCTest, LevelOfDetailFollowsTheNearestActiveCamera)
{
    AddCamera(SCREEN_TOP);
    struct Case {
        float distance;
        GRWebLOD_e set;
        uint8_t level;
        uint32_t samplesPerSegment;
    };
    // The level set is a ceiling on the one the distance allows: at 50 units a setting of 2 gives
    // 1 and a setting of 0 gives 0. The samples follow the distance alone, so both of those rows
    // expect 5.
    const Case cases[] = {
        {50.0f, GRWEBLOD_2, 1, 5},  {50.0f, GRWEBLOD_0, 0, 5},  {70.0f, GRWEBLOD_4, 0, 2},
        {20.0f, GRWEBLOD_4, 2, 10}, {5.0f, GRWEBLOD_4, 3, 15},  {1.0f, GRWEBLOD_4, 4, 20},
    };
    for (const Case& c : cases) {
        GRWebBC& web = Add({BUVector3(c.distance, 0, 0), BUVector3(c.distance + 10, 0, 1)});
        web.SetLOD(c.set);
        mWebs->Update(0.0f);
        EXPECT_EQ(web.GetCurrentLOD(), c.level) << c.distance;
        EXPECT_EQ(web.GetSamplesPerSegment(), c.samplesPerSegment) << c.distance;
        // Two anchors and the samples of the one segment between them.
        EXPECT_EQ(web.GetSampleCapacity(), 2 + c.samplesPerSegment) << c.distance;
        // Removed so that the next case's update works on its own web alone.
        mWebs->RemoveWeb(int(web.GetSlot()));
    }
}

TEST_F(GRWebMgrBCTest, AStringOfDensity20OnLength3Gets60Anchors)
{
    AddCamera(SCREEN_TOP);
    GRWebBC& web = Add({BUVector3(0, 0, 1), BUVector3(3, 0, 1)});
    gpAPIGraphics->WebSetNbStrings(int(web.GetSlot()), 2);
    mWebs->Update(0.0f);
    ASSERT_EQ(web.GetStringCount(), 2u);
    const GRWebStringData& string = *web.GetString(0);
    // Density is anchors per unit of length: 20 * 3 = 60.
    EXPECT_EQ(string.GetAnchorCount(), 60u);
    EXPECT_EQ(string.GetSampleCount(), 60u) << "a string's samples are its anchors";
    EXPECT_EQ(string.GetWidth(), web.GetWidth() * 0.5f);
    // Every helix point lies radius + 1.5 widths off the web's axis.
    const float radius = GRWebStringData::kDefaultRadius + 1.5f * web.GetWidth();
    for (unsigned i = 0; i < string.GetAnchorCount(); ++i) {
        const BUVector3& p = string.GetAnchors()[i];
        // The web runs along x at y = 0 and z = 1, so the distance from its axis leaves x out and
        // takes 1 off z.
        EXPECT_NEAR(std::sqrt(p.y * p.y + (p.z - 1) * (p.z - 1)), radius, 1e-4f) << i;
    }
    EXPECT_NE(web.GetString(1)->GetAnchors()[0], string.GetAnchors()[0]) << "the second starts half a turn on";
}

// F12: 300 zigzag anchors at the finest level give 6,280 samples, more than
// the old fixed block of 5,120 lengths.
TEST_F(GRWebMgrBCTest, ALongWebWithStringsStaysInItsBlocks)
{
    AddCamera(SCREEN_TOP);
    GRWebBC& web = Add(Zigzag(300, BUVector3(0, 0, 1)));
    web.SetLOD(GRWEBLOD_4);
    web.SetNbWebStrings(1);
    // The web is at least 299 * 1.414, or about 422, units long, so this density gives more than
    // 300 anchors; a density of 20 would ask for over 8,400.
    web.GetString(0)->mfDensity = 1.0f;
    const unsigned before = mRecord.mWorkBuffer.GetUsed();
    mWebs->Update(0.0f);
    // 300 anchors and 299 segments of 20 samples: 300 + 5,980 = 6,280.
    EXPECT_EQ(web.GetSampleCapacity(), 6280u);
    // Samples on a straight stretch may be merged, so the count can fall below the capacity; it
    // has to stay above 5,120 for the test to reach past the old block.
    EXPECT_GT(web.GetSampleCount(), 5120u);
    EXPECT_GT(web.GetString(0)->GetAnchorCount(), 300u);
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), before) << "the lengths went back";
}

TEST_F(GRWebMgrBCTest, TheTubeIsRingsJoinedByAStripAndStopsBeforeARingThatDoesNotFit)
{
    GRMainCamera* camera = AddCamera(SCREEN_TOP);
    // Within half a unit of the camera, so no ring loses a side.
    GRWebBC& web = Add({BUVector3(0, 0, 0.1f), BUVector3(0.4f, 0, 0.1f)});
    // The distance would allow a finer level; the ceiling fixes the rings at 8 sides.
    web.SetLOD(GRWEBLOD_2);
    mWebs->Update(0.0f);
    ASSERT_EQ(web.GetSampleCount(), 2u);
    ASSERT_EQ(web.GetCurrentLOD(), 2u);
    WebVertex vertices[64];
    unsigned short indices[64];
    // Both counts go in as the room in the arrays and come back as the number written.
    unsigned short vertexCount = 64, indexCount = 64;
    web.GenerateVertices(camera, vertexCount, vertices, indexCount, indices);
    ASSERT_EQ(vertexCount, 16u) << "two rings of 8 sides";
    ASSERT_EQ(indexCount, 18u) << "pairs of ring indices, closing the tube";
    for (unsigned k = 0; k < 8; ++k) {
        // Each pair joins side k of the first ring to side k of the second, whose vertices start
        // at 8.
        EXPECT_EQ(indices[2 * k], k);
        EXPECT_EQ(indices[2 * k + 1], 8 + k);
        const BUVector3 p(vertices[k].position[0], vertices[k].position[1], vertices[k].position[2]);
        // The web's width serves as the radius of the tube, not as its diameter.
        EXPECT_NEAR((p - BUVector3(0, 0, 0.1f)).Length(), web.GetWidth(), 1e-5f) << k;
        EXPECT_FLOAT_EQ(vertices[k].uv[0], float(k) / 8.0f);
        EXPECT_FLOAT_EQ(vertices[8 + k].uv[1], 0.4f) << "v = length / tiling";
    }
    // The closing pair reuses the first vertex of each ring, which is why 18 indices need only 16
    // vertices.
    EXPECT_EQ(indices[16], 0u);
    EXPECT_EQ(indices[17], 8u);

    // The call above overwrote both counts, so they are set again. The first ring leaves room for
    // 4 vertices where the second needs 8, and a lone ring has nothing to be joined to, hence no
    // indices.
    vertexCount = 12;
    indexCount = 64;
    web.GenerateVertices(camera, vertexCount, vertices, indexCount, indices);
    EXPECT_EQ(vertexCount, 8u) << "the second ring does not fit";
    EXPECT_EQ(indexCount, 0u);
}

TEST_F(GRWebMgrBCTest, StringAnglesSplitTheTurnAndNoneForFewerThanTwo)
{
    GRWebBC& web = Add({BUVector3(0, 0, 0), BUVector3(1, 0, 0)});
    const int slot = int(web.GetSlot());
    gpAPIGraphics->WebSetNbStrings(slot, 4);
    ASSERT_EQ(gpAPIGraphics->WebGetNbStrings(slot), 4u);
    // No update has run: the angles are given out when the count is set, each a quarter turn of
    // 1.5707964 after the one before.
    EXPECT_EQ(web.GetString(0)->mfAngle, 0.0f);
    EXPECT_EQ(web.GetString(1)->mfAngle, 1.5707964f);
    EXPECT_EQ(web.GetString(2)->mfAngle, 3.1415927f);
    EXPECT_EQ(web.GetString(3)->mfAngle, 4.712389f);
    // F35: no division by zero and no loop over strings that do not exist.
    for (unsigned n : {0u, 1u}) {
        gpAPIGraphics->WebSetNbStrings(slot, n);
        EXPECT_EQ(gpAPIGraphics->WebGetNbStrings(slot), n);
    }
    EXPECT_EQ(web.GetString(0)->mfAngle, 0.0f);
}

TEST_F(GRWebMgrBCTest, ColourOpacityAndStringParamsReachTheWebAndItsStrings)
{
    GRWebBC& web = Add({BUVector3(0, 0, 0), BUVector3(1, 0, 0)});
    const int slot = int(web.GetSlot());
    gpAPIGraphics->WebSetNbStrings(slot, 2);
    gpAPIGraphics->WebSetColor(slot, BUVector4(1.0f, 0.0f, 0.5f, -1.0f));
    // Red is the lowest byte and alpha the highest: 1.0 becomes FF, 0.0 becomes 00 and 0.5 becomes
    // 80.
    EXPECT_EQ(web.GetColourWord(), 0x008000FFu) << "negative components are 0";
    EXPECT_EQ(web.GetString(1)->GetColourWord(), 0x008000FFu);
    // F14: above 1 saturates instead of wrapping to 126.
    gpAPIGraphics->WebSetOpacity(slot, 1.5f);
    EXPECT_EQ(gpAPIGraphics->WebGetOpacity(slot), 1.0f);
    EXPECT_EQ(web.GetString(0)->GetColourWord() >> 24, 255u);
    gpAPIGraphics->WebSetOpacity(slot, 0.5f);
    // 0.5 * 255 = 127.5 is cut to 127 here, while WebSetColor turned the same 0.5 into 128.
    EXPECT_EQ(web.maColour[3], 127u);
    // Without a web the getters answer with fixed values, and these differ: an alpha of 1 from the
    // colour, but an opacity of 0.
    EXPECT_EQ(gpAPIGraphics->WebGetColor(GRWebMgrBC::kNoWeb).w, 1.0f);
    EXPECT_EQ(gpAPIGraphics->WebGetOpacity(GRWebMgrBC::kNoWeb), 0.0f);

    GRWebStringParams params;
    params.mafAmplitudes[4] = 0.25f;
    params.mfField = 7.0f;
    params.mfExtra = 2.0f;
    gpAPIGraphics->WebSetStringsParams(slot, 1, params);
    // With two strings, index 2 is one past the last; the call must change nothing, which the
    // values read back from string 1 confirm.
    gpAPIGraphics->WebSetStringsParams(slot, 2, GRWebStringParams());
    GRWebStringParams out;
    gpAPIGraphics->WebGetStringsParams(slot, 1, out);
    EXPECT_EQ(out.mafAmplitudes[4], 0.25f);
    EXPECT_EQ(out.mfField, 7.0f);
    EXPECT_EQ(out.mfExtra, 2.0f);
    // mfField ends up as the string's current density.
    EXPECT_EQ(web.GetString(1)->mfCurrentDensity, 7.0f);

    gpAPIGraphics->WebSetRenderCamMask(slot, 0);
    EXPECT_EQ(gpAPIGraphics->WebGetRenderCamMask(slot), 0u);
    EXPECT_EQ(gpAPIGraphics->WebAdd(2, nullptr, 0.1f, kNoResourceHandle), GLAPIGraphics::kNoWeb);
}

} // namespace GRWebMgrBCTest_cpp
