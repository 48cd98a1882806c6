// One body part of a hunter: a copy of a template 3D object hung on a
// hunter bone whose listed bones follow the hunter's bones every frame. It
// can also switch itself off when a timer runs out.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Helper/SnapBoneHelper.h"
#include "Gamelogic/Main/Util/Pair.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class HunterBodyPart {
public:
    static constexpr uint32_t kMaxBonePairs = 12;
    // Snap the bones every frame.
    static constexpr uint8_t kFlagSnap = 0x1;
    // The timer runs only with both of these; when it runs out the part
    // switches off.
    static constexpr uint8_t kFlagTimerArmed = 0x2;
    static constexpr uint8_t kFlagTimedDeactivate = 0x4;
    static constexpr uint8_t kStartFlags = kFlagSnap | kFlagTimedDeactivate;

    // {bone of the part, bone of the hunter}, by bone index.
    using BonePairs = StaticArray<Pair<unsigned int, unsigned int>, kMaxBonePairs>;

    HunterBodyPart() = default;
    ~HunterBodyPart();
    HunterBodyPart(const HunterBodyPart&) = delete;
    HunterBodyPart& operator=(const HunterBodyPart&) = delete;

    // object: the part's own copy; source: the hunter's object.
    void Initialize(GameObjHandle object, GameObjHandle source, BonePairs& pairs);
    void Update(float dt);
    // Kills the part's object and forgets it.
    void Release();

    GameObjHandle GetObject() const { return mhObject; }
    uint8_t GetFlags() const { return mucFlags; }
    void SetFlags(uint8_t flags) { mucFlags = flags; }
    float GetTimer() const { return mfTimer; }
    void SetTimer(float seconds) { mfTimer = seconds; }
    uint32_t GetSnapCount() const { return muiSnapCount; }
    const SnapBoneHelper& GetSnap(uint32_t index) const;

private:
    GameObjHandle mhObject = kNoGameObjHandle;
    uint8_t mucFlags = kStartFlags;
    float mfTimer = 0.0f;
    SnapBoneHelper maSnaps[kMaxBonePairs];
    uint32_t muiSnapCount = 0;
};
