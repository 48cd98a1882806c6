// The standard light logic: stretches its range to the nearest surface in
// front of it, keeps a halo companion whose opacity follows visibility
// answers, and runs the light modules its parameter blocks name.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/FX/Light/AnimationLightModule.h"
#include "Gamelogic/Common/FX/Light/LightHalo.h"
#include "Gamelogic/Common/FX/Light/ManagedLightModule.h"

struct LightArgs : BaseArgs {
    // Field offsets from the record start.
    static constexpr uint32_t kTrackRangeAt = 12;
    static constexpr uint32_t kQueryHaloAt = 16;
    static constexpr uint32_t kQueryValueAt = 20;
    static constexpr uint32_t kHaloSourceAt = 24;
    static constexpr uint32_t kHaloOffsetAt = 28;

    uint32_t muiTrackRange;
    uint32_t muiQueryHalo;
    float mfQueryValue;
    // Name of the object the halo copies; -1: no halo.
    uint32_t muiHaloSource;
    float mafHaloOffset[3];
};

class Light : public BaseLogic {
public:
    static constexpr uint32_t kMsgReadArgs = 18;
    static constexpr uint32_t kMsgSetup = 0x0FD4B3F6;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    // Payload: an argument record whose type names the module to attach.
    static constexpr uint32_t kMsgAttachModule = 0xC20E6809;
    static constexpr uint32_t kSynchroBlockType = 0x950E84D2;
    static constexpr uint32_t kResultPassOn = 2;

    static constexpr uint32_t kSlotRange = 0;
    static constexpr uint32_t kSlotAnimation = 1;
    static constexpr uint32_t kSlotManaged = 3;
    static constexpr uint32_t kSlotHalo = 4;
    static constexpr uint32_t kSlotCount = 5;

    // The range ray's length and what the light reaches past the surface.
    static constexpr float kRangeRayLength = 300.0f;
    static constexpr float kRangeMargin = 2.0f;

    explicit Light(const BaseArgs* args);

    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    bool WasActiveOnStart() const { return mucWasActiveOnStart != 0; }
    ManagedLightModule& GetManagedModule() { return mManaged; }
    AnimationLightModule& GetAnimationModule() { return mAnimation; }
    const LightHalo& GetHalo() const { return mHalo; }

private:
    enum State_e : uint32_t { STATE_RANGE = 0, STATE_HALO_QUERY = 1, STATE_COUNT = 2 };

    bool TracksRange() const;
    // Re-reads the active flag and attaches the modules the blocks name.
    void ReadSetup();
    void AttachModule(const BaseArgs* record);
    void UpdateRange(float dt);
    void UpdateVQuery(float dt);

    AnimationLightModule mAnimation;
    ManagedLightModule mManaged;
    LightHalo mHalo;
    uint8_t mucWasActiveOnStart = 0;
};

BaseObject* GLInstanciateLight(const BaseArgs* args, uint32_t* first, uint32_t* second);
