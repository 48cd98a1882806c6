// The lights manager: global lists, a camera's light arrays after a real
// clip, the choice of the eight lights of a draw, the box and sphere
// intensities, and the affecting-lights query.
#include <cmath>
#include <set>
#include <vector>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/Graphics/Lights/GRLightGrid.h"
#include "LitWorld.h"

namespace GRLightsMgrTest_cpp {

namespace {

constexpr float kEps = 1e-5f;

// Keeps the order of the selection. Only the first muiLightCount entries are read; the rest of the
// array is not meaningful.
std::vector<const GOLight*> Chosen(const GRLightSelection& selection)
{
    std::vector<const GOLight*> lights;
    for (uint32_t i = 0; i < selection.muiLightCount; ++i)
        lights.push_back(selection.mapLights[i]->mpLight);
    return lights;
}

// For tests where the order of the chosen lights is not part of the rule being checked.
std::set<const GOLight*> ChosenSet(const GRLightSelection& selection)
{
    const std::vector<const GOLight*> lights = Chosen(selection);
    return {lights.begin(), lights.end()};
}

class GRLightsMgrTest : public LitWorld {};

TEST_F(GRLightsMgrTest, AnObjectBetweenTwoLightsGetsBothAndOneOutOfRangeGetsNone)
{
    GOLight* left = Light(GOLightBC::kKindPoint, {-5, 0, 0});
    GOLight* right = Light(GOLightBC::kKindSpot, {5, 0, 0});
    // Row 2 of the world matrix is the direction in which a light shines.
    right->worldMatrix.SetRow(2, BUVector3(-1, 0, 0)); // aims at the origin
    right->innerCos = 0.9f;
    right->outerCos = 0.8f;
    // Selection draws on the camera's light arrays, which are filled here, so lights are placed
    // and set up beforehand.
    Frame();
    ASSERT_EQ(mCamera.mLights.GetCount(GRCameraLights::kPoint), 1u);
    ASSERT_EQ(mCamera.mLights.GetCount(GRCameraLights::kSpot), 1u);

    const GRLightSelection between = SelectFor(BUSphere({0, 0, 0}, 1.0f));
    EXPECT_EQ(between.muiLightCount, 2u);
    // The scores are equal, and the point light comes before the spot.
    EXPECT_EQ(Chosen(between), (std::vector<const GOLight*>{left, right}));
    // 4 from the surface over the range 1..6: 0.4 each.
    EXPECT_NEAR(between.mafScores[0], 0.4f, kEps);
    EXPECT_NEAR(between.mafScores[1], 0.4f, kEps);

    // The surface is 44 from the nearer light, far beyond its range of 6.
    EXPECT_EQ(SelectFor(BUSphere({50, 0, 0}, 1.0f)).muiLightCount, 0u);
    // Seen from behind its cone the spot gives nothing.
    EXPECT_EQ(Chosen(SelectFor(BUSphere({9, 0, 0}, 1.0f))), (std::vector<const GOLight*>{}));
    // A receiver that takes no light of the mask gets none.
    EXPECT_EQ(SelectFor(BUSphere({0, 0, 0}, 1.0f), 0x2).muiLightCount, 0u);
}

TEST_F(GRLightsMgrTest, CameraMaskInactiveAndUnlitLightsStayOut)
{
    GOLight* otherCamera = Light(GOLightBC::kKindPoint, {1, 0, 0});
    // The clipping system holds the camera mask of a light's sphere, so it is changed there and
    // the clip itself drops this light.
    mClipping.SetRenderCamMask<GRClippableObjSphere>(&otherCamera->clipSphere, 0x2);
    Light(GOLightBC::kKindPoint, {2, 0, 0}, 1.0f, 6.0f, false);
    Light(GOLightBC::kKindPoint, {3, 0, 0})->lightFlags &= ~GOLightBC::kFlagLit;
    GOLight* shadowOnly = Light(GOLightBC::kKindPoint, {4, 0, 0});
    // Replaces the flags outright, which takes the lit bit away. Casting shadows is enough on its
    // own to bring a light into the camera's array.
    shadowOnly->lightFlags = GOLightBC::kKindPoint | GOLightBC::kFlagCastsShadows;
    GOLight* ambient = Light(GOLightBC::kKindAmbient, {0, 0, 0});
    // Written straight into the sphere, unlike the point light above: the mask has to hold for
    // ambient lights too, although they have no place to clip.
    ambient->clipSphere.muiRenderCamMask = 0x2;
    Frame();
    ASSERT_EQ(mCamera.mLights.GetCount(GRCameraLights::kPoint), 1u);
    EXPECT_EQ(mCamera.mLights.GetLights(GRCameraLights::kPoint)[0].mpLight, shadowOnly);
    EXPECT_EQ(mCamera.mLights.GetCount(GRCameraLights::kAmbient), 0u);

    GRCameraBC reserved;
    reserved.muiTypeMask = CAMERA_RESERVED;
    // A marker entry. An update that treated this camera like others would rebuild its arrays and
    // lose it; the count of 1 below shows that a reserved camera is left alone.
    reserved.mLights.Append(GRCameraLights::kPoint, GRLight{});
    mLights.UpdateCameraAfterClipping(&reserved);
    EXPECT_EQ(reserved.mLights.GetCount(GRCameraLights::kPoint), 1u);
}

TEST_F(GRLightsMgrTest, CameraFadeFollowsTheDistanceInViewWidths)
{
    // A quarter-turn view: one view width per unit of distance.
    struct Case {
        float distance;
        float fade;
        bool added;
    };
    // The fade runs straight from 1 at distance 10 to 0 at 20, so 15 gives (20 - 15) / 10 = 0.5,
    // and 5 is held at 1. A light whose fade reaches 0 is not added to the camera at all.
    for (const Case& c : {Case{10, 1.0f, true}, Case{15, 0.5f, true}, Case{20, 0.0f, false}, Case{5, 1.0f, true}}) {
        GOLight* light = Light(GOLightBC::kKindPoint, {c.distance, 0, 0});
        light->cameraFadeDistances[0] = 10.0f;
        light->cameraFadeDistances[1] = 20.0f;
        Frame();
        EXPECT_NEAR(light->cameraFade, c.fade, kEps) << c.distance;
        ASSERT_EQ(mCamera.mLights.GetCount(GRCameraLights::kPoint), c.added ? 1u : 0u) << c.distance;
        if (c.added) {
            EXPECT_NEAR(mCamera.mLights.GetLights(GRCameraLights::kPoint)[0].mfCameraFade, c.fade, kEps);
        }
        // Takes this light out of the next round, whose counts expect a single light.
        light->lightFlags &= ~GOLightBC::kFlagLit;
    }
}

TEST_F(GRLightsMgrTest, GlobalListsAndCameraArraysStopAtTheirLimits)
{
    // Each light is of two kinds and enters both lists, so 25 lights overfill the ambient and the
    // directional list at once.
    for (int i = 0; i < 25; ++i)
        Light(GOLightBC::kKindAmbient | GOLightBC::kKindDirectional, {0, 0, 0});
    for (int i = 0; i < 6; ++i)
        Light(GOLightBC::kKindGlobal, {0, 0, 0});
    Frame();
    EXPECT_EQ(mLights.GetAmbientCount(), GRLightsMgrBC::kMaxAmbient);
    EXPECT_EQ(mLights.GetDirectionalCount(), GRLightsMgrBC::kMaxDirectional);
    EXPECT_EQ(mLights.GetGlobalBCount(), GRLightsMgrBC::kMaxGlobalB);
    // The camera's arrays have smaller or equal limits of their own: what the global lists hold
    // beyond them is left out for the camera.
    EXPECT_EQ(mCamera.mLights.GetCount(GRCameraLights::kAmbient), 16u);
    EXPECT_EQ(mCamera.mLights.GetCount(GRCameraLights::kDirectional), 16u);
    EXPECT_EQ(mCamera.mLights.GetCount(GRCameraLights::kGlobalB), 1u);

    GRCameraLights arrays;
    for (unsigned array = 0; array < GRCameraLights::kArrayCount; ++array) {
        const auto which = GRCameraLights::Array(array);
        // Fills the array exactly to its limit; the next Append must return false and leave the
        // count as it was.
        for (uint32_t i = 0; i < GRCameraLights::kLimits[array]; ++i)
            ASSERT_TRUE(arrays.Append(which, GRLight{})) << array << " " << i;
        EXPECT_FALSE(arrays.Append(which, GRLight{})) << array;
        EXPECT_EQ(arrays.GetCount(which), GRCameraLights::kLimits[array]);
    }
}

// Directional lights are scored by their intensity alone.
TEST_F(GRLightsMgrTest, SelectionKeepsTheEightStrongestAndSetsTheRange)
{
    std::vector<GOLight*> lights;
    // Intensities from 0.2 to 0.9 in steps of 0.1: exactly as many lights as a selection holds, so
    // all are kept.
    for (int i = 0; i < 8; ++i)
        lights.push_back(Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.2f + 0.1f * float(i)));
    Frame();
    GRLightSelection selection = SelectFor(BUSphere({0, 0, 0}, 1.0f));
    EXPECT_EQ(ChosenSet(selection), std::set<const GOLight*>(lights.begin(), lights.end()));

    Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.1f); // dimmer than all: stays out
    GOLight* bright = Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.95f);
    Frame();
    selection = SelectFor(BUSphere({0, 0, 0}, 1.0f));
    // The light of 0.95 pushes out the weakest, the 0.2 at index 0. The one of 0.1 changes
    // nothing, although it was added before the bright one.
    std::set<const GOLight*> expected(lights.begin() + 1, lights.end());
    expected.insert(bright);
    EXPECT_EQ(ChosenSet(selection), expected);

    struct Range {
        float a;
        float b;
        uint8_t level;
        float scale;
    };
    // The strongest single light sets the level, not the sum: two of 1.5 give level 1, where their
    // sum of 3 would need level 2. The scale is one over two to the level, so 2.5 takes level 2
    // and 0.25, which brings it to 0.625. Exactly 1.0 still fits level 0.
    for (const Range& r : {Range{1.5f, 1.5f, 1, 0.5f}, Range{0.5f, 2.5f, 2, 0.25f}, Range{1.0f, 0.5f, 0, 1.0f}}) {
        // A fresh camera filled by hand, without a Frame, so that the lights made earlier in the
        // test cannot take part.
        GRCameraBC camera;
        GOLight* a = Light(GOLightBC::kKindDirectional, {0, 0, 0}, r.a);
        GOLight* b = Light(GOLightBC::kKindDirectional, {0, 0, 0}, r.b);
        for (GOLight* light : {a, b})
            camera.mLights.Append(GRCameraLights::kDirectional, GRLight{light, 0x1});
        GRLightSelection ranged;
        const BUSphere sphere({0, 0, 0}, 1.0f);
        // The choice itself does not depend on the receiver's shape: the caller passes the two
        // intensity functions and an untyped pointer that fits them, here a sphere for the sphere
        // versions.
        GRLightsMgrImp::SelectLights(&camera, 0x1, GRLightsMgrImp::PointLightIntensitySphere,
                                     GRLightsMgrImp::SpotLightIntensitySphere, &sphere, &ranged);
        EXPECT_EQ(ranged.mucRangeLevel, r.level) << r.a << " " << r.b;
        EXPECT_EQ(ranged.mfIntensityScale, r.scale) << r.a << " " << r.b;
    }
}

