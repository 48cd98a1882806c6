// The prototype boss's names and record layout, shared by the boss and the
// level data written for it: its part and bone counts, the fields of its
// argument record and nested records, the messages and actions it takes,
// its animation cue layers and the bones it reads.
#pragma once

#include <cstddef>
#include <cstdint>

// Holds compile-time constants and no per-object state. The Args offsets go to readers such as
// ReadField, FireActions and PlayBodyAnim, which take the value from the boss's argument record;
// the nested records have offsets of their own, counted from their own start. Message, action, cue
// and bone identifiers are plain 32-bit numbers used as they stand. The leg table ties bones,
// neighbours and hip angles together by leg index. Level data is laid out to match, so an offset
// or identifier can't be changed here alone.
struct ProtoBossData {
    static constexpr uint32_t kMaxWeakspots = 4;
    static constexpr uint32_t kMaxTurbines = 6;
    // Sizes the leg table and the turbine parent table, so both are indexed by leg. The missile
    // launch also compares the robot's active count with it: 6 leads to a taunt afterwards, 5 goes
    // straight back to idle.
    static constexpr uint32_t kLegCount = 6;
    static constexpr uint32_t kHeadBoneCount = 6;
    static constexpr uint32_t kSkeletonBoneCount = 38;

    // Construction arguments.
    struct Args {
        // Offsets are bytes from the start of the record, and the named fields sit on 4-byte
        // steps. Some steps have no name: kLaserSettings is at 0x18 and kEngineSound at 0x20,
        // which leaves 0x1c unnamed. Don't take such a gap for free space.
        static constexpr size_t kLandActions = 0x0c;
        static constexpr size_t kLiftActions = 0x10;
        static constexpr size_t kMissileSettings = 0x14;
        static constexpr size_t kLaserSettings = 0x18;
        static constexpr size_t kEngineSound = 0x20;
        static constexpr size_t kIdleAnim = 0x2c;
        static constexpr size_t kMovementSound = 0x30;
        static constexpr size_t kActivateActions = 0x34;
        static constexpr size_t kDeactivateActions = 0x38;
        static constexpr size_t kMissilesLaunchedActions = 0x3c;
        static constexpr size_t kLaserLaunchActions = 0x40;
        static constexpr size_t kIntroEndActions = 0x44;
        static constexpr size_t kTauntAnim = 0x48;
        static constexpr size_t kFightStartActions = 0x4c;
        static constexpr size_t kStruggleAnim = 0x64;
        static constexpr size_t kRobotSettings = 0x68;
        static constexpr size_t kFightObject = 0x78;
        static constexpr size_t kNearHeroLandActions = 0x7c;
        static constexpr size_t kRegenRatio = 0x80;
        static constexpr size_t kRepulseSettings = 0x88;
        static constexpr size_t kValidity1 = 0x8c;
        static constexpr size_t kValidity2 = 0x90;
        static constexpr size_t kExplosionEndActions = 0x94;
        static constexpr size_t kCryAnim = 0x98;
        static constexpr size_t kTauntActions = 0x9c;
        static constexpr size_t kCryActions = 0xa0;
        static constexpr size_t kSelfActivate = 0xa4;
        static constexpr size_t kGhostSettings = 0xa8;
        static constexpr size_t kMegaLaserSettings = 0xac;
        static constexpr size_t kTurbines = 0xb4;
        static constexpr size_t kPhase1Actions = 0xb8;
        static constexpr size_t kPhase2Actions = 0xbc;
        static constexpr size_t kPhase3Actions = 0xc0;
        static constexpr size_t kPhase4Actions = 0xc4;
        static constexpr size_t kPhase5Actions = 0xc8;
        static constexpr size_t kWarning1Anim = 0xcc;
        static constexpr size_t kWarning2Anim = 0xd4;
        static constexpr size_t kAimAnim = 0xdc;
        static constexpr size_t kAimReturnAnim = 0xe0;
        // Read as a 32-bit name. The value kNoName, or a name that finds no object, makes the
        // intro ask for phase 1 at once instead of playing a cutscene.
        static constexpr size_t kIntroCutscene = 0xe4;
        static constexpr size_t kExplosionActions = 0xe8;
        static constexpr size_t kPhaseSettings = 0xec;
        static constexpr size_t kWeakspots = 0xf0;
        static constexpr size_t kTransitionAnim = 0xf4;
        // Takes the place of kIdleAnim in phases 4 and 5: both phase entries start it, and
        // EnterIdle picks it when the action layer returns to idle during them.
        static constexpr size_t kLateIdleAnim = 0xfc;
        static constexpr size_t kScrapeStartActions = 0x104;
        static constexpr size_t kScrapeStopActions = 0x108;
        static constexpr size_t kEyeGroup1OpenActions = 0x10c;
        static constexpr size_t kEyeGroup1CloseActions = 0x110;
        static constexpr size_t kEyeGroup2OpenActions = 0x114;
        static constexpr size_t kEyeGroup2CloseActions = 0x118;
        static constexpr size_t kPodGiver = 0x11c;
        static constexpr size_t kWeakspotOpenActions = 0x120;
        static constexpr size_t kWeakspotCloseActions = 0x124;
        static constexpr size_t kWeakspotDestroyedActions = 0x128;
        static constexpr size_t kHeadLimits = 0x12c;
        // The last field starts at 0x12c and takes 4 bytes, which gives 0x130, or 304 bytes. A
        // field added at the end has to raise this by its own size.
        static constexpr size_t kSize = 0x130;
        // Sound block.
        static constexpr size_t kSoundBone = 0x0c;
        // These offsets overlap those of the main record (0x10 is also kLiftActions) because they
        // count from the start of the sound block. Used on the boss's own record, one would read
        // an unrelated field.
        static constexpr size_t kSoundStart = 0x10;
        static constexpr size_t kSoundStop = 0x14;
        static constexpr size_t kSoundParameter = 0x18;
        // Missile settings: the pod handed to the hero.
        static constexpr size_t kMissilePod = 0x10;
    };

