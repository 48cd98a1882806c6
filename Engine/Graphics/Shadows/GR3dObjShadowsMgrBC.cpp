/*
 * Decides which object shadows exist in a frame, how faded they are and from where each is seen.
 * ProcessVisible3dObjShadow resets the per-frame marks of the visible objects and hands the
 * remaining candidates to GroupCandidates, which links near ones so that only the first of a group
 * keeps its own shadow. ProcessShadowLOD and SetupShadowMatrices then fill separate fields of the
 * same caster infos: the first the LOD fade, the second direction, length and intensity. Objects
 * carry their state between these steps in flags3d and their advanced record. The light and
 * receiver lists are touched under mCS.
 */
#include "Engine/Graphics/Shadows/GR3dObjShadowsMgrBC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "BaseUtils/Math/BUMathConstants.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"
#include "Engine/Graphics/Lights/GRLightMath.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRShadowSourceValues.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZTexture.h"

namespace S = GRShadowSource;

GR3dObjShadowsMgrBC::GroundRayFn GR3dObjShadowsMgrBC::smpfnGroundRay = nullptr;

namespace {

constexpr uint32_t kLowFrameMask = 0xFFFF;
constexpr unsigned kNoBone = GOShadowSourceParams::kNoBone;

// A zero vector has no direction to scale, so the fallback is returned as it stands; it should be
// a unit vector itself.
BUVector3 Normalized(const BUVector3& v, const BUVector3& fallback)
{
    const float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : fallback;
}

BUVector3 CentreOf(const GO3dObj& object)
{
    BUVector3 centre;
    float radius = 0.0f;
    object.GetBoundingSphere(&centre, &radius);
    return centre;
}

const GOShadowSourceParams* ParamsOf(const GO3dObj& object)
{
    return object.sourceInfo ? &object.sourceInfo->shadowParams : nullptr;
}

bool GeometryLoaded(GO3dObj& object)
{
    const GO3dObjSourceInfo* source = object.sourceInfo;
    RZGeometry* geometry = source && source->geomCount ? source->geomInfos[0].geometry : nullptr;
    return geometry && geometry->IsResLoadedQuick();
}

// Whether the object is left out of this frame's shadows for a reason of its own.
bool Excluded(GO3dObj& object)
{
    // The negated comparisons below also leave out an object whose length or distance is not a
    // number.
    const GOShadowSourceParams* params = ParamsOf(object);
    if (!params || (object.flags3d & GR3dObjShadowsMgrBC::kFlags3dNoShadow) || !(params->flags & S::kCasts))
        return true;
    if (!GeometryLoaded(object) || !(S::Length(*params) > 0.0f))
        return true;
    // An object without a clip entry counts as the largest float away, so it normally fails here.
    // A distance equal to the maximum is already too far.
    if (!(GR3dObjShadowsMgrBC::CameraDistanceOf(&object) < S::MaxDistance(*params)))
        return true;
    // A source without a texture of its own passes; one whose texture is still loading waits.
    return params->texture && !params->texture->IsResLoaded(false);
}

// Needs an object with source info, since ParamsOf is dereferenced unchecked. Candidates meet this
// because Excluded drops objects without it.
float GroupRadiusSq(const GO3dObj& object)
{
    const float r = S::GroupRadius(*ParamsOf(object));
    return r * r;
}

} // namespace

// Splits the vector from the light to the sphere's centre into a part along the axis, r, and a
// part square to it, then compares the latter with the cone's width at r. With outerCos 0.8 the
// tangent is 0.6 / 0.8 = 0.75, so at r = 10 the cone is 7.5 wide, and a sphere of radius 1 is
// reached while its centre lies less than 8.5 from the axis.
bool GR3dObjShadowsMgrBC::ConeReaches(const GOLight& light, const BUVector3& c, float rho)
{
    const BUVector3 position = light.worldMatrix.GetRow(BUMatrix::kTranslationRow);
    const BUVector3 direction = Normalized(light.worldMatrix.GetRow(BUMatrix::kForwardRow), BUMath::kDown);
    const BUVector3 v = c - position;
    const float r = direction.Dot(v);
    // Wholly past the end of the range, or wholly behind the light.
    if (r - rho > light.range || r < -rho)
        return false;
    // With the centre behind the light, the sphere counts only if it contains the light's
    // position.
    if (r < 0.0f)
        return v.LengthSq() < rho * rho;
    const float cosine = std::clamp(light.outerCos, -1.0f, 1.0f);
    // A cosine of zero or less would divide by zero or turn the tangent negative; FLT_MIN makes
    // the tangent huge instead, so a very wide cone takes whatever lies in front of it.
    const float tangent = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine)) / std::max(cosine, FLT_MIN);
    return tangent * r > (v - direction * r).Length() - rho;
}