TEST_F(GRLightsMgrTest, AmbientSumsTheMatchingLightsAndSaturates)
{
    // Colour is weighted by intensity before the sum. Green is 0.5 x 0.4 + 0.2 = 0.4, or 102 =
    // 0x66; blue is 25.5, cut to 25 = 0x19, with red in the high byte.
    GOLight* warm = Light(GOLightBC::kKindAmbient, {0, 0, 0}, 0.5f);
    warm->color = BUVector3(1.0f, 0.4f, 0.0f);
    GOLight* cool = Light(GOLightBC::kKindAmbient, {0, 0, 0}, 1.0f);
    cool->color = BUVector3(0.8f, 0.2f, 0.1f);
    GOLight* other = Light(GOLightBC::kKindAmbient, {0, 0, 0}, 1.0f);
    // Shares no bit with the receiver's mask, so its light must not appear in the sum.
    other->effectMask = 0x2;
    Frame();
    // Red: 0.5 + 0.8 saturates; green 0.4 x 255; blue 0.1 x 255.
    EXPECT_EQ(SelectFor(BUSphere({0, 0, 0}, 1.0f)).muiAmbient, 0xFF6619u);
}

TEST_F(GRLightsMgrTest, ABoxSpanningTheLightOnAnAxisIsNotSeparatedOnIt)
{
    // Its matrix is left alone, so it shines along +z; the signs of the cosines below depend on
    // that.
    GOLight* light = Light(GOLightBC::kKindSpot, {0, 0, 0});
    light->innerCos = 0.9f;
    light->outerCos = 0.8f;
    // Built by hand with a range of 6 from the origin, so that the static functions can be called
    // without a camera or a clip.
    GRLight entry{light, 0x1, {0, 0, 0}, 6.0f, 1.0f};
    for (float side : {-1.0f, 1.0f}) {
        // The box spans x = 0 and lies 3 beyond the light along z.
        const BUBox box({side * 0.5f, 0, side * 4.0f}, {1, 1, 1});
        // The nearest point of the box is (0, 0, 3) or (0, 0, -3), straight along the axis, so the
        // cosine is 1 or -1. Over the range 1..6 a distance of 3 gives (6 - 3) / 5 = 0.6.
        // Measuring x from the box's centre would tilt the direction and spoil both values.
        float distance = 0.0f, cosine = 0.0f;
        EXPECT_TRUE(GRLightsMgrImp::IsBoxInRange(&box, entry, &distance, &cosine));
        EXPECT_NEAR(distance, 3.0f, kEps) << side;
        EXPECT_NEAR(cosine, side, kEps) << side;
        EXPECT_NEAR(GRLightsMgrImp::PointLightIntensityBox(&box, entry), 0.6f, kEps) << side;
        EXPECT_NEAR(GRLightsMgrImp::SpotLightIntensityBox(&box, entry), side > 0 ? 0.6f : 0.0f, kEps) << side;
    }
    const BUBox around({0.5f, -0.5f, 0.2f}, {1, 1, 1});
    // Both start at the opposite of what is expected, so a call that left them untouched would
    // fail.
    float distance = 1.0f, cosine = 0.0f;
    EXPECT_TRUE(GRLightsMgrImp::IsBoxInRange(&around, entry, &distance, &cosine));
    // With the light inside the box there is no direction to it; distance 0 and cosine 1 make it
    // count as fully lit, also by a spot.
    EXPECT_EQ(distance, 0.0f);
    EXPECT_EQ(cosine, 1.0f);
    const BUBox far({0, 0, 20}, {1, 1, 1});
    EXPECT_EQ(GRLightsMgrImp::PointLightIntensityBox(&far, entry), 0.0f);

    // Spheres: the distance from the surface, the range from the centre.
    const BUSphere inside({0, 0, 0.5f}, 1.0f);
    // The sphere contains the light, so its surface distance is held at the full-intensity end
    // instead of going beyond 1.
    EXPECT_NEAR(GRLightsMgrImp::PointLightIntensitySphere(&inside, entry), 1.0f, kEps);
    const BUSphere edge({0, 0, 6.5f}, 2.0f);
    // The surface is 4.5 away and would score 0.3, but the centre at 6.5 lies past the range of 6,
    // and that decides.
    EXPECT_EQ(GRLightsMgrImp::PointLightIntensitySphere(&edge, entry), 0.0f);
    const BUSphere halfCone({0, 0.6f, 0.8f}, 0.1f); // cosine 0.8: the outer edge
    EXPECT_NEAR(GRLightsMgrImp::SpotLightIntensitySphere(&halfCone, entry), 0.0f, kEps);
}

