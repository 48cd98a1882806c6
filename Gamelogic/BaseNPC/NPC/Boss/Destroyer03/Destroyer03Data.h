// The third destroyer's names and record layout, shared by the boss and
// the level data written for it: the messages and actions it takes and
// sends, the fields of its argument record and the names it looks for.
#pragma once

#include <cstddef>
#include <cstdint>

// Gathers the raw numbers by which the boss and its data find each other: message and action ids,
// byte offsets into the argument record, and hashed names of objects, bones and animation layers.
// The fight code passes the offsets to its argument reader, which fetches an object, animation,
// bone or number from that place, and uses the ids to post, send and recognise messages. Nothing
// here checks a value against the data, so a changed id or offset compiles well and then misses
// its partner or reads a neighbouring field. Change one only together with the data that uses it.
struct Destroyer03Data {
    // Messages.
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgAnimEvent = 6;
    static constexpr uint32_t kMsgRedirected = 144;
    // EnterP1Dorrik sends this to the second fighter, with the handle of mhDorrik as its payload.
    static constexpr uint32_t kMsgStartFight = 0x48A944B0;
    static constexpr uint32_t kMsgLevelRespawn = 0x13E5F310;
    // Posted to the impact object when a volley ends or the combat state is left.
    static constexpr uint32_t kMsgDeActivate = 0xF5A9CE6C;
    static constexpr uint32_t kMsgDorrikAnimEnded = 0x1D3AA84A;
    static constexpr uint32_t kMsgIgnored7EA3 = 0x7EA38781;
    // The boss posts this to itself on entering the dodge warning, with 1 as the payload.
    static constexpr uint32_t kMsgMashHalo = 0x258523E6; // u8 on
    // The boss posts this to itself from UpdateP1Combat, once for each enemy it wants.
    static constexpr uint32_t kMsgSpawnEnemy = 0x3F050519;
    static constexpr uint32_t kMsgEnemyDone = 0x5FE7BEA4;      // enemy handle
    static constexpr uint32_t kMsgEnemyDestroyed = 0xB206D01B; // enemy handle
    static constexpr uint32_t kMsgActivate = 0x705598E1;
    static constexpr uint32_t kMsgPostRespawn = 0xAC9C2961;
    static constexpr uint32_t kMsgJumpToPhase2 = 0x733E5BAF;
    static constexpr uint32_t kMsgAddOverride = 0x91B8AAD3; // object handle
    static constexpr uint32_t kMsgGetReward = 0xB4507AB3;   // u32 out
    // Animation events.
    static constexpr uint32_t kEventLookAtBoneOn = 0xC2B6AE01;
    static constexpr uint32_t kEventLookAtBoneOff = 0xDF09B38E;
    // Sent by the boss.
    static constexpr uint32_t kMsgObject80 = 0xD2ADBFA2; // u8
    static constexpr uint32_t kMsgRemoveEnemy = 0x4F9B9739;
    static constexpr uint32_t kMsgActivateEnemyCopy = 0x2F6114F8;
    static constexpr uint32_t kMsgHeroPlace = 0xDE9BD958;        // BXMatrix4
    static constexpr uint32_t kMsgHeroAnimation = 0xE8D78311;    // resource
    // This message and the mash ones for fail, hurt and drop are posted with a zero as payload.
    static constexpr uint32_t kMsgHeroDodgeWarning = 0xC5845BAA; // u32
    static constexpr uint32_t kMsgHeroMashFail = 0xA57BC60D;     // u32
    static constexpr uint32_t kMsgHeroMashHurt = 0xA3E3C28F;     // u32
    static constexpr uint32_t kMsgHeroMashDrop = 0xF55E3C16;     // u32
    // The payload tells which mash ran out: 0 for kArgM1, 1 for kArgM2. The third mash does not
    // use this message.
    static constexpr uint32_t kMsgHeroMashTimeOut = 0xDDDEF9A4;  // u32
    static constexpr uint32_t kMsgHeroGameOver = 0x3F9A75C2;
    static constexpr uint32_t kMsgHeroCamera = 0x35DFB73A;       // camera handle
    static constexpr uint32_t kMsgHeroRideListener = 0x923FE945; // boss handle
    static constexpr uint32_t kMsgHeroRideEnd = 0xF0B031B7;      // boss handle
    static constexpr uint32_t kMsgHeroUp = 0x090E0640;           // BXVector3
    static constexpr uint32_t kMsgContextualGhosts = 0xFDC14BFD;
    static constexpr uint32_t kMsgMashStart = 0xE3A48A39;
    // Sent to the cutscene that plays alongside a mash, not to the mash object itself.
    static constexpr uint32_t kMsgMashArm = 0x943BD5CB;
    static constexpr uint32_t kMsgPlayCutscene = 0x9D9A1F70;
    static constexpr uint32_t kMsgStopCutscene = 0x4C5B6EE6;
    static constexpr uint32_t kMsgFighterBoss = 0x4D9C1AE5; // boss handle
    static constexpr uint32_t kMsgWallCrawl = 0x56E9C8CB;
    static constexpr uint32_t kMsgRewardXP = 0x461C9F4B;
    static constexpr uint32_t kMsgRewardDone = 0xD27F3CE4;

