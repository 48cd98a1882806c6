/*
 * Gives game logic access to webs, decals, motion trails, cached ray tests and dynamic textures
 * through a table of function pointers. Most functions check that the manager they need exists,
 * look up the object behind a number or handle, and pass the call on; when something is missing
 * they do nothing or return a failure value. Ray tests need an order of calls: begin fills a cache
 * that the caller holds, any number of tests read it, and end gives its memory back. Image
 * operations work out which object to notify before they go to the graphics manager.
 */
#include "Engine/GameLogic/GLAPIGraphics.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIGameObjWalk.h"
#include "Engine/GameLogic/GLColorBytes.h"
#include "Engine/Graphics/FX/GRDecalsMgr.h"
#include "Engine/Graphics/FX/GRMotionTrail.h"
#include "Engine/Graphics/FX/GRMotionTrailMgrBC.h"
#include "Engine/Graphics/FX/GRWebMgrBC.h"
#include "Engine/Graphics/FX/GRWebStringData.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRImageMessages.h"
#include "Engine/Graphics/GRRayIntersectionCache.h"
#include "Engine/Graphics/GRVertex.h"
#include "Engine/Graphics/GRWebStringParams.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Physic/PSShape.h"
#include "Engine/Resources/RZResourceMgrBC.h"
#include "Engine/Resources/RZTexture.h"

// Null at start. InitAPI fills the function table but does not set this pointer.
APIGraphics* gpAPIGraphics = nullptr;