// Removes from up its part along direction. For up (0, 1, 0) and direction (0, -1, 0) nothing is
// left, so the x axis is taken and the result is (1, 0, 0).
BUVector3 GR3dObjShadowsMgrBC::PerpendicularUp(const BUVector3& up, const BUVector3& direction)
{
    const BUVector3 flat = up - direction * up.Dot(direction);
    if (flat.Length() >= kMinUpLength)
        return Normalized(flat, BUMath::kUp);
    // The axis of the smallest component is the one least parallel to a unit direction, so enough
    // of it remains after the projection to be normalised.
    const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
    const BUVector3 axis = (ax <= ay && ax <= az) ? BUVector3(1, 0, 0)
                           : ay <= az             ? BUVector3(0, 1, 0)
                                                  : BUVector3(0, 0, 1);
    return Normalized(axis - direction * axis.Dot(direction), BUMath::kUp);
}

// The casts are unchecked: the result must come from a clip list that holds only shadow entries.
// The owner may be null, which ProcessVisible3dObjShadow tests for.
GO3dObj* GR3dObjShadowsMgrBC::OwnerOf(const GRObjClipResult& result)
{
    return static_cast<GO3dObjShadow*>(static_cast<GRClippableBox*>(result.mpClippable))->owner;
}

// The infos are allocated on first use and kept in the advanced record, so later calls return the
// same ones. A non-null result also means that object->advanced exists, which ProcessShadowLOD
// relies on.
GR3dObjShadowCasterInfos* GR3dObjShadowsMgrBC::CasterInfosOf(GO3dObj* object)
{
    GO3dObjAdvanced* advanced = object->GetOrCreateAdvanced();
    if (!advanced)
        return nullptr;
    if (!advanced->casterInfos)
        advanced->casterInfos = new GR3dObjShadowCasterInfos;
    return advanced->casterInfos;
}

float GR3dObjShadowsMgrBC::CameraDistanceOf(const GO3dObj* object)
{
    const auto* entry = static_cast<const GRClipEntrySphereObj*>(object->clipSphere.mpEntry);
    return entry ? entry->mfNearestDistance : FLT_MAX;
}

void GR3dObjShadowsMgrBC::AddReceiver(GO3dObj* object)
{
    BUScopedLock lock(mCS);
    mReceivers.Add(object, object->flags3d, kFlags3dReceiver);
}

void GR3dObjShadowsMgrBC::RemoveReceiver(GO3dObj* object)
{
    BUScopedLock lock(mCS);
    mReceivers.Remove(object, object->flags3d, kFlags3dReceiver);
}

void GR3dObjShadowsMgrBC::AddLight(GOLight* light)
{
    if (!(light->lightFlags & GOLight::kFlagOrientsShadows))
        return;
    BUScopedLock lock(mCS);
    mLights.Add(light, light->shadowState, kLightOrientsMark);
}

// The light's flags are not tested here, so a light whose orienting flag was cleared after it
// registered can still be taken out.
void GR3dObjShadowsMgrBC::RemoveLight(GOLight* light)
{
    BUScopedLock lock(mCS);
    mLights.Remove(light, light->shadowState, kLightOrientsMark);
}

