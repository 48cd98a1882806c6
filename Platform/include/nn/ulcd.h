// Stereo camera of the stereoscopic upper screen: from one base camera and
// its frustum it makes the two eyes' views and projections. The eyes sit
// on the base camera's right axis, apart by
//     factor x limit parallax x (the width of the base frustum at the depth
//     level)
// and their frusta are sheared so that points at the depth level line up
// on the screen (off-axis stereo). A factor of 0 gives both eyes the base
// camera's view and projection.
//
// Conventions: column vectors. The views are right-handed: their first row
// is the side axis target x up, which is the opposite of a left-handed
// caller's right axis; the projections are built for the view with that
// first row negated, so that a left-handed caller negates it and keeps its
// own right axis. The pivot turns the projection a quarter for the
// portrait panel: clip x takes clip y, clip y takes minus clip x.
#pragma once

#include "nn/math.h"

namespace nn::ulcd::CTR {

class StereoCamera {
public:
    void Initialize();
    void Finalize() {}

    void SetBaseCamera(const nn::math::VEC3* position, const nn::math::VEC3* right, const nn::math::VEC3* up,
                       const nn::math::VEC3* target);
    // The base frustum as a column-vector projection.
    void SetBaseFrustum(const nn::math::MTX44* projection);
    // The largest parallax, as a share of the screen width.
    void SetLimitParallax(float limit);
    float GetMaxParallax() const { return mfLimitParallax; }

    // Both eyes; depthLevel is the distance at which the eyes' pictures meet.
    void CalculateMatrices(nn::math::MTX44* projL, nn::math::MTX34* viewL, nn::math::MTX44* projR,
                           nn::math::MTX34* viewR, float depthLevel, float factor, nn::math::PivotDirection pivot);

private:
    void EyeView(nn::math::MTX34* view, float offset) const;
    void EyeProjection(nn::math::MTX44* projection, float offset, float depthLevel,
                       nn::math::PivotDirection pivot) const;

    nn::math::VEC3 mPosition{0, 0, 0};
    nn::math::VEC3 mRight{1, 0, 0};
    nn::math::VEC3 mUp{0, 1, 0};
    nn::math::VEC3 mTarget{0, 0, 1};
    nn::math::MTX44 mFrustum{};
    float mfLimitParallax = 0.0f;
};

} // namespace nn::ulcd::CTR
