// A plain placed object that also plays an intro, loop and outro sequence
// on its own animation tree, optionally from a random start time, with a
// zone whose entry by the hero starts the outro.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"
#include "Gamelogic/BaseGameplay/Objects/Simple3DObj.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"

class Simple3DObjAnimated : public Simple3DObj {
public:
    enum Cursor_e : uint32_t { CURSOR_INTRO = 0, CURSOR_LOOP = 1, CURSOR_OUTRO = 2 };
    enum HoldMode_e : uint32_t { HOLD_CYCLE = 0, HOLD_LOOP = 1 };

    // Argument record, after the plain object's.
    static constexpr size_t kIntroAnimNameOffset = 156;   // u32 name hash
    static constexpr size_t kLoopAnimNameOffset = 160;    // u32 name hash
    static constexpr size_t kOutroAnimNameOffset = 164;   // u32 name hash
    static constexpr size_t kAnimSpeedOffset = 168;       // f32
    static constexpr size_t kRandomStartTimeOffset = 172; // u32 bool
    static constexpr size_t kAnimZoneNameOffset = 176;    // u32 name hash
    static constexpr size_t kHoldModeOffset = 180;        // u32

    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgApplySpeed = 0x6492B74A;

    explicit Simple3DObjAnimated(const BaseArgs* args);
    ~Simple3DObjAnimated() override = default;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    void Reset() override;
    void ResetUpdateFrequency() override;
    void HandleZoneEntered(const ZoneManager::ZoneReport_MsgData& report) override;

    // Moves to the next animation of the sequence (none: null current).
    void IncrementAnimCursor();

    uint32_t GetAnimCursor() const { return muiAnimCursor; }
    ResourceHandle GetCurrentAnim() const { return mpCurrentAnim != nullptr ? *mpCurrentAnim : kNoResourceHandle; }
    uint32_t GetPlayFlags() const { return muiPlayFlags; }
    uint32_t GetAnimCount() const { return muiAnimCount; }
    GameObjHandle GetAnimZone() const { return mhAnimZone; }

private:
    void PlayCurrent();
    void RegisterAnimZone();
    uint32_t HoldMode() const { return Field<uint32_t>(kHoldModeOffset, HOLD_CYCLE); }

    ResourceHandle muiIntroAnim = kNoResourceHandle;
    ResourceHandle muiLoopAnim = kNoResourceHandle;
    ResourceHandle muiOutroAnim = kNoResourceHandle;
    const ResourceHandle* mpCurrentAnim = nullptr;
    uint32_t muiAnimCount = 0;
    uint32_t muiAnimCursor = CURSOR_INTRO;
    uint32_t muiPlayFlags = 0;
    GameObjHandle mhAnimZone = kNoGameObjHandle;
    AnimTreeHelper mTree;
};

BaseObject* GLInstanciateSimple3DObjAnimated(const BaseArgs* args, uint32_t* first, uint32_t* second);
