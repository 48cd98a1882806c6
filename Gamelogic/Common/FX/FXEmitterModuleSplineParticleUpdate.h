// Makes the particles of selected emissions of an effect emitter ride a
// spline by their age: a spline object of the level, or a spline rebuilt
// every frame between two objects (or their bones), with an optional spin
// about the spline.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GOEmitterMessages.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/FX/FXEmitterModule.h"

class FXEmitterModuleSplineParticleUpdate : public FXEmitterModule {
public:
    static constexpr uint32_t kArgSpline = 12;
    // Radians per second about the spline's tangent; 0 none.
    static constexpr uint32_t kArgSpin = 16;
    static constexpr uint32_t kArgStartObject = 20;
    static constexpr uint32_t kArgEndObject = 24;
    static constexpr uint32_t kArgStartBone = 28;
    static constexpr uint32_t kArgEndBone = 32;
    // 3 or 4 nodes; any other value gives 5.
    static constexpr uint32_t kArgNodeCount = 36;
    static constexpr uint32_t kArgTangentLength = 40;
    // Per emission index: the emission follows; emissions past the array
    // follow too.
    static constexpr uint32_t kArgFollow = 44;
    static constexpr uint32_t kEmissionFlagUserUpdate = 0x200;
    static constexpr uint32_t kMaxNodes = 5;
    static constexpr uint32_t kSamplesPerSegment = 6;
    // A particle living at most this long has no share of its life to
    // place it by: it is left where it is.
    static constexpr float kMinLife = 1e-6f;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;

    FXEmitterModuleSplineParticleUpdate();
    ~FXEmitterModuleSplineParticleUpdate() override;

    void InitWithParamBlock(BaseObject* owner, const BaseArgs& args);
    uint32_t HandleMessageWhenActive(uint32_t id, void* data) override;
    // The definition of a spline from the start object to the end object;
    // its nodes live in the module until the next call.
    BSplineDefinition CreateSplineDefinition();
    void UpdateEmissionParticles(EmitterUserUpdate_MsgData* update);

    GameObjHandle GetCurrentSpline() const { return mhCurrent; }
    GameObjHandle GetPreviousSpline() const { return mhPrevious; }

private:
    enum State_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    bool HasStartObject() const;
    bool Follows(uint32_t emission) const;
    void MakeCurrentSpline();

    const BaseArgs* mpArgs = nullptr;
    GameObjHandle mhCurrent = kNoGameObjHandle;
    GameObjHandle mhPrevious = kNoGameObjHandle;
    BSplinePoint maNodes[kMaxNodes];
};
