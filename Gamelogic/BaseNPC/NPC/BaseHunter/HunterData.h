// The hunter's names and record layout, shared by the hunter and the level
// data written for it: its states, the fields of its argument record, its
// state blocks and tuning variants, the parameter blocks its modules are
// built from, its animation layer and the messages its control relays.
#pragma once

#include <cstddef>
#include <cstdint>

struct HunterData {
    enum State_e : uint32_t {
        STATE_ENABLED = 0,
        STATE_FLY_IN_FRONT_VN = 1,
        STATE_FLY_TO_HIDE_POS = 2,
        STATE_FLY_TO_WALL = 3,
        STATE_FLY_TO_SHOCK_WAVE = 4,
        STATE_FLY_TO_FLEE_POS = 5,
        STATE_FLY_FOLLOW_ROADS = 6,
        STATE_WALK_ON_WALL = 7,
        STATE_STREET_CRASH = 8,
        STATE_SHOCK_WAVE = 9,
        STATE_EXPLOSION = 10,
        STATE_DEAD = 11,
        STATE_FIGHT_CAT_AND_MOUSE = 12,
        STATE_FIGHT_VN_ON_ME = 13,
        STATE_SFX_FLY = 14,
        STATE_SFX_GROUND = 15,
        STATE_COUNT = 16,
    };

    // Argument record.
    static constexpr size_t kArgActivateActions = 12;
    static constexpr size_t kArgDeactivateActions = 16;
    static constexpr size_t kArgVariants = 20;
    static constexpr size_t kArgShockWaveTemplate = 24;
    static constexpr size_t kArgFlySound = 28;
    static constexpr size_t kArgEmitter = 32;
    static constexpr size_t kArgImpactSound = 36;
    static constexpr size_t kArgHitActions = 40;
    static constexpr size_t kArgMainColPrim = 44;
    static constexpr size_t kArgBaseAnim = 48;
    static constexpr size_t kArgPhysicCache = 56;
    static constexpr size_t kArgWallWalkAnim = 60;
    static constexpr size_t kArgCrawlStartActions = 76;
    static constexpr size_t kArgCrawlEndActions = 80;
    static constexpr size_t kArgOnWallActions = 84;
    static constexpr size_t kArgHideFlyAnim = 112;
    static constexpr size_t kArgFrontFlyAnim = 116;
    static constexpr size_t kArgRoadAnim = 120;
    static constexpr size_t kArgGrindBounceParams = 124;
    static constexpr size_t kArgImpactEffect = 128;
    static constexpr size_t kArgSecondSound = 132;
    static constexpr size_t kArgMessageActions = 196;
    static constexpr size_t kArgControl = 212;
    static constexpr size_t kArgDamageLimitActions = 220;
    static constexpr size_t kArgWebPartTemplate = 224;
    static constexpr size_t kArgStagedEvents = 228;
    static constexpr size_t kArgPointOfferedActions = 216;
    static constexpr size_t kArgWebRushHitActions = 240;
    static constexpr size_t kArgHoverAnim = 244;
    // State blocks: a block array whose first element holds the enter and
    // exit actions; each state's block field (0: the enabled state has
    // none).
    static constexpr size_t kNoStateBlock = 0;
    static constexpr size_t kArgStateBlocks[STATE_COUNT] = {kNoStateBlock, 148, 136, 144, 152, 140, 160, 156,
                                                            164,           172, 168, 192, 176, 180, 184, 188};
    static constexpr size_t kStateBlockEnter = 12;
    static constexpr size_t kStateBlockExit = 16;

    // Tuning variant.
    // Curves: the speed limit by distance left, its bonus by the time out
    // of view, the engagement distance by the accumulated damage.
    static constexpr size_t kVariantSpeedCurve = 12;
    static constexpr size_t kVariantOutOfViewSpeedCurve = 16;
    static constexpr size_t kVariantEngagementCurve = 56;
    static constexpr uint32_t kVariantCurveCount = 3;
    static constexpr size_t kVariantWallTime = 28;
    static constexpr size_t kVariantShockDelay = 32;
    static constexpr size_t kVariantShockTotalTime = 36;
    static constexpr size_t kVariantShockHiddenTime = 40;
    // The attack curve's key record: attack numbers over the pacing time.
    static constexpr size_t kVariantAttackCurve = 44;
    static constexpr size_t kVariantWebRushTime = 72;
    static constexpr size_t kVariantDamageLimit = 60;
    static constexpr size_t kVariantDamagePerHit = 64;

    // Module parameter blocks of the own object.
    static constexpr uint32_t kBlockMissileModule = 0x03175E69;
    static constexpr uint32_t kBlockWebShotTarget = 0x0DD3844A;
    static constexpr uint32_t kBlockProjectileModule = 0x36DD0A37;

    // The collision primitive that meets the street while the hunter
    // crashes.
    static constexpr uint32_t kCrashShieldColPrim = 0xABD6C2C2;

    // The layer every animation of the hunter plays in.
    static constexpr uint32_t kAnimLayer = 0xAB98C999;
    // The centre lies this far above the object's origin.
    static constexpr float kfCentreHeight = 3.0f;

    // Set-up and activation by the control.
    static constexpr uint32_t kMsgSetUp = 0xDC13B15C;      // HunterInfo*
    static constexpr uint32_t kMsgActivate = 0x705598E1;   // "Activate"
    static constexpr uint32_t kMsgDeactivate = 0xF5A9CE6C; // "DeActivate"
    // Action relays from the control (payload: ActionContext).
    static constexpr uint32_t kMsgWebRushPhase = 0xDAB03D46;
    static constexpr uint32_t kMsgControlOnHunter = 0x348F9A5F;
    static constexpr uint32_t kMsgPointPlacement = 0x2C8E7CFA;
    static constexpr uint32_t kMsgExactStreets = 0x58BEAA28;
    static constexpr uint32_t kMsgHideBodyParts = 0x40035D29;
    static constexpr uint32_t kMsgPlayAnim = 0xD1D24684;
    static constexpr uint32_t kMsgDifficulty = 0xB84AD2B9;
    static constexpr uint32_t kMsgWebRushHit = 0x26449CA8;
};
