/*
 * Writes the vertex constants of a mesh draw and records its buffers in the command cache.
 * Constants go out directly through Buffer(), while buffer settings go through Cache() with a
 * dirty group and a bit naming what changed.
 */
#include "Engine/Graphics/3ds/GRMeshConstants.h"

#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"

using namespace GRRenderState;

namespace GRMeshConstants {

namespace {

constexpr float kNormalsTangents = 2.0f, kNormalsOnly = 1.0f;

} // namespace

void SetMeshKind(bool skinned, uint32_t formatFlags, float kind)
{
    // Tangents take precedence: flags 0x11000 have both bits and give 2, not 1.
    const float normals = (formatFlags & kFormatTangents) ? kNormalsTangents
                          : (formatFlags & kFormatNormals) ? kNormalsOnly
                                                           : 0.0f;
    const float row[4] = {skinned ? 1.0f : 0.0f, normals, kind, 0.0f};
    Buffer().SetVShaderConstantF(kMeshKind, row, 1);
}

nn::math::MTX34 ModelView(const nn::math::MTX44& view, const BUMatrix& world)
{
    // Column c of the world's transpose is row c of the world matrix.
    nn::math::MTX34 out;
    // The view's bottom row is left out. With an identity view, out.m[0][3] is world.m[3][0], the
    // x translation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = view.m[r][0] * world.m[c][0] + view.m[r][1] * world.m[c][1] +
                          view.m[r][2] * world.m[c][2] + view.m[r][3] * world.m[c][3];
    return out;
}

void SetWorldAndViews(const GRMainCamera& camera, const BUMatrix& world)
{
    float rows[3 * kRows][4];
    // Transposes while dropping the world's fourth column, so the translation in world.m[3] ends
    // up as the last component of the three rows.
    for (unsigned c = 0; c < kRows; ++c)
        for (unsigned r = 0; r < 4; ++r)
            rows[c][r] = world.m[r][c];
    GRCmdBuffer& buffer = Buffer();
    buffer.SetVShaderConstantF(kWorld, &rows[0][0], kRows);
    // Both eyes are written for every mesh, so one recording holds what either eye needs.
    for (unsigned eye = 0; eye < 2; ++eye) {
        const nn::math::MTX34 view = ModelView(camera.GetEyeView(eye), world);
        buffer.SetVShaderConstantF(eye == 0 ? kLeftModelView : kRightModelView, &view.m[0][0], kRows);
    }
}

void SetBuffers(uint32_t vertexOffset, uint8_t stride, uint32_t formatFlags, uint32_t indexOffset,
                uint32_t indexCount)
{
    GRCmdCache& c = Cache();
    c.Set(c.mVtxArray.offsets[0], vertexOffset, kDirtyVtxArray, kVtxOffset0);
    c.Set(c.mVtxElem.strides[0], stride, kDirtyVtxElem, kElemStride0);
    c.Set(c.mCommon.indexOffset, indexOffset, kDirtyCommon, kCommonIndex);
    // Indices are 16 bits wide unless the 8-bit flag is set.
    c.Set(c.mCommon.index16, !(formatFlags & kFormatIndex8), kDirtyCommon, kCommonIndex);
    // The cache field named vertexCount takes the number of indices here.
    c.Set(c.mCommon.vertexCount, indexCount, kDirtyCommon, kCommonVertexCount);
}

void SetSecondBuffer(uint32_t offset, uint8_t stride)
{
    GRCmdCache& c = Cache();
    // Shifting the buffer 0 bit left by one marks buffer 1.
    c.Set(c.mVtxArray.offsets[1], offset, kDirtyVtxArray, kVtxOffset0 << 1);
    c.Set(c.mVtxElem.strides[1], stride, kDirtyVtxElem, kElemStride0 << 1);
}

} // namespace GRMeshConstants