void GR3dObjShadowsMgrBC::ProcessVisible3dObjShadow(const GRObjClipResult* visible, unsigned int count) const
{
    std::vector<GO3dObj*> candidates;
    candidates.reserve(count);
    for (unsigned i = 0; i < count; ++i) {
        GO3dObj* object = OwnerOf(visible[i]);
        if (!object)
            continue;
        // Last frame's group link must go before new groups are built, or the old chain would
        // carry over.
        if (object->advanced)
            object->advanced->shadowGroupNext = nullptr;
        // An object leaves this loop in one of three states: marked as having no own shadow,
        // skipped with both bits clear, or listed as a candidate.
        object->flags3d &= ~(kFlags3dGrouped | kFlags3dNoOwnShadow);
        if (object->flags & kGameFlagNoShadow)
            object->flags3d |= kFlags3dNoOwnShadow;
        else if (object->flags & kGameFlagSkipped)
            continue;
        else if (Excluded(*object))
            object->flags3d |= kFlags3dNoOwnShadow;
        else
            candidates.push_back(object);
    }
    // Grouping waits until the loop has finished, because a later pass of the loop would wipe the
    // marks it sets.
    GroupCandidates(candidates.data(), unsigned(candidates.size()));
}

// The group array doubles as the queue of a breadth-first search: k reads members while size grows
// behind it. Take three objects in a row, 3 apart, with group radius 4. From the first, the second
// joins (9 < 16) and the third does not (36); from the second, the third joins (9 < 16). The
// result depends on the candidates' order, as the first free one leads.
void GR3dObjShadowsMgrBC::GroupCandidates(GO3dObj* const* candidates, unsigned int count) const
{
    const auto free = [](const GO3dObj* o) { return !(o->flags3d & (kFlags3dGrouped | kFlags3dNoOwnShadow)); };
    GO3dObj* group[kMaxGroupMembers];
    for (unsigned c = 0; c < count; ++c) {
        GO3dObj* first = candidates[c];
        if (!free(first))
            continue;
        // Done before the radius test, so it also happens for an object that forms no group.
        first->FlagChildrenAsShadowGrouped();
        if (GroupRadiusSq(*first) == 0.0f)
            continue;
        // The leader gets only the grouped bit and so keeps its own shadow; the bit also stops it
        // from joining a group itself.
        first->flags3d |= kFlags3dGrouped;
        unsigned size = 0;
        group[size++] = first;
        for (unsigned k = 0; k < size; ++k) {
            const BUVector3 centre = CentreOf(*group[k]);
            const float memberSq = GroupRadiusSq(*group[k]);
            for (unsigned o = 0; o < count; ++o) {
                GO3dObj* other = candidates[o];
                if (size == kMaxGroupMembers)
                    break;
                const float otherSq = GroupRadiusSq(*other);
                if (!free(other) || otherSq == 0.0f)
                    continue;
                const float d2 = (CentreOf(*other) - centre).LengthSq();
                // The link is tried last, once both radii allow it. If it fails, the other object
                // stays free and may still join through a later member or lead its own group.
                if (d2 < memberSq && d2 < otherSq && first->SetShadowGroupNext(other)) {
                    other->flags3d |= kFlags3dGrouped | kFlags3dNoOwnShadow;
                    group[size++] = other;
                }
            }
        }
    }
}

// Without an engine the frame is 0 and no time passes.
void GR3dObjShadowsMgrBC::ProcessShadowLOD(GO3dObj* object, unsigned int renderIndex)
{
    const GEEngineMgr* engine = gpEngineMgrPtr;
    ProcessShadowLOD(object, renderIndex, engine ? engine->GetFrameCounter() : 0,
                     engine ? engine->GetClampedFrameTime() : 0.0f);
}

