// The object the sound engine hears from: it keeps itself attached to the
// camera that renders the game, one unit behind it while the hero is in
// certain states. Other audio objects read its handle.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"

struct BaseArgs;

class InGameListener : public BaseLogic {
public:
    // Messages after which the listener registers again.
    static constexpr uint32_t kMsgEngineReset = 18;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgCameraReset = 0xA7C97DFD;
    // Hero states that move the listener behind the camera.
    static constexpr uint32_t kOffsetHeroStates = 0x20020;
    static constexpr uint32_t kSoundListener = 0;
    static constexpr uint32_t kRenderScreen = 0;

    explicit InGameListener(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    static GameObjHandle GetHandle() { return smhListener; }

    static GameObjHandle smhListener;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_COUNT = 1,
    };

    void UpdateActive(float step);
    void Register();
    static GameObjHandle Target();

    uint8_t mucOffsetApplied = 0;
};

BaseObject* GLInstanciateInGameListener(const BaseArgs* args, uint32_t* first, uint32_t* second);
