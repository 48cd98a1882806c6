/*
 * Chooses and scores the lights for one draw from the arrays a camera carries. SelectLights sums
 * the ambient lights into one colour, offers directional, point and spot lights to a Picker that
 * keeps the eight best scores, and lets SetRange derive the intensity scale from those kept. The
 * box and sphere functions have the signature SelectLights takes for scoring, and both build on
 * Strength and Cone. A selection holds pointers into the camera's arrays, so it must not outlive
 * their current contents.
 */
#include "Engine/Graphics/Lights/3ds/GRLightsMgrImp.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUSphere.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/3ds/GRRenderLighting.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/Lights/GRLightMath.h"

GRLightsMgrImp* gpLightsMgr = nullptr;

namespace {

constexpr float kColorMax = 255.0f;
constexpr uint32_t kRedShift = 16;
constexpr uint32_t kGreenShift = 8;
constexpr float kScaleLevel1 = 0.5f;
constexpr float kScaleLevel2 = 0.25f;

// The clamp keeps a bright channel from spilling into its neighbour once shifted: 1.5 gives 382.5,
// cut to 255. Fractions are dropped, so 0.5 gives 127.
uint32_t ColorByte(float value)
{
    return uint32_t(std::clamp(value * kColorMax, 0.0f, kColorMax));
}

uint32_t SumAmbient(const GRCameraLights& lights, unsigned int mask)
{
    BUVector3 sum(0.0f, 0.0f, 0.0f);
    const GRLight* ambient = lights.GetLights(GRCameraLights::kAmbient);
    for (uint32_t i = 0; i < lights.GetCount(GRCameraLights::kAmbient); ++i)
        if (ambient[i].muiLightMask & mask)
            sum += ambient[i].mpLight->color * ambient[i].mpLight->intensity;
    return ColorByte(sum.x) << kRedShift | ColorByte(sum.y) << kGreenShift | ColorByte(sum.z);
}

// Eight slots and the one with the lowest score: a candidate costs one
// comparison unless it enters.
class Picker {
public:
    explicit Picker(GRLightSelection& selection) : mSelection(selection) {}

    void Offer(const GRLight& light, float score)
    {
        float* scores = mSelection.mafScores;
        // The negated tests also turn away NaN. Empty slots hold a hugely negative score, so only
        // the first test keeps out lights that score zero. On a tie the earlier light stays.
        if (!(score > 0.0f) || !(score > scores[mLowest]))
            return;
        mSelection.mapLights[mLowest] = &light;
        scores[mLowest] = score;
        // Empty slots score lowest and the scan below takes the first of equals, so slots fill in
        // index order. The used ones are therefore always the first muiLightCount, which SetRange
        // relies on.
        if (mSelection.muiLightCount < GRLightSelection::kMaxLights)
            ++mSelection.muiLightCount;
        mLowest = 0;
        for (uint32_t i = 1; i < GRLightSelection::kMaxLights; ++i)
            if (scores[i] < scores[mLowest])
                mLowest = i;
    }

private:
    GRLightSelection& mSelection;
    uint32_t mLowest = 0;
};

// Works from the lights' own intensity, not their scores. A brightest light of 3.0 gives level 2
// and scale 0.25, so it becomes 0.75; exactly 2.0 is still level 1 and becomes 1.0. With no lights
// chosen the level is 0 and the scale 1.
void SetRange(GRLightSelection& selection)
{
    float brightest = 0.0f;
    for (uint32_t i = 0; i < selection.muiLightCount; ++i)
        brightest = std::max(brightest, selection.mapLights[i]->mpLight->intensity);
    selection.mucRangeLevel = brightest > GRLightsMgrImp::kRangeLevel2Intensity   ? 2
                              : brightest > GRLightsMgrImp::kRangeLevel1Intensity ? 1
                                                                                  : 0;
    const float scales[] = {1.0f, kScaleLevel1, kScaleLevel2};
    selection.mfIntensityScale = scales[selection.mucRangeLevel];
}

// Distance-only part of both light kinds.
float Strength(const GRLight& light, float distance)
{
    const GOLight& object = *light.mpLight;
    // A zero in any factor makes the score zero, and Picker then drops the light.
    return object.intensity * light.mfCameraFade * GRRangeFactor(distance, object.rangeStart, light.mfRangeEnd);
}

float Cone(const GRLight& light, float cosine)
{
    const GOLight& object = *light.mpLight;
    // A smaller cosine is a wider angle, so below outerCos the volume lies outside the cone.
    return cosine < object.outerCos ? 0.0f : GRConeFactor(cosine, object.innerCos, object.outerCos);
}

// The sphere's distance from its surface, its centre distance and the
// cosine of the direction to the centre with the light's direction.
struct SphereReach {
    float distance;
    float centreDistance;
    float cosine;
};

SphereReach ReachSphere(const BUSphere& sphere, const GRLight& light)
{
    const BUVector3 towards = sphere.mCenter - light.mPosition;
    const float centreDistance = towards.Length();
    // With the centre practically at the light there is no direction to divide out; 1 counts as
    // straight ahead, inside the cone.
    const float cosine = centreDistance < GRLightsMgrImp::kMinDirectionDistance
                             ? 1.0f
                             : towards.Dot(light.mpLight->worldMatrix.GetRow(2)) / centreDistance;
    // A radius of 2 at centre distance 5 leaves 3; a light inside the sphere gets 0.
    return {std::max(0.0f, centreDistance - sphere.mRadius), centreDistance, cosine};
}

// Keeps the sign, because the caller also uses the result as a direction: with half 2, offset 5
// gives 3, -5 gives -3 and 1 gives 0.
float SeparationOnAxis(float offset, float half)
{
    if (offset > half)
        return offset - half;
    if (offset < -half)
        return offset + half;
    return 0.0f;
}

} // namespace