// Keeps one fade state per render index but writes the result to the single mfLodFade, so the
// value in the infos belongs to the index processed last.
void GR3dObjShadowsMgrBC::ProcessShadowLOD(GO3dObj* object, unsigned int renderIndex, uint32_t frame,
                                           float frameTime)
{
    GR3dObjShadowCasterInfos* infos = CasterInfosOf(object);
    const GOShadowSourceParams* params = ParamsOf(*object);
    if (!infos || !params || renderIndex >= GO3dObjAdvanced::kShadowLods)
        return;
    // These two cases return without stamping lastFrame, so if the flags change later the shadow
    // takes its end state at once instead of fading.
    if (!(params->flags & S::kRendered)) {
        infos->mfLodFade = 0.0f;
        return;
    }
    if (!(params->flags & S::kLodFade)) {
        infos->mfLodFade = 1.0f;
        return;
    }
    ShadowLODInfo& lod = object->advanced->shadowLods[renderIndex];
    // Stamps hold 16 bits, so both sides are masked: a stamp of 0xFFFF plus one gives 0 and
    // matches frame 0x10000.
    const bool processedLastFrame = ((lod.lastFrame + 1u) & kLowFrameMask) == (frame & kLowFrameMask);
    // The running fade moves on before the distance test, which must see the flags as Update
    // leaves them.
    if (lod.fadeFlags & ShadowLODInfo::kVisible)
        lod.Update(frame, frameTime);
    const bool near = CameraDistanceOf(object) < S::LodDistance(*params);
    if (near && !(lod.fadeFlags & (ShadowLODInfo::kVisible | ShadowLODInfo::kFadingIn))) {
        // A fade starts only if the shadow was also processed last frame. One that has just come
        // into view appears at full strength, as there was nothing on screen to fade from.
        lod.fadeFlags = processedLastFrame ? ShadowLODInfo::kVisible | ShadowLODInfo::kFadingIn : ShadowLODInfo::kVisible;
        lod.fade = processedLastFrame ? kFadeInStart : 1.0f;
    } else if (!near && (lod.fadeFlags & ShadowLODInfo::kVisible) &&
               !(lod.fadeFlags & (ShadowLODInfo::kFadingIn | ShadowLODInfo::kFadingOut))) {
        // Reached only when no fade is running, so a fade-in completes before a fade-out begins. A
        // shadow not processed last frame is switched off outright.
        lod.fadeFlags = processedLastFrame ? lod.fadeFlags | ShadowLODInfo::kFadingOut : 0;
        lod.fade = processedLastFrame ? kFadeOutStart : 0.0f;
    }
    lod.lastFrame = static_cast<uint16_t>(frame & kLowFrameMask);
    infos->mfLodFade = lod.fade;
}

// Range and nearness are measured from the object's position, but the cone test uses its bounding
// sphere, so a spot can count while its cone touches only part of the object.
GOLight* GR3dObjShadowsMgrBC::FindOrientingLight(const GO3dObj* object) const
{
    const GOShadowSourceParams* params = ParamsOf(*object);
    if (!params)
        return nullptr;
    const BUVector3 position = object->worldMatrix.GetRow(BUMatrix::kTranslationRow);
    BUVector3 centre;
    float radius = 0.0f;
    object->GetBoundingSphere(&centre, &radius);
    BUScopedLock lock(mCS);
    GOLight* best = nullptr;
    float bestSq = FLT_MAX;
    for (uint32_t i = 0; i < mLights.GetCount(); ++i) {
        GOLight* light = mLights.Get(i);
        if (!light->IsActive() || !(light->effectMask & S::LightMask(*params)) ||
            (light->lightFlags & kLightAffectingOnly))
            continue;
        const float d2 = (light->worldMatrix.GetRow(BUMatrix::kTranslationRow) - position).LengthSq();
        const uint32_t kind = light->GetKind();
        // Directional lights have no range to fail, yet their position still counts below: one 50
        // away (2500) loses to a spot 10 away (100).
        if (kind != GOLight::kKindDirectional && light->range * light->range < d2)
            continue;
        if (kind == GOLight::kKindSpot && !ConeReaches(*light, centre, radius))
            continue;
        // On equal distances the light later in the list wins.
        if (d2 <= bestSq) {
            best = light;
            bestSq = d2;
        }
    }
    return best;
}

