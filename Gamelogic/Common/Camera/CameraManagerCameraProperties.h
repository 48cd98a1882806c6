// The camera manager's lens-property module: arbitrates field-of-view and
// clip-distance requests by priority for up to five lenses, one property
// record each, and moves the lenses toward the winning values while
// updating. Quiet (state 0) while nothing moves; every handled request
// wakes it (state 1).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseModule.h"

class CamProperties;
struct BaseArgs;

class CameraManagerCameraProperties : public BaseModule {
public:
    static constexpr uint32_t kStateQuiet = 0;
    static constexpr uint32_t kStateUpdating = 1;
    static constexpr uint32_t kStateCount = 2;
    static constexpr uint32_t kMaxLenses = 5;
    // The player's lens, the main one.
    static constexpr uint32_t kMainLensName = 0xDB19A4C0;
    // Lens defaults: a parameter block with the field of view in degrees,
    // the near and the far clip distance.
    static constexpr uint32_t kLensDefaultsName = 0xB077D10A;
    static constexpr size_t kDefaultFov = 12;
    static constexpr size_t kDefaultNear = 16;
    static constexpr size_t kDefaultFar = 20;

    // Payload of the restore request.
    struct RestoreData {
        GameObjHandle mhLens;
        float mfTime;
    };
    // Payload of the lens removal.
    struct RemoveLensData {
        GameObjHandle mhLens;
    };

    CameraManagerCameraProperties();
    ~CameraManagerCameraProperties() override;

    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    void UpdateActive(float dt);

    // The record of the lens, made from the defaults in the first free place
    // when there is none; null when all places are taken.
    CamProperties* GetLenseProperties(GameObjHandle lens);
    // The default field of view in radians.
    float GetDefaultFOV() const;

    // What tests read back.
    const CamProperties* GetRecord(uint32_t place) const { return place < kMaxLenses ? mapLenses[place] : nullptr; }

private:
    const BaseArgs* GetDefaults() const;
    static GameObjHandle FindMainLens();
    void RemoveLens(GameObjHandle lens);
    void Wake();

    CamProperties* mapLenses[kMaxLenses] = {};
    // Follows the block if its data is replaced; null without defaults.
    BaseArgs* const* mppDefaults = nullptr;
};
