/*
 * Builds the vertices of an emitter's particles and draws them. GenerateVtxBuffer works out two
 * axes per particle, from the camera, the particle itself or its velocity, turns them into the
 * shader's view space and writes them with a fade into the device scratch. Render draws the
 * vertices handed to it in its params, then puts back depth writes, culling, primitive mode,
 * texture unit, colour scale and fog. The two do not call each other, so their caller has to carry
 * the vertices and the number of particles drawn from one to the other.
 */
#include "Engine/Graphics/3ds/Render/Emitter/GRRenderEmitter.h"

#include <algorithm>
#include <cmath>

#include "Engine/GameObj/APIParticleData.h"
#include "Engine/GameObj/GOEmitterData.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/3ds/Render/GRPassState.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRTexture.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Resources/RZParticleType.h"
#include "Engine/Resources/RZTexture.h"
#include "nngx.h"

using namespace GRPassState;

namespace {

// Below this squared speed a stretched particle keeps its base axes.
constexpr float kMinSpeedSq = 1e-5f;
// A facing axis this close to the view direction falls back to a fixed one.
constexpr float kFacingParallel = 0.499f;
// A velocity this close to the lock direction cannot build the quad's side.
constexpr float kLockParallel = 0.999f;
constexpr float kHalf = 0.5f;
constexpr float kStretchScale = 0.005f;
// The shortest stretch (2^-23).
constexpr float kMinStretch = 1.1920929e-7f;
constexpr float kDegenerateLength = 1e-6f;
// Which cosine of the particle type is which.
constexpr unsigned kAngleFull = 0, kAngleZero = 1;

// Vertex layout: five float attributes from buffer 0.
constexpr uint32_t kAttributes = 5;
constexpr uint32_t kFormats = 0x3BBFF; // 4, 4, 3, 3 and 1 floats
// Covers the five nibbles in use, so SetupVtxArrays replaces these and keeps the formats of higher
// attributes.
constexpr uint32_t kFormatNibbles = 0xFFFFF;
constexpr uint32_t kDirtyFormats = 0x2, kDirtyAttributeCount = 0x4, kDirtyFixedMask = 0x4, kDirtyElemCount0 = 0x1000;
constexpr uint8_t kPrimitiveGeometry = 3, kPrimitiveDefault = 1;
constexpr uint8_t kCullNone = 0, kCullDefault = 1;

// A vector too short to divide by becomes +z rather than zero, so a cross product that vanished
// still yields a unit vector.
BUVector3 Normalized(const BUVector3& v)
{
    const float length = v.Length();
    if (length <= kDegenerateLength)
        return BUVector3(0.0f, 0.0f, 1.0f);
    return v * (1.0f / length);
}

// Camera-space axes with x and z negated: the particle shader's view space.
BUVector3 ToView(const BUMatrix& inverseCamera, const BUVector3& axis)
{
    const BUVector3 v = inverseCamera.RotateVector(axis);
    return BUVector3(-v.x, v.y, -v.z);
}

// The side of a stretched quad against the lock direction L: across the
// velocity n, or across the previous particle's velocity when n runs along
// L; the view side s when neither can.
BUVector3 LockedSide(const BUVector3& n, const BUVector3& lock, const BUVector3& previous, bool doubleCross,
                     const BUVector3& s)
{
    // For unit w the double cross gives the part of lock at right angles to w, scaled to unit
    // length; with w along x and lock along y it gives y, where the single cross gives -z.
    auto across = [&](const BUVector3& w) { return doubleCross ? w ^ Normalized(lock ^ w) : lock ^ w; };
    // For unit vectors 0.999 is the cosine of about 2.6 degrees; nearer than that the cross
    // product is too short to give a steady direction.
    if (n.Dot(lock) <= kLockParallel)
        return across(n);
    if (previous.LengthSq() < kMinSpeedSq)
        return s;
    const BUVector3 w = Normalized(previous);
    if (w.Dot(lock) > kLockParallel)
        return s;
    return across(w);
}

struct Axes {
    BUVector3 a, b;
    // Whether the quad keeps an orientation of its own (fades by its angle).
    bool own;
};

// With kTypeCameraUp alone the particle keeps its b axis and a is built from the camera; with
// kTypeCameraRight alone it is the reverse; with both the quad takes the camera's axes. The cross
// products are ordered so that a ^ b points towards forward in both built cases.
Axes FacingAxes(uint32_t flags, const APIParticleData& p, const BUVector3& forward, const BUVector3& right,
                const BUVector3& up)
{
    switch (flags & (GRRenderEmitter::kTypeCameraRight | GRRenderEmitter::kTypeCameraUp)) {
    case GRRenderEmitter::kTypeCameraUp: {
        const BUVector3 b = p.halfAxisB;
        // For a half axis 0.5 long and a unit forward the dot product reaches 0.5 at most, so
        // 0.499 means almost parallel, where the cross product would vanish.
        if (std::fabs(b.Dot(forward)) >= kFacingParallel)
            return {BUVector3(0.0f, kHalf, 0.0f), b, false};
        return {Normalized(b ^ forward) * kHalf, b, false};
    }
    case GRRenderEmitter::kTypeCameraRight: {
        const BUVector3 a = p.halfAxisA;
        if (std::fabs(a.Dot(forward)) >= kFacingParallel)
            return {a, BUVector3(kHalf, 0.0f, 0.0f), false};
        return {a, Normalized(forward ^ a) * kHalf, false};
    }
    case GRRenderEmitter::kTypeCameraRight | GRRenderEmitter::kTypeCameraUp:
        return {right, up, false};
    default:
        return {p.halfAxisA, p.halfAxisB, true};
    }
}

struct StretchInput {
    const GOEmitterData* emission;
    const BUMatrix* emitterMatrix;
    BUVector3 cameraPosition;
    uint32_t flags;
    float factor;
};

// Along the velocity, as long as the speed asks; false when the particle is
// too slow to stretch.
bool Stretch(const StretchInput& in, const APIParticleData& p, const APIParticleData& previous, Axes& axes)
{
    // Local particles store velocity and position in the emitter's frame, while the camera
    // position is in the world, so they are brought there first.
    const bool local = (in.emission->flags & GOEmitterData::kFlagLocal) != 0;
    BUVector3 velocity = p.velocity, position = p.position, before = previous.velocity;
    if (local) {
        velocity = in.emitterMatrix->RotateVector(p.velocity);
        before = in.emitterMatrix->RotateVector(previous.velocity);
        in.emitterMatrix->TransformPoint(position, p.position);
    }
    if (velocity.LengthSq() < kMinSpeedSq)
        return false;
    BUVector3 n = Normalized(velocity);
    // At right angles to both the line of sight and the velocity, so the quad turns about its
    // velocity towards the camera.
    const BUVector3 s = Normalized(position - in.cameraPosition) ^ n;
    BUVector3 side = s;
    if (in.flags & GRRenderEmitter::kTypeLocks)
        side = LockedSide(n, p.emissionAxis, before, (in.flags & GRRenderEmitter::kTypeLockDoubleCross) != 0, s);
    const BUVector3 sideUnit = Normalized(side);
    if (in.flags & GRRenderEmitter::kTypeLockRebuildA)
        n = Normalized(n ^ sideUnit);
    // A factor of 2 at speed 50 gives 0.005 * 2 * 50 = 0.5, the same as the fixed length a factor
    // of 0 selects. The lower bound also catches a negative factor.
    const float length =
        in.factor != 0.0f ? std::max(kStretchScale * in.factor * velocity.Length(), kMinStretch) : kHalf;
    axes = {n * length, sideUnit * kHalf, true};
    return true;
}

void SetCull(uint8_t mode)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.cullMode, mode, kDirtyCommon, GRRenderState::kCommonCull);
}

