// The Curve family of the engine API (8 slots on this platform): game code
// evaluates curve resources by handle. Without a curve (-1, a handle that
// names nothing or a resource of another type) a slot answers 0 or leaves
// its outputs as they were.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLBaseAPI.h"
#include "Engine/Resources/ResourceHandle.h"

class BUVector2;
struct BaseArgs;

// clang-format off
#define APICurve_SLOTS(S)                                                                                            \
    S(void, GetRange, (ResourceHandle, float& minX, float& maxX))                                                   \
    S(uint32_t, GetNodesCount, (ResourceHandle))                                                                    \
    S(void, GetSample, (ResourceHandle, uint32_t index, BUVector2&))                                                \
    S(const BaseArgs*, GetNodeData, (ResourceHandle, uint32_t index))                                               \
    S(float, GetYFromXAbs, (ResourceHandle, float x))                                                               \
    S(float, GetYFromXPercent, (ResourceHandle, float t))                                                           \
    S(void, GetTangentFromXAbs, (ResourceHandle, float x, BUVector2&))                                              \
    S(uint32_t, GetSamplesCount, (ResourceHandle))
// clang-format on
GLAPI_DECLARE_TABLE(APICurve, APICurve_SLOTS)

inline constexpr char APICurveName[] = "Curve";

class GLAPICurve : public GLBaseAPI_t<APICurve, APICurveName> {
public:
    static constexpr unsigned kPlatformSlotCount = 8;
    static_assert(APICurve::kSlotCount == kPlatformSlotCount);

    void InitAPI() override;
};

extern APICurve* gpAPICurve;
