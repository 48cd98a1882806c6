/*
 * Builds the matrices and planes of an object's shadow and refreshes its triangle cache with them.
 * SetupShadowMatrices takes sphere, eye and up vector from the inherited overload, passes them
 * through ComputeViewAndProjMatrices, and then gives the filled infos to ProcessCache, which is
 * why the cache comes last. The view and the texture projection share their axes and differ in
 * where the depth starts and how far it reaches. Vectors are rows throughout, so the view stands
 * left of the projection in a product.
 */
#include "Engine/Graphics/Shadows/GR3dObjCachedShadowsMgrBC.h"

#include <new>

#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjAdvanced.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Graphics/Shadows/GR3dObjShadowCasterInfos.h"
#include "Engine/Graphics/Shadows/GRShadowSourceValues.h"

namespace {

// Rows right, up, forward and eye: the shadow's frame in the world.
BUMatrix FrameOf(const BUVector3& right, const BUVector3& up, const BUVector3& forward, const BUVector3& eye)
{
    BUMatrix frame;
    frame.SetIdentity();
    frame.SetRow(BUMatrix::kRightRow, right);
    frame.SetRow(BUMatrix::kUpRow, up);
    frame.SetRow(BUMatrix::kForwardRow, forward);
    frame.SetRow(BUMatrix::kTranslationRow, eye);
    return frame;
}

// World to the frame: the transposed axes and the eye moved to the origin.
BUMatrix ViewOf(const BUMatrix& frame)
{
    // Transposing inverts the rotation only if the axes are perpendicular and of unit length. With
    // the eye at (0, 10, 0) looking down, m[3][2] is 10 and the point (0, 4, 0) gets depth 6.
    BUMatrix view;
    view.SetIdentity();
    const BUVector3 eye = frame.GetRow(BUMatrix::kTranslationRow);
    for (unsigned axis = 0; axis < 3; ++axis) {
        const BUVector3 a = frame.GetRow(axis);
        view.m[0][axis] = a.x;
        view.m[1][axis] = a.y;
        view.m[2][axis] = a.z;
        view.m[3][axis] = -a.Dot(eye);
    }
    return view;
}

// Orthographic: x and y by 1 / half, z by 1 / depth.
BUMatrix OrthoOf(float half, float depth)
{
    // Depth starts at the eye, so no offset is needed: half 2 and depth 10 take (1, -2, 5) to
    // (0.5, -1, 0.5). Neither argument may be zero.
    BUMatrix projection;
    projection.SetIdentity();
    projection.m[0][0] = projection.m[1][1] = 1.0f / half;
    projection.m[2][2] = 1.0f / depth;
    return projection;
}

} // namespace

void GR3dObjCachedShadowsMgrBC::SetupShadowMatrices(GO3dObj* object, GR3dObjShadowCasterInfos* infos)
{
    ShadowMatrixInfo shadow;
    SetupShadowMatrices(object, infos, &shadow);
    const float length = GRShadowSource::Length(object->sourceInfo->shadowParams);
    ComputeViewAndProjMatrices(shadow.mSphere, shadow.mEye, shadow.mUp, length, infos);
    // Radius 2 and length 6 give 0.25.
    infos->mfRadiusRatio = shadow.mfRadius / (shadow.mfRadius + length);
    GO3dObjAdvanced* advanced = object->GetOrCreateAdvanced();
    if (!advanced)
        return;
    // The cache is made at the first setup and stays with the object. If that fails the matrices
    // are still valid, and the next setup tries again.
    if (!advanced->shadowCache)
        advanced->shadowCache = new (std::nothrow) GRProjShadowCache;
    if (advanced->shadowCache)
        ProcessCache(advanced->shadowCache, BUSphere(shadow.mTarget, shadow.mfRadius), infos, kCacheGrowth);
}

void GR3dObjCachedShadowsMgrBC::ComputeViewAndProjMatrices(const BUSphere& sphere, const BUVector3& eye,
                                                           const BUVector3& up, float depth,
                                                           GR3dObjShadowCasterInfos* infos)
{
    BUVector3 forward = sphere.mCenter - eye;
    const float length = forward.Length();
    // An eye on the sphere's centre gives no direction, so the shadow falls straight down.
    forward = length > 0.0f ? forward * (1.0f / length) : BUVector3(0.0f, -1.0f, 0.0f);
    const BUVector3 flatUp = PerpendicularUp(up, forward);
    const BUVector3 right = flatUp ^ forward;
    const float radius = sphere.mRadius;

    const BUMatrix frame = FrameOf(right, flatUp, forward, eye);
    infos->maProjView[GR3dObjShadowCasterInfos::kView] = ViewOf(frame);
    infos->maProjView[GR3dObjShadowCasterInfos::kProjection] = OrthoOf(radius, depth + radius);
    infos->maProjView[GR3dObjShadowCasterInfos::kView].Multiply(
        infos->mViewProj, infos->maProjView[GR3dObjShadowCasterInfos::kProjection]);
    // The planes start one radius behind the eye, while the projection's depth starts at it.
    // Radius 2 and depth 6 give planes from -2 to 8.
    ComputeClippingPlanes(radius, -radius, depth + radius, frame, infos->maViewProjPlanes);

    // Moving the eye back by the radius puts that same range at depths 0 to 10 here. The planes
    // are twice as wide as the projection, so triangles beside the shadow are gathered as well;
    // their u and v fall outside 0..1.
    const BUMatrix textureFrame = FrameOf(right, flatUp, forward, eye - forward * radius);
    ViewOf(textureFrame).Multiply(infos->mTextureProj, OrthoOf(radius, depth + 2.0f * radius));
    ComputeClippingPlanes(2.0f * radius, 0.0f, depth + 2.0f * radius, textureFrame, infos->maTextureProjPlanes);
}

void GR3dObjCachedShadowsMgrBC::ComputeClippingPlanes(float half, float near, float far, const BUMatrix& frame,
                                                      BUPlane* planes)
{
    const BUVector3 eye = frame.GetRow(BUMatrix::kTranslationRow);
    const BUVector3 right = frame.GetRow(BUMatrix::kRightRow), up = frame.GetRow(BUMatrix::kUpRow),
                    forward = frame.GetRow(BUMatrix::kForwardRow);
    // A point is outside when normal times point plus the constant is positive. Looking down from
    // height 10 with far 8, the far constant is 2, and a point at height 1 gives -1 + 2 = 1, one
    // unit beyond.
    planes[0] = BUPlane(forward, -(forward.Dot(eye) + far));
    planes[1] = BUPlane(-forward, forward.Dot(eye) + near);
    planes[2] = BUPlane(-right, right.Dot(eye) - half);
    planes[3] = BUPlane(right, -(right.Dot(eye) + half));
    planes[4] = BUPlane(-up, up.Dot(eye) - half);
    planes[5] = BUPlane(up, -(up.Dot(eye) + half));
}