    // Actions (id = second word, parameter = fourth word).
    static constexpr uint32_t kActionConsumedA = 0xF96B03A3;
    static constexpr uint32_t kActionConsumedB = 0x640ED6D8;
    static constexpr uint32_t kActionMashDone = 0x13D29AE9;
    static constexpr uint32_t kActionMashFail = 0x40B8DD8C;
    static constexpr uint32_t kActionIntroSecond = 0xFE64A612;
    static constexpr uint32_t kActionCutsceneEnd = 0x9F34F192;
    static constexpr uint32_t kActionStageChangeA = 0x282622D9;
    static constexpr uint32_t kActionStageChangeB = 0x7AE766EF;
    // Wave 1 stands before wave 0 here, so the order of the lines does not give the wave number.
    static constexpr uint32_t kActionDorrikWave1 = 0x4BE293AA;
    static constexpr uint32_t kActionDorrikWave0 = 0x840AC777;
    static constexpr uint32_t kActionVolleyResetA = 0x8767DC4C;
    static constexpr uint32_t kActionVolleyResetB = 0xF3534D58;
    static constexpr uint32_t kActionDeactivateObject = 0x89F67564;
    static constexpr uint32_t kActionDodged = 0x990A8A84;
    static constexpr uint32_t kActionClearDodged = 0xE91C68AD;
    static constexpr uint32_t kActionActivateSelf = 0xC39FACB3;
    // Byte offset of the fourth 32-bit word: three words of 4 bytes come before it.
    static constexpr size_t kActionParameter = 12;

