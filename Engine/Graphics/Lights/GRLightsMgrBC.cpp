/*
 * Gathers lights for cameras and scores them for single points. Update refills three capped arrays
 * of global lights, and UpdateCameraAfterClipping copies from them what matches a camera's mask,
 * then adds the point, spot and box lights visible to it; so Update and that camera's clipping
 * must have run before. The arrays hold bare pointers, good only while the lights exist.
 * CalcAffectingLights uses none of this state: it walks the object list itself and writes the best
 * scores into the caller's arrays.
 */
#include "Engine/Graphics/Lights/GRLightsMgrBC.h"

#include <cmath>

#include "BaseUtils/Math/BUMathConstants.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/Lights/3ds/GRLightGridsMgrImp.h"
#include "Engine/Graphics/Lights/GRLightGrid.h"
#include "Engine/Graphics/Lights/GRLightMath.h"

namespace {

// The weights add up to 1, so a grey keeps its value: (0.5, 0.5, 0.5) gives 0.5.
constexpr float kLumaR = 0.299f;
constexpr float kLumaG = 0.587f;
constexpr float kLumaB = 0.114f;

// The matrix is read by rows: row 3 is the light's place, row 2 its direction, and BoxAttenuation
// takes rows 0 and 1 as the axes across.
BUVector3 PositionOf(const GOLight& light)
{
    return light.worldMatrix.GetRow(3);
}

BUVector3 DirectionOf(const GOLight& light)
{
    return light.worldMatrix.GetRow(2);
}

uint32_t CameraMaskOf(const GOLight& light)
{
    return light.clipSphere.muiRenderCamMask;
}

float Luma(const BUVector3& c)
{
    return kLumaR * c.x + kLumaG * c.y + kLumaB * c.z;
}

// Fills only what all entries share. AddVisibleLights starts from it too and then sets position,
// range and fade, which global lights leave at their defaults.
GRLight GlobalEntry(GOLight& light)
{
    GRLight entry;
    entry.mpLight = &light;
    entry.muiLightMask = light.effectMask;
    return entry;
}

// The query flag that accepts each kind bit of a light.
struct KindAcceptance {
    uint32_t kind;
    uint32_t accept;
};
constexpr KindAcceptance kKindAcceptance[] = {
    {GOLightBC::kKindDirectional, AffectingLightsParams::kAcceptDirectional},
    {GOLightBC::kKindSpot, AffectingLightsParams::kAcceptSpot},
    {GOLightBC::kKindPoint, AffectingLightsParams::kAcceptPoint},
    {GOLightBC::kKindAmbient, AffectingLightsParams::kAcceptAmbient},
    {GOLightBC::kKindProjector, AffectingLightsParams::kAcceptBox},
    {GOLightBC::kKindGlobal, AffectingLightsParams::kAcceptGlobalB},
    {GRLightsMgrBC::kFlagAffectingOnly, AffectingLightsParams::kAcceptAffectingOnly},
};

// A light with several of the bits needs each of them accepted: a spot light that also has
// kFlagAffectingOnly passes only with 0x2 and 0x400 both set. A light with none of the listed bits
// passes.
bool AreKindsAccepted(uint32_t lightFlags, uint32_t queryFlags)
{
    for (const KindAcceptance& k : kKindAcceptance)
        if ((lightFlags & k.kind) && !(queryFlags & k.accept))
            return false;
    return true;
}

// Attenuation of a point or spot light at v (from the light), 0 beyond range.
float PointSpotAttenuation(const GOLight& light, const BUVector3& v)
{
    // Comparing squares leaves out lights beyond range before the square root is paid for.
    const float distanceSq = v.LengthSq();
    if (distanceSq >= light.range * light.range)
        return 0.0f;
    const float d = std::sqrt(distanceSq);
    // The falloff value bends the linear factor: with rangeStart 2, range 10 and d 6 the factor is
    // 0.5, and a falloff of 2 makes it 0.25.
    float a = std::pow(GRRangeFactor(d, light.rangeStart, light.range), light.falloff[0]);
    // At the light's own position there is no direction to measure and 1 / d would divide by zero,
    // so the cone is left out there.
    if ((light.lightFlags & GOLightBC::kKindSpot) && d > 0.0f) {
        const float cosine = (v * (1.0f / d)).Dot(DirectionOf(light));
        a *= std::pow(GRConeFactor(cosine, light.innerCos, light.outerCos), light.falloff[1]);
    }
    return a;
}

// Attenuation of a box light: along its direction by range, across each of
// its two other axes by how far v lies outside the widening rectangle.
float BoxAttenuation(const GOLight& light, const BUVector3& v)
{
    // The distance along the light's direction, not the straight distance to the point; negative
    // means behind the light.
    const float t = v.Dot(DirectionOf(light));
    if (t < 0.0f || t * t > light.range * light.range)
        return 0.0f;
    float a = std::pow(GRRangeFactor(t, light.rangeStart, light.range), light.falloff[0]);
    for (int axis = 0; axis < 2; ++axis) {
        const float half = light.projectorRect[axis];
        const float slope = light.projectorRect[2 + axis];
        // How far the point lies past the rectangle's edge on this axis. With half 2, slope 0.5
        // and t 4 the edge is at 4, so a point 7 across has e = 3 and a cosine of 4 / 5 = 0.8.
        // Inside the edge e is not positive and the axis takes nothing off.
        const float e = std::fabs(light.worldMatrix.GetRow(axis).Dot(v)) - half - t * slope;
        if (e > 0.0f) {
            // The root cannot be zero even at t = 0, because e is above zero here.
            const float cosine = t / std::sqrt(e * e + t * t);
            a *= std::pow(GRConeFactor(cosine, light.innerCos, light.outerCos), light.falloff[1]);
        }
    }
    return a;
}

float Attenuation(const GOLight& light, const BUVector3& v)
{
    if (light.lightFlags & (GOLightBC::kKindPoint | GOLightBC::kKindSpot))
        return PointSpotAttenuation(light, v);
    if (light.lightFlags & GOLightBC::kKindProjector)
        return BoxAttenuation(light, v);
    // Directional, ambient and further global lights reach everywhere at full strength.
    return 1.0f;
}

float Score(GOLight& light, const AffectingLightsParams& params, const AffectingLightsQuery& query)
{
    const BUVector3 v = query.mPosition - PositionOf(light);
    const float intensity =
        (params.muiFlags & AffectingLightsParams::kOverrideIntensity) ? params.mfIntensityOverride : light.intensity;
    float score = intensity * Attenuation(light, v);
    if (params.muiFlags & AffectingLightsParams::kLumaWeighted)
        score *= Luma(light.color);
    const bool directionless = light.lightFlags & (GOLightBC::kKindAmbient | GOLightBC::kKindGlobal);
    // The light's direction points away from it, hence the minus: a normal turned against the
    // light scores up to 1, one turned along it 0. A query left with its default zero normal
    // scores 0 for every light that has a direction, and so gets none of them.
    if ((params.muiFlags & AffectingLightsParams::kFacingTerm) && !directionless)
        score *= std::fmax(0.0f, -DirectionOf(light).Dot(query.mNormal));
    return score;
}

// Appended while there is room; then it replaces the smallest score when
// larger, the last of equal smallest ones.
void Keep(AffectingLightsQuery& query, GameObjHandle handle, float score)
{
    if (query.muiResultCount < query.muiCapacity) {
        query.mpHandles[query.muiResultCount] = handle;
        query.mpScores[query.muiResultCount++] = score;
        return;
    }
    // The capacity is at least 1 here, since CalcAffectingLights passes over queries without
    // result arrays. With scores 5, 2, 2 a new 4 replaces the last 2, while a new 2 is dropped.
    // The results stay unsorted.
    uint32_t smallest = 0;
    for (uint32_t i = 1; i < query.muiCapacity; ++i)
        if (query.mpScores[i] <= query.mpScores[smallest])
            smallest = i;
    if (score > query.mpScores[smallest]) {
        query.mpHandles[smallest] = handle;
        query.mpScores[smallest] = score;
    }
}

// A query without arrays is allowed: it collects no lights but still gets its ambient term.
bool HasResults(const AffectingLightsQuery& query)
{
    return query.muiCapacity != 0 && query.mpHandles != nullptr && query.mpScores != nullptr;
}

// Clears every slot up to the capacity, so those past the result count read as no handle and score
// 0.
void ResetQuery(AffectingLightsQuery& query)
{
    query.muiResultCount = 0;
    query.mfAmbient = 0.0f;
    if (!HasResults(query))
        return;
    for (uint32_t i = 0; i < query.muiCapacity; ++i) {
        query.mpScores[i] = 0.0f;
        query.mpHandles[i] = kNoGameObjHandle;
    }
}

// The ambient cube's light on a surface of the query's normal.
float AmbientTerm(const AffectingLightsQuery& query, uint32_t cameraMask)
{
    BUVector3 faces[GRLightGridBC::kFaces];
    gpLightGridsMgr->GetInterpolatedCube(query.mPosition, cameraMask, faces);
    const float n[3] = {query.mNormal.x, query.mNormal.y, query.mNormal.z};
    float sum = 0.0f;
    // Faces come in pairs, the positive side of an axis first. A normal of (0, -1, 0) takes only
    // the luma of faces[3]; (0.6, 0.8, 0) takes 0.6 of faces[0] and 0.8 of faces[2].
    for (int axis = 0; axis < 3; ++axis) {
        sum += std::fmax(0.0f, Luma(faces[2 * axis]) * n[axis]);
        sum += std::fmax(0.0f, -Luma(faces[2 * axis + 1]) * n[axis]);
    }
    return sum;
}

} // namespace

