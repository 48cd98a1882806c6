#include "nn/ulcd.h"

namespace nn::ulcd::CTR {

namespace {

using nn::math::VEC3;

float Dot(const VEC3& a, const VEC3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

VEC3 Cross(const VEC3& a, const VEC3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

VEC3 Scale(const VEC3& a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}

VEC3 Add(const VEC3& a, const VEC3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

void SetRow(nn::math::MTX34* view, int row, const VEC3& axis, const VEC3& eye)
{
    view->m[row][0] = axis.x;
    view->m[row][1] = axis.y;
    view->m[row][2] = axis.z;
    view->m[row][3] = -Dot(axis, eye);
}

} // namespace

void StereoCamera::Initialize()
{
    *this = StereoCamera();
    for (int i = 0; i < 4; ++i)
        mFrustum.m[i][i] = 1.0f;
}

void StereoCamera::SetBaseCamera(const VEC3* position, const VEC3* right, const VEC3* up, const VEC3* target)
{
    mPosition = *position;
    mRight = *right;
    mUp = *up;
    mTarget = *target;
}

void StereoCamera::SetBaseFrustum(const nn::math::MTX44* projection)
{
    mFrustum = *projection;
}

void StereoCamera::SetLimitParallax(float limit)
{
    mfLimitParallax = limit;
}

void StereoCamera::EyeView(nn::math::MTX34* view, float offset) const
{
    const VEC3 eye = Add(mPosition, Scale(mRight, offset));
    SetRow(view, 0, Cross(mTarget, mUp), eye);
    SetRow(view, 1, mUp, eye);
    SetRow(view, 2, Scale(mTarget, -1.0f), eye);
}

// The shear moves a point at the depth level by the eye's offset, in the
// view whose side axis is the caller's right axis; there the eye sees
// x - offset, and clip x gains scale x offset at the depth level.
void StereoCamera::EyeProjection(nn::math::MTX44* projection, float offset, float depthLevel,
                                 nn::math::PivotDirection pivot) const
{
    nn::math::MTX44 p = mFrustum;
    if (depthLevel > 0.0f)
        p.m[0][2] -= p.m[0][0] * offset / depthLevel;
    if (pivot == nn::math::PIVOT_UPSIDE_TO_TOP) {
        for (int col = 0; col < 4; ++col) {
            const float x = p.m[0][col];
            p.m[0][col] = p.m[1][col];
            p.m[1][col] = -x;
        }
    }
    *projection = p;
}

// The base frustum's width at the depth level is 2 x depth / (its x scale).
void StereoCamera::CalculateMatrices(nn::math::MTX44* projL, nn::math::MTX34* viewL, nn::math::MTX44* projR,
                                     nn::math::MTX34* viewR, float depthLevel, float factor,
                                     nn::math::PivotDirection pivot)
{
    const float xScale = mFrustum.m[0][0];
    const float width = xScale != 0.0f ? 2.0f * depthLevel / xScale : 0.0f;
    const float half = 0.5f * factor * mfLimitParallax * width;
    EyeView(viewL, -half);
    EyeView(viewR, half);
    EyeProjection(projL, -half, depthLevel, pivot);
    EyeProjection(projR, half, depthLevel, pivot);
}

} // namespace nn::ulcd::CTR
