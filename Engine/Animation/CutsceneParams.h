// The request records game code passes to the cutscene manager and the
// record of the messages a cutscene sends. Tag and size come first, as in
// every engine parameter record; the layouts are shared with game code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/Animation/CutsceneSoundtrackParams.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

using CutsceneHandle = uint32_t;
// Stands for no cutscene; a stop request starts out with it, while the skip and play-prepared
// requests give their handle no default.
constexpr CutsceneHandle kNoCutsceneHandle = 0xFFFFFFFFu;

struct CutsceneParams {
    uint32_t muiTag;
    // Bytes of the whole record, these eight included, as the defaults below show: 96 for a play
    // request whose sizeof is 96.
    uint32_t muiSize;
};

struct CutscenePlayParams {
    static constexpr uint32_t kTag = 0xE6F60000u;
    // Play flags: the clock follows the soundtrack; the soundtrack option
    // passed to the resource.
    static constexpr uint32_t kFlagSoundtrackClock = 0x1;
    static constexpr uint32_t kFlagSoundtrackOption = 0x10;
    static constexpr unsigned int kSoundtracks = 4;
    static constexpr unsigned int kMessages = 5;

    // The size is a literal, so it has to change together with the struct; the assertion on sizeof
    // at the end of the file catches a change to the layout alone.
    CutsceneParams mHeader{kTag, 96};
    ResourceHandle mhResource;
    // Has no default, unlike the header and the soundtrack entries, so the sender must set it.
    uint32_t muiPlayFlags;
    uint32_t muiUnused;
    GameObjHandle mhTarget;
    // Four entries of 12 bytes take offsets 24 to 71, which puts the count at 72 and the five
    // message numbers at 76 to 95. Entries left alone hold kNoEvent.
    CutsceneSoundtrackParams maSoundtracks[kSoundtracks];
    uint32_t muiSoundtrackCount;
    // Message numbers the engine does not act on.
    uint32_t mauiMessages[kMessages];
};

struct CutscenePlayPreparedParams {
    static constexpr uint32_t kTag = 0xE6F60001u;
    CutsceneParams mHeader{kTag, 16};
    CutsceneHandle mhCutscene;
    uint32_t muiCamera;
};

struct CutsceneSkipParams {
    static constexpr uint32_t kTag = 0xE6F60002u;
    CutsceneParams mHeader{kTag, 16};
    CutsceneHandle mhCutscene;
    float mfDelay;
};

struct CutsceneStopParams {
    static constexpr uint32_t kTag = 0xE6F60008u;
    CutsceneParams mHeader{kTag, 16};
    CutsceneHandle mhCutscene = kNoCutsceneHandle;
    uint8_t mucAtOnce = 0;
    // Fills the record up to its 16 bytes, zeroed so that no stray bytes are passed on.
    uint8_t maucPad[3] = {};
};

// Messages 130 (tag 0xE6F60003), 57, 58 and 80 (0xE6F60005, the first 16
// bytes), 22 and 148 (0xE6F60004).
struct Cutscene_MsgData {
    static constexpr uint32_t kTagPrepared = 0xE6F60003u;
    static constexpr uint32_t kTagEnd = 0xE6F60004u;
    static constexpr uint32_t kTagLoading = 0xE6F60005u;
    // Ends right after the cutscene handle: 8 bytes of header, 4 of resource and 4 of cutscene.
    // muiFlags starts at offset 16, so a receiver of the short form must not read it.
    static constexpr uint32_t kShortSize = 16;

    // No default here, because one struct serves three tags and two sizes; whoever fills it in has
    // to write both.
    CutsceneParams mHeader;
    ResourceHandle mhResource;
    CutsceneHandle mhCutscene;
    // Play flags (22, 148) or the receiver's reply (130: byte 0 asks for
    // an immediate start).
    uint32_t muiFlags;
    uint32_t muiUnused;
};

// Messages 116 and 117, sent when a cutscene object starts and stops: the
// receiver may edit how the object enters and leaves the cutscene.
struct CutSceneObjectStart_MsgData {
    static constexpr uint32_t kTag = 0xE6F60006u;
    // Each flag is a bit of its own, to be combined in muiFlags. The stop record reuses some
    // values with other meanings, such as 0x02 and 0x20, so the two sets must not be mixed.
    static constexpr uint32_t kFlagDetach = 0x01;
    static constexpr uint32_t kFlagAttach = 0x02;
    static constexpr uint32_t kFlagDriveRoot = 0x04;
    static constexpr uint32_t kFlagBlendPlacement = 0x08;
    static constexpr uint32_t kFlagTransition = 0x10;
    static constexpr uint32_t kFlagDrivenMarks = 0x20;

