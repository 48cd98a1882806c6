// One looping sound that seems to fill a volume: an invisible emitter object
// follows the point of the volume nearest to a target object (usually the
// listener) and plays the event. The shapes (sphere, cylinder, zone,
// spline) say where that point is.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class SimpleVolumetricSound : public BaseLogic {
public:
    // The emitter template's name hash.
    static constexpr uint32_t kEmitterTemplateName = 0xBAAABF6B;
    static constexpr uint32_t kNoName = 0xFFFFFFFFu;

    // Argument record: target name hash (-1: the in-game listener), event
    // name hash, then the shape's words.
    static constexpr uint32_t kArgTarget = 12;
    static constexpr uint32_t kArgEvent = 16;
    static constexpr uint32_t kArgShape0 = 20;
    static constexpr uint32_t kArgShape1 = 24;
    static constexpr uint32_t kArgShape2 = 28;

    // {f32 fade time}: activates; a negative time stops and deactivates.
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    // Posted to itself every update for the post-physics phase.
    static constexpr uint32_t kMsgUpdateEmitter = 0xE0DF53C8;

    explicit SimpleVolumetricSound(const BaseArgs* args);
    ~SimpleVolumetricSound() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // Where the emitter goes for the target's current position.
    virtual BUVector3 FindNearestPositionInVolume() = 0;

    GameObjHandle GetEmitter() const { return mhEmitter; }
    AudioHandle GetSound() const { return mhSound; }

    static inline GameObjHandle smhNullObj = kNoGameObjHandle;

protected:
    enum State_e : uint32_t { STATE_LOOP = 0, STATE_FADE = 1, STATE_COUNT = 2 };

    uint32_t Arg(uint32_t offset, uint32_t fallback = kNoName) const;
    float FloatArg(uint32_t offset) const;
    BUVector3 TargetPosition() const;
    static BUVector3 PositionOf(GameObjHandle object);
    // The object of that type by name, else itself when it has the type,
    // else -1.
    GameObjHandle FindShape(uint32_t type, uint32_t name) const;

    GameObjHandle mhSelf = kNoGameObjHandle;

private:
    void UpdateLoop(float step);
    void UpdateFade(float step);
    void UpdateEmitter();
    void StartSound();
    void StopSound();

    float mfFadeTime = 0.0f;
    float mfFadeTimer = 0.0f;
    AudioHandle mhSound = kInvalidAudioHandle;
    GameObjHandle mhEmitter = kNoGameObjHandle;
    GameObjHandle mhTarget = kNoGameObjHandle;
};
