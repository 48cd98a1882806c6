// The Graphics family of the engine API (106 slots on this platform).
// Stand-in: its slots arrive with the family's operations; so far it holds
// the web lines (by web index), decals, free-standing motion trails, the ray
// test against the render geometry, the dynamic textures, the texture
// replacement and the light-shaft colour (this renderer draws no light
// shafts, so setting it changes nothing). An index that
// names nothing changes nothing and reads the slot's default.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Math/BUVector4.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/DynamicTextureHandle.h"
#include "Engine/Graphics/FX/GRWebBC.h"
#include "Engine/Graphics/Image/GRImageData.h"
#include "Engine/Resources/ResourceHandle.h"

// Lists the graphics operations open to game code as one macro, from which GLAPI_DECLARE_TABLE
// makes the table type APIGraphics. A row holds the return type, the slot name and the bracketed
// parameters, so a signature is changed in that row and in the function behind it. GLAPIGraphics
// ties the table to its family name and sets it up in InitAPI, and gpAPIGraphics is the pointer to
// a table of that type. Webs, decals, trails and dynamic textures are named by numbers or handles
// that the caller keeps and passes back to change or destroy them.
struct GRRayIntersectionCache;
// The ray slots work in order around one cache owned by the caller. RayIntersectBeginCache takes
// the cache by plain reference and can write it, RayIntersect reads it as const together with this
// input, and RayIntersectEndCache closes it. Several inputs can be tested between one begin and
// one end, as RayIntersect cannot change the cache through its const reference.
struct GRRayIntersectionIn;
// Results come back through this caller-owned record, apart from the bool that RayIntersect
// returns. Test the bool before reading the record.
struct GRRayIntersectionOut;
// Travels next to the notify handle in the six image operations that report to an object. Their
// immediate answers read in opposite ways: the uint8_t slots give 0 when the work has started,
// while DynamicTextureGrabScreenshot gives false when it has not. The argument order differs too,
// as the screenshot takes its texture before the notify handle and the others start with the
// handle.
struct GetObjParams;
// WebSetStringsParams reads this record and WebGetStringsParams writes into the caller's. The
// getter returns void, so a wrong web index cannot be told from its answer; fill the record with
// known values before the call. The web index is a signed int, but the string index within it is
// unsigned.
struct GRWebStringParams;

