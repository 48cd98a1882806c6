// The hero's sounds and effects that no single movement module owns:
// footsteps and landings by ground material, jumps, grunts, web slings, the
// web shooter, crawl breathing, the speed-, fall- and web-rush-driven sound
// parameters, and in the stealth context a pulsing decal under the
// crawling hero. Other modules call its operations; actions and animation
// events reach it by message. The ids come from the player context's
// sound and effect blocks. A concurrent module that always runs.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/PC/VantorBaseModule.h"
#include "Gamelogic/Common/Helper/HeadTrackOverride_MsgData.h"
#include "Gamelogic/Common/Helper/PositionHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
class VantorModule;

class VantorFX : public VantorBaseModule {
public:
    enum States_e : uint32_t { STATE_ACTIVE = 0, STATE_COUNT = 1 };

    static constexpr uint32_t kModuleType = 31;
    static constexpr uint32_t kMaterialCount = 16;
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kFootCount = 2;
    static constexpr uint32_t kRopeCount = 2;
    static constexpr float kPercent = 100.0f;
    static constexpr float kMinRange = 1.0e-6f;
    static constexpr float skfSizePulse = 0.25f;
    static constexpr float skfDecalOpacityMin = 0.05f;
    static constexpr float skfDecalOpacityMax = 0.22f;

    static constexpr uint32_t kMsgReinit = 0xF52E8358;
    static constexpr uint32_t kMsgInitVFX = 0xC17743D7;
    static constexpr uint32_t kMsgInitAudio = 0x1248CAB8;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgWebshooterFiring = 0xC6F896A1;
    static constexpr uint32_t kMsgClearFirstUpdate = 0x0A9BE186;
    static constexpr uint32_t kMsgIgnored = 0x7DB384EE;
    static constexpr uint32_t kMsgHeadTrackOverride = HeadTrackMsg::kOverride;
    static constexpr uint32_t kMsgHeadTrackRelease = HeadTrackMsg::kRelease;
    static constexpr uint32_t kActionSound = 0xC6580C96;
    static constexpr uint32_t kActionNamedSound = 0xF8DE3D6A;
    static constexpr uint32_t kActionCrawlFootStep = 0x1C66FA53;
    static constexpr uint32_t kMsgHUDRespawn = 0xBC7770C3;
    static constexpr uint32_t kHUDBlockName = 0x6C9E6FEB;
    static constexpr uint32_t kStealthBlockName = 0x8FEE844E;
    static constexpr uint32_t kDecalResource = 0x555E5165;
    // What the decal calls answer when they make nothing.
    static constexpr uint32_t kNoDecal = 0xFFFFFFFFu;
    static constexpr uint32_t kStateFlagCrawling = 0x80;
    // Bit of the flag byte: the hero is swinging.
    static constexpr uint8_t kFlagSwinging = 0x2;

    using HeadTrackOverride_MsgData = ::HeadTrackOverride_MsgData;

    // Payload of kMsgHUDRespawn.
    struct HUDRespawn_MsgData {
        uint32_t muiFirst;
        uint32_t muiSecond;
        uint32_t muiThird;
        uint32_t muiFourth;
        uint32_t muiFifth;
    };

    // One ground-material table: an event or effect per material, -1 none.
    struct MaterialTable {
        uint32_t mauiEntries[kMaterialCount];
    };

    VantorFX();

    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;
    void Activate(LogicModuleEnabled_MsgData& data) override;
    void Deactivate(LogicModuleDisabled_MsgData& data) override;
    uint32_t GetModuleType() const override;

    void InitAudioHandle();
    void InitVFXHandle();

    void PlayJumpSFX();
    void PlayJumpGrunt();
    void PlayLandGrunt();
    void StartLandOnEnvFX(const BXVector3& position);
    void StartOutdoorHardLanding(const BXVector3& position);
    void StartWebSlingInFX();
    void StartWebSlingOutFX();
    void StartCrawlBreathSFX();
    void StopCrawlBreathSFX();
    void PlayWallCrawlToJumpSFX();
    void WebshooterFiring(bool on);
    void KillWebRopes();

    // Foot contacts of the main module (ground move, wall run, ledge run):
    // a foot whose height above the hero drops below the touch height
    // plays the material's footstep. Heights are of the two foot bones.
    void UpdateFootFX(const VantorModule* mainModule, const float* footHeights);
    // The speed, fall and web-rush sound parameters from the hero's speed
    // and vertical speed.
    void UpdateSpeedBasedVariableSFXs(float speed, float verticalSpeed, bool fallLoopPlaying);