void SetPrimitiveMode(uint8_t mode)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.primitiveMode, mode, kDirtyCommon, GRRenderState::kCommonPrimitive);
}

void SetStage0Scale(uint8_t scale)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCombiner.stages[0].rgbScale, scale, kDirtyCombiner, GRRenderState::kCombScales0);
}

} // namespace

float GRRenderEmitter::AngleFade(float cosine, float full, float zero)
{
    const float k = std::min(std::max(cosine, zero), 1.0f);
    if (k >= full)
        return 1.0f;
    // With limits of at most 1, k >= zero >= full has already returned 1 above; in the remaining
    // case this keeps the division from a span of zero or less.
    if (full <= zero)
        return 0.0f;
    return (k - zero) / (full - zero);
}

// Linear from start to end: with 2 and 6, a squared distance of 16 gives (4 - 2) / (6 - 2) = 0.5.
// Comparing squares first spares the root for particles beyond the range, and an empty range means
// no fade.
float GRRenderEmitter::DistanceFade(float distanceSq, float start, float end)
{
    if (end <= start || distanceSq >= end * end)
        return 1.0f;
    return (std::sqrt(distanceSq) - start) / (end - start);
}

// Returns scratch memory, or null when no particle is left to draw or the scratch gives none.
// precalc and emission->particles are read in step, so both need count entries.
GRParticleVertex3DS* GRRenderEmitter::GenerateVtxBuffer(unsigned int count, const GOEmitterData* emission,
                                                        const PrecalcParticles3DS* precalc,
                                                        const BUVector3& cameraForward, BUVector3 cameraRight,
                                                        BUVector3 cameraUp, const BUMatrix* emitterMatrix,
                                                        const BUMatrix& cameraMatrix)
{
    BU_ASSERT(emission->particleType != nullptr && emitterMatrix != nullptr, "particles drawn without type or frame");
    // Skipped particles take no room: of 5 with 2 skipped, 3 are written back to back, so a
    // particle's place in the buffer need not be its index.
    unsigned drawn = 0;
    for (unsigned i = 0; i < count; ++i)
        drawn += precalc[i].skip == 0 ? 1 : 0;
    if (drawn == 0)
        return nullptr;
    const unsigned bytes = drawn * kVerticesPerParticle * unsigned(sizeof(GRParticleVertex3DS));
    auto* vertices =
        static_cast<GRParticleVertex3DS*>(gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(bytes));
    if (vertices == nullptr)
        return nullptr;

    const RZParticleType& type = *emission->particleType;
    const uint32_t flags = type.GetFlags();
    const float full = type.GetCosAngle(kAngleFull), zero = type.GetCosAngle(kAngleZero);
    const bool angleFade = (flags & kTypeAngleFade) != 0;
    // Negated because an emitter that faces the camera points against its forward: a dot product
    // of -1 becomes a cosine of 1. This fade serves the quads without an orientation of their own.
    const float emitterFade =
        angleFade ? AngleFade(-emitterMatrix->GetRow(BUMatrix::kForwardRow).Dot(cameraForward), full, zero) : 1.0f;
    BUMatrix inverseCamera;
    cameraMatrix.Invert(inverseCamera);
    const StretchInput stretch{emission, emitterMatrix, cameraMatrix.GetRow(BUMatrix::kTranslationRow), flags,
                               type.GetValue216()};
    const auto& offsets = RZParticleTypeBC::sfPivotOffset[RZParticleTypeBC::GetParticlePivot(flags)];
    // A nearFade of 0 makes both equal, which DistanceFade answers with 1.
    const float fadeStart = emission->nearDistance, fadeEnd = emission->nearDistance + emission->nearFade;

    GRParticleVertex3DS* out = vertices;
    for (unsigned i = 0; i < count; ++i) {
        if (precalc[i].skip != 0)
            continue;
        const APIParticleData& p = emission->particles[i];
        Axes axes = FacingAxes(flags, p, cameraForward, cameraRight, cameraUp);
        // The result of Stretch is not needed: a particle too slow to stretch keeps the axes from
        // FacingAxes.
        if (flags & kTypeStretch) {
            // The neighbour in the array, wrapping from the first to the last; a lone particle is
            // its own neighbour.
            const APIParticleData& previous = emission->particles[i == 0 ? count - 1 : i - 1];
            Stretch(stretch, p, previous, axes);
        }
        float angle = emitterFade;
        if (angleFade && axes.own) {
            float k = -Normalized(axes.a ^ axes.b).Dot(cameraForward);
            if (flags & kTypeTwoSided)
                k = std::fabs(k);
            angle = AngleFade(k, full, zero);
        }
        const float fade = angle * DistanceFade(precalc[i].distanceSq, fadeStart, fadeEnd) * emission->opacity;
        const BUVector3 a = ToView(inverseCamera, axes.a), b = ToView(inverseCamera, axes.b);
        // A life of 0 gives the ratio 0 instead of a division by zero.
        const float ageRatio = p.life > 0.0f ? p.age / p.life : 0.0f;
        // The vertices of a particle share its position, axes and fade; they differ only in uv and
        // pivot offset, and vertex 1 reads uv[2] and uv[3].
        for (unsigned k = 0; k < kVerticesPerParticle; ++k, ++out) {
            *out = {{p.position.x, p.position.y, p.position.z, ageRatio},
                    {p.uv[2 * k], p.uv[2 * k + 1], offsets[k][0] * p.size, offsets[k][1] * p.size},
                    {a.x, a.y, a.z},
                    {b.x, b.y, b.z},
                    fade};
        }
    }
    nngxUpdateBuffer(vertices, GLsizei(bytes));
    return vertices;
}

