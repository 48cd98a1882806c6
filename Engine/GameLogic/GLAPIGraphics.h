// The Graphics family of the engine API (106 slots on this platform).
// Stand-in: its slots arrive with the family's operations; so far it holds
// the web lines (a line of points drawn as a textured strip, by slot
// number). A slot number that names no line changes nothing and reads the
// slot's default.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/Resources/ResourceHandle.h"

struct GRWebStringParams;

// clang-format off
#define APIGraphics_SLOTS(S)                                                                                          \
    S(int, WebAdd, (int count, const BUVector3* points, float width, ResourceHandle texture))                       \
    S(void, WebRemove, (int web))                                                                                   \
    S(void, WebRefresh, (int web, int count, const BUVector3* points))                                              \
    S(void, WebSetLOD, (int web, unsigned int lod))                                                                 \
    S(void, WebSetRenderCamMask, (int web, uint32_t mask))                                                          \
    S(void, WebSetOpacity, (int web, float opacity))                                                                \
    S(void, WebSetNbStrings, (int web, unsigned int count))                                                         \
    S(void, WebGetStringsParams, (int web, unsigned int string, GRWebStringParams& out))                            \
    S(void, WebSetStringsParams, (int web, unsigned int string, const GRWebStringParams& params))
// clang-format on
GLAPI_DECLARE_TABLE(APIGraphics, APIGraphics_SLOTS)

inline constexpr char APIGraphicsName[] = "Graphics";

class GLAPIGraphics : public GLBaseAPI_t<APIGraphics, APIGraphicsName> {
public:
    static constexpr unsigned kPlatformSlotCount = 106;
    // What WebAdd answers when it makes no line.
    static constexpr int kNoWeb = -1;

    void InitAPI() override;
};

extern APIGraphics* gpAPIGraphics;