// Wraps a single affecting-lights query. No test here calls Frame: the query looks at the lights
// themselves, not at a camera's arrays.
class AffectingLightsTest : public LitWorld {
protected:
    struct Result {
        std::vector<GameObjHandle> handles;
        std::vector<float> scores;
    };

    // Runs one query and returns its handles and scores as parallel lists in slot order. The
    // default normal is +y, which matters only when a flag asks for a term that uses it.
    Result Query(uint32_t flags, const BUVector3& position, uint32_t capacity = 4,
                 const BUVector3& normal = BUVector3(0, 1, 0))
    {
        // The query writes through plain pointers into these vectors, so they get their full size
        // first and must not be resized until the call is over.
        Result result{std::vector<GameObjHandle>(capacity), std::vector<float>(capacity)};
        AffectingLightsQuery query;
        query.mPosition = position;
        query.mNormal = normal;
        query.muiCapacity = capacity;
        query.mpHandles = result.handles.data();
        query.mpScores = result.scores.data();
        AffectingLightsParams params;
        params.muiFlags = flags;
        // Compared with a light's effectMask; tests set that to 0 to retire a light from later
        // queries.
        params.muiLightMask = 0x1;
        params.muiCameraMask = 0x1;
        params.muiQueryCount = 1;
        params.mpQueries = &query;
        mLights.CalcAffectingLights(&params);
        // Cuts off the unused slots, so an empty result means that no light was kept.
        result.handles.resize(query.muiResultCount);
        result.scores.resize(query.muiResultCount);
        mAmbient = query.mfAmbient;
        return result;
    }

