/*
 * Turns the state of the owning game camera into a world matrix, a projection and six outward clip
 * planes. UpdateBaseCamera copies the owner's values, and SetOwnerProjection then builds
 * mProjection and goes on to SetOrtho or SetPerspective for the planes; the latter also has the
 * derived class set up its eye matrices. Matrices act on row vectors, with the camera's axes in
 * rows 0 to 2 of mWorld and its position in row 3, while the two eye matrices act on column
 * vectors. mWorld has to be current before the planes are made.
 */
#include "Engine/Graphics/Cameras/GRCameraBC.h"

#include <cmath>

#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

namespace {

// Screen on which stereo pairs are drawn.
constexpr uint8_t kStereoScreen = 0;

// Column c of m as the plane a x + b y + c z + d of a world point.
BUVector4 Column(const BUMatrix& m, int c)
{
    return BUVector4(m.m[0][c], m.m[1][c], m.m[2][c], m.m[3][c]);
}

// Row r of a column-vector matrix as the same kind of plane.
BUVector4 Row(const BUMatrix& m, int r)
{
    return BUVector4(m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
}

// The inside of v >= 0, turned into an outward plane of unit normal.
BUPlane Outward(const BUVector4& v)
{
    // A point is inside when the plane's value is zero or less. The condition 2z - 2 >= 0 becomes
    // normal (0, 0, -1) with distance 1, so z = 5 gives -4.
    BUPlane plane(BUVector3(-v.x, -v.y, -v.z), -v.w);
    plane.Normalize();
    return plane;
}

float SumOfAbsDiff(const BUMatrix& a, const BUMatrix& b, int row)
{
    return std::fabs(a.m[row][0] - b.m[row][0]) + std::fabs(a.m[row][1] - b.m[row][1]) +
           std::fabs(a.m[row][2] - b.m[row][2]);
}

} // namespace

GRCameraBC::GRCameraBC()
{
    mWorld.SetIdentity();
    mProjection.SetIdentity();
    mLeftEye.SetIdentity();
    mRightEye.SetIdentity();
}

void GRCameraBC::SetViewMatrix(const BUMatrix& world, bool force)
{
    if (force) {
        mWorld = world;
        return;
    }
    for (int row : {2, 0, 1, 3}) {
        // Each row is compared with the one kept, not with last frame's, so tiny jitter is ignored
        // while a slow drift adds up until it is taken over.
        if (SumOfAbsDiff(mWorld, world, row) > kViewMatrixEpsilon)
            mWorld.SetRow(row, world.GetRow(row));
    }
}

void GRCameraBC::ComputeClipPlane(const BUMatrix* world, const BUMatrix* proj, BUPlane* planes, bool stereo,
                                  const BUMatrix* leftEye, const BUMatrix* rightEye)
{
    BUMatrix view, m;
    world->Invert(view);
    view.Multiply(m, *proj);
    const BUVector4 x = Column(m, 0), y = Column(m, 1), z = Column(m, 2), w = Column(m, 3);
    // Depth runs from 0 to w and the sides from -w to w; each bound is written as an expression
    // that is zero or more inside.
    planes[kPlaneFar] = Outward(w - z);
    planes[kPlaneNear] = Outward(z);
    planes[kPlaneLeft] = Outward(w + x);
    planes[kPlaneRight] = Outward(w - x);
    planes[kPlaneBottom] = Outward(w + y);
    planes[kPlaneTop] = Outward(w - y);
    if (stereo) {
        // The eye images are turned for the portrait panel, so the screen's left and right lie
        // along clip y, which is row 1. The left bound comes from the left eye and the right bound
        // from the right eye.
        planes[kPlaneLeft] = Outward(Row(*leftEye, 3) + Row(*leftEye, 1));
        planes[kPlaneRight] = Outward(Row(*rightEye, 3) - Row(*rightEye, 1));
    }
}

void GRCameraBC::SetPerspective(float fov, float aspect, float nearDist, float farDist)
{
    muiFlags |= kFlagPerspective;
    mfFov = fov;
    mfAspect = aspect;
    mfNear = nearDist;
    mfFar = farDist;
    const bool stereo =
        IsOfType(CameraTypes_e(CAMERA_MAIN | CAMERA_TEXTURE)) && mpOwner != nullptr && mpOwner->screen == kStereoScreen;
    // Has to run before ComputeClipPlane, which reads both eye matrices when stereo is set.
    if (stereo)
        SetupParallaxMatrices();
    else
        SetupNormalMatrices();
    ComputeClipPlane(&mWorld, &mProjection, maPlanes, stereo, &mLeftEye, &mRightEye);
    // Every plane goes through the camera; near and far then move out.
    const BUVector3 position = mWorld.GetRow(3);
    for (unsigned i = 0; i < kFrustumPlanes; ++i)
        maPlanes[i].mD = -position.Dot(maPlanes[i].mNormal);
    // For a camera at the origin looking along +z with near 1 and far 100, the far plane becomes z
    // - 100 and the near plane -z + 1, both negative in between.
    maPlanes[kPlaneFar].mD -= farDist;
    maPlanes[kPlaneNear].mD += nearDist;
    muiPlaneCount = kFrustumPlanes;
}

void GRCameraBC::SetOrtho(const BURect& rect, float nearDist, float farDist)
{
    mfNear = nearDist;
    mfFar = farDist;
    muiFlags &= ~kFlagPerspective;
    // Only the size of rect counts; the box is centred on the camera's axis. A 400 by 240 rect
    // gives corners at (-200, -120, near) and (200, 120, far), and each of the six planes passes
    // through one of these two.
    const float hw = rect.mWidth * 0.5f, hh = rect.mHeight * 0.5f;
    BUVector3 nearCorner, farCorner;
    mWorld.TransformPoint(nearCorner, BUVector3(-hw, -hh, nearDist));
    mWorld.TransformPoint(farCorner, BUVector3(hw, hh, farDist));
    const struct {
        BUVector3 normal;
        const BUVector3* through;
    } sides[kFrustumPlanes] = {
        {BUVector3(0, 0, 1), &farCorner}, {BUVector3(0, 0, -1), &nearCorner}, {BUVector3(-1, 0, 0), &nearCorner},
        {BUVector3(1, 0, 0), &farCorner}, {BUVector3(0, -1, 0), &nearCorner}, {BUVector3(0, 1, 0), &farCorner},
    };
    // The table is copied by index, so its order must be that of the kPlane constants.
    for (unsigned i = 0; i < kFrustumPlanes; ++i) {
        BUVector3 normal = mWorld.RotateVector(sides[i].normal);
        normal.SetLength(1.0f);
        maPlanes[i] = BUPlane(normal, -normal.Dot(*sides[i].through));
    }
    muiPlaneCount = kFrustumPlanes;
}

bool GRCameraBC::UpdateBaseCamera()
{
    GOCamera& owner = *mpOwner;
    // An inactive owner leaves the camera as it was last updated. mpOwner must not be null here.
    if ((owner.flags & GOGameObj::kFlagsFullyActive) != GOGameObj::kFlagsFullyActive)
        return false;
    owner.RenderUpdate();
    muiRenderCamMask = owner.renderCamMask;
    if (owner.cameraFlags & GOCameraBC::kFlagRenderCamPass)
        muiFlags |= kFlagRenderCamPass;
    else
        muiFlags &= ~kFlagRenderCamPass;
    SetViewMatrix(owner.worldMatrix, false);
    mfNear = owner.nearClip;
    mfFar = owner.farClip;
    mfAspect = owner.GetAspectRatio();
    mfFov = owner.fovAngle;
    // Reads the near, far, aspect and angle members as well as mWorld, so it has to follow their
    // update.
    SetOwnerProjection();
    // Taken straight from the owner, so it can differ slightly from row 3 of mWorld, where small
    // changes are held back.
    mPosition = owner.worldMatrix.GetRow(3);
    return true;
}

void GRCameraBC::SetOwnerProjection()
{
    const GOCamera& owner = *mpOwner;
    const float n = mfNear, f = mfFar;
    BUMatrix& p = mProjection;
    p.SetIdentity();
    if (owner.cameraFlags & GOCameraBC::kFlagOrthographic) {
        const float w = owner.pixelRect.width, h = owner.pixelRect.height;
        p.m[0][0] = 2.0f / w;
        p.m[1][1] = 2.0f / h;
        // Maps depth n to 0 and f to 1: with n = 1 and f = 101, z = 101 gives 1.01 - 0.01 = 1.
        p.m[2][2] = 1.0f / (f - n);
        p.m[3][2] = n / (n - f);
        SetOrtho(BURect(owner.pixelRect.x, owner.pixelRect.y, w, h), n, f);
        return;
    }
    const float c = std::cos(mfFov * 0.5f) / std::sin(mfFov * 0.5f);
    p.m[0][0] = c / mfAspect;
    p.m[1][1] = c;
    p.m[2][2] = f / (f - n);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -n * f / (f - n);
    p.m[3][3] = 0.0f;
    if (owner.cameraFlags & GOCameraBC::kFlagOffCentre) {
        const GOCameraRect& z = owner.windowRect;
        BURect r;
        gpGraphicsMgrPtr->GetScreenZoomRectFromProj(BURect(z.x, z.y, z.width, z.height), p, n, r);
        p.m[0][0] = 2.0f * n / r.mWidth;
        p.m[1][1] = 2.0f * n / r.mHeight;
        // Shifts an off-centre window to the middle. With r.mX = -1 and r.mWidth = 4 the term is
        // -0.5, so the near-plane edges x = -1 and x = 3 land on -1 and 1; a centred window gives
        // 0.
        p.m[2][0] = -(2.0f * r.mX + r.mWidth) / r.mWidth;
        p.m[2][1] = -(2.0f * r.mY + r.mHeight) / r.mHeight;
        p.m[3][2] = n * f / (n - f);
    }
    // Called once mProjection is complete, because the clip planes are derived from it.
    SetPerspective(mfFov, mfAspect, n, f);
}

GRCameraBC* GRCameraBC::GetChild(CameraTypes_e types) const
{
    // Looks at direct children only and returns null when none matches.
    GRCameraBC* child = mpFirstChild;
    while (child != nullptr && !child->IsOfType(types))
        child = child->mpNextSibling;
    return child;
}

GRCameraBC* GRCameraBC::GetSibling(CameraTypes_e types) const
{
    // Starts after this camera, so calling it on each result in turn, from GetChild onwards,
    // visits the matching children in list order.
    GRCameraBC* sibling = mpNextSibling;
    while (sibling != nullptr && !sibling->IsOfType(types))
        sibling = sibling->mpNextSibling;
    return sibling;
}
