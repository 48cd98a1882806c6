// The exo-suit boss's names and record layout, shared by the boss and the
// level data written for it: the messages and action it takes and sends,
// the level objects it looks up, its animation layers and table, its bones,
// its inputs and the fields of its argument record.
#pragma once

#include <cstddef>
#include <cstdint>

struct ExoDorrikData {
    // Messages handled.
    static constexpr uint32_t kMsgAnimEnd = 0;
    static constexpr uint32_t kMsgStartFight = 0x48A944B0;   // GameObjHandle of the Saurian
    static constexpr uint32_t kMsgSetNotify = 0x4D9C1AE5;    // GameObjHandle
    static constexpr uint32_t kMsgPhotoSubject = 0xB4507AB3; // u32 out
    // Bone edits posted to itself so they run after the frame's animation.
    static constexpr uint32_t kMsgPostTorsoTracking = 0xB859642D;
    static constexpr uint32_t kMsgPostArmsTracking = 0x81F972E3;
    static constexpr uint32_t kMsgPostRemoveArms = 0x3E901004;
    // Sent to the notified object when phase 4 is over.
    static constexpr uint32_t kMsgFightOver = 0x733E5BAF;
    // The level objects the boss looks up by name: the object handed to the
    // hero as a phase starts, the web-rush ghost, the two zones live in
    // phases 1 and 3, the body, projectile and unused templates.
    static constexpr uint32_t kHeroCameraObjectName = 0x77074BB1;
    static constexpr uint32_t kGhostName = 0x130B95B9;
    static constexpr uint32_t kZoneNames[2] = {0x4AC6A681, 0x7765DE27};
    static constexpr uint32_t kBodyName = 0x6ADF1613;
    static constexpr uint32_t kProjectileName = 0x898C1667;
    static constexpr uint32_t kUnusedTemplateName = 0xD69FBF68;
    // Places the boss at the origin and starts the fight with the Saurian named.
    static constexpr uint32_t kActionStart = 0x2FB474CC;

    // Animation cues: the boss's main layer and shooting layer, the phase-4
    // additive and linked layers on all four trees. The Saurian and the body
    // play on the fight's object layer, the hero on its hero layer.
    static constexpr uint32_t kBossLayer = 0x5D46D6C9;
    static constexpr uint32_t kShootLayer = 0x3BECA936;
    static constexpr uint32_t kPhase4AddLayer = 0xD3F58939;
    static constexpr uint32_t kPhase4LinkedLayer = 0xFF7431A9;
    static constexpr uint32_t kBodyAnimName = 0x2A0BBE87;
    static constexpr uint8_t kNoTransition = 0;
    static constexpr uint8_t kBlendTransition = 2;
    static constexpr float kBlendTime = 0.25f;

    // The attack button: phase-4 presses and the web-rush mash; the
    // finisher's button.
    static constexpr uint32_t kAttackInput = 79;
    static constexpr uint32_t kFinisherInput = 80;
    static constexpr uint32_t kInputMask = 0x80;

    static constexpr uint32_t kProjectileCount = 40;
    static constexpr uint32_t kAnimCount = 87;
    static constexpr uint32_t kArmCount = 4;
    static constexpr uint32_t kArmPairCount = 2;
    static constexpr uint32_t kPhase4AttackCount = 7;

    // Argument record: the phase values (arrays of 4-byte values indexed by
    // the difficulty) and the action lists.
    struct PhaseOffsets {
        size_t turnRate;
        size_t pauseAnim;
        size_t speedMin;
        size_t speedMax;
        size_t mashRate;
        size_t slowMashTime;
        size_t rounds;
        size_t shootMin;
        size_t shootMax;
    };
    static constexpr PhaseOffsets kPhase1Args{0x0C, 0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x28, 0x2C};
    static constexpr PhaseOffsets kPhase3Args{0x30, 0x34, 0x38, 0x3C, 0x48, 0x4C, 0x50, 0x40, 0x44};
    static constexpr size_t kArgActionsPhase1 = 0x54;
    static constexpr size_t kArgActionsWebRushPhase1 = 0x58;
    static constexpr size_t kArgActionsMashPhase1 = 0x60;
    static constexpr size_t kArgActionsShootPhase1 = 0x64;
    static constexpr size_t kArgActionsPausePhase1 = 0x68;
    static constexpr size_t kArgActionsSlowPhase1 = 0x6C;
    static constexpr size_t kArgActionsMissedPhase1 = 0x70;
    static constexpr size_t kArgActionsPhase3 = 0x74;
    static constexpr size_t kArgActionsWebRushPhase3 = 0x78;
    static constexpr size_t kArgActionsMashPhase3 = 0x80;
    static constexpr size_t kArgActionsShootPhase3 = 0x84;
    static constexpr size_t kArgActionsPausePhase3 = 0x88;
    static constexpr size_t kArgActionsSlowPhase3 = 0x8C;
    static constexpr size_t kArgActionsMissedPhase3 = 0x90;
    static constexpr size_t kArgActionsWonPhase3 = 0x94;
    static constexpr size_t kArgActionsWonPhase1 = 0x98;
    static constexpr size_t kArgActionsPhase4 = 0x9C;
    static constexpr size_t kArgActionsPhase4Attack = 0xA0;