bool GRLightsMgrBC::IsContributing(const GOLight& light)
{
    return light.IsActive() && (light.lightFlags & kFlagsContributing) != 0;
}

void GRLightsMgrBC::Update()
{
    // Reset before the early return, so without an object manager no pointers of the last frame
    // stay in use.
    muiAmbientCount = muiGlobalBCount = muiDirectionalCount = 0;
    if (gpGameObjMgrPtr == nullptr)
        return;
    for (GOGameObj* object = gpGameObjMgrPtr->GetFirstActiveObj(GAMEOBJ_LIGHT); object; object = object->activeNext) {
        GOLight& light = static_cast<GOLight&>(*object);
        if (!IsContributing(light))
            continue;
        // A light with several kind bits goes into several arrays. Once an array is full, later
        // lights of that kind are dropped in list order.
        if ((light.lightFlags & GOLightBC::kKindAmbient) && muiAmbientCount < kMaxAmbient)
            maAmbient[muiAmbientCount++] = GlobalEntry(light);
        if ((light.lightFlags & GOLightBC::kKindGlobal) && muiGlobalBCount < kMaxGlobalB)
            maGlobalB[muiGlobalBCount++] = GlobalEntry(light);
        if ((light.lightFlags & GOLightBC::kKindDirectional) && muiDirectionalCount < kMaxDirectional)
            maDirectional[muiDirectionalCount++] = GlobalEntry(light);
    }
}

