// The second destroyer's names and record layout, shared by the boss and
// the level data written for it: the messages and actions it takes and
// sends, the fields of its argument record and of the records they point
// at.
#pragma once

#include <cstddef>
#include <cstdint>

// Gathers ids and byte offsets as compile-time constants and holds no state. The type tells the
// two kinds apart: uint32_t values are message, action and layer ids used as they are, while
// size_t values are byte distances and sizes within records. Argument offsets count from the start
// of the construction record, whereas the core, set and pair offsets count from the start of a
// single entry. Level data is written to these numbers, so changing one here also means changing
// that data.
struct Destroyer02MidData {
    // Messages.
    static constexpr uint32_t kMsgAnimEnd = 0;
    // The id before this one is 0, so zero is a real message and cannot stand for none.
    static constexpr uint32_t kMsgAnimEvent = 6;
    // Distinct from kMsgSentinelLaunched, which names a sentinel in a u32; neither id can replace
    // the other.
    static constexpr uint32_t kMsgSentinelLaunchedAtMe = 7;
    static constexpr uint32_t kMsgContact = 108; // ContactReport_MsgData
    static constexpr uint32_t kMsgIgnored119 = 119;
    static constexpr uint32_t kMsgIgnored127 = 127;
    static constexpr uint32_t kMsgRedirected = 144;
    // A different message from kMsgDeactivateObject despite the similar name, as the two values
    // differ.
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    static constexpr uint32_t kMsgDeactivateObject = 0x37C43AFE;
    static constexpr uint32_t kMsgStartFight = 0x48A944B0;
    // The trailing notes give the payload type. The id itself says nothing about size, so sender
    // and receiver must both keep to the note: reading a u32 from a u8 payload would take in three
    // bytes that are not part of it.
    static constexpr uint32_t kMsgSentinelDone = 0x5FE7BEA4;      // u32 sentinel
    static constexpr uint32_t kMsgSentinelDestroyed = 0xB206D01B; // u32 sentinel
    static constexpr uint32_t kMsgSentinelLaunched = 0xFB3C348F;  // u32 sentinel
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgMarkBank = 0x76BFF551;
    static constexpr uint32_t kMsgSpawnSentinel = 0x863669D0;
    static constexpr uint32_t kMsgPlaceSentinels = 0x90353664;
    static constexpr uint32_t kMsgIgnored9F86 = 0x9F861502;
    static constexpr uint32_t kMsgIgnored1C31 = 0x1C31E6D2;
    static constexpr uint32_t kMsgIgnored671E = 0x671EED09;
    // A note with out marks a question: the payload is storage for the answer. A sender should set
    // a start value first, so that a missing answer can be told from a real one.
    static constexpr uint32_t kMsgGetKind = 0xA27AB89B;      // u32 out
    static constexpr uint32_t kMsgGetReward = 0xB4507AB3;    // u32 out
    static constexpr uint32_t kMsgTentacleHalo = 0xBE0A9F03; // u8 on
    static constexpr uint32_t kMsgLauncherHalo = 0xC301621C; // u8 on
    static constexpr uint32_t kMsgCoreHalos = 0xF0AFC588;    // u8 on
    static constexpr uint32_t kMsgHit = 0xCC7564CB;
    static constexpr uint32_t kMsgUpdateCobraCam = 0xDEA97966;  // f32 dt
    static constexpr uint32_t kMsgUpdateCobraPose = 0xECC8DD22; // f32 dt
    static constexpr uint32_t kMsgCobraBones = 0x92BF27D6;
    static constexpr uint32_t kMsgReferenceBoneFrame = 0x7703B786;
    static constexpr uint32_t kMsgCorePullStep = 0xFCBA1C0D;
    // Sent by the boss.
    static constexpr uint32_t kMsgExplode = 0x6B36D297;
    static constexpr uint32_t kMsgRemoveSentinel = 0x4F9B9739;
    // One byte here but four for kMsgWeakSpotTargetable, so the same variable cannot serve as
    // payload for both.
    static constexpr uint32_t kMsgWeakSpotVulnerable = 0x239CBC23; // u8
    static constexpr uint32_t kMsgWeakSpotTargetable = 0x6CDED292; // u32
    static constexpr uint32_t kMsgWeakSpotReset = 0x28A8944B;
    static constexpr uint32_t kMsgHeroControls = 0x5C49FCF4; // u8
    static constexpr uint32_t kMsgHeroCutsceneDeath = 0x3F9A75C2;
    static constexpr uint32_t kMsgHeroDodgeWarning = 0xC5845BAA; // u32
    // Carries data both ways: the boss fills in an index and a no-cue value, then reads the cue
    // back from the same record once the send returns.
    static constexpr uint32_t kMsgHeroMashCue = 0x50140ACC;      // MashCue_MsgData
    // Sent both to start and to end the mash framing. The end is expressed by an identity frame in
    // the record, not by a second id.
    static constexpr uint32_t kMsgCameraMashFocus = 0x237E1C4E;  // MashFocus_MsgData
    static constexpr uint32_t kMsgRewardXP = 0x461C9F4B;         // Reward_MsgData
    static constexpr uint32_t kMsgRewardDone = 0xD27F3CE4;
    // To the sentinels.
    static constexpr uint32_t kMsgSentinelForcedAnim = 0xB94191CB; // SentinelAnim_MsgData
    static constexpr uint32_t kMsgSentinelEndForcedAnim = 0x6E0463DE;
    static constexpr uint32_t kMsgActivateEnemyCopy = 0x2F6114F8;