    // Passed to take every kind a test uses; clearing one accept bit in it must drop just that
    // kind.
    static constexpr uint32_t kAllKinds = 0x70F;
    float mAmbient = 0.0f;
};

TEST_F(AffectingLightsTest, KeepsTheStrongestWithinCapacity)
{
    GOLight* a = Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.3f);
    GOLight* b = Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.7f);
    GOLight* c = Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.5f);
    (void)a;
    // 0.3 and 0.7 fill the two slots, then 0.5 takes the slot of 0.3. The result is in slot order,
    // not sorted by strength.
    const Result result = Query(kAllKinds, {0, 0, 0}, 2);
    EXPECT_EQ(result.scores, (std::vector<float>{0.5f, 0.7f}));
    EXPECT_EQ(result.handles, (std::vector<GameObjHandle>{c->GetHandle(), b->GetHandle()}));
}

// Full: a stronger light replaces the smallest kept score, the last of equal
// smallest ones; a light only as strong as the smallest is not kept.
TEST_F(AffectingLightsTest, AStrongerLightReplacesTheLastOfEqualSmallestScores)
{
    GOLight* a = Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.3f);
    GOLight* b = Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.5f);
    GOLight* c = Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.3f);
    GOLight* d = Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.4f);
    Light(GOLightBC::kKindDirectional, {0, 0, 0}, 0.3f);
    (void)c;
    // The slots fill with 0.3, 0.5, 0.3. Then 0.4 replaces the second 0.3, that of c, and the last
    // 0.3 only equals the smallest score and is dropped, which leaves a, b, d.
    const Result result = Query(kAllKinds, {0, 0, 0}, 3);
    EXPECT_EQ(result.scores, (std::vector<float>{0.3f, 0.5f, 0.4f}));
    EXPECT_EQ(result.handles, (std::vector<GameObjHandle>{a->GetHandle(), b->GetHandle(), d->GetHandle()}));
}

