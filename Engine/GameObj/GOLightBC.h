// Portable part of the light object (game-object type 260): colour,
// intensity, range, cone angles and projected textures, and the settings
// that tie it to the shadow systems and the HUD's lit 3D windows. Point,
// spot and projector lights register a bounding sphere with the clipping
// service; global kinds (ambient, directional, the further global kind) have
// no volume.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUSphere.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Resources/ResourceHandle.h"

class GOLightBC;
class RZResource;
struct CMChunkGOLight;

// The light's clip sphere, which knows its light: the lights manager meets
// lights through the visibility manager's lists of clippables.
class GOLightClipSphere : public GRClippableObjSphere {
public:
    GOLightBC* mpLight = nullptr;
};

class GOLightBC : public GOGameObj {
public:
    // Kind bits of lightFlags, and the mask that selects them.
    static constexpr uint32_t kKindMask = 0x180078;
    static constexpr uint32_t kKindAmbient = 0x8;
    static constexpr uint32_t kKindPoint = 0x10;
    static constexpr uint32_t kKindSpot = 0x20;
    static constexpr uint32_t kKindDirectional = 0x40;
    static constexpr uint32_t kKindGlobal = 0x80000;
    static constexpr uint32_t kKindProjector = 0x100000;
    // Other lightFlags bits: orients 3D-object shadows; casts light shadows;
    // use the larger of the range and the alternative range; lights the
    // HUD's 3D windows; the intensity is above 0.
    static constexpr uint32_t kFlagOrientsShadows = 0x80;
    static constexpr uint32_t kFlagCastsShadows = 0x100;
    static constexpr uint32_t kFlagAlternativeRange = 0x800;
    static constexpr uint32_t kFlagLightsHud = 0x20000;
    static constexpr uint32_t kFlagLit = 0x40000;

    explicit GOLightBC(unsigned nameCrc);
    ~GOLightBC() override;

    void ComputeBoundingVolume();
    GRClippableObjSphere* GetOwnClipSphere() override { return &clipSphere; }
    // The masked kind bits, one of the kinds above or something else.
    uint32_t GetKind() const { return lightFlags & kKindMask; }

    GOLightClipSphere clipSphere;
    uint32_t lightFlags = 0;
    // Game code's kind word; the engine keeps it for it.
    uint32_t kind = 0;
    BUVector3 color{0.0f, 0.0f, 0.0f};
    float intensity = 0.0f;
    float rangeStart = 0.0f;
    float range = 0.0f;
    float falloff[2] = {1.0f, 1.0f};
    float innerAngle = 0.0f;
    float innerCos = 1.0f;
    float outerAngle = 0.0f;
    float outerCos = 1.0f;
    uint32_t effectMask = 0;
    ResourceHandle textureHandle = kNoResourceHandle;
    RZResource* texture = nullptr;
    uint32_t settings52[4] = {};
    float setting68 = 0.0f;
    float distances88[2] = {};
    uint32_t words96[2] = {};
    // The second is the alternative range.
    float ranges112[2] = {};
    uint32_t words80[2] = {};
    uint32_t words184[5] = {};
    ResourceHandle textureHandle2 = kNoResourceHandle;
    RZResource* texture2 = nullptr;
    // Distances from the camera (scaled by the view's width) at which the
    // light starts to fade out and is gone.
    float cameraFadeDistances[2] = {};
    // Written by the lights manager for the last camera that saw the light.
    float cameraFade = 1.0f;
    float shadow3dSetting = 1.0f;
    float lightShadowSetting = 1.0f;
    uint32_t shadowWords128[4] = {};
    float shadowDistances[2] = {150.0f, 170.0f};
    float shadowMapScale = 1.0f;
    float distancePair2[2] = {};
    float shadowMapSetting = 1.0f;
    uint32_t word208 = 0;
    uint32_t shadowState = 0;
    // Near-rectangle offsets along X and Y, then their far extensions.
    float projectorRect[4] = {};
    // The sphere last computed (also handed to the clip entry).
    BUSphere boundingSphere{BUVector3(0.0f, 0.0f, 0.0f), 0.0f};

protected:
    // Takes over the textures of another light, one more reference each.
    void CopyTexturesFrom(const GOLightBC& source);
    void ReleaseTextures();

private:
    float VolumeRange() const;
    BUSphere SpotSphere(const BUVector3& position) const;
    BUSphere ProjectorSphere(const BUVector3& position) const;
};
