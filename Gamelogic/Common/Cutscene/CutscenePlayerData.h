// The field offsets of a cutscene player's argument record, shared by the
// player and the level data written for it.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte offsets into an argument record, for reading its fields by position instead of through a
// struct. The fields are four bytes apart: kArgLoadedActions sits at 12, kArgEndActions at 16, and
// so on up to kArgPrepareFlag at 104. CutscenePlayer inherits the struct, so its methods can use
// the names unqualified. A changed value makes the player read a different field of the same level
// data.
struct CutscenePlayerData {
    static constexpr size_t kArgLoadedActions = 12;
    static constexpr size_t kArgEndActions = 16;
    static constexpr size_t kArgStartActions = 20;
    static constexpr size_t kArgResource = 24;
    static constexpr size_t kArgLoadAtStart = 28;
    static constexpr size_t kArgKillAtEnd = 32;
    static constexpr size_t kArgHeroWord = 36;
    static constexpr size_t kArgCameraBlend = 40;
    static constexpr size_t kArgObjSettings = 44;
    static constexpr size_t kArgSkippable = 48;
    static constexpr size_t kArgMusic = 52;
    static constexpr size_t kArgReplay = 56;
    static constexpr size_t kArgOpening = 60;
    static constexpr size_t kArgClosing = 64;
    static constexpr size_t kArgNonBlocking = 68;
    static constexpr size_t kArgControllable = 72;
    static constexpr size_t kArgCameraObject = 76;
    static constexpr size_t kArgAllStoppedActions = 80;
    static constexpr size_t kArgSkipActions = 84;
    static constexpr size_t kArgRetainVO = 88;
    static constexpr size_t kArgKeepHeroBlend = 92;
    static constexpr size_t kArgPromptObject = 96;
    static constexpr size_t kArgPlayOption = 100;
    static constexpr size_t kArgPrepareFlag = 104;
    // The end of the record.
    static constexpr size_t kArgsEnd = kArgPrepareFlag + sizeof(uint32_t);
};
