// The lights manager: once a frame it gathers the active global lights
// (ambient, directional and the further global kind) from the game objects;
// before each camera draws it fills the camera's light arrays with the
// global lights that camera may see and the point, spot and box lights the
// visibility manager found visible for it, faded by their distance to the
// camera. Apart from the frame it answers which lights affect given points.
// Main thread only.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Graphics/Lights/GRLight.h"

class GOLight;
class GRCameraBC;

// One point of a CalcAffectingLights query; the caller owns the arrays.
struct AffectingLightsQuery {
    uint32_t mauiReserved[2] = {};
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mNormal{0.0f, 0.0f, 0.0f};
    uint32_t muiCapacity = 0;
    uint32_t muiResultCount = 0;
    GameObjHandle* mpHandles = nullptr;
    float* mpScores = nullptr;
    float mfAmbient = 0.0f;
};

struct AffectingLightsParams {
    // Kinds a light may have (all of its kind bits must be accepted).
    static constexpr uint32_t kAcceptDirectional = 0x1;
    static constexpr uint32_t kAcceptSpot = 0x2;
    static constexpr uint32_t kAcceptPoint = 0x4;
    static constexpr uint32_t kAcceptAmbient = 0x8;
    static constexpr uint32_t kAcceptBox = 0x100;
    static constexpr uint32_t kAcceptGlobalB = 0x200;
    static constexpr uint32_t kAcceptAffectingOnly = 0x400;
    // How a score is made.
    static constexpr uint32_t kAmbientTerm = 0x10;
    static constexpr uint32_t kFacingTerm = 0x20;
    static constexpr uint32_t kOverrideIntensity = 0x40;
    static constexpr uint32_t kLumaWeighted = 0x80;

    uint32_t mauiReserved[2] = {};
    uint32_t muiFlags = 0;
    uint32_t muiLightMask = 0;
    uint32_t muiCameraMask = 0;
    float mfIntensityOverride = 0.0f;
    uint32_t muiQueryCount = 0;
    AffectingLightsQuery* mpQueries = nullptr;
};

class GRLightsMgrBC {
public:
    // Light-flag bits the manager reads (the kinds are GOLightBC's).
    static constexpr uint32_t kFlagContributing = 0x200;
    static constexpr uint32_t kFlagAffectingOnly = 0x200000;
    // A light with none of these neither lights nor casts anything.
    static constexpr uint32_t kFlagsContributing = 0x40000 | kFlagContributing | 0x80 | 0x100;
    static constexpr uint32_t kMaxAmbient = 20;
    static constexpr uint32_t kMaxGlobalB = 4;
    static constexpr uint32_t kMaxDirectional = 20;
    // A light fainter than this for the camera is left out.
    static constexpr float kMinCameraFade = 0.001f;

    static bool IsContributing(const GOLight& light);

    void Update();
    // Nothing for a camera of the reserved type.
    void UpdateCameraAfterClipping(GRCameraBC* camera);
    void CalcAffectingLights(AffectingLightsParams* params) const;

    uint32_t GetAmbientCount() const { return muiAmbientCount; }
    uint32_t GetGlobalBCount() const { return muiGlobalBCount; }
    uint32_t GetDirectionalCount() const { return muiDirectionalCount; }

protected:
    uint32_t muiAmbientCount = 0;
    GRLight maAmbient[kMaxAmbient];
    uint32_t muiGlobalBCount = 0;
    GRLight maGlobalB[kMaxGlobalB];
    uint32_t muiDirectionalCount = 0;
    GRLight maDirectional[kMaxDirectional];

private:
    void AddGlobalLights(GRCameraBC& camera) const;
    void AddVisibleLights(GRCameraBC& camera) const;
};