// Needs an object with source info and non-null infos. It settles the sphere first, then direction
// and up, then lets the ground adjust the aim, and derives the eye from the final direction.
void GR3dObjShadowsMgrBC::SetupShadowMatrices(GO3dObj* object, GR3dObjShadowCasterInfos* infos, ShadowMatrixInfo* out)
{
    const GOShadowSourceParams& params = *ParamsOf(*object);
    GOLight* light = (params.flags & S::kOrientedByLight) ? FindOrientingLight(object) : nullptr;
    BUMatrix bone;
    // The bone matrix is filled only if the index is valid and the lookup succeeds, so it is read
    // only under hasBone.
    const bool hasBone = params.bone < kNoBone && object->GetBoneWorldMat(params.bone, bone);
    BUSphere sphere;
    if (params.flags & S::kRendered) {
        object->ComputeShadowBSphere(sphere);
    } else {
        sphere.mCenter =
            (hasBone && (params.flags & S::kBoneCentred)) ? bone.GetRow(BUMatrix::kTranslationRow) : CentreOf(*object);
        sphere.mRadius = S::SphereRadius(params);
    }
    // The margin enters the eye distance too: radius 2 becomes 2.3, which puts the eye 2.6 behind
    // the centre.
    sphere.mRadius *= kSphereGrowth;

    BUVector3 direction = BUMath::kDown, up = BUMath::kUp;
    float lightFactor = 1.0f;
    const uint32_t kind = light ? light->GetKind() : 0;
    // With no light, the bone aims the shadow along its own downward axis; without a bone either,
    // it falls straight down.
    if (!light && hasBone) {
        direction = Normalized(-bone.GetRow(BUMatrix::kUpRow), BUMath::kDown);
        up = bone.GetRow(BUMatrix::kForwardRow);
    }
    if (light) {
        const BUVector3 lightPosition = light->worldMatrix.GetRow(BUMatrix::kTranslationRow);
        const BUVector3 toObject = object->worldMatrix.GetRow(BUMatrix::kTranslationRow) - lightPosition;
        direction = Normalized(toObject, BUMath::kDown);
        if (kind == GOLight::kKindPoint || kind == GOLight::kKindSpot)
            lightFactor = GRRangeFactor(toObject.Length(), light->rangeStart, light->range);
        // These kinds shine along their own forward axis, which replaces the direction from the
        // light to the object.
        if (kind == GOLight::kKindSpot || kind == GOLight::kKindDirectional) {
            direction = Normalized(light->worldMatrix.GetRow(BUMatrix::kForwardRow), BUMath::kDown);
            up = light->worldMatrix.GetRow(BUMatrix::kUpRow);
        } else {
            up = PerpendicularUp(light->worldMatrix.GetRow(BUMatrix::kUpRow), direction);
        }
    }

    BUVector3 target = sphere.mCenter;
    const bool lightShadow = kind == GOLight::kKindPoint || kind == GOLight::kKindSpot;
    // Both flags must be set. The ray then follows the bone's downward axis, or the shadow's own
    // direction without a bone, in which case the blend below changes nothing.
    const bool boneGround = (params.flags & (S::kFollowsGround | S::kOrientedByLight)) ==
                            (S::kFollowsGround | S::kOrientedByLight);
    float hit = 0.0f;
    if ((lightShadow || boneGround) && smpfnGroundRay) {
        const BUVector3 ray =
            (!lightShadow && hasBone) ? Normalized(-bone.GetRow(BUMatrix::kUpRow), BUMath::kDown) : direction;
        if (smpfnGroundRay(sphere.mCenter, ray, S::Length(params), object, &hit)) {
            if (lightShadow) {
                target = sphere.mCenter + ray * hit;
            } else {
                // The further the ground, the more the bone's axis replaces the light's direction.
                // With a blend of 0.25, a hit at 2 gives t = 0.5, and from 4 on the bone's axis is
                // used alone.
                const float t = std::clamp(S::BoneBlend(params) * hit, 0.0f, 1.0f);
                // A mix of two unit vectors is shorter than one, so it is normalised again;
                // opposite vectors can cancel, which gives straight down.
                direction = Normalized(direction + (ray - direction) * t, BUMath::kDown);
            }
        }
    }

    const float length = S::Length(params);
    infos->mfShadowLength = length;
    infos->mfRatio = length > 0.0f ? S::RatioNumerator(params) / length : 0.0f;
    // Without a light both light terms are 1. A source intensity of 0.8 with a range factor of 0.5
    // and a light setting of 1 gives 0.4.
    const float intensity = S::Intensity(params) * lightFactor * (light ? light->shadow3dSetting : 1.0f);
    for (float& i : infos->mafIntensity)
        i = intensity;
    infos->mShadowDirection = direction;
    infos->mfBlend = (params.flags & S::kRendered) ? 1.0f : 0.0f;
    out->mEye = sphere.mCenter - direction * (sphere.mRadius + kEyeMargin);
    // The up vector was chosen before the ground could turn the direction, and a bone's or light's
    // axis may not be square to it, so it is made perpendicular here.
    out->mUp = PerpendicularUp(up, direction);
    out->mTarget = target;
    out->mfRadius = sphere.mRadius;
    out->mSphere = sphere;
}