namespace {

// Angles of web strings are in radians.
constexpr float kTwoPi = 6.2831855f;
// Index of the alpha byte in a colour, after red, green and blue.
constexpr unsigned kAlpha = 3;
constexpr unsigned kTriangleVertices = 3;
// The ray cache gathers at most this many triangles, of every material
// with this flag.
constexpr unsigned kRayCacheTriangles = 2048;
constexpr unsigned kRayCacheMaterials = 0x2000000;

// Looked up anew on each call, so callers hold only a number, never a pointer. Null covers both a
// missing manager and a web that was not found, which lets the functions below make a single test.
GRWebBC* Resolve(int web)
{
    return gpWebMgrPtr != nullptr ? gpWebMgrPtr->GetWeb(web) : nullptr;
}

int WebAdd(int count, const BUVector3* points, float width, ResourceHandle texture)
{
    // Null points give the same result as a missing manager, and no web is made.
    if (gpWebMgrPtr == nullptr || points == nullptr)
        return GLAPIGraphics::kNoWeb;
    return gpWebMgrPtr->AddWeb(count, points, width, texture);
}

void WebRefresh(int web, int count, const BUVector3* points)
{
    if (GRWebBC* w = Resolve(web))
        w->RefreshBasePositions(count, points);
}

void WebRemove(int web)
{
    if (gpWebMgrPtr != nullptr)
        gpWebMgrPtr->RemoveWeb(web);
}

void WebSetLOD(int web, GRWebLOD_e lod)
{
    if (GRWebBC* w = Resolve(web))
        w->SetLOD(lod);
}

void WebSetTextureVTiling(int web, float tiling)
{
    if (GRWebBC* w = Resolve(web))
        w->mfVTiling = tiling;
}

// String i starts i steps of a full turn / n around the web; nothing for
// fewer than two strings.
void WebSetNbStrings(int web, unsigned int count)
{
    GRWebBC* w = Resolve(web);
    if (w == nullptr)
        return;
    w->SetNbWebStrings(count);
    // The count is read back because the loop below indexes strings up to it: if the web did not
    // take the number asked for, the angles are left alone.
    if (count < 2 || w->GetStringCount() != count)
        return;
    // For 4 strings the step is about 1.5708, and strings 1, 2 and 3 get 1.5708, 3.1416 and
    // 4.7124. String 0 is not written and keeps its angle.
    const float step = kTwoPi / float(count);
    float angle = 0.0f;
    for (unsigned i = 1; i < count; ++i) {
        angle += step;
        w->GetString(i)->mfAngle = angle;
    }
}

unsigned int WebGetNbStrings(int web)
{
    const GRWebBC* w = Resolve(web);
    return w != nullptr ? w->GetStringCount() : 0;
}

void WebSetStringsParams(int web, unsigned int string, const GRWebStringParams& params)
{
    const GRWebBC* w = Resolve(web);
    // A missing web and a missing string both end up as null here, so one test covers them.
    GRWebStringData* s = w != nullptr ? w->GetString(string) : nullptr;
    if (s == nullptr)
        return;
    // The fields go by other names on each side: amplitudes are stored as radii and rates as
    // twists, one per key. WebGetStringsParams must keep the same pairing, or values read back
    // would land in the wrong place.
    for (unsigned k = 0; k < GRWebStringData::kKeys; ++k) {
        s->mafRadius[k] = params.mafAmplitudes[k];
        s->mafTwist[k] = params.mafRates[k];
    }
    // Both densities are written, so the current one equals the new setting at once.
    s->mfDensity = s->mfCurrentDensity = params.mfField;
    s->mfAngle = params.mfExtra;
}

void WebGetStringsParams(int web, unsigned int string, GRWebStringParams& out)
{
    const GRWebBC* w = Resolve(web);
    const GRWebStringData* s = w != nullptr ? w->GetString(string) : nullptr;
    // On failure out keeps what the caller had in it.
    if (s == nullptr)
        return;
    for (unsigned k = 0; k < GRWebStringData::kKeys; ++k) {
        out.mafAmplitudes[k] = s->mafRadius[k];
        out.mafRates[k] = s->mafTwist[k];
    }
    // Returns the density that was set, not the current one, so set and get agree.
    out.mfField = s->mfDensity;
    out.mfExtra = s->mfAngle;
}

void WebSetFlags(int web, uint32_t flags)
{
    // Replaces the whole set of flags; to change one bit, read them with WebGetFlags first.
    if (GRWebBC* w = Resolve(web))
        w->muiFlags = flags;
}

uint32_t WebGetFlags(int web)
{
    const GRWebBC* w = Resolve(web);
    return w != nullptr ? w->muiFlags : 0;
}

// Saturated to a byte, so 1.5 stays opaque instead of wrapping.
void WebSetOpacity(int web, float opacity)
{
    GRWebBC* w = Resolve(web);
    if (w == nullptr)
        return;
    const uint8_t alpha = GLScaleToByte(opacity);
    // The web and its strings each hold a colour, so the alpha is written to all of them. Red,
    // green and blue stay as they are.
    w->maColour[kAlpha] = alpha;
    for (unsigned i = 0; i < w->GetStringCount(); ++i)
        w->GetString(i)->maColour[kAlpha] = alpha;
}

float WebGetOpacity(int web)
{
    const GRWebBC* w = Resolve(web);
    // Comes back from a byte, so the value is one of 256 steps and may differ slightly from what
    // was set. Only the web's own colour is read, not those of its strings.
    return w != nullptr ? GLByteToColor(w->maColour[kAlpha]) : 0.0f;
}

void WebSetRenderCamMask(int web, uint32_t mask)
{
    if (GRWebBC* w = Resolve(web))
        w->SetRenderCamMask(mask);
}

uint32_t WebGetRenderCamMask(int web)
{
    GRWebBC* w = Resolve(web);
    return w != nullptr ? w->GetClipBox().muiRenderCamMask : 0;
}

void WebSetColor(int web, const BUVector4& colour)
{
    GRWebBC* w = Resolve(web);
    if (w == nullptr)
        return;
    // Converted once, so the web and all its strings get identical bytes. The fourth one is alpha,
    // which means that setting a colour also replaces an opacity set earlier.
    const uint8_t bytes[GRWebBC::kColourBytes] = {GLColorToByte(colour.x), GLColorToByte(colour.y),
                                                  GLColorToByte(colour.z), GLColorToByte(colour.w)};
    for (unsigned b = 0; b < GRWebBC::kColourBytes; ++b) {
        w->maColour[b] = bytes[b];
        for (unsigned i = 0; i < w->GetStringCount(); ++i)
            w->GetString(i)->maColour[b] = bytes[b];
    }
}

BUVector4 WebGetColor(int web)
{
    const GRWebBC* w = Resolve(web);
    // A missing web reads as opaque white here, while WebGetOpacity answers 0 for it.
    if (w == nullptr)
        return BUVector4(1.0f, 1.0f, 1.0f, 1.0f);
    return BUVector4(GLByteToColor(w->maColour[0]), GLByteToColor(w->maColour[1]), GLByteToColor(w->maColour[2]),
                     GLByteToColor(w->maColour[kAlpha]));
}

void WebSetUVOffset(int web, float u, float v)
{
    GRWebBC* w = Resolve(web);
    if (w == nullptr)
        return;
    // The offset is kept on the web and on each string, as the colour is. A later call replaces
    // it; offsets do not add up.
    w->mfUOffset = u;
    w->mfVOffset = v;
    for (unsigned i = 0; i < w->GetStringCount(); ++i) {
        w->GetString(i)->mfUOffset = u;
        w->GetString(i)->mfVOffset = v;
    }
}

uint32_t DecalGroupCreate(ResourceHandle texture, uint16_t count, float fadeStart, float fadeEnd, bool mode)
{
    // A resource obtained here has to be given back with Release, on the path where it turns out
    // not to be a texture too.
    RZResource* resource = texture != kNoResourceHandle ? RZResourceMgrBC::GetRes(texture, false) : nullptr;
    if (resource == nullptr)
        return GLAPIGraphics::kNoDecal;
    uint32_t group = GLAPIGraphics::kNoDecal;
    // The type is tested before the cast, since a handle may lead to any kind of resource.
    if (resource->GetType() == CM_RESOURCE_TEXTURE && gpDecalsMgrPtr != nullptr)
        group = gpDecalsMgrPtr->CreateGroup(static_cast<RZTexture*>(resource), count, fadeStart, fadeEnd, mode);
    // Comes after CreateGroup, so the texture is still held while the group is being made.
    resource->Release();
    return group;
}

uint32_t DecalInstanceCreate(uint32_t group, const BUVector3& position, const BUVector3& normal, float size)
{
    // Without a manager the result is kNoDecal, the same value a failed group creation gives.
    return gpDecalsMgrPtr != nullptr ? gpDecalsMgrPtr->CreateInstance(group, position, normal, size)
                                     : GLAPIGraphics::kNoDecal;
}

uint32_t DecalInstanceCreateWithUp(uint32_t group, const BUVector3& position, const BUVector3& normal,
                                   const BUVector3& up, float size)
{
    return gpDecalsMgrPtr != nullptr ? gpDecalsMgrPtr->CreateInstanceWithUp(group, position, normal, up, size)
                                     : GLAPIGraphics::kNoDecal;
}

void DecalGroupSetOpacity(uint32_t group, float opacity)
{
    if (gpDecalsMgrPtr != nullptr)
        gpDecalsMgrPtr->SetGroupOpacity(group, opacity);
}

void DecalInstanceSetOpacity(uint32_t group, uint32_t instance, float opacity)
{
    if (gpDecalsMgrPtr != nullptr)
        gpDecalsMgrPtr->SetInstanceOpacity(group, instance, opacity);
}

void DecalGroupDestroy(uint32_t group)
{
    if (gpDecalsMgrPtr != nullptr)
        gpDecalsMgrPtr->DestroyGroup(group);
}

void DecalInstanceDestroy(uint32_t group, uint32_t instance)
{
    if (gpDecalsMgrPtr != nullptr)
        gpDecalsMgrPtr->DestroyInstance(group, instance);
}

uint32_t MotionTrailGLCreate(ResourceHandle resource, float value)
{
    // The manager's number is handed out as unsigned and cast back to int by the other trail
    // functions. The no-slot value takes the same route, so callers must compare with its unsigned
    // form.
    return gpMotionTrailMgrPtr != nullptr ? uint32_t(gpMotionTrailMgrPtr->CreateNewGLTrail(resource, value))
                                          : uint32_t(GRMotionTrailMgrBC::kNoSlot);
}

void MotionTrailGLDestroy(uint32_t trail)
{
    if (gpMotionTrailMgrPtr != nullptr)
        gpMotionTrailMgrPtr->DestroyGLTrail(int(trail));
}

void MotionTrailGLAddNewPoint(uint32_t trail, const BUVector3& point)
{
    // An unknown trail gives null and the point is dropped.
    GRMotionTrail* t = gpMotionTrailMgrPtr != nullptr ? gpMotionTrailMgrPtr->GetGLTrail(int(trail)) : nullptr;
    if (t != nullptr)
        t->AddGLPosition(point);
}

void MotionTrailGLSetOpacity(uint32_t trail, float opacity)
{
    GRMotionTrail* t = gpMotionTrailMgrPtr != nullptr ? gpMotionTrailMgrPtr->GetGLTrail(int(trail)) : nullptr;
    if (t != nullptr)
        t->SetGLOpacity(opacity);
}

// A unit vector perpendicular to d, from the axis of d's smallest component
// (ties to the later axis).
BUVector3 Perpendicular(const BUVector3& d)
{
    // The axis where d is smallest is the one furthest from parallel to it, so the difference
    // below cannot come out near zero. The direction must not be zero because of the division;
    // RayIntersectBeginCache tests that before calling.
    const float a[3] = {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)};
    unsigned axis = a[1] <= a[0] ? 1 : 0;
    axis = a[2] <= a[axis] ? 2 : axis;
    const BUVector3 e(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    const float component[3] = {d.x, d.y, d.z};
    // Takes away the part of e that lies along d. For d = (1, 2, 2) the axis is x and the squared
    // length 9, which gives (8/9, -2/9, -2/9); its dot product with d is 8/9 - 4/9 - 4/9 = 0.
    BUVector3 p = e - d * (component[axis] / d.LengthSq());
    p.SetLength(1.0f);
    return p;
}

// The cache's block stays taken (even when empty) until RayIntersectEndCache.
uint32_t RayIntersectBeginCache(const BUVector3& origin, const BUVector3& direction, float radius,
                                GRRayIntersectionCache& cache)
{
    // Filled in before the early return, so that a cache that gathered nothing can still go to
    // RayIntersect, which finds no hit, and to RayIntersectEndCache, which frees nothing.
    cache.mpVertices = nullptr;
    cache.musCount = 0;
    cache.musCapacity = GRRayIntersectionCache::kCapacity;
    // A zero direction has no perpendicular and would divide by zero.
    if (gpGraphicsMgrPtr == nullptr || direction.LengthSq() == 0.0f)
        return 0;
    unsigned count = 0;
    // The end point is origin + direction, so the length of direction sets how far the gathering
    // reaches.
    gpGraphicsMgrPtr->ProjectInOctrees(origin, origin + direction, Perpendicular(direction), radius, count,
                                       cache.mpVertices, kRayCacheTriangles, kRayCacheMaterials, true);
    // Counted in vertices, three to a triangle: 2048 triangles make 6144, which fits in 16 bits.
    cache.musCount = uint16_t(count);
    return count;
}

bool RayIntersect(const GRRayIntersectionCache& cache, const GRRayIntersectionIn& in, GRRayIntersectionOut& out)
{
    // A fraction of the segment, where 1.0 is its far end. It is carried from one triangle to the
    // next: with best at 0.25 and a segment of (0, 0, 8), the point lies 2 units from the start.
    float best = 1.0f;
    bool hit = false;
    // Only whole triangles are tested: with a count of 7 the loop runs for k = 0 and k = 3 and
    // stops at 6, because 6 + 3 exceeds 7. Null vertices end it at once.
    for (unsigned k = 0; cache.mpVertices != nullptr && k + kTriangleVertices <= cache.musCount;
         k += kTriangleVertices) {
        const GRVertex* v = cache.mpVertices + k;
        // Named in reverse of their order in the cache: the first vertex is c and the last is a.
        // The calls and the normal below depend on this order.
        const BUVector3 c(v[0].x, v[0].y, v[0].z), b(v[1].x, v[1].y, v[1].z), a(v[2].x, v[2].y, v[2].z);
        // A triangle counts only when both tests accept it; the second alone takes best.
        if (!PSShape::IntersectLineTriangle(in.mStart, in.mSegment, c, b, a) ||
            !PSShape::IntersectLineSegmentTriangle(in.mStart, in.mSegment, c, b, a, best))
            continue;
        // Each accepted triangle overwrites the point and normal of the one before. When none is
        // accepted out is left untouched, so it should be read only after a true result.
        out.mPoint = in.mStart + in.mSegment * best;
        // The order of the operands decides which side the normal points to; swapping them would
        // turn it round.
        BUVector3 normal = (a - b) ^ (a - c);
        normal.SetLength(1.0f);
        out.mNormal = normal;
        hit = true;
    }
    return hit;
}

void RayIntersectEndCache(const GRRayIntersectionCache& cache)
{
    // The size comes from the capacity, not from the count in use, since the block was taken for
    // the full capacity. The cache is const and keeps its pointer, so each begin is to be matched
    // by exactly one end.
    if (cache.mpVertices != nullptr)
        MTThreadMgr::GetWorkBuffer().Free(unsigned(cache.musCapacity) * unsigned(sizeof(GRVertex)), cache.mpVertices);
}

// The object an image operation reports to: the handle as given (the
// codec knows the running-object and no-object values), or the first
// object a query finds.
GameObjHandle NotifiedObject(GameObjHandle notify, GetObjParams* params)
{
    // With params given, the handle is treated as a query and replaced by the found object's own
    // handle, or kNoHandle when nothing is found.
    return params == nullptr ? notify : GLHandleOf(GLFirstGameObj(notify, params));
}

DynamicTextureHandle DynamicTextureCreate(unsigned short width, unsigned short height)
{
    return gpGraphicsMgrPtr != nullptr ? gpGraphicsMgrPtr->DynamicTextureCreate(width, height) : kNoDynamicTexture;
}

bool DynamicTextureDestroy(DynamicTextureHandle texture)
{
    // False both when there is no graphics manager and when the manager reports failure.
    return gpGraphicsMgrPtr != nullptr && gpGraphicsMgrPtr->DynamicTextureDestroy(texture);
}

uint8_t DynamicTextureLoadImage(GameObjHandle notify, GetObjParams* params, GRImageData& data,
                                DynamicTextureHandle texture)
{
    // A failure at this point is told only by the return value: the notified object has not even
    // been looked up.
    if (gpGraphicsMgrPtr == nullptr)
        return GR_IMAGE_RESULT_FAILED;
    return gpGraphicsMgrPtr->DynamicTextureLoadImage(NotifiedObject(notify, params), data, texture);
}

uint8_t DynamicTextureLoadFromFile(GameObjHandle notify, GetObjParams* params, GRImageFormat_e format, char* name,
                                   DynamicTextureHandle texture)
{
    // A null name is refused before anything is queued or looked up.
    if (gpGraphicsMgrPtr == nullptr || name == nullptr)
        return GR_IMAGE_RESULT_FAILED;
    return gpGraphicsMgrPtr->DynamicTextureLoadImage(NotifiedObject(notify, params), format, name, texture);
}

uint8_t DynamicTextureSaveImage(GameObjHandle notify, GetObjParams* params, DynamicTextureHandle texture,
                                const GRImageData& data)
{
    if (gpGraphicsMgrPtr == nullptr)
        return GR_IMAGE_RESULT_FAILED;
    return gpGraphicsMgrPtr->DynamicTextureSaveImage(NotifiedObject(notify, params), texture, data);
}

uint8_t DynamicTextureSaveToFile(GameObjHandle notify, GetObjParams* params, DynamicTextureHandle texture,
                                 GRImageFormat_e format, char* name)
{
    if (gpGraphicsMgrPtr == nullptr || name == nullptr)
        return GR_IMAGE_RESULT_FAILED;
    return gpGraphicsMgrPtr->DynamicTextureSaveImage(NotifiedObject(notify, params), texture, format, name);
}

uint8_t DynamicTextureDeleteFile(GameObjHandle notify, GetObjParams* params, char* name)
{
    if (gpGraphicsMgrPtr == nullptr || name == nullptr)
        return GR_IMAGE_RESULT_FAILED;
    // Put together here, whereas loading and saving leave that to the graphics manager. Kind, name
    // and notified object must be set before AddOperation, whose result goes back to the caller.
    GRImageCodecOperation operation;
    operation.mucKind = GR_IMAGE_OP_DELETE_FILE;
    GRImageCodecOperation::CopyName(operation.mInput.mszName, name);
    operation.mhNotify = GRImageMessages::Resolve(NotifiedObject(notify, params));
    return gpGraphicsMgrPtr->GetImageCodecMgr().AddOperation(operation);
}

// False when the texture does not exist; otherwise the copy is made at the
// end of a coming frame and message 154 follows.
bool DynamicTextureGrabScreenshot(DynamicTextureHandle texture, GameObjHandle notify, GetObjParams* params,
                                  bool hideHUD)
{
    // The texture is looked up first, so after false no copy has been asked for.
    if (gpGraphicsMgrPtr == nullptr || gpGraphicsMgrPtr->DynamicTextureGetObject(texture) == nullptr)
        return false;
    gpGraphicsMgrPtr->DynamicTextureGrabScreenshot(texture, NotifiedObject(notify, params), hideHUD);
    return true;
}

void DynamicTextureReplaceTexture(DynamicTextureHandle texture, ResourceHandle resource)
{
    if (gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->DynamicTextureReplaceTexture(texture, resource);
}

void DynamicTextureRestoreTexture(DynamicTextureHandle texture, ResourceHandle resource)
{
    if (gpGraphicsMgrPtr != nullptr)
        gpGraphicsMgrPtr->DynamicTextureRestoreTexture(texture, resource);
}

// Every use of the replaced texture shows the replacement; a texture
// replaced by itself shows its own again. Both must be textures.
void TextureReplace(ResourceHandle replaced, ResourceHandle replacement)
{
    // Both handles are tested before any resource is fetched, so this return has nothing to
    // release.
    if (replaced == kNoResourceHandle || replacement == kNoResourceHandle)
        return;
    RZResource* a = RZResourceMgrBC::GetRes(replaced, false);
    if (a == nullptr)
        return;
    // When both handles are the same, the resource is fetched twice and so is released twice
    // below.
    RZResource* b = RZResourceMgrBC::GetRes(replacement, false);
    // Both types are tested before the casts. Equal pointers pass null, which removes the
    // replacement.
    if (b != nullptr && a->GetType() == CM_RESOURCE_TEXTURE && b->GetType() == CM_RESOURCE_TEXTURE)
        static_cast<RZTexture*>(a)->TextureReplace(a == b ? nullptr : static_cast<RZTexture*>(b));
    // Reached whether or not a replacement was made, so that a wrong type does not leave a
    // resource held.
    if (b != nullptr)
        b->Release();
    a->Release();
}

// The handheld renderer draws no light shafts: the colour has no reader.
void SetLightShaftColor(const BUVector4&) {}

} // namespace

void GLAPIGraphics::InitAPI()
{
    // The functions are local to this source file, so other code reaches them only through these
    // slots; each signature has to match its slot.
    mAPI.WebAdd = &WebAdd;
    mAPI.WebRefresh = &WebRefresh;
    mAPI.WebRemove = &WebRemove;
    mAPI.WebSetLOD = &WebSetLOD;
    mAPI.WebSetTextureVTiling = &WebSetTextureVTiling;
    mAPI.WebSetNbStrings = &WebSetNbStrings;
    mAPI.WebGetNbStrings = &WebGetNbStrings;
    mAPI.WebSetStringsParams = &WebSetStringsParams;
    mAPI.WebGetStringsParams = &WebGetStringsParams;
    mAPI.WebSetFlags = &WebSetFlags;
    mAPI.WebGetFlags = &WebGetFlags;
    mAPI.WebSetOpacity = &WebSetOpacity;
    mAPI.WebGetOpacity = &WebGetOpacity;
    mAPI.WebSetRenderCamMask = &WebSetRenderCamMask;
    mAPI.WebGetRenderCamMask = &WebGetRenderCamMask;
    mAPI.WebSetColor = &WebSetColor;
    mAPI.WebGetColor = &WebGetColor;
    mAPI.WebSetUVOffset = &WebSetUVOffset;
    mAPI.DecalGroupCreate = &DecalGroupCreate;
    mAPI.DecalInstanceCreate = &DecalInstanceCreate;
    mAPI.DecalInstanceCreateWithUp = &DecalInstanceCreateWithUp;
    mAPI.DecalGroupSetOpacity = &DecalGroupSetOpacity;
    mAPI.DecalInstanceSetOpacity = &DecalInstanceSetOpacity;
    mAPI.DecalGroupDestroy = &DecalGroupDestroy;
    mAPI.DecalInstanceDestroy = &DecalInstanceDestroy;
    mAPI.MotionTrailGLCreate = &MotionTrailGLCreate;
    mAPI.MotionTrailGLDestroy = &MotionTrailGLDestroy;
    mAPI.MotionTrailGLAddNewPoint = &MotionTrailGLAddNewPoint;
    mAPI.MotionTrailGLSetOpacity = &MotionTrailGLSetOpacity;
    mAPI.RayIntersectBeginCache = &RayIntersectBeginCache;
    mAPI.RayIntersect = &RayIntersect;
    mAPI.RayIntersectEndCache = &RayIntersectEndCache;
    mAPI.DynamicTextureCreate = &DynamicTextureCreate;
    mAPI.DynamicTextureDestroy = &DynamicTextureDestroy;
    mAPI.DynamicTextureLoadImage = &DynamicTextureLoadImage;
    mAPI.DynamicTextureLoadFromFile = &DynamicTextureLoadFromFile;
    mAPI.DynamicTextureSaveImage = &DynamicTextureSaveImage;
    mAPI.DynamicTextureSaveToFile = &DynamicTextureSaveToFile;
    mAPI.DynamicTextureDeleteFile = &DynamicTextureDeleteFile;
    mAPI.DynamicTextureGrabScreenshot = &DynamicTextureGrabScreenshot;
    mAPI.DynamicTextureReplaceTexture = &DynamicTextureReplaceTexture;
    mAPI.DynamicTextureRestoreTexture = &DynamicTextureRestoreTexture;
    mAPI.TextureReplace = &TextureReplace;
    // Filled although the function does nothing, so that logic can call the slot without a test
    // for null.
    mAPI.SetLightShaftColor = &SetLightShaftColor;
}