TEST_F(AffectingLightsTest, KindsMustAllBeAccepted)
{
    struct Case {
        uint32_t kind;
        uint32_t accept;
    };
    const Case cases[] = {
        {GOLightBC::kKindDirectional, AffectingLightsParams::kAcceptDirectional},
        {GOLightBC::kKindPoint, AffectingLightsParams::kAcceptPoint},
        {GOLightBC::kKindSpot, AffectingLightsParams::kAcceptSpot},
        {GOLightBC::kKindAmbient, AffectingLightsParams::kAcceptAmbient},
        {GOLightBC::kKindProjector, AffectingLightsParams::kAcceptBox},
        {GOLightBC::kKindGlobal, AffectingLightsParams::kAcceptGlobalB},
        {GRLightsMgrBC::kFlagAffectingOnly, AffectingLightsParams::kAcceptAffectingOnly},
    };
    for (const Case& c : cases) {
        // Two units behind the query point and shining along +z, so that the kinds with a position
        // and a direction reach it as well.
        GOLight* light = Light(c.kind, {0, 0, -2});
        light->innerCos = -1.0f; // a spot lighting everything
        light->outerCos = -1.0f;
        // Accepting just this kind finds the light; accepting everything else must not, which
        // rules out a flag that lets in more than its own kind.
        EXPECT_EQ(Query(c.accept, {0, 0, 0}).handles, (std::vector<GameObjHandle>{light->GetHandle()})) << c.kind;
        EXPECT_TRUE(Query(kAllKinds & ~c.accept, {0, 0, 0}).handles.empty()) << c.kind;
        light->effectMask = 0; // out of every later query
    }
    // A light of two kinds needs both.
    Light(GOLightBC::kKindAmbient | GOLightBC::kKindGlobal, {0, 0, 0});
    // The light's kinds must all be among the accepted ones: one match out of two is not enough.
    EXPECT_TRUE(Query(AffectingLightsParams::kAcceptAmbient, {0, 0, 0}).handles.empty());
    EXPECT_EQ(Query(AffectingLightsParams::kAcceptAmbient | AffectingLightsParams::kAcceptGlobalB, {0, 0, 0})
                  .handles.size(),
              1u);
}