    // Fills a table from a block's {u32 material, u32 id} array; entries
    // naming a material of 16 or more are left out.
    static void FillMaterialTable(const BaseArgs* block, uint32_t offset, MaterialTable& table);
    // The entry of the material; outside the table or without an entry,
    // the entry of material 0.
    static uint32_t LookupMaterial(const MaterialTable& table, uint32_t material);
    // clamp((value - min) / (max - min) x 100, 0, 100); -1 when the range
    // is too small to divide by.
    static float RangeParameter(float value, float min, float max);
    // The stealth decal under the crawling hero in the second player
    // context: the previous instance goes every frame, a new one pulses in
    // size and opacity with the time t in seconds.
    void UpdateStealthDecal(VantorModule* mainModule, float t);
    void DestroyStealthDecal();
    // The stealth decal's size and opacity at hardware time t.
    static float GetDecalSize(float baseSize, float t);
    static float GetDecalOpacity(float t);

    // The HUD block's objects: the HUD object (first) and the overlay object
    // (second), the HUD window's name, and the marker object (none is named
    // by the data this module reads).
    GameObjHandle GetHUDObj() const { return mhHUDFirst; }
    GameObjHandle GetOverlayObj() const { return mhHUDSecond; }
    GameObjHandle GetMarkerObj() const { return mhMarker; }
    uint32_t GetHUDWindowCRC() const { return muiHUDWindow; }
    // The value the hero stores here, 0 to 1.
    void SetFXValue(float value) { mfFXValue = value; }
    float GetFXValue() const { return mfFXValue; }

    bool IsHeadTrackOverridden() const { return mbHeadTrackOverride != 0; }
    // How many web slings in and out and rope kills other modules asked for.
    uint32_t GetWebSlingInCount() const { return muiWebSlingIns; }
    uint32_t GetWebSlingOutCount() const { return muiWebSlingOuts; }
    uint32_t GetKillWebRopesCount() const { return muiRopeKills; }
    void SetSwinging(bool on)
    {
        mucFlags = static_cast<uint8_t>(on ? mucFlags | kFlagSwinging : mucFlags & ~kFlagSwinging);
    }
    bool IsSwinging() const { return (mucFlags & kFlagSwinging) != 0; }

    const MaterialTable& GetFootstepTable() const { return mFootsteps; }
    const MaterialTable& GetLandingTable() const { return mLandings; }
    uint32_t GetSoundBlockName() const { return muiSoundBlockName; }

private:
    void UpdateActive(float dt);
    void ExitActive(uint32_t next);
    uint32_t TriggerSound(uint32_t event) const;
    void ScheduleVO(uint32_t vo) const;
    uint32_t ReadSound(uint32_t offset) const;
    float ReadSoundFloat(uint32_t offset, float fallback) const;
    uint32_t GetGroundMaterial() const;
    void StartEffect(uint32_t effectName, const BXVector3& position) const;
    void PlayActionSound(uint32_t event);
    void PlayCrawlFootSteps(const BaseArgs* action);
    void InitHUD();
    void PostRespawn();
    void SetVariable(uint32_t idOffset, float value, float time) const;

    const BaseArgs* mpSoundBlock = nullptr;
    const BaseArgs* mpEffectBlock = nullptr;
    uint32_t muiSoundBlockName = kNone;
    MaterialTable mFootsteps;
    MaterialTable mLandings;
    MaterialTable mCrawlFootsteps;
    MaterialTable mLandingFX;
    MaterialTable mHardLandingFX;
    uint32_t mauiWebRopes[kRopeCount] = {kNone, kNone};
    uint32_t muiCrawlBreath = kNone;
    uint32_t muiActionSound = kNone;
    uint32_t muiHardLanding = kNone;
    uint32_t muiExitSound = kNone;
    uint32_t muiWebSlingIns = 0;
    uint32_t muiWebSlingOuts = 0;
    uint32_t muiRopeKills = 0;
    uint8_t mabFootTouching[kFootCount] = {};
    // Cleared on activation: feet already on the ground when the hero is
    // placed are recorded, not sounded as a step.
    uint8_t mbFeetSampled = 0;
    float mafFootHeights[kFootCount] = {};
    GameObjHandle mhHUDFirst = kNoGameObjHandle;
    GameObjHandle mhHUDSecond = kNoGameObjHandle;
    GameObjHandle mhMarker = kNoGameObjHandle;
    uint32_t muiHUDWindow = 0;
    float mfFXValue = 0.0f;
    uint32_t muiDecalGroup = kNoDecal;
    uint32_t muiDecal = kNoDecal;
    uint8_t mbFirstUpdate = 0;
    uint8_t mbHeadTrackOverride = 0;
    uint8_t mucFlags = 0;
};