// Dynamic-texture image operations answer 0 when started, otherwise a
// GRImageResult_e, and report their end to the named object with message
// 158 (a picture written from a texture also gives its name with 163); a
// screenshot is false at once for a texture that does not exist, else it is
// reported with 154.
// clang-format off
#define APIGraphics_SLOTS(S)                                                                                          \
    S(int, WebAdd, (int count, const BUVector3* points, float width, ResourceHandle texture))                       \
    S(void, WebRefresh, (int web, int count, const BUVector3* points))                                              \
    S(void, WebRemove, (int web))                                                                                   \
    S(void, WebSetLOD, (int web, GRWebLOD_e lod))                                                                   \
    S(void, WebSetTextureVTiling, (int web, float tiling))                                                          \
    S(void, WebSetNbStrings, (int web, unsigned int count))                                                         \
    S(unsigned int, WebGetNbStrings, (int web))                                                                     \
    S(void, WebSetStringsParams, (int web, unsigned int string, const GRWebStringParams& params))                   \
    S(void, WebGetStringsParams, (int web, unsigned int string, GRWebStringParams& out))                            \
    S(void, WebSetFlags, (int web, uint32_t flags))                                                                 \
    S(uint32_t, WebGetFlags, (int web))                                                                             \
    S(void, WebSetOpacity, (int web, float opacity))                                                                \
    S(float, WebGetOpacity, (int web))                                                                              \
    S(void, WebSetRenderCamMask, (int web, uint32_t mask))                                                          \
    S(uint32_t, WebGetRenderCamMask, (int web))                                                                     \
    S(void, WebSetColor, (int web, const BUVector4& colour))                                                        \
    S(BUVector4, WebGetColor, (int web))                                                                            \
    S(void, WebSetUVOffset, (int web, float u, float v))                                                            \
    S(uint32_t, DecalGroupCreate, (ResourceHandle texture, uint16_t count, float fadeStart, float fadeEnd,          \
                                   bool mode))                                                                     \
    S(uint32_t, DecalInstanceCreate, (uint32_t group, const BUVector3& position, const BUVector3& normal,            \
                                      float size))                                                                 \
    S(uint32_t, DecalInstanceCreateWithUp, (uint32_t group, const BUVector3& position, const BUVector3& normal,      \
                                            const BUVector3& up, float size))                                      \
    S(void, DecalGroupSetOpacity, (uint32_t group, float opacity))                                                  \
    S(void, DecalInstanceSetOpacity, (uint32_t group, uint32_t instance, float opacity))                            \
    S(void, DecalGroupDestroy, (uint32_t group))                                                                    \
    S(void, DecalInstanceDestroy, (uint32_t group, uint32_t instance))                                              \
    S(uint32_t, MotionTrailGLCreate, (ResourceHandle resource, float value))                                        \
    S(void, MotionTrailGLDestroy, (uint32_t trail))                                                                 \
    S(void, MotionTrailGLAddNewPoint, (uint32_t trail, const BUVector3& point))                                     \
    S(void, MotionTrailGLSetOpacity, (uint32_t trail, float opacity))                                               \
    S(uint32_t, RayIntersectBeginCache, (const BUVector3& origin, const BUVector3& direction, float radius,          \
                                         GRRayIntersectionCache& cache))                                           \
    S(bool, RayIntersect, (const GRRayIntersectionCache& cache, const GRRayIntersectionIn& in,                      \
                           GRRayIntersectionOut& out))                                                             \
    S(void, RayIntersectEndCache, (const GRRayIntersectionCache& cache))                                            \
    S(DynamicTextureHandle, DynamicTextureCreate, (unsigned short width, unsigned short height))                    \
    S(bool, DynamicTextureDestroy, (DynamicTextureHandle texture))                                                  \
    S(uint8_t, DynamicTextureLoadImage, (GameObjHandle notify, GetObjParams* params, GRImageData& data,             \
                                         DynamicTextureHandle texture))                                            \
    S(uint8_t, DynamicTextureLoadFromFile, (GameObjHandle notify, GetObjParams* params, GRImageFormat_e format,      \
                                            char* name, DynamicTextureHandle texture))                             \
    S(uint8_t, DynamicTextureSaveImage, (GameObjHandle notify, GetObjParams* params, DynamicTextureHandle texture,   \
                                         const GRImageData& data))                                                 \
    S(uint8_t, DynamicTextureSaveToFile, (GameObjHandle notify, GetObjParams* params, DynamicTextureHandle texture,  \
                                          GRImageFormat_e format, char* name))                                     \
    S(uint8_t, DynamicTextureDeleteFile, (GameObjHandle notify, GetObjParams* params, char* name))                  \
    S(bool, DynamicTextureGrabScreenshot, (DynamicTextureHandle texture, GameObjHandle notify,                      \
                                           GetObjParams* params, bool hideHUD))                                    \
    S(void, DynamicTextureReplaceTexture, (DynamicTextureHandle texture, ResourceHandle resource))                  \
    S(void, DynamicTextureRestoreTexture, (DynamicTextureHandle texture, ResourceHandle resource))                  \
    S(void, TextureReplace, (ResourceHandle replaced, ResourceHandle replacement))                                  \
    S(void, SetLightShaftColor, (const BUVector4& colour))
// clang-format on
GLAPI_DECLARE_TABLE(APIGraphics, APIGraphics_SLOTS)

inline constexpr char APIGraphicsName[] = "Graphics";

// The family name is a template argument, which is why APIGraphicsName is a named array with
// static storage: a string literal cannot be used there. The two failure values below are not
// interchangeable. Web indices are signed and fail with -1, while decal numbers are unsigned and
// fail with all bits set, so a check such as "less than 0" is never true for a decal. In both
// cases 0 is not the failure value.
class GLAPIGraphics : public GLBaseAPI_t<APIGraphics, APIGraphicsName> {
public:
    // Written by hand and not computed from APIGraphics_SLOTS, so adding a row to the list leaves
    // it at 106. It describes the platform's table, not the number of rows above.
    static constexpr unsigned kPlatformSlotCount = 106;
    // What WebAdd answers when it makes no line.
    static constexpr int kNoWeb = -1;
    // What the decal slots answer when they make nothing.
    static constexpr uint32_t kNoDecal = 0xFFFFFFFFu;

    // Overrides the virtual function of the base, so the signature has to stay in step with
    // GLBaseAPI or the override no longer compiles.
    void InitAPI() override;
};

// Points to the bare table, not to the GLAPIGraphics object, so kNoWeb and kNoDecal are reached
// through the class name and not through this pointer. This is only a declaration; one source file
// has to define it.
extern APIGraphics* gpAPIGraphics;
