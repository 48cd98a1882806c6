/*
 * Loads a level-placed decal, derives from its frame the matrix that turns world positions into
 * texture coordinates and depth, and projects the surrounding triangles through it on demand. Load
 * takes the resource, reads the frame and computes the projection; Register then enters the clip
 * box in the clipping manager. GetProjectedVertices builds the triangles at the first request and
 * keeps them until the octrees change or the decal is unregistered. The projection and the box
 * used to collect triangles must span the same volume, so a change to one needs the same change in
 * the other.
 */
#include "Engine/Graphics/FX/GRProjectedDecalBC.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUBox.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/FX/GRDecalsMgrBC.h"
#include "Engine/Graphics/GRBoxProjection.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRVertex.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZProjectedDecal.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZTexture.h"

namespace {

constexpr unsigned kFrameFloats = 16;
constexpr unsigned kTransformFloats = 4;
// Record sizes: name hash and frame; then the texture transform and the
// 16-bit setting.
constexpr unsigned long long kRecordSizeV1 = sizeof(uint32_t) + kFrameFloats * sizeof(float);
// A frame-only record takes 4 + 64 = 68 bytes, a full one 68 + 16 + 2 = 86.
constexpr unsigned long long kRecordSize = kRecordSizeV1 + kTransformFloats * sizeof(float) + sizeof(uint16_t);
// The clip box's half extent is this share of the corners' extent.
constexpr float kClipExtentShare = 0.25f;
constexpr float kHalf = 0.5f;
constexpr unsigned kTriangleVertices = 3;
// Counted in whole triangles, so the limit times three never exceeds the manager's vertex limit.
constexpr unsigned kMaxProjectedTriangles = GRDecalsMgrBC::kMaxProjectedVertices / kTriangleVertices;

// Zero gives zero, so an axis without length yields a zero scale instead of an infinite one.
float Inverse(float value)
{
    return value != 0.0f ? 1.0f / value : 0.0f;
}

BUVector3 Normalised(const BUVector3& axis, float length)
{
    return axis * Inverse(length);
}

// Starts from identity and so wipes any translation; callers set the translation row afterwards.
void SetDiagonal(BUMatrix& matrix, float x, float y, float z)
{
    matrix.SetIdentity();
    matrix.m[0][0] = x;
    matrix.m[1][1] = y;
    matrix.m[2][2] = z;
}

} // namespace