TEST_F(AffectingLightsTest, AttenuationFacingAndDegenerateRanges)
{
    GOLight* point = Light(GOLightBC::kKindPoint, {0, 4, 0}, 2.0f, 6.0f);
    point->worldMatrix.SetRow(2, BUVector3(0, -1, 0)); // shines down on the point
    // An exponent on the range term: 0.4 becomes 0.16 before the intensity of 2 is applied.
    point->falloff[0] = 2.0f;
    // d = 4 over 1..6: 0.4, squared, times 2.
    EXPECT_NEAR(Query(AffectingLightsParams::kAcceptPoint, {0, 0, 0}).scores.at(0), 0.32f, kEps);
    // The light is straight above and the default normal points up, so the facing factor is 1 and
    // the score stays at 0.32.
    const uint32_t facing = AffectingLightsParams::kAcceptPoint | AffectingLightsParams::kFacingTerm;
    EXPECT_NEAR(Query(facing, {0, 0, 0}).scores.at(0), 0.32f, kEps);
    // Turned away from the light, the point gets no entry at all, rather than one with score 0.
    EXPECT_TRUE(Query(facing, {0, 0, 0}, 4, BUVector3(0, -1, 0)).scores.empty());
    const uint32_t overridden = AffectingLightsParams::kAcceptPoint | AffectingLightsParams::kOverrideIntensity;
    EXPECT_EQ(Query(overridden, {0, 0, 0}).scores.size(), 0u); // override 0
    point->effectMask = 0;

    GOLight* flat = Light(GOLightBC::kKindSpot, {0, 0, -2}, 1.0f, 3.0f);
    // Start and end of the range coincide, and so do the two cone cosines on the next line. Both
    // ramps have zero width, and dividing by that would give no usable number; they have to act as
    // plain steps.
    flat->rangeStart = 3.0f;
    flat->innerCos = flat->outerCos = 0.5f;
    const Result inCone = Query(AffectingLightsParams::kAcceptSpot, {0, 0, 0});
    ASSERT_EQ(inCone.scores.size(), 1u);
    // At distance 2, inside the range of 3 and on the axis, the step gives exactly full intensity.
    EXPECT_EQ(inCone.scores[0], 1.0f);
    // From the light this point is (2, 0, 1): 2.24 away and so in range, but its cosine of 0.447
    // is below 0.5. The cone alone keeps it out.
    EXPECT_TRUE(Query(AffectingLightsParams::kAcceptSpot, {2, 0, -1}).scores.empty());
}

TEST_F(AffectingLightsTest, BoxLightsFadeOutsideTheirWideningRectangle)
{
    GOLight* box = Light(GOLightBC::kKindProjector, {0, 0, 0}, 1.0f, 10.0f);
    // With a start of 0 and an end of 10, the range term is 1 - depth / 10, so depth 5 gives 0.5.
    box->rangeStart = 0.0f;
    box->projectorRect[0] = 1.0f; // half width
    box->projectorRect[1] = 1.0f; // half height
    // Cosines of 1 and 0 make the cone term equal to the cosine itself, which lets the expected
    // value be read off directly.
    box->innerCos = 1.0f;
    box->outerCos = 0.0f;
    const uint32_t boxes = AffectingLightsParams::kAcceptBox;
    // Within the half width of 1, so nothing but the depth weakens the light.
    EXPECT_NEAR(Query(boxes, {0.5f, 0, 5}).scores.at(0), 0.5f, kEps);
    // 5 outside the rectangle at depth 5: cosine 1/sqrt(2).
    EXPECT_NEAR(Query(boxes, {6, 0, 5}).scores.at(0), 0.5f * std::sqrt(0.5f), kEps);
    // Depth counts along the direction of the light: a point behind it gets nothing, nor does one
    // at depth 11, past the end of the range.
    EXPECT_TRUE(Query(boxes, {0, 0, -1}).scores.empty());
    EXPECT_TRUE(Query(boxes, {0, 0, 11}).scores.empty());
}
} // namespace

} // namespace GRLightsMgrTest_cpp