void GRLightsMgrBC::UpdateCameraAfterClipping(GRCameraBC* camera)
{
    if (camera->IsOfType(CAMERA_RESERVED))
        return;
    camera->mLights.Clear();
    AddGlobalLights(*camera);
    AddVisibleLights(*camera);
}

void GRLightsMgrBC::AddGlobalLights(GRCameraBC& camera) const
{
    GRCameraLights& lights = camera.mLights;
    const uint32_t mask = camera.muiRenderCamMask;
    for (uint32_t i = 0; i < muiAmbientCount; ++i)
        if (CameraMaskOf(*maAmbient[i].mpLight) & mask)
            lights.Append(GRCameraLights::kAmbient, maAmbient[i]);
    // A camera gets at most one of these: the loop ends with the first whose mask matches.
    for (uint32_t i = 0; i < muiGlobalBCount && lights.GetCount(GRCameraLights::kGlobalB) == 0; ++i)
        if (CameraMaskOf(*maGlobalB[i].mpLight) & mask)
            lights.Append(GRCameraLights::kGlobalB, maGlobalB[i]);
    for (uint32_t i = 0; i < muiDirectionalCount; ++i)
        if (CameraMaskOf(*maDirectional[i].mpLight) & mask)
            lights.Append(GRCameraLights::kDirectional, maDirectional[i]);
}

