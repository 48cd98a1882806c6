// A 3D object's projected shadow as the visibility manager sees it: a box
// clip entry around the volume the shadow can fall into, and how far the
// shadow of each of two LODs has faded in.
#pragma once

#include <cstdint>

#include "Engine/Graphics/Clipping/GRClippable.h"

class GO3dObj;

class GO3dObjShadow : public GRClippableBox {
public:
    static constexpr GRClipObjType_e kClipKind = static_cast<GRClipObjType_e>(5);

    GO3dObjShadow() = default;
    ~GO3dObjShadow();
    GO3dObjShadow(const GO3dObjShadow&) = delete;
    GO3dObjShadow& operator=(const GO3dObjShadow&) = delete;

    // Takes or gives back the box entry; nothing when already so.
    void RegisterToClippingMgr(bool on);
    // The owner's sphere pushed half the shadow distance along the shadow
    // direction, grown by that offset and the owner's or the box radius.
    void ComputeBoundingVolume();
    bool IsRegistered() const { return mpEntry != nullptr; }

    GO3dObj* owner = nullptr;
};

// The fade of one shadow LOD; the shadow manager writes lastFrame and the
// fade bits and updates it once a frame.
struct ShadowLODInfo {
    static constexpr uint16_t kVisible = 0x1;
    static constexpr uint16_t kFadingIn = 0x2;
    static constexpr uint16_t kFadingOut = 0x4;
    // A full fade takes 1 / this many seconds.
    static constexpr float kFadeRate = 2.0f;

    // With the engine's frame counter and frame time.
    void Update();
    // Starts again from nothing unless the shadow was processed on the
    // frame before; otherwise advances the fade by the frame time.
    void Update(uint32_t frame, float frameTime);

    uint16_t lastFrame = 0;
    uint16_t fadeFlags = 0;
    float fade = 0.0f;
};
