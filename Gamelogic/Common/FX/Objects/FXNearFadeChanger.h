// Moves an emitter's near distance and near fade length to new values over
// a given time, in steps every half second of accumulated time.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct ActionContext;
struct BaseArgs;

class FXNearFadeChanger : public BaseLogic {
public:
    static constexpr size_t kArgEmitter = 12;
    // The change action: duration, target near fade length, target near distance.
    static constexpr uint32_t kActionChange = 0x3BD924AC;
    static constexpr size_t kChangeDuration = 12;
    static constexpr size_t kChangeNearFade = 16;
    static constexpr size_t kChangeNearDistance = 20;
    // Posted to itself at each step.
    static constexpr uint32_t kMsgStep = 0xC0F978A3;
    static constexpr float kStepTime = 0.5f;

    explicit FXNearFadeChanger(const BaseArgs* args);

    uint32_t HandleAction(const ActionContext* context) override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

private:
    enum State_e : uint32_t { STATE_DISTANCES = 0, STATE_COUNT = 1 };

    void EnterDistances(uint32_t previous);
    void UpdateDistances(float dt);
    void ApplyStep();

    uint32_t muiEmissionCount = 0;
    float mfStartNearFade = 0.0f;
    float mfTargetNearFade = 0.0f;
    float mfStartNearDistance = 0.0f;
    float mfTargetNearDistance = 0.0f;
    float mfStepTime = 0.0f;
    float mfTotalTime = 0.0f;
    float mfDuration = 0.0f;
    GameObjHandle mhEmitter = kNoGameObjHandle;
};

BaseObject* GLInstanciateFXNearFadeChanger(const BaseArgs* args, uint32_t* first, uint32_t* second);