    CutsceneParams mHeader;
    ResourceHandle mhResource;
    CutsceneHandle mhCutscene;
    GameObjHandle mhObject;
    float mfTime;
    uint32_t muiFlags;
    float mafPosition[3];
    float mafRotation[9];
    GameObjHandle mhAttachTarget;
    uint32_t muiAttachBone;
    float mafDistances[2];
    uint8_t mucActivationState;
    // Keeps the float after the single state byte on a multiple of four: 92 + 1 + 3 = 96.
    uint8_t maucPad[3];
    float mfClipDistance;
    float mfPlacementBlendTime;
    float mfTransitionTime;
};

// Holds two placements, one for the end and one saved, each of 3 + 9 floats or 48 bytes: the first
// at offset 28, the second at 76, with the saved parent following at 124.
struct CutSceneObjectStop_MsgData {
    static constexpr uint32_t kTag = 0xE6F60007u;
    static constexpr uint32_t kFlagDetach = 0x01;
    static constexpr uint32_t kFlagReattach = 0x02;
    static constexpr uint32_t kFlagBlendEnd = 0x08;
    static constexpr uint32_t kFlagKeepDrivenMarks = 0x20;
    static constexpr uint32_t kFlagWasBlendingOut = 0x40;
    static constexpr uint32_t kFlagHoldLastFrame = 0x80;

    CutsceneParams mHeader;
    ResourceHandle mhResource;
    CutsceneHandle mhCutscene;
    GameObjHandle mhObject;
    float mfTime;
    uint32_t muiFlags;
    float mafEndPosition[3];
    float mafEndRotation[9];
    float mafSavedPosition[3];
    float mafSavedRotation[9];
    GameObjHandle mhSavedParent;
    uint32_t muiSavedParentBone;
    float mafDistances[2];
    uint8_t mucActivationState;
    uint8_t maucPad[3];
    float mfClipDistance;
    float mfEndBlendTime;
    float mfPoseBlendTime;
};

// These pin the sizes and offsets at compile time, so adding, moving or resizing a field stops the
// build rather than shifting what the other side reads.
static_assert(sizeof(CutscenePlayParams) == 96);
static_assert(offsetof(CutscenePlayParams, mhTarget) == 20);
static_assert(offsetof(CutscenePlayParams, maSoundtracks) == 24);
static_assert(offsetof(CutscenePlayParams, muiSoundtrackCount) == 72);
static_assert(sizeof(CutscenePlayPreparedParams) == 16);
static_assert(sizeof(CutsceneSkipParams) == 16);
static_assert(sizeof(CutsceneStopParams) == 16);
static_assert(offsetof(CutsceneStopParams, mucAtOnce) == 12);
static_assert(sizeof(Cutscene_MsgData) == 24);
static_assert(offsetof(Cutscene_MsgData, muiFlags) == 16);
static_assert(sizeof(CutSceneObjectStart_MsgData) == 108);
static_assert(offsetof(CutSceneObjectStart_MsgData, muiFlags) == 24);
static_assert(offsetof(CutSceneObjectStart_MsgData, mafPosition) == 28);
static_assert(offsetof(CutSceneObjectStart_MsgData, mafRotation) == 40);
static_assert(offsetof(CutSceneObjectStart_MsgData, mhAttachTarget) == 76);
static_assert(offsetof(CutSceneObjectStart_MsgData, mafDistances) == 84);
static_assert(offsetof(CutSceneObjectStart_MsgData, mucActivationState) == 92);
static_assert(offsetof(CutSceneObjectStart_MsgData, mfClipDistance) == 96);
static_assert(offsetof(CutSceneObjectStart_MsgData, mfTransitionTime) == 104);
static_assert(sizeof(CutSceneObjectStop_MsgData) == 156);
static_assert(offsetof(CutSceneObjectStop_MsgData, mafEndPosition) == 28);
static_assert(offsetof(CutSceneObjectStop_MsgData, mafSavedPosition) == 76);
static_assert(offsetof(CutSceneObjectStop_MsgData, mafSavedRotation) == 88);
static_assert(offsetof(CutSceneObjectStop_MsgData, mhSavedParent) == 124);
static_assert(offsetof(CutSceneObjectStop_MsgData, mafDistances) == 132);
static_assert(offsetof(CutSceneObjectStop_MsgData, mucActivationState) == 140);
static_assert(offsetof(CutSceneObjectStop_MsgData, mfClipDistance) == 144);
static_assert(offsetof(CutSceneObjectStop_MsgData, mfPoseBlendTime) == 152);