void GRLightsMgrImp::UpdateCameraAfterClipping(GRCameraBC* camera)
{
    GRLightsMgrBC::UpdateCameraAfterClipping(camera);
    // Comes after the base update, so that lights uploaded earlier are not taken for this camera's
    // current ones.
    GRRenderLighting::ForgetUploadedLights();
}

// The volume travels untyped, so point and spot must both expect the type that is passed. The
// selection is reset first because Picker needs the empty scores.
void GRLightsMgrImp::SelectLights(const GRCameraBC* camera, unsigned int mask, GRLightIntensityFn point,
                                  GRLightIntensityFn spot, const void* volume, GRLightSelection* selection)
{
    *selection = GRLightSelection();
    const GRCameraLights& lights = camera->mLights;
    selection->muiAmbient = SumAmbient(lights, mask);
    Picker picker(*selection);
    const auto offer = [&](GRCameraLights::Array array, auto&& score) {
        const GRLight* entries = lights.GetLights(array);
        for (uint32_t i = 0, n = lights.GetCount(array); i < n; ++i)
            if (entries[i].muiLightMask & mask)
                picker.Offer(entries[i], score(entries[i]));
    };
    // Directional lights have no distance or cone, so their plain intensity competes with the
    // scores of the others.
    offer(GRCameraLights::kDirectional, [](const GRLight& l) { return l.mpLight->intensity; });
    offer(GRCameraLights::kPoint, [&](const GRLight& l) { return point(volume, l); });
    offer(GRCameraLights::kSpot, [&](const GRLight& l) { return spot(volume, l); });
    SetRange(*selection);
}

// Both outputs are written even when the result is false. For offset (5, 1, 0) and half extents of
// 2 the separation is (3, 0, 0) and the distance 3; a light inside the box gets distance 0 and
// cosine 1.
bool GRLightsMgrImp::IsBoxInRange(const BUBox* box, const GRLight& light, float* distance, float* cosine)
{
    const BUVector3 offset = box->mCenter - light.mPosition;
    const BUVector3& half = box->mHalfExtents;
    const BUVector3 separation(SeparationOnAxis(offset.x, half.x), SeparationOnAxis(offset.y, half.y),
                               SeparationOnAxis(offset.z, half.z));
    *distance = separation.Length();
    *cosine = *distance < kMinDirectionDistance
                  ? 1.0f
                  : separation.Dot(light.mpLight->worldMatrix.GetRow(2)) / *distance;
    return *distance < light.mfRangeEnd;
}

float GRLightsMgrImp::PointLightIntensityBox(const void* box, const GRLight& light)
{
    float distance, cosine;
    if (!IsBoxInRange(static_cast<const BUBox*>(box), light, &distance, &cosine))
        return 0.0f;
    return Strength(light, distance);
}

float GRLightsMgrImp::SpotLightIntensityBox(const void* box, const GRLight& light)
{
    float distance, cosine;
    if (!IsBoxInRange(static_cast<const BUBox*>(box), light, &distance, &cosine))
        return 0.0f;
    // The cosine belongs to the direction to the box's nearest point, not to its centre.
    return Cone(light, cosine) * Strength(light, distance);
}

float GRLightsMgrImp::PointLightIntensitySphere(const void* sphere, const GRLight& light)
{
    const SphereReach reach = ReachSphere(*static_cast<const BUSphere*>(sphere), light);
    // Range is judged at the centre, falloff at the surface.
    return reach.centreDistance < light.mfRangeEnd ? Strength(light, reach.distance) : 0.0f;
}

float GRLightsMgrImp::SpotLightIntensitySphere(const void* sphere, const GRLight& light)
{
    const SphereReach reach = ReachSphere(*static_cast<const BUSphere*>(sphere), light);
    return reach.centreDistance < light.mfRangeEnd ? Cone(light, reach.cosine) * Strength(light, reach.distance)
                                                   : 0.0f;
}
