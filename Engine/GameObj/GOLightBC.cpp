/*
 * Works out the bounding sphere by which point, spot and projector lights are clipped, and keeps
 * the reference counts of a light's two textures. ComputeBoundingVolume picks the sphere by kind
 * from the world matrix, range and angles, so those must be up to date before it runs. The result
 * goes both into the light and into its clip sphere, which points back to the light.
 */
#include "Engine/GameObj/GOLightBC.h"

#include <algorithm>
#include <cmath>

#include "Engine/Resources/RZResource.h"

namespace {

constexpr float kTinyVolume = 1e-5f;

BUVector3 Unit(const BUVector3& v)
{
    const float length = v.Length();
    // A zero-length vector comes back unchanged, which avoids a division by zero.
    return length > 0.0f ? v * (1.0f / length) : v;
}

} // namespace

GOLightBC::GOLightBC(unsigned nameCrc) : GOGameObj(nameCrc, GAMEOBJ_LIGHT)
{
    clipSphere.mpLight = this;
}

GOLightBC::~GOLightBC()
{
    ReleaseTextures();
}

void GOLightBC::ReleaseTextures()
{
    if (texture)
        texture->Release();
    if (texture2)
        texture2->Release();
    // Clearing the pointers lets this run again, as the destructor does, without dropping a
    // reference twice.
    texture = texture2 = nullptr;
    textureHandle = textureHandle2 = kNoResourceHandle;
}

void GOLightBC::CopyTexturesFrom(const GOLightBC& source)
{
    ReleaseTextures();
    textureHandle = source.textureHandle;
    texture = source.texture;
    textureHandle2 = source.textureHandle2;
    texture2 = source.texture2;
    if (texture)
        texture->Get();
    if (texture2)
        texture2->Get();
}

float GOLightBC::VolumeRange() const
{
    return (lightFlags & kFlagAlternativeRange) ? std::max(range, ranges112[1]) : range;
}

// The circle through the apex and two opposite points of the base rim.
BUSphere GOLightBC::SpotSphere(const BUVector3& position) const
{
    const float reach = VolumeRange();
    if (reach < kTinyVolume || outerAngle < kTinyVolume)
        return BUSphere(position, 0.0f);
    // The sphere passes through the apex and the rim. With reach 4, cosine 0.8 and sine 0.6, slant
    // is 5 and rim 3, so the centre lies (16 + 9) / 8 = 3.125 along the axis, and the rim is also
    // 3.125 from it.
    const float slant = reach / outerCos;
    const float rim = std::sin(outerAngle) * slant;
    const float apexToCentre = (reach * reach + rim * rim) / (2.0f * reach);
    return BUSphere(position + Unit(worldMatrix.GetRow(2)) * apexToCentre, std::fabs(apexToCentre));
}

BUSphere GOLightBC::ProjectorSphere(const BUVector3& position) const
{
    const bool alternative = (lightFlags & kFlagAlternativeRange) != 0;
    const float reach = VolumeRange();
    if (reach < kTinyVolume)
        return BUSphere(position, 0.0f);
    // With the alternative-range flag, outerAngle is used directly as sideways growth per unit of
    // reach; otherwise its tangent is.
    const float spread = alternative ? outerAngle : std::tan(outerAngle);
    const BUVector3 x = worldMatrix.GetRow(0);
    const BUVector3 y = worldMatrix.GetRow(1);
    const BUVector3 z = worldMatrix.GetRow(2);
    const BUVector3 centre = position + z * (reach * 0.5f);
    const BUVector3 nearA = position + x * projectorRect[0] - y * projectorRect[1];
    const BUVector3 nearB = position + x * projectorRect[0] + y * projectorRect[1];
    const BUVector3 farX = x * ((projectorRect[2] + spread) * reach);
    const BUVector3 farY = y * ((projectorRect[3] + spread) * reach);
    const BUVector3 corners[4] = {nearA, nearB, nearA + z * reach + farX - farY, nearB + z * reach + farX + farY};
    float radius = reach * 0.5f;
    for (const BUVector3& corner : corners)
        radius = std::max(radius, (corner - centre).Length());
    return BUSphere(centre, radius);
}

void GOLightBC::ComputeBoundingVolume()
{
    const BUVector3 position = worldMatrix.GetRow(3);
    switch (GetKind()) {
    case kKindPoint:
        boundingSphere = BUSphere(position, range);
        break;
    case kKindSpot:
        boundingSphere = SpotSphere(position);
        break;
    case kKindProjector:
        boundingSphere = ProjectorSphere(position);
        break;
    default:
        // Other kinds leave here, so both stored spheres keep their previous values.
        return;
    }
    clipSphere.SetBoundingVolume(boundingSphere);
}
