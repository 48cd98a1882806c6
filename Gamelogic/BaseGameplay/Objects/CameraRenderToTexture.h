// Renders a camera into a texture resource (a monitor's picture) while it
// is switched on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class CameraRenderToTexture : public BaseLogic {
public:
    static constexpr size_t kCameraNameOffset = 12;          // u32 name hash, camera object
    static constexpr size_t kRenderTextureNameOffset = 16;   // u32 name hash, texture resource
    static constexpr size_t kReplacedTextureNameOffset = 20; // u32 name hash, -1 none
    static constexpr uint32_t kActionSwitchOn = 0xC39FACB3;
    static constexpr uint32_t kActionSwitchOff = 0x8B4EFCCD;

    explicit CameraRenderToTexture(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    GameObjHandle GetCamera() const { return mhCamera; }
    ResourceHandle GetRenderTexture() const { return mhRenderTexture; }

private:
    // Renders into the texture, or stops with -1; nothing without one.
    void Render(bool on) const;

    GameObjHandle mhCamera = kNoGameObjHandle;
    ResourceHandle mhRenderTexture = kNoResourceHandle;
};

BaseObject* GLInstanciateCameraRenderToTexture(const BaseArgs* args, uint32_t* first, uint32_t* second);