    // Construction arguments.
    static constexpr size_t kArgThirdFrame = 0x10;
    static constexpr size_t kArgSpawnFrame = 0x14;
    static constexpr size_t kArgReference = 0x18;
    static constexpr size_t kArgCameraInstance = 0x1C;
    static constexpr size_t kArgBossBone = 0x20;
    static constexpr size_t kArgGhosts = 0x24;
    static constexpr size_t kArgDorrik = 0x28;
    // Optional: PlayDorrikAnim plays nothing when the field holds no animation.
    static constexpr size_t kArgDorrikAnim = 0x2C;
    static constexpr size_t kArgIntroEnterActions = 0x30;
    static constexpr size_t kArgIntroExitActions = 0x34;
    static constexpr size_t kArgPhase1EnterActions = 0x38;
    static constexpr size_t kArgPhase1ExitActions = 0x3C;
    static constexpr size_t kArgPhase2EnterActions = 0x40;
    static constexpr size_t kArgPhase2ExitActions = 0x44;
    static constexpr size_t kArgKeepHeroCutscene = 0x48;
    static constexpr size_t kArgVent = 0x50;
    // Bone that carries mhDorrik after the second stage change; kArgBoneB is the one used on
    // entering phase 1.
    static constexpr size_t kArgBoneA = 0x58;
    static constexpr size_t kArgBoneB = 0x5C;
    static constexpr size_t kArgBoneC = 0x60;
    // Object that takes over mhDorrik as its child when the fight jumps to phase 2.
    static constexpr size_t kArgCarrier = 0x64;
    // The wave 1 field comes first here too, unlike the enemy counts and intervals further down.
    static constexpr size_t kArgResetWave1 = 0x68;
    static constexpr size_t kArgResetWave0 = 0x6C;
    static constexpr size_t kArgWallCrawl = 0x74;
    static constexpr size_t kArgLookAt = 0x78;
    static constexpr size_t kArgFightCamera = 0x7C;
    static constexpr size_t kArgObject80 = 0x80;
    static constexpr size_t kArgObject84 = 0x84;
    static constexpr size_t kArgCameraBone = 0x88;
    // The six cutscenes alternate with the three mashes: the end of C1 starts C2 with M1, winning
    // M1 plays C3, whose end starts C4 with M2, and winning M2 plays C5, whose end starts C6 with
    // M3.
    static constexpr size_t kArgC1 = 0x8C;
    static constexpr size_t kArgC2 = 0x90;
    static constexpr size_t kArgC3 = 0x94;
    static constexpr size_t kArgC4 = 0x98;
    static constexpr size_t kArgC5 = 0x9C;
    static constexpr size_t kArgC6 = 0xA0;
    // Cutscene whose end brings in the second fighter; the end of the next one starts combat wave
    // 1.
    static constexpr size_t kArgStageChangeA = 0xA8;
    static constexpr size_t kArgStageChangeB = 0xAC;
    static constexpr size_t kArgDeathActions = 0xB0;
    static constexpr size_t kArgGameOverActions = 0xB4;
    static constexpr size_t kArgRideAlong = 0xB8;
    static constexpr size_t kArgPlacedA = 0xBC;
    static constexpr size_t kArgPlacedB = 0xC0;
    static constexpr size_t kArgPlacedC = 0xC4;
    static constexpr size_t kArgM1 = 0xC8;
    static constexpr size_t kArgM2 = 0xCC;
    static constexpr size_t kArgM3 = 0xD0;
    // The switches are named by their offset. The first stage change turns D4 off and D8 on, the
    // second turns DC off and E0 on.
    static constexpr size_t kArgSwitchD4 = 0xD4;
    static constexpr size_t kArgSwitchD8 = 0xD8;
    static constexpr size_t kArgSwitchDC = 0xDC;
    static constexpr size_t kArgSwitchE0 = 0xE0;
    static constexpr size_t kArgSwitchE4 = 0xE4;
    static constexpr size_t kArgSwitchE8 = 0xE8;
    static constexpr size_t kArgIntroObject = 0xF0;
    // Read by difficulty: how long the dodge warning stays open, in the unit of the update step.
    static constexpr size_t kArgDodgeWindow = 0xF4;
    // Lower and upper bound of the random wait between the start of the second mash and the dodge
    // warning.
    static constexpr size_t kArgMashDelayMin = 0xF8;
    static constexpr size_t kArgMashDelayMax = 0xFC;
    static constexpr size_t kArgHeroAnimation = 0x12C;
    // Played when the third mash times out; its end leads to the game over state.
    static constexpr size_t kArgGameOverCutscene = 0x130;
    static constexpr size_t kArgDorrikActions = 0x134;
    // The path walked in phase 1; its length sets the two points where the boss turns round.
    static constexpr size_t kArgWalkSpline = 0x138;
    static constexpr size_t kArgWalkAnim = 0x13C;
    static constexpr size_t kArgUpperAnim = 0x140;
    // Optional, and played on the walk layer alone, so the upper layer keeps its own animation
    // during a turn.
    static constexpr size_t kArgTurnAnim = 0x144;
    static constexpr size_t kArgFighter = 0x154;
    // May be empty: without it the intro goes straight to the vent, and without kArgI2 straight to
    // phase 1.
    static constexpr size_t kArgI1 = 0x158;
    static constexpr size_t kArgI2 = 0x15C;
    static constexpr size_t kArgRegenRatio = 0x160;
    static constexpr size_t kArgEnemyTemplate = 0x168;
    // Read by difficulty, and a negative count is taken as 0; the intervals below are plain
    // numbers, the same for each difficulty.
    static constexpr size_t kArgEnemiesWave0 = 0x16C;
    static constexpr size_t kArgEnemiesWave1 = 0x170;
    static constexpr size_t kArgIntervalWave0 = 0x174;
    static constexpr size_t kArgIntervalWave1 = 0x178;
    static constexpr size_t kArgProjectileTemplate = 0x17C;
    static constexpr size_t kArgProjectileBone = 0x180;
    static constexpr size_t kArgImpact = 0x184;
    // Optional hit record for a finished volley; without it the hit is still posted with its
    // default values.
    static constexpr size_t kArgVolleyHit = 0x188;
    static constexpr size_t kArgVolleyHitActions = 0x18C;
    static constexpr size_t kArgListener = 0x190;
    static constexpr size_t kArgVelocityMask = 0x198;

    // Fixed names.
    static constexpr uint32_t kFighterName = 0x5430FFA8;
    // The two objects hung on the hero during the third mash, looked up by name again when they
    // are released.
    static constexpr uint32_t kGripA = 0xC0B2DB4A;
    static constexpr uint32_t kGripB = 0x04D0F095;
    // Bone above which the hero is put when the second intro cutscene ends.
    static constexpr uint32_t kSecondStageBone = 0xADE3C6C2;
    static constexpr uint32_t kWalkLayer = 0x0E51B604;
    static constexpr uint32_t kUpperLayer = 0x8F8837FC;
    static constexpr uint32_t kObjectsLayer = 0x5E26D394;
};