// Lights fade out with their distance to the camera measured in view
// widths, so a wide view drops far lights sooner than a narrow one.
void GRLightsMgrBC::AddVisibleLights(GRCameraBC& camera) const
{
    // Without the clipping manager a camera has its global lights only.
    if (gpClippingMgrPtr == nullptr)
        return;
    static constexpr struct {
        GRClipObjType_e kind;
        GRCameraLights::Array array;
    } kVisibleKinds[] = {{GOLight::kClipKindPoint, GRCameraLights::kPoint},
                         {GOLight::kClipKindSpot, GRCameraLights::kSpot},
                         {GOLight::kClipKindProjector, GRCameraLights::kBox}};
    const float widthPerDistance = std::tan(camera.mfFov * BUMath::kHalf);
    for (const auto& visible : kVisibleKinds) {
        uint32_t count = 0;
        const GRObjClipResult* results =
            gpClippingMgrPtr->GetVisibleClippableObjs(visible.kind, camera.muiClipCamHandle, &count);
        for (uint32_t i = 0; i < count; ++i) {
            GOLight& light = *static_cast<GOLight*>(static_cast<GOLightClipSphere*>(results[i].mpClippable)->mpLight);
            if (!IsContributing(light))
                continue;
            const BUVector3 position = PositionOf(light);
            // With widthPerDistance 0.5 a light 30 away measures 15; fade distances of 10 and 20
            // then give a fade of 0.5.
            const float m = (camera.mPosition - position).Length() * widthPerDistance;
            const float fade = GRRangeFactor(m, light.cameraFadeDistances[0], light.cameraFadeDistances[1]);
            // Written before the test, so a light left out still carries its fade. The light holds
            // the value of the last camera that saw it; each camera's own is in its entry.
            light.cameraFade = fade;
            if (fade <= kMinCameraFade)
                continue;
            GRLight entry = GlobalEntry(light);
            entry.mPosition = position;
            entry.mfRangeEnd = light.range;
            entry.mfCameraFade = fade;
            camera.mLights.Append(visible.array, entry);
        }
    }
}

void GRLightsMgrBC::CalcAffectingLights(AffectingLightsParams* params) const
{
    AffectingLightsQuery* queries = params->mpQueries;
    // Done before anything can return, so every query comes back defined even when there are no
    // objects.
    for (uint32_t q = 0; q < params->muiQueryCount; ++q)
        ResetQuery(queries[q]);
    if (gpGameObjMgrPtr != nullptr) {
        for (GOGameObj* object = gpGameObjMgrPtr->GetFirstObj(GAMEOBJ_LIGHT); object; object = object->listNext) {
            GOLight& light = static_cast<GOLight&>(*object);
            // IsContributing is not asked here, so a light that no camera would receive can still
            // be an answer.
            if (!light.IsActive() || !(CameraMaskOf(light) & params->muiCameraMask) ||
                !(light.effectMask & params->muiLightMask) || !AreKindsAccepted(light.lightFlags, params->muiFlags))
                continue;
            for (uint32_t q = 0; q < params->muiQueryCount; ++q) {
                if (!HasResults(queries[q]))
                    continue;
                const float score = Score(light, *params, queries[q]);
                // Lights of no effect are kept out, so the result count may stay below the
                // capacity.
                if (score > 0.0f)
                    Keep(queries[q], light.GetHandle(), score);
            }
        }
    }
    if (!(params->muiFlags & AffectingLightsParams::kAmbientTerm) || gpLightGridsMgr == nullptr)
        return;
    for (uint32_t q = 0; q < params->muiQueryCount; ++q)
        queries[q].mfAmbient = AmbientTerm(queries[q], params->muiCameraMask);
}