    // Entries of the animation table.
    enum Anims_e : uint32_t {
        ANIM_TO_STANCE1 = 0,
        ANIM_STANCE1_LOOP = 1,
        ANIM_TO_STANCE0 = 2,
        ANIM_STANCE0_LOOP = 3,
        ANIM_WALK_BACKWARD = 4,
        ANIM_WALK_FORWARD = 5,
        ANIM_WALK_SIDE_NEG = 6,
        ANIM_WALK_SIDE_POS = 7,
        ANIM_TURN_SMALL_NEG = 8,
        ANIM_TURN_SMALL_POS = 9,
        ANIM_TURN_LARGE_NEG = 10,
        ANIM_TURN_LARGE_POS = 11,
        ANIM_SHOOT_LOOP = 12,
        ANIM_SHOOT_PAUSE = 13,
        ANIM_SAURIAN_IDLE = 14,
        ANIM_SAURIAN_FORWARD = 15,
        ANIM_SAURIAN_SIDE_POS = 16,
        ANIM_SAURIAN_SIDE_NEG = 17,
        ANIM_SAURIAN_BACKWARD = 18,
        ANIM_WEBRUSH_SET_A = 19,
        ANIM_WEBRUSH_SET_B = 37,
        ANIM_LINKED_HERO = 46,
        ANIM_LINKED_SAURIAN = 47,
        ANIM_LINKED_BOSS = 48,
        ANIM_ATTACK_FIRST = 55,
        ANIM_PHASE4_BASE = 83,
        ANIM_PHASE4_ADD = 84,
        ANIM_PHASE4_ADD_BOSS = 85,
        ANIM_PHASE4_ADD_BODY = 86,
    };
    // A web-rush set: for each step the hero's, the Saurian's and the boss's
    // entries in a row.
    enum WebRushSet_e : uint32_t {
        WEBRUSH_INTRO = 0,
        WEBRUSH_LOOP = 3,
        WEBRUSH_FINISHER = 6,
        WEBRUSH_WON = 9,
        WEBRUSH_SLOW = 12,
        WEBRUSH_MISSED = 15,
    };
    enum WebRushCharacter_e : uint32_t {
        WEBRUSH_HERO = 0,
        WEBRUSH_SAURIAN = 1,
        WEBRUSH_BOSS = 2,
    };
    enum WebRushResult_e : uint8_t {
        WEBRUSH_RESULT_WON = 0,
        WEBRUSH_RESULT_SLOW = 1,
        WEBRUSH_RESULT_MISSED = 2,
    };
    // An attack plays four entries: hero, Saurian, boss, body.
    static constexpr uint32_t kAttackEntryStride = 4;
    static constexpr uint32_t kAttackBossEntry = 2;
    static constexpr uint32_t skauiAnimNames[kAnimCount] = {
        0x199D51E0, 0xEEE0A7A6, 0xD1997100, 0xC37BAC1E, 0xC05ED683, 0xAA145AF3, 0x288103B9, 0x1DD87E08, 0x3A80B49A,
        0x8613598F, 0x6AAA3FFB, 0x6EF4FA40, 0xE2A87E85, 0xC04FF6D5, 0xCD3EBBB9, 0xFCD74E49, 0xAF0397AA, 0xA18E3F62,
        0x1E1FD799, 0x6A22244F, 0x8C94F02E, 0x954C8F6B, 0xE1A774BD, 0xECDCA014, 0xE9014951, 0x3B63CAF4, 0xE4C5683D,
        0x094DA47C, 0x122D1F43, 0x0CC9A5BC, 0x2EE2DF63, 0x2924CC9D, 0x78076833, 0x076FC8CD, 0x008ADC60, 0x0E2BBD05,
        0x1D73ACCC, 0x6A22244F, 0x8C94F02E, 0x954C8F6B, 0x2E6BCC2E, 0x0C931C38, 0xE12DEFD0, 0x9D499B01, 0x4B68BD6E,
        0x8555CC9B, 0xD8E76C63, 0xE643DBC6, 0x92C3B23E, 0x2924CC9D, 0x78076833, 0x076FC8CD, 0xF548B8CC, 0x45990E1E,
        0x610BDAD2, 0x5612763F, 0x3029D048, 0x61629F5D, 0xF037073E, 0x2D0CF4DC, 0x2154BA31, 0x548F290E, 0x86D23E03,
        0xB2D67742, 0x98AF61D9, 0xF104B900, 0x1DA1D4D7, 0xDB31F11A, 0x03AE6EC3, 0x3F5445A8, 0x6B184C79, 0x44EB7284,
        0xBA55B52B, 0x9ADFD5A6, 0xF06BA6AD, 0x3FF5F067, 0xAB28DF52, 0xAF3263F5, 0x868E9F90, 0xA02F73F9, 0x12D304BA,
        0x0AB9F3FB, 0x1DFD7544, 0xFFD6E7A1, 0xE50707B3, 0xF1744A89, 0x1E2C3779,
    };

    // Bones of the boss's skeleton.
    enum Bones_e : uint32_t {
        BONE_TORSO,
        BONE_REFERENCE,
        BONE_BASE_TRANSITION,
        BONE_ARM1,
        BONE_ARM2,
        BONE_ARM3,
        BONE_ARM4,
        BONE_MUZZLE1,
        BONE_MUZZLE2,
        BONE_MUZZLE3,
        BONE_MUZZLE4,
        BONE_MUZZLE5,
        BONE_MUZZLE6,
        BONE_MUZZLE7,
        BONE_SAURIAN_REFERENCE,
        BONE_UNUSED_A,
        BONE_UNUSED_B,
        BONE_COUNT,
    };
    static constexpr uint32_t skauiBoneNames[BONE_COUNT] = {
        0x0CAB987C, 0x0FEA0ACF, 0xE1B66EA4, 0xB7CE16E8, 0x4DC12B8B, 0x8115DE33, 0x7B1AE350, 0xD2024459, 0x4B0B15E3,
        0xC4BACA23, 0x5DB39B99, 0x9E302819, 0x073979A3, 0x8888A663, 0x0FEA0ACF, 0x1181F7D9, 0xC56136F1,
    };
    // The Saurian's and the body's main layer.
    static constexpr uint32_t kObjectLayer = 0x5E26D394;
};