    // The offsets start over at 0x0c for this record, and kSize is the last offset plus 4 bytes:
    // 0x30 + 4 = 0x34, or 52.
    struct WeakspotArgs {
        static constexpr size_t kObject = 0x0c;
        static constexpr size_t kAttached = 0x10;
        static constexpr size_t kMaterial = 0x14;
        static constexpr size_t kOpenMatAnim = 0x18;
        static constexpr size_t kFollowUpMatAnim = 0x1c;
        static constexpr size_t kCloseMatAnim = 0x20;
        static constexpr size_t kBrokenGeometry = 0x24;
        static constexpr size_t kAppearAnim = 0x28;
        static constexpr size_t kOpenAnim = 0x2c;
        static constexpr size_t kCloseAnim = 0x30;
        static constexpr uint32_t kSize = 0x34;
    };

    // Weapon rules for a phase, read as floats through PhaseSetting. The laser and the mega-laser
    // have a cool-down and a distance window; missiles have a cool-down and no window, so the
    // hero's distance doesn't hold them back.
    struct PhaseSettingsArgs {
        static constexpr size_t kLaserCooldown = 0x0c;
        static constexpr size_t kMegaLaserCooldown = 0x10;
        static constexpr size_t kMissileCooldown = 0x14;
        static constexpr size_t kLaserMinDistance = 0x18;
        static constexpr size_t kLaserMaxDistance = 0x1c;
        static constexpr size_t kMegaLaserMinDistance = 0x20;
        static constexpr size_t kMegaLaserMaxDistance = 0x24;
        static constexpr uint32_t kSize = 0x28;
    };

    struct HeadLimitArgs {
        static constexpr size_t kYawLimit = 0x0c;
        static constexpr size_t kYawSpeedLimit = 0x10;
        static constexpr size_t kYawAccelerationLimit = 0x14;
        static constexpr uint32_t kSize = 0x18;
    };

    // Messages.
    static constexpr uint32_t kMsgAnimEnd = 0;
    // Message numbers come in two ranges: small ones up to 131 and large 32-bit ones. They share
    // one number space, so a new message must differ from both sets.
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kMsgMaterialAnimEnd = 35;
    static constexpr uint32_t kMsgPhysicPreUpdate = 100;
    static constexpr uint32_t kMsgPhysicContact = 101;
    static constexpr uint32_t kMsgPhysicPostUpdate = 102;
    static constexpr uint32_t kMsgDamper = 105;
    static constexpr uint32_t kMsgPhysicFinalUpdate = 109;
    static constexpr uint32_t kMsgIgnored131 = 131;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgDestroyWeakspot = 0x44F52907;
    static constexpr uint32_t kMsgStartFight = 0x48A944B0;
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgDeathTransition = 0x7EA38781;
    static constexpr uint32_t kMsgFollowUpMatAnim = 0x81F816FC;
    static constexpr uint32_t kMsgUpdateAfterAnim = 0x9215B40B;
    static constexpr uint32_t kMsgGetNearestActiveTurbinePos = 0xA265C525;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgGetPhotoSubject = 0xB4507AB3;
    static constexpr uint32_t kMsgReturnToFrontScreen = 0xF4CBE542;
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgTurbineState = 0x6CDED292;
    static constexpr uint32_t kMsgTurbineArmed = 0x28A8944B;
    static constexpr uint32_t kMsgTurbineDestroyed = 0x4B54BD53;
    static constexpr uint32_t kMsgSelf1 = 0xC9B55CA3;
    static constexpr uint32_t kMsgSelf2 = 0xCDC76F2D;
    static constexpr uint32_t kPhotoSubject = 30;

