// Shows a count of steps on the own 3D object by posing one of its
// material animations: the animation is paused and each step sets its time
// to the same fraction of its duration as the steps taken of the steps
// needed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

class MatAnimProgressFX : public BaseLogic {
public:
    enum States_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kMsgStep = 0xC464E908;  // message or action
    static constexpr uint32_t kMsgReset = 0xF2119444; // message or action
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;

    // Construction arguments.
    static constexpr size_t kArgStepsNeeded = 0x0C;
    static constexpr size_t kArgMaterial = 0x10;
    static constexpr size_t kArgMaterialAnim = 0x14;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;
    static constexpr uint32_t kNoMaterial = 0xFFFFFFFFu;
    // The animation plays with no mode flags and tells its own object.
    static constexpr uint32_t kPlayFlags = 0;

    explicit MatAnimProgressFX(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    void Reset();

    uint32_t GetSteps() const { return muiSteps; }
    uint32_t GetMaterial() const { return muiMaterial; }
    MaterialAnimHandle GetMaterialAnim() const { return mhMaterialAnim; }
    float GetDuration() const { return mfDuration; }

private:
    void EnterActive(uint32_t previous);
    void ExitActive(uint32_t next);
    // A message step stops at the steps needed; an action step poses again.
    void Step(bool poseAtEnd);
    uint32_t StepsNeeded() const;

    uint32_t muiSteps = 0;
    uint32_t muiMaterial = kNoMaterial;
    MaterialAnimHandle mhMaterialAnim = kNoMaterialAnimHandle;
    float mfDuration = 0.0f;
};

BaseObject* GLInstanciateMatAnimProgressFX(const BaseArgs* args, uint32_t* first, uint32_t* second);
