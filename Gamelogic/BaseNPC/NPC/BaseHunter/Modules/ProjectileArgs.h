// The argument records of the hunter's weapons: the settings record a
// weapon module and its shots share, the design (preset) records of its
// preset array and the phase records each design lists. Fields are byte
// offsets; every read goes through BaseArgs::ReadField, so a short record
// reads its missing fields as their fallbacks.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"

namespace ParamDescBlocks {

// The leading part of both weapon modules' settings records.
struct ProjectileLogicSettingsArgs : BaseArgs {
    static constexpr uint32_t kTemplate = 12;
    static constexpr uint32_t kImpactActions = 16;
    static constexpr uint32_t kCause2Actions = 20;
    static constexpr uint32_t kExpiryActions = 32;
    static constexpr uint32_t kBlastActions = 36;
    static constexpr uint32_t kExplosionActions = 40;
    // Projectile fires this list and the two hero lists below by itself: launch once per
    // successful Launch, the others as the hero crosses kHeroRadius.
    static constexpr uint32_t kLaunchActions = 44;
    static constexpr uint32_t kHeroEnterActions = 48;
    static constexpr uint32_t kHeroLeaveActions = 52;
    // Missing, it reads 0, so the hero counts as inside only at the shot's exact position.
    static constexpr uint32_t kHeroRadius = 56;
};

// Its own fields follow directly after the shared radius, which ends at byte 60.
struct HunterProjectileModuleLogicSettingsArgs : ProjectileLogicSettingsArgs {
    static constexpr uint32_t kHeroHitActions = 60;
    static constexpr uint32_t kPresets = 64;
};

struct HunterMissileModuleLogicSettingsArgs : ProjectileLogicSettingsArgs {
    // Lies in a gap between the shared fields at 20 and 32, so a new shared field cannot use this
    // offset.
    static constexpr uint32_t kCause4Actions = 24;
    static constexpr uint32_t kLockActions = 64;
    static constexpr uint32_t kDodgeOpenActions = 68;
    static constexpr uint32_t kLockEndActions = 72;
    static constexpr uint32_t kDodgeCloseActions = 76;
    static constexpr uint32_t kPresets = 80;
    static constexpr uint32_t kAnimation = 84;
    static constexpr uint32_t kDodgeBone = 88;
    static constexpr uint32_t kSalvoActions = 92;
};

struct ProjectileDesignSettingsArgs : BaseArgs {
    // In seconds. It also sets the length of the ray that predicts the impact at launch.
    static constexpr uint32_t kLifetime = 12;
    static constexpr uint32_t kBlastRadius = 20;
    // The array of phase records; a phase list picks from it by number, so one record can serve
    // several list entries.
    static constexpr uint32_t kPhases = 36;
    // A value of 0 or a missing field turns the near-target explosion off.
    static constexpr uint32_t kNearTargetRadius = 40;
    // One past the last field, 40 + 4. The presets below declare their own, which hides this one,
    // so the value depends on the type it is read through.
    static constexpr uint32_t kFieldsEnd = 44;
};

// A gun preset: a design continued.
struct HunterProjectilePresetArgs : ProjectileDesignSettingsArgs {
    // This field and kHitType fill gaps inside the design part, while the rest of the preset
    // starts at its end, 44.
    static constexpr uint32_t kDamage = 24;
    static constexpr uint32_t kHitType = 32;
    static constexpr uint32_t kPhaseList = 44;
    static constexpr uint32_t kMissCurveB = 48;
    static constexpr uint32_t kMissCurveA = 52;
    static constexpr uint32_t kShotsPerVolley = 56;
    static constexpr uint32_t kCoolDown = 60;
    static constexpr uint32_t kIntervalMin = 64;
    static constexpr uint32_t kIntervalMax = 68;
    static constexpr uint32_t kFanMin = 72;
    static constexpr uint32_t kFanMax = 76;
    static constexpr uint32_t kRollMin = 80;
    static constexpr uint32_t kRollMax = 84;
    static constexpr uint32_t kMinDistance = 88;
    static constexpr uint32_t kFieldsEnd = 92;
};

// A missile preset: a design continued.
struct HunterMissilePresetArgs : ProjectileDesignSettingsArgs {
    static constexpr uint32_t kLockDistance = 48;
    static constexpr uint32_t kMissiles = 52;
    static constexpr uint32_t kLeaderPhases = 56;
    static constexpr uint32_t kFollowerPhases = 60;
    static constexpr uint32_t kFieldsEnd = 64;
};

struct ProjectilePhaseArgs : BaseArgs {
    // Takes one of the kMode values below; an unknown value behaves like kModeKeep.
    static constexpr uint32_t kMode = 12;
    static constexpr uint32_t kDuration = 16;
    static constexpr uint32_t kAcceleration = 20;
    static constexpr uint32_t kDeceleration = 24;
    // Three floats at 28, 32 and 36, and therefore the next field starts at 40. Used in
    // kModeFixed, where steering expects unit length.
    static constexpr uint32_t kDirection = 28;
    // The name hash of an object to look up, ignored when kTargetIsCamera is not 0.
    static constexpr uint32_t kTarget = 40;
    static constexpr uint32_t kTargetBone = 44;
    // Its partner kOrbitMax is at 68, not next to it as with the speed and turn pairs.
    static constexpr uint32_t kOrbitMin = 48;
    static constexpr uint32_t kSpeedMin = 52;
    static constexpr uint32_t kSpeedMax = 56;
    // Degrees per second, as are the values of both turn curves, which are added to the drawn
    // rate.
    static constexpr uint32_t kTurnMin = 60;
    static constexpr uint32_t kTurnMax = 64;
    static constexpr uint32_t kOrbitMax = 68;
    static constexpr uint32_t kSpeedByDistance = 72;
    static constexpr uint32_t kSpeedByClosing = 76;
    // Three floats along the target's right, up and forward axes, ending at 92.
    static constexpr uint32_t kTargetOffset = 80;
    static constexpr uint32_t kNextPhaseDistance = 92;
    static constexpr uint32_t kTargetIsCamera = 96;
    static constexpr uint32_t kLowestHeight = 100;
    // Below this speed the shot ends as stalled, once it has flown longer than kfStallGrace.
    static constexpr uint32_t kStallSpeed = 104;
    static constexpr uint32_t kTurnByDistance = 108;
    static constexpr uint32_t kTurnByHeight = 112;
    // One past the last field, 112 + 4; passed along when Projectile counts a design's phases, so
    // it must grow with any field added at the end.
    static constexpr uint32_t kFieldsEnd = 116;

    static constexpr uint32_t kModeKeep = 0;
    static constexpr uint32_t kModeOrbit = 1;
    static constexpr uint32_t kModeFixed = 2;
    static constexpr uint32_t kModeHome = 3;
};

} // namespace ParamDescBlocks