    // Actions.
    static constexpr uint32_t kActTurbineHit = 0x07162E72;
    // Actions are numbered apart from messages: kActActivate and kMsgActivate share a word but not
    // a value, so one can't stand in for the other.
    static constexpr uint32_t kActActivate = 0xC39FACB3;
    static constexpr uint32_t kActPostSelf1 = 0x83EEBD5B;
    static constexpr uint32_t kActDestroy = 0x8C855919;
    static constexpr uint32_t kActHeroOnBack = 0x91AACF72;
    static constexpr uint32_t kActRobotSettings = 0xAFD5E5CB;
    static constexpr uint32_t kActHeadLimits = 0xE28D6DBC;
    static constexpr uint32_t kActArmTurbines = 0xE2F8C951;
    static constexpr uint32_t kActGivePod = 0xEA108329;
    static constexpr uint32_t kActStopStruggle = 0xFD382256;
    static constexpr uint32_t kActAttach = 0x402C481D;
    static constexpr uint32_t kActSkipToPhase = 0x43D79066;
    static constexpr uint32_t kActPhaseSettings = 0x524C9DDE;
    static constexpr uint32_t kActLegFollow = 0x6D086ED7;
    static constexpr uint32_t kActPostSelf2 = 0x1ED3F168;
    static constexpr uint32_t kActIntroEnd = 0x32B64518;
    static constexpr uint32_t kActPassOn = 0x3BC56527;
    static constexpr uint32_t kActHeroOffBack = 0x3F170829;

    // Cue layers.
    static constexpr uint32_t kCueBody = 0x9EFAC54E;
    static constexpr uint32_t kCueStruggle = 0xCD3790BE;
    static constexpr uint32_t kCueAim = 0x70A1F9DD;
    static constexpr uint32_t kCueWarning1 = 0xF4959665;
    static constexpr uint32_t kCueWarning2 = 0x32AB8D2B;
    static constexpr uint32_t kCueTransition = 0x8463EDCD;
    static constexpr uint32_t kCueWeakspotAppear = 0x704A890A;
    static constexpr uint32_t kCueWeakspotOpen = 0x074DB99C;

    // Bones.
    static constexpr uint32_t kHeadBoneName = 0x0FEA0ACF;
    static constexpr uint32_t kBodyBoneName = 0x8F3FE551;
    // The same value opens skaHeadBoneNames, so a change to this bone has to be made in both
    // places.
    static constexpr uint32_t kWebRushBoneName = 0xDB4B1B95;
    static constexpr uint32_t skaHeadBoneNames[kHeadBoneCount] = {0xDB4B1B95, 0x4475D9E7, 0xDD7C885D,
                                                                  0xAA7BB8CB, 0x341F2D68, 0xA710E6BB};

    struct LegBones {
        uint32_t muiHip;
        uint32_t mauiChain[4];
        // One bit per leg index: bit n set means leg n is a neighbour. The 0x06 on leg 0 has bits
        // 1 and 2 set, so its neighbours are legs 1 and 2.
        uint32_t muiNeighbourMask;
        float mafHipAngles[3];
    };
    // The neighbour masks agree in both directions and form one ring, 0-1-3-5-4-2 and back to 0,
    // so changing one mask means changing its partner's too. The second hip angle follows the same
    // ring: even legs take -150, -90 and -30, odd legs the mirrored 150, 90 and 30, which puts the
    // six legs 60 degrees apart around the full circle.
    static constexpr LegBones skaLegBones[kLegCount] = {
        {0x091A9B28, {0x67825687, 0xFAB25A11, 0x1AD22D5F, 0x9BB1B58C}, 0x06, {-20.0f, -150.0f, 0.0f}},
        {0xF315A64B, {0x9D8D6BE4, 0x00BD6772, 0xE0DD103C, 0x61BE88EF}, 0x09, {-20.0f, 150.0f, 0.0f}},
        {0x8E8287E7, {0xE01A4A48, 0x7D2A46DE, 0x9D4A3190, 0x1C29A943}, 0x11, {-20.0f, -90.0f, 0.0f}},
        {0x748DBA84, {0x1A15772B, 0x87257BBD, 0x67450CF3, 0xE6269420}, 0x22, {-20.0f, 90.0f, 0.0f}},
        {0x6D765E2C, {0x03EE9383, 0x9EDE9F15, 0x7EBEE85B, 0xFFDD7088}, 0x24, {-20.0f, -30.0f, 0.0f}},
        {0x9779634F, {0xF9E1AEE0, 0x64D1A276, 0x84B1D538, 0x05D24DEB}, 0x18, {-20.0f, 30.0f, 0.0f}},
    };
    // The leg under each turbine, by the turbine's parent bone.
    static constexpr uint32_t skaTurbineParentBones[kLegCount] = {0x0B31BDD6, 0xF13E80B5, 0x8CA9A119,
                                                                  0x76A69C7A, 0x6F5D78D2, 0x955245B1};
};
