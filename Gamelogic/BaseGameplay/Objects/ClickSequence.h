// One stage of a map touch game: a row of marker windows, each with a touch
// button copied from a template, that the player must touch in order before
// the markers fade. The hero marker then rushes from marker to marker.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/HUD/AnimatedHUD.h"
#include "Gamelogic/Main/Math/BXVector2.h"

struct ActionContext;
struct BaseArgs;

namespace ParamDescBlocks {

// Offsets of one stage's record.
struct MapPOISequenceArgs {
    static constexpr uint32_t kMode = 12;           // u32; 1: releasing the touch loses the progress
    static constexpr uint32_t kMarkerWindows = 16;  // array of u32 window name hashes
    static constexpr uint32_t kMapX = 20;           // f32
    static constexpr uint32_t kMapY = 24;           // f32
    static constexpr uint32_t kFadeDuration = 28;   // f32 s; 0 or less: no fade
    static constexpr uint32_t kFadeDelay = 32;      // f32 s
    static constexpr uint32_t kButtonTemplate = 36; // u32 object name hash
};

} // namespace ParamDescBlocks

class ClickSequence {
public:
    static constexpr uint32_t kMaxMarkers = 10;
    static constexpr uint32_t kModeLoseOnRelease = 1;
    // Window flag set on every marker.
    static constexpr uint32_t kMarkerWindowFlag = 256;
    static constexpr uint32_t kInputTouch = 2;
    static constexpr uint32_t kAllInputLayers = 0xFFFFFFFFu;
    static constexpr uint32_t kMsgActivate = 0x705598E1u;   // the marker's HUD, to its button
    static constexpr uint32_t kMsgDeactivate = 0xF5A9CE6Cu; // the marker's HUD, to its button

    ClickSequence() = default;
    ClickSequence(const ClickSequence&) = delete;
    ClickSequence& operator=(const ClickSequence&) = delete;

    // Binds the stage's markers (at most ten) and copies their buttons;
    // fade notices go to the owner with the marker index. Once per Clear.
    void Generate(const BaseArgs* args, const BaseArgs& record, GameObjHandle owner);
    // True when the action's sender is the expected button and the
    // sequence is now complete.
    bool WebRushAction(const ActionContext& context);
    void Update(float dt);
    void Clear();
    void Reset();
    void Increment();
    bool IsFinished() const;
    BXVector2 GetWebRushPos() const;

    const BaseArgs* GetArgs() const { return mpArgs; }
    uint8_t GetNextIndex() const { return mucNextIndex; }
    uint8_t GetRushIndex() const { return mucRushIndex; }
    uint32_t GetMarkerCount() const { return muiMarkerCount; }
    GameObjHandle GetButton(uint32_t index) const;
    const AnimatedHUD& GetMarker(uint32_t index) const;
    bool IsGenerated() const { return mbGenerated; }

private:
    const BaseArgs* mpArgs = nullptr;
    uint8_t mucNextIndex = 0;
    uint8_t mucRushIndex = 0;
    GameObjHandle mahButtons[kMaxMarkers] = {};
    AnimatedHUD maMarkers[kMaxMarkers];
    uint32_t muiMarkerCount = 0;
    bool mbGenerated = false;
};