// The index width is not passed but worked out from the vertex count, so the index buffer must
// have been written by the same limit, kMaxVertices8.
void GRRenderEmitter::SetupVtxArrays(const void* indices, unsigned int indexCount, const GRParticleVertex3DS* vertices,
                                     unsigned int vertexCount)
{
    GRCmdCache& c = GRRenderState::Cache();
    c.Set(c.mCommon.indexOffset, GRGpuOffset(indices), kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.index16, vertexCount > kMaxVertices8, kDirtyCommon, GRRenderState::kCommonIndex);
    c.Set(c.mCommon.vertexCount, indexCount, kDirtyCommon, GRRenderState::kCommonVertexCount);
    c.Set(c.mVtxArray.attributeCount, kAttributes, kDirtyVtxArray, kDirtyAttributeCount);
    c.Set(c.mVtxArray.formats, (c.mVtxArray.formats & ~kFormatNibbles) | kFormats, kDirtyVtxArray, kDirtyFormats);
    c.Set(c.mVtxArray.fixedMask, 0, kDirtyVtxArray, kDirtyFixedMask);
    c.Set(c.mVtxArray.offsets[0], GRGpuOffset(vertices), kDirtyVtxArray, GRRenderState::kVtxOffset0);
    for (unsigned attribute = 0; attribute < kAttributes; ++attribute)
        c.SetVtxArrayElem(0, attribute, uint8_t(attribute));
    c.Set(c.mVtxElem.counts[0], kAttributes, kDirtyVtxElem, kDirtyElemCount0);
    c.Set(c.mVtxElem.strides[0], uint8_t(sizeof(GRParticleVertex3DS)), kDirtyVtxElem, kDirtyElemCount0);
    SetPrimitiveMode(kPrimitiveGeometry);
}

