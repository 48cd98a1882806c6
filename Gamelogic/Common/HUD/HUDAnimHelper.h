// A short-lived object that moves and resizes one window between two
// rectangles over a duration (or runs a custom per-frame function), tells
// a target when done and kills itself. It runs through every pause.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BURect.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Hud/HUDWndHandle.h"
#include "Gamelogic/API/BaseObject.h"

struct BaseArgs;

struct HUDAnimInfo;
// Called each frame with the frame time; true when the animation is done.
using HUDAnimFn = bool (*)(float dt, HUDAnimInfo* info);

// Passed by pointer and copied whole into the animation object.
struct HUDAnimInfo {
    HUDWndHandle mhWindow = 0xFFFFFFFFu;
    BURect mStart{0.0f, 0.0f, 0.0f, 0.0f};
    BURect mEnd{0.0f, 0.0f, 0.0f, 0.0f};
    float mfElapsed = 0.0f;
    float mfDuration = 0.0f;
    // Runs on the unscaled frame time, so it moves while time is scaled to 0.
    uint32_t mbUnscaled = 0;
    GameObjHandle mhTarget = kNoGameObjHandle;
    HUDAnimFn mpCustom = nullptr;
};

class HUDAnimHelper : public BaseObject {
public:
    static constexpr uint32_t kTemplateName = 0x30DE3BA3u;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;
    // u32 flags: kKillToStart or kKillToEnd places the window first.
    static constexpr uint32_t kMsgKill = 0x31BCBBDDu;
    static constexpr uint32_t kKillToStart = 0x2;
    static constexpr uint32_t kKillToEnd = 0x8;
    // To the target when the animation ends, with a pointer to the record.
    static constexpr uint32_t kMsgAnimDone = 0x795CE02Cu;

    explicit HUDAnimHelper(const BaseArgs* args);
    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // A copy of the template object running the record; its handle.
    static GameObjHandle PlayHUDAnim(HUDAnimInfo& info);
    // A custom function pulsing the window's alpha until the object is killed.
    static bool AnimSinAlpha(float dt, HUDAnimInfo* info);

    const HUDAnimInfo& GetInfo() const { return mInfo; }

private:
    enum State_e : uint32_t {
        STATE_IDLE = 0,
        STATE_ACTIVE = 1,
        STATE_COUNT = 2,
    };
    void UpdateActive(float dt);
    void Finish();

    HUDAnimInfo mInfo;
};

BaseObject* GLInstanciateHUDAnimHelper(const BaseArgs* args, uint32_t* first, uint32_t* second);
