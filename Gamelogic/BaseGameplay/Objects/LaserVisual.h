// A visible laser between two bones of its own object: each cast request
// sends an asynchronous ray along the start bone, and its answer places the
// end bone where the ray stopped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;
struct PSRayIntersectionOut;

class LaserVisual : public BaseLogic {
public:
    static constexpr uint32_t kStateActive = 0;
    static constexpr uint32_t kStateCount = 1;

    static constexpr size_t kArgStartBoneName = 12;
    static constexpr size_t kArgEndBoneName = 16;
    static constexpr size_t kArgLength = 20; // f32
    static constexpr size_t kArgOnActivate = 24;
    static constexpr size_t kArgOnDeactivate = 28;

    static constexpr uint32_t kNoBone = 255;
    static constexpr uint32_t kRayFlags = 0x80;
    static constexpr uint32_t kRayObjectMask = 2;
    static constexpr uint32_t kRayEnvironmentMask = 1;

    // The engine's answer to the asynchronous ray (PSRayIntersectionOut).
    static constexpr uint32_t kMsgRayResult = 127;
    static constexpr uint32_t kMsgCast = 0xF31BC72D;
    // f32: the ray's length.
    static constexpr uint32_t kMsgSetLength = 0x407BC0BF;
    static constexpr uint32_t kMsgSwitchOn = 0x3610D4F5;
    static constexpr uint32_t kMsgSwitchOff = 0x6B2A1612;
    static constexpr uint32_t kActionSwitchOn = 0xC39FACB3;
    static constexpr uint32_t kActionSwitchOff = 0x8B4EFCCD;

    explicit LaserVisual(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    virtual void EnterActive(uint32_t previous);
    virtual void ExitActive(uint32_t next);
    // Requests the ray along the start bone.
    virtual void UpdateActive();
    virtual void HandleRayCastResult(const PSRayIntersectionOut& result);

    uint32_t GetStartBone() const { return muiStartBone; }
    uint32_t GetEndBone() const { return muiEndBone; }
    float GetLength() const { return mfLength; }

private:
    void SwitchOn();
    void SwitchOff() const;
    uint32_t OwnBone(size_t nameField) const;

    uint32_t muiStartBone = kNoBone;
    uint32_t muiEndBone = kNoBone;
    float mfLength = 0.0f;
};

BaseObject* GLInstanciateLaserVisual(const BaseArgs* args, uint32_t* first, uint32_t* second);
