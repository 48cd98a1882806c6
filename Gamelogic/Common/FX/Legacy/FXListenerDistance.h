// Sets the shared listener distance while the listener is inside a zone
// (at once and for good when no zone is named).
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class FXListenerDistance : public BaseLogic {
public:
    static constexpr size_t kArgDistance = 12;
    static constexpr size_t kArgZone = 16;
    // The plain object whose presence in the zone counts.
    static constexpr uint32_t kListenerName = 0x5458263D;
    static constexpr float kZoneListenInterval = 0.25f;
    static constexpr uint32_t kMsgZoneEntered = 0x38B548AC;
    static constexpr uint32_t kMsgZoneExited = 0x405388E7;

    explicit FXListenerDistance(const BaseArgs* args);
    ~FXListenerDistance() override;

    void Init() override;
    void PostInit() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    float GetSavedDistance() const { return mfSavedDistance; }

private:
    float ReadDistance() const;
    void RemoveZone();

    GameObjHandle mhZone = kNoGameObjHandle;
    float mfSavedDistance = 0.0f;
};

BaseObject* GLInstanciateFXListenerDistance(const BaseArgs* args, uint32_t* first, uint32_t* second);