GRProjectedDecalBC::~GRProjectedDecalBC()
{
    // The clip entry points back to this decal, so it has to leave the clipping manager before the
    // decal goes.
    Unregister();
    FreeProjectedVertices();
    if (mpResource == nullptr)
        return;
    // The discardable data is given back while the decal still holds its reference to the
    // resource.
    if (gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(mpResource, false);
    mpResource->Release();
    mpResource = nullptr;
}

bool GRProjectedDecalBC::Load(LDChunk& chunk, BUStream& stream)
{
    // Every version other than the frame-only one is read as a full record.
    if (chunk.GetVersion() == kVersionFrameOnly)
        return LoadV1(chunk, stream);
    if (!RZFits(chunk, stream, 1, kRecordSize))
        return false;
    // The reads follow the record's layout and must keep this order. The resource is taken first,
    // so a decal whose load fails later still holds it until destruction.
    TakeResource(stream.ReadInt32());
    if (!ReadFrame(stream))
        return false;
    const float uScale = RZReadFloat(stream);
    const float vScale = RZReadFloat(stream);
    const float uOffset = RZReadFloat(stream);
    const float vOffset = RZReadFloat(stream);
    muiSetting = stream.ReadInt16();
    // Checked before the projection is computed, so a short stream leaves the old projection in
    // place.
    if (stream.Fail())
        return false;
    ComputeProjection(uScale, vScale, uOffset, vOffset);
    return true;
}

bool GRProjectedDecalBC::LoadV1(LDChunk& chunk, BUStream& stream)
{
    if (!RZFits(chunk, stream, 1, kRecordSizeV1))
        return false;
    TakeResource(stream.ReadInt32());
    if (!ReadFrame(stream))
        return false;
    muiSetting = kDefaultSetting;
    // The defaults spread the texture once over the box: u = 0.5x + 0.5 takes x from -1 to 1 into
    // 0 to 1, and v = -0.5y + 0.5 puts y = 1 at 0 and y = -1 at 1.
    ComputeProjection(kDefaultUScale, kDefaultVScale, kDefaultUOffset, kDefaultVOffset);
    return true;
}

void GRProjectedDecalBC::TakeResource(uint32_t nameCRC)
{
    BU_ASSERT(mpResource == nullptr, "a decal loaded twice");
    if (gpResourceMgrPtr == nullptr)
        return;
    // A name that is not found leaves the decal without a resource, and Register then keeps it out
    // of clipping. The data acquired below is released in the destructor.
    mpResource = gpResourceMgrPtr->GetResourceByCRC(CM_RESOURCE_PROJECTED_DECAL, nameCRC, false);
    if (mpResource != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(mpResource, RZ_DISCARDABLE_PRIORITY_HIGH, false);
}

bool GRProjectedDecalBC::ReadFrame(BUStream& stream)
{
    for (auto& row : mFrame.m) {
        for (float& value : row)
            value = RZReadFloat(stream);
    }
    return !stream.Fail();
}

// World position -> frame with unit axes (inverted) -> box scaled to
// [-1, 1] on X and Y, depth 0 at the near plane and 1 at the far side of Z
// -> texture coordinates.
void GRProjectedDecalBC::ComputeProjection(float uScale, float vScale, float uOffset, float vOffset)
{
    // The row lengths are the full sizes of the box. They are divided out here so that the inverse
    // gives local positions in world units, which the scale then maps.
    const float x = mFrame.GetRow(BUMatrix::kRightRow).Length();
    const float y = mFrame.GetRow(BUMatrix::kUpRow).Length();
    const float z = mFrame.GetRow(BUMatrix::kForwardRow).Length();
    BUMatrix unit = mFrame;
    unit.SetRow(BUMatrix::kRightRow, Normalised(mFrame.GetRow(BUMatrix::kRightRow), x));
    unit.SetRow(BUMatrix::kUpRow, Normalised(mFrame.GetRow(BUMatrix::kUpRow), y));
    unit.SetRow(BUMatrix::kForwardRow, Normalised(mFrame.GetRow(BUMatrix::kForwardRow), z));
    BUMatrix toLocal;
    unit.Invert(toLocal);

    BUMatrix scale;
    // X and Y are centred: a width of 4 gives a scale of 0.5, so local -2 and 2 become -1 and 1.
    // Depth is (local - near) / (z - near): for z = 10.001 the scale is 0.1 and the translation
    // -0.0001, so 0.001 maps to 0 and 10.001 to 1.
    SetDiagonal(scale, 2.0f * Inverse(x), 2.0f * Inverse(y), Inverse(z - kNearDepth));
    scale.m[BUMatrix::kTranslationRow][2] = kNearDepth * Inverse(kNearDepth - z);

    BUMatrix texture;
    SetDiagonal(texture, uScale, vScale, 1.0f);
    texture.m[BUMatrix::kTranslationRow][0] = uOffset;
    texture.m[BUMatrix::kTranslationRow][1] = vOffset;

    // Points are row vectors with the translation in the last row, so the step applied first
    // stands on the left. The texture step leaves depth alone, its third diagonal value being 1.
    toLocal.Multiply(mProjection, scale);
    mProjection.Multiply(mProjection, texture);
}

void GRProjectedDecalBC::UpdateClippingBoundingVolume()
{
    const BUVector3 position = mFrame.GetRow(BUMatrix::kTranslationRow);
    BUVector3 low = position;
    BUVector3 high = position;
    for (int corner = 0; corner < 8; ++corner) {
        BUVector3 point = position;
        for (int axis = 0; axis < 3; ++axis) {
            const BUVector3 row = mFrame.GetRow(axis);
            // Each bit of the corner number picks the sign of one axis: corner 5 is +X, -Y, +Z.
            point += (corner & (1 << axis)) != 0 ? row : -row;
        }
        low.Min(point);
        high.Max(point);
    }
    // For an axis-aligned X row of length 4 the corners lie 8 apart, and a quarter of that is the
    // half extent 2.
    mClipBox.SetBoundingVolume(BUBox(position, (high - low) * kClipExtentShare));
}

void GRProjectedDecalBC::Register()
{
    // A repeated call does nothing. Without a clipping manager the decal stays unregistered, so a
    // later call can still succeed.
    if (mpResource == nullptr || mucRegistered != 0 || gpClippingMgrPtr == nullptr)
        return;
    gpClippingMgrPtr->RegisterClippable(static_cast<GRClippableBox*>(&mClipBox), kClipKind);
    UpdateClippingBoundingVolume();
    mucRegistered = 1;
}

void GRProjectedDecalBC::Unregister()
{
    // Done even for a decal that was never registered, since vertices can be requested without
    // registering.
    FreeProjectedVertices();
    if (mucRegistered == 0)
        return;
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableBox*>(&mClipBox));
    mucRegistered = 0;
}

void GRProjectedDecalBC::SetRenderCamMask(uint32_t mask)
{
    if (gpClippingMgrPtr != nullptr)
        gpClippingMgrPtr->SetRenderCamMask(static_cast<GRClippableBox*>(&mClipBox), mask);
    else
        mClipBox.muiRenderCamMask = mask;
}

void GRProjectedDecalBC::FreeProjectedVertices()
{
    delete[] mpVertices;
    mpVertices = nullptr;
    muiVertexCount = 0;
    // Clearing this makes the next GetProjectedVertices project again.
    mucProjected = 0;
}

// The box the projection maps into its unit cube: the frame's X and Y
// across, and along Z from the near plane to the far side.
const GRVertex* GRProjectedDecalBC::GetProjectedVertices(unsigned& count)
{
    count = 0;
    if (gpGraphicsMgrPtr == nullptr)
        return nullptr;
    const uint32_t octrees = gpGraphicsMgrPtr->GetOctreeRegistrationCounter();
    // The flag, not the vertex pointer, tells whether the work was done, so a decal that covers
    // nothing is not projected again on every call.
    if (mucProjected == 0 || muiProjectedOctrees != octrees) {
        // Pointers returned by earlier calls end here.
        FreeProjectedVertices();
        mucProjected = 1;
        muiProjectedOctrees = octrees;
        const BUVector3 x = mFrame.GetRow(BUMatrix::kRightRow), y = mFrame.GetRow(BUMatrix::kUpRow),
                        z = mFrame.GetRow(BUMatrix::kForwardRow);
        const float depth = z.Length();
        const BUVector3 forward = Normalised(z, depth);
        BUMatrix box;
        box.SetIdentity();
        box.SetRow(BUMatrix::kRightRow, x * kHalf);
        box.SetRow(BUMatrix::kUpRow, y * kHalf);
        // Half of the depth range, placed around its middle by the translation below: a depth of
        // 10.001 gives centre 5.001 and half size 5, so the box runs from 0.001 to 10.001 as in
        // ComputeProjection.
        box.SetRow(BUMatrix::kForwardRow, forward * ((depth - kNearDepth) * kHalf));
        box.SetRow(BUMatrix::kTranslationRow,
                   mFrame.GetRow(BUMatrix::kTranslationRow) + forward * ((depth + kNearDepth) * kHalf));
        unsigned projected = 0;
        GRVertex* vertices = nullptr;
        if (GRBoxProjection::InOctrees(box, mProjection, projected, vertices, kMaxProjectedTriangles,
                                       GRDecalsMgrBC::kAllMaterials)) {
            BU_ASSERT(projected <= kMaxProjectedTriangles * kTriangleVertices && projected % kTriangleVertices == 0,
                      "a projection past its triangle limit or with a partial triangle");
            // The decal now owns the array and frees it in FreeProjectedVertices. When the
            // projection fails, the pointer stays null and the count 0.
            mpVertices = vertices;
            muiVertexCount = projected;
        }
    }
    count = muiVertexCount;
    return mpVertices;
}

RZTexture* GRProjectedDecalBC::GetTexture() const
{
    // The cast relies on TakeResource asking only for resources of the projected-decal type.
    const auto* decal = static_cast<const RZProjectedDecal*>(mpResource);
    const GRMaterial* material = decal != nullptr ? decal->GetMaterial() : nullptr;
    if (material == nullptr)
        return nullptr;
    RZResource* texture = material->GetTexture(0);
    // The type is checked because the material hands out a plain resource; one of another type
    // counts as no texture.
    return texture != nullptr && texture->GetType() == CM_RESOURCE_TEXTURE ? static_cast<RZTexture*>(texture) : nullptr;
}

bool GRProjectedDecalBC::IsAdditive() const
{
    const auto* decal = static_cast<const RZProjectedDecal*>(mpResource);
    const GRMaterial* material = decal != nullptr ? decal->GetMaterial() : nullptr;
    // A decal without a resource or material counts as not additive.
    return material != nullptr && material->GetBlendMode() == CM_BLEND_ADDITIVE;
}