    // Actions.
    static constexpr uint32_t kActionConsumed = 0x5B3AFD74;
    static constexpr uint32_t kActionSelectWeakSpot = 0x64CC8683; // +12 object name
    // Counting from 1 means that the zero-based entry in the core array is one less: core number 3
    // is entry 2, which begins at 2 * 0x1C = 0x38.
    static constexpr uint32_t kActionCarryCore = 0xC75F85EC;      // +12 core number from 1
    static constexpr uint32_t kActionCutsceneHeroDeath = 0x70664773;
    static constexpr uint32_t kActionNotify = 0x71121811; // +12 notify value
    // Equals 0x0C, the offset at which the named fields of a core, an animation set and a pair
    // begin as well.
    static constexpr size_t kActionParameter = 12;

    // Construction arguments.
    static constexpr size_t kArgRespawnActivates = 0x14;
    static constexpr size_t kArgRegenRatio = 0x1C;
    // The one argument offset that is not a multiple of four, so an aligned 32-bit field cannot
    // start here.
    static constexpr size_t kArgBodyPartCount = 0x22;
    // The jump from 0x22 is one of several gaps. Offsets are absolute, so a gap is a stretch
    // without a name here, and later values must not be moved up to close it.
    static constexpr size_t kArgGhosts = 0x28;
    static constexpr size_t kArgFightStartActions = 0x2C;
    static constexpr size_t kArgPhase2EnterActions = 0x38;
    static constexpr size_t kArgPhase2ExitActions = 0x3C;
    static constexpr size_t kArgPhase3EnterActions = 0x40;
    static constexpr size_t kArgPhase3ExitActions = 0x44;
    static constexpr size_t kArgDeathActions = 0x48;
    static constexpr size_t kArgSentinelTemplate = 0x4C;
    static constexpr size_t kArgSentinelInterval = 0x50;
    static constexpr size_t kArgSentinelMax = 0x54;
    static constexpr size_t kArgStunDuration = 0x58;
    static constexpr size_t kArgTentacles = 0x60;
    static constexpr size_t kArgTentacleBone = 0x64;
    // Locates the cores within the argument record. The kCore offsets further down apply to a
    // single entry and must not be added to this value.
    static constexpr size_t kArgCores = 0x68;
    static constexpr size_t kArgActivationActions = 0x70;
    static constexpr size_t kArgDeactivationActions = 0x74;
    static constexpr size_t kArgPlacement = 0x78;
    static constexpr size_t kArgGrabEscapedActions = 0x7C;
    static constexpr size_t kArgLauncherEndActions = 0x80;
    static constexpr size_t kArgDodgeEnterActions = 0x84;
    static constexpr size_t kArgDodgeExitActions = 0x88;
    static constexpr size_t kArgMagneticSet = 0x90;
    static constexpr size_t kArgSweepRecoverySet = 0x98;
    static constexpr size_t kArgStunSet = 0x9C;
    static constexpr size_t kArgStunLoopSet = 0xA0;
    static constexpr size_t kArgStunRecoverySet = 0xA4;
    static constexpr size_t kArgIdleSet = 0xA8;
    static constexpr size_t kArgPhase3Camera = 0xD8;
    static constexpr size_t kArgLaserHitLimit = 0xDC;
    static constexpr size_t kArgMashLoopSet = 0xE4;
    static constexpr size_t kArgMashDuration = 0xE8;
    static constexpr size_t kArgReferenceBone = 0xEC;
    static constexpr size_t kArgAttachment = 0xF4;
    static constexpr size_t kArgAfterEscapeSet = 0xF8;
    static constexpr size_t kArgTentacleAttackSet = 0xFC;
    // The sweep directions are not in one fixed order: sets run left, right, centre; actions run
    // centre, left, right; objects run left, centre, right. An index worked out for one group
    // therefore picks the wrong direction in another, so use the names.
    static constexpr size_t kArgSweepLeftSet = 0x100;
    static constexpr size_t kArgSweepRightSet = 0x104;
    static constexpr size_t kArgSweepCentreSet = 0x108;
    static constexpr size_t kArgTentacleAttackActions = 0x10C;
    static constexpr size_t kArgStrikeBActions = 0x110;
    static constexpr size_t kArgMagneticActions = 0x114;
    static constexpr size_t kArgSweepCentreActions = 0x118;
    static constexpr size_t kArgSweepLeftActions = 0x11C;
    static constexpr size_t kArgSweepRightActions = 0x120;
    static constexpr size_t kArgSweepEndActions = 0x124;
    static constexpr size_t kArgStunActions = 0x128;
    static constexpr size_t kArgStunEndActions = 0x12C;
    static constexpr size_t kArgLauncherStartActions = 0x130;
    static constexpr size_t kArgCorePulledActions = 0x134;
    static constexpr size_t kArgNotify17Actions = 0x138;
    // These three run downwards in cores: the offset for c cores is 0x144 - 4 * c, so two cores
    // give 0x13C. The launcher actions at 0x2B0 and 0x2B4 run the other way, one core before two.
    static constexpr size_t kArgLauncherAnimTwoCores = 0x13C;
    static constexpr size_t kArgLauncherAnimOneCore = 0x140;
    static constexpr size_t kArgLauncherAnimNoCore = 0x144;
    static constexpr size_t kArgStunFirstActions = 0x148;
    static constexpr size_t kArgMashCueAnim = 0x14C;
    static constexpr size_t kArgLauncher = 0x150;
    static constexpr size_t kArgGrabEscapeSet = 0x154;
    static constexpr size_t kArgDodgedSet = 0x158;
    static constexpr size_t kArgLauncherBone = 0x15C;
    static constexpr size_t kArgCameraLookAtBone = 0x160;
    static constexpr size_t kArgMashEnterActions = 0x164;
    static constexpr size_t kArgMashExitActions = 0x168;
    static constexpr size_t kArgCobraEnterActions = 0x16C;
    static constexpr size_t kArgLaserEnterActions = 0x170;
    static constexpr size_t kArgCobraExitActions = 0x174;
    static constexpr size_t kArgFinalMagneticActions = 0x178;
    // B comes before A here, and the actions of the two strikes lie far apart, at 0x110 and 0x1C8.
    // Stepping from one strike to the other by a fixed distance does not work.
    static constexpr size_t kArgStrikeBCentre = 0x180;
    static constexpr size_t kArgStrikeACentre = 0x184;
    // This and the next constant say where a layer value is stored in the record, unlike
    // kObjectsLayer, which is the layer value itself.
    static constexpr size_t kArgBodyLayer = 0x190;
    static constexpr size_t kArgMashCueLayer = 0x194;
    static constexpr size_t kArgHelipad = 0x198;
    // The minimum sits directly before the maximum, so data written in the opposite order would
    // describe an inverted range.
    static constexpr size_t kArgCounterDelayMin = 0x19C;
    static constexpr size_t kArgCounterDelayMax = 0x1A0;
    static constexpr size_t kArgDodgeWindow = 0x1A4;
    static constexpr size_t kArgDodgeEndActions = 0x1A8;
    static constexpr size_t kArgCycleLength = 0x1AC;
    static constexpr size_t kArgPhase2FirstActions = 0x1B0;
    static constexpr size_t kArgSaveScientistEnterActions = 0x1BC;
    static constexpr size_t kArgSaveScientistExitActions = 0x1C0;
    static constexpr size_t kArgMashSecondActions = 0x1C4;
    static constexpr size_t kArgStrikeAActions = 0x1C8;
    static constexpr size_t kArgSweepHitActions = 0x1CC;
    static constexpr size_t kArgCounterAttackSet = 0x1D0;
    static constexpr size_t kArgPhase3FirstActions = 0x1E4;
    static constexpr size_t kArgSpawnPointA = 0x1E8;
    static constexpr size_t kArgSpawnPointB = 0x1EC;
    static constexpr size_t kArgSpawnAnim = 0x1F4;
    static constexpr size_t kArgSentinelsEnterActions = 0x1F8;
    static constexpr size_t kArgSentinelsExitActions = 0x1FC;
    static constexpr size_t kArgMagneticObjects = 0x200;
    static constexpr size_t kArgSweepLeftObjects = 0x204;
    static constexpr size_t kArgSweepCentreObjects = 0x208;
    static constexpr size_t kArgSweepRightObjects = 0x20C;
    static constexpr size_t kArgStrikeDamage = 0x214;
    static constexpr size_t kArgSweepDamage = 0x218;
    static constexpr size_t kArgIntroEnterActions = 0x21C;
    static constexpr size_t kArgIntroExitActions = 0x220;
    static constexpr size_t kArgHitHeroSet = 0x224;
    static constexpr size_t kArgWeakSpotHitActions = 0x22C;
    static constexpr size_t kArgLaserHitActions = 0x230;
    static constexpr size_t kArgMashStartSet = 0x234;
    static constexpr size_t kArgLaserBone = 0x238;
    static constexpr size_t kArgWeakSpotDestroyedActions = 0x23C;
    static constexpr size_t kArgMashWonSet = 0x240;
    static constexpr size_t kArgCobraFocus = 0x244;
    static constexpr size_t kArgPhase3Object = 0x248;
    static constexpr size_t kArgOutIdleAnim = 0x254;
    static constexpr size_t kArgWarningMarker = 0x258;
    static constexpr size_t kArgContactDamage = 0x264;
    static constexpr size_t kArgWarningEnterActions = 0x26C;
    static constexpr size_t kArgWarningExitActions = 0x270;
    static constexpr size_t kArgScreamAnim = 0x27C;
    static constexpr size_t kArgHurtAnim = 0x280;
    static constexpr size_t kArgPullBackAnim = 0x284;
    static constexpr size_t kArgCutscene = 0x288;
    static constexpr size_t kArgThirdBone = 0x294;
    static constexpr size_t kArgLastCoreActions = 0x298;
    static constexpr size_t kArgPhase1FinaleActions = 0x29C;
    static constexpr size_t kArgCobraSplines = 0x2A0;
    static constexpr size_t kArgLauncherOneCoreActions = 0x2B0;
    static constexpr size_t kArgLauncherTwoCoresActions = 0x2B4;
    // The highest argument offset named here. A record has to extend past 0x2BC for all of these
    // names to lie inside it; a four-byte field here ends at 0x2C0.
    static constexpr size_t kArgSweepMissedActions = 0x2BC;
    // Elements of the core array.
    static constexpr size_t kCoreObject = 0x0C;
    static constexpr size_t kCoreSocketParent = 0x10;
    static constexpr size_t kCoreSocketBone = 0x14;
    // Four bytes here end exactly at the entry size, 0x1C. Entry i has this field at i * 0x1C +
    // 0x18, so entry 2 has it at 0x38 + 0x18 = 0x50.
    static constexpr size_t kCoreDelivered = 0x18;
    // Sizes of the records the arguments reference.
    static constexpr size_t kCoreEntrySize = 0x1C;
    // Has to agree with the slots listed below: one body, five tentacles and three cores of four
    // bytes each, starting at 0x0C, give 0x0C + 9 * 4 = 0x30. A further slot would need a larger
    // size, or it would run into the next set.
    static constexpr size_t kAnimSetSize = 0x30;
    // Three four-byte fields from 0x0C: 0x0C + 3 * 4 = 0x18.
    static constexpr size_t kObjAnimPairSize = 0x18;

    // Animation layer of the tentacles, cores and other animated objects.
    static constexpr uint32_t kObjectsLayer = 0x5E26D394;

    // An animation set: the body, the five tentacles and the three cores.
    static constexpr size_t kAnimSetBody = 0x0C;
    // Tentacle t is at 0x10 + 4 * t, with t from 0 to 4. The last one is at 0x20; t = 5 would
    // already land on the first core.
    static constexpr size_t kAnimSetFirstTentacle = 0x10;
    // Core c is at 0x24 + 4 * c, so c = 2 gives 0x2C, the last slot before the set ends at 0x30.
    static constexpr size_t kAnimSetFirstCore = 0x24;
    // An object and the animation it plays.
    static constexpr size_t kPairObject = 0x0C;
    // In a set, 0x10 and 0x14 are the first two tentacles; in a pair they are the animation and
    // the cue. The offset alone does not show which record is being read, so the caller has to
    // know.
    static constexpr size_t kPairAnimation = 0x10;
    static constexpr size_t kPairCue = 0x14;
};