void GRRenderEmitter::SetupShader(const RZParticleType* type, const BUMatrix* matrix, GRCamera* camera)
{
    GRCmdBufferMgr::BindShader(&gpGraphicsMgrPtr->GetRenderer().GetUberShader(), kEntryParticles);
    float rows[RZParticleType::kCurveRows][RZParticleType::kKeys];
    type->GetCurveRows(rows);
    GRCmdBuffer& buffer = GRRenderState::Buffer();
    buffer.SetVShaderConstantF(kCurveRows, &rows[0][0], kCurveRowCount);
    // Unchecked cast: the camera has to be a GRMainCamera, which gives a view for each eye.
    const GRMainCamera& view = *static_cast<const GRMainCamera*>(camera);
    for (unsigned eye = 0; eye < 2; ++eye) {
        const nn::math::MTX34 modelView = GRMeshConstants::ModelView(view.GetEyeView(eye), *matrix);
        buffer.SetVShaderConstantF(eye == 0 ? kLeftModelView : kRightModelView, &modelView.m[0][0],
                                   GRMeshConstants::kRows);
    }
}

void GRRenderEmitter::SetupCombiners(const RZParticleType* type, bool textured)
{
    Stage stage;
    // Without its texture a particle keeps its colour alone: the unit then
    // points at the start of device memory, which holds no pixels.
    stage.rgbSources[0] = stage.alphaSources[0] = textured ? kSrcTexture0 : kSrcPrimary;
    stage.rgbSources[1] = stage.alphaSources[1] = kSrcPrimary;
    stage.rgbMode = stage.alphaMode = textured ? kModeModulate : kModeReplace;
    // With bloom the frame is drawn at half intensity and doubled later.
    stage.rgbScale = gpGraphicsMgrPtr->IsBloom() ? kScaleX1 : kScaleX2;
    SetStage(0, stage);
    const uint8_t destination = (type->GetFlags() & kTypeAdditive) ? kFactorOne : kFactorOneMinusSrcAlpha;
    SetBlend(kFactorSrcAlpha, destination, kFactorSrcAlpha, destination);
}

void GRRenderEmitter::Render(const GRRenderEmitterParams& params)
{
    BU_ASSERT(params.type != nullptr && params.matrix != nullptr && params.camera != nullptr,
              "particles drawn without type, frame or camera");
    SetupVtxArrays(params.indices, kIndicesPerParticle * params.count, params.vertices,
                   kVerticesPerParticle * params.count);
    GRCmdCache& c = GRRenderState::Cache();
    c.SetZMode(true, kDepthLessEqual, false);
    SetCull(kCullNone);
    SetupShader(params.type, params.matrix, params.camera);
    const GRTexture* texture = nullptr;
    if (RZResource* resource = params.type->GetTexture(); resource != nullptr && resource->IsResLoaded(false))
        texture = static_cast<RZTexture*>(resource)->GetTexture(false);
    GRGraphicsMgr& graphics = *gpGraphicsMgrPtr;
    graphics.GetRenderer().SetTexture(texture, 0, CM_UV_ADDRESS_CLAMP);
    if (!params.fog)
        graphics.SetFog(nullptr);
    // A texture object without pixel data counts as untextured here.
    SetupCombiners(params.type, texture != nullptr && texture->GetTextureData() != nullptr);
    GRCmdBufferMgr::DrawElements(true);

    c.SetZMode(true, kDepthLessEqual, true);
    SetCull(kCullDefault);
    SetPrimitiveMode(kPrimitiveDefault);
    GRRenderer::UnbindTexture(0);
    SetStage0Scale(kScaleX1);
    // Fog was taken off above for this draw alone, so it is set again from the same camera.
    if (!params.fog)
        graphics.SetFog(params.camera);
}
