// Stand-ins: the hero's member modules whose own work has not landed yet.
// Each reports its module type; its transition checks return false and its
// operations do nothing (or only record that they were called). Each class
// moves out into its own header/source pair when its work lands.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/BaseVantor/PC/VantorModule.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct PSContactPoint_Info;

// Stand-in until its own work lands.
class VantorWebRushDodge : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 5;

    VantorWebRushDodge() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return kModuleType; }
};

// Stand-in until its own work lands.
class VantorWallRun : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 9;

    VantorWallRun() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return kModuleType; }
    bool CheckCrawlToWallRun(float dt);
    bool CheckWallRunToCrawl(float dt);
    bool CheckWallRunToSwing(float dt);
    // A swing's contacts: takes the hero when told to pass.
    bool CheckWallRun(const PSContactPoint_Info*, uint32_t) { return Passed(); }

    // Stand-in checks pass when told to (making this the next main module)
    // and count their calls.
    void SetCheckResult(bool pass) { mbCheckResult = pass; }
    uint32_t GetCheckCalls() const { return muiCheckCalls; }

private:
    bool Passed();

    bool mbCheckResult = false;
    uint32_t muiCheckCalls = 0;
};

// Stand-in until its own work lands.
class VantorPhoto : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 10;

    VantorPhoto() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return kModuleType; }
    bool CheckPhoto1st(float dt);
    void PostInit() override {}
    void SetPhotoEnabled(bool on) { mbPhotoEnabled = on ? 1 : 0; }
    bool IsPhotoEnabled() const { return mbPhotoEnabled != 0; }

    // Stand-in checks pass when told to (making this the next main module)
    // and count their calls.
    void SetCheckResult(bool pass) { mbCheckResult = pass; }
    uint32_t GetCheckCalls() const { return muiCheckCalls; }

private:
    bool Passed();

    bool mbCheckResult = false;
    uint32_t muiCheckCalls = 0;
    uint8_t mbPhotoEnabled = 0;
};

// Stand-in until its own work lands.
class VantorPerch : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 14;

    VantorPerch() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return kModuleType; }
    bool CheckInteraction(float dt);
    // The next start is forced at this place; anchor -1: no object to follow.
    void SetForcedPerch(const BXVector3& pos, const BXMatrix3& ori, GameObjHandle anchor)
    {
        mForcedPos = pos;
        mForcedOri = ori;
        mhForcedAnchor = anchor;
        mbForced = 1;
    }
    bool IsForced() const { return mbForced != 0; }
    const BXVector3& GetForcedPos() const { return mForcedPos; }
    const BXMatrix3& GetForcedOri() const { return mForcedOri; }
    GameObjHandle GetForcedAnchor() const { return mhForcedAnchor; }
    // The entry animation of the next start with its blend, and the two
    // entry flags a scripted arrival sets.
    void SetEntryAnim(uint32_t anim, float blend)
    {
        muiEntryAnim = anim;
        mfEntryBlend = blend;
    }
    uint32_t GetEntryAnim() const { return muiEntryAnim; }
    float GetEntryBlend() const { return mfEntryBlend; }
    void SetEntryFlags(bool first, bool second)
    {
        mbFirstEntryFlag = first ? 1 : 0;
        mbSecondEntryFlag = second ? 1 : 0;
    }
    bool GetFirstEntryFlag() const { return mbFirstEntryFlag != 0; }
    bool GetSecondEntryFlag() const { return mbSecondEntryFlag != 0; }

    // Stand-in checks pass when told to (making this the next main module)
    // and count their calls.
    void SetCheckResult(bool pass) { mbCheckResult = pass; }
    uint32_t GetCheckCalls() const { return muiCheckCalls; }

private:
    bool Passed();

    bool mbCheckResult = false;
    uint32_t muiCheckCalls = 0;
    BXVector3 mForcedPos;
    BXMatrix3 mForcedOri;
    GameObjHandle mhForcedAnchor = kNoGameObjHandle;
    uint8_t mbForced = 0;
    uint32_t muiEntryAnim = 0xFFFFFFFFu;
    float mfEntryBlend = 0.0f;
    uint8_t mbFirstEntryFlag = 0;
    uint8_t mbSecondEntryFlag = 0;
};

// Stand-in until its own work lands.
class VantorVerticalPerch : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 15;

    VantorVerticalPerch() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return kModuleType; }
};

// Stand-in until its own work lands.
class VantorCombatWebRush : public VantorBaseModule {
public:
    static constexpr uint32_t kModuleType = 32;

    VantorCombatWebRush() : VantorBaseModule(1, 1) {}
    uint32_t GetModuleType() const override { return kModuleType; }
};

// Stand-in until its own work lands.
class VantorWebSensor : public VantorModule {
public:
    static constexpr uint32_t kModuleType = 40;

    VantorWebSensor() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return kModuleType; }
    // The interaction an object hands to the web sensor.
    void SetInteraction(GameObjHandle object, uint32_t value)
    {
        mhInteractionObject = object;
        muiInteractionValue = value;
    }
    GameObjHandle GetInteractionObject() const { return mhInteractionObject; }
    uint32_t GetInteractionValue() const { return muiInteractionValue; }

private:
    GameObjHandle mhInteractionObject = kNoGameObjHandle;
    uint32_t muiInteractionValue = 0;
};
