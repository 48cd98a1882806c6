// Shows the subtitle of a playing sound or movie: the text manager sends
// message 59 when a sound or movie with a subtitle starts; the manager then
// shows its sub-strings one after the other, each from its start time until
// its end time passes on the sound's (or movie's) clock, with the speaker's
// name in front when the text starts with a "//name//" header (carried on to
// the following sub-strings of the same text).
#pragma once

#include <cstdint>

#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Movie/MovieHandle.h"
#include "Engine/Package/StringHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/HUD/HUD.h"

struct BaseArgs;

class SubtitleManager : public BaseLogic {
public:
    static constexpr uint32_t kRootWindow = 0xA21B0DED;
    static constexpr uint32_t kSoundWindow = 0x6832BA4C;
    static constexpr uint32_t kMovieWindow = 0xB47BA344;
    static constexpr uint32_t kSpeakerTable = 0xEDB437FB;
    static constexpr uint32_t kMovieObject = 0xCB953528;

    static constexpr uint32_t kMsgShow = 59;               // HUDSubtitleMsgData
    static constexpr uint32_t kMsgSetVisible = 0x2C592774; // u8 ("SETVISIBLE")
    static constexpr uint32_t kMsgStop = 0x82ECFF7A;
    static constexpr uint32_t kMsgPauseAware = 0xBEA2F4C2;     // u8
    static constexpr uint32_t kMsgVisibilityLock = 0xEC679636; // u8
    // To the movie object: the handle of its playing movie (MovieHandle out).
    static constexpr uint32_t kMsgGetPlayingMovie = 0x328B7D21;

    // A sub-string's text is at most this long; the built text too.
    static constexpr uint32_t kMaxTextChars = 1024;
    static constexpr uint32_t kTextUnits = kMaxTextChars + 1;
    static constexpr uint32_t kNoSpeaker = 0xFFFFFFFFu;
    static constexpr uint32_t kFlagMovie = 0x1;

    // The speaker table: a block array of entries, each an 8-bit name (NUL
    // padded) and the string handle of its localized name.
    static constexpr uint32_t kTableEntries = 12;
    static constexpr uint32_t kEntryName = 12;
    static constexpr uint32_t kEntryNameBytes = 32;
    static constexpr uint32_t kEntryLocalizedName = kEntryName + kEntryNameBytes;

    enum State_e : uint32_t {
        STATE_INACTIVE = 0,
        STATE_NEXT_STRING = 1,
        STATE_ACTIVE = 2,
        STATE_COUNT = 3,
    };

    explicit SubtitleManager(const BaseArgs* args);

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;

    // The text of the sub-string with its speaker's name in front, into out
    // (kTextUnits characters); the length written.
    uint32_t ExtractHeader(StringHandle string, uint32_t index, char16_t* out);

    uint32_t GetSubStringIndex() const { return muiSubStringIndex; }
    float GetStart() const { return mfStart; }
    float GetEnd() const { return mfEnd; }
    float GetTimeOffset() const { return mfTimeOffset; }

private:
    void Show(const void* payload);
    bool IsGamePaused() const;
    bool IsMovie() const { return (muiFlags & kFlagMovie) != 0; }
    float CurrentTime();
    // The text of a sub-string, or of a whole string, through window.
    uint32_t ReadSubString(const HUD& window, StringHandle string, uint32_t index, char16_t* out) const;
    uint32_t ReadString(const HUD& window, StringHandle string, char16_t* out) const;
    uint32_t FindSpeaker(const char16_t* name, uint32_t length) const;
    StringHandle SpeakerName(uint32_t speaker) const;
    const HUD& TextWindow() const { return IsMovie() ? mMovieWindow : mSoundWindow; }

    void EnterInactive(uint32_t previous);
    void EnterNextString(uint32_t previous);
    void EnterActive(uint32_t previous);
    void UpdateActive(float step);

    HUD mRoot;
    HUD mSoundWindow;
    HUD mMovieWindow;
    float mfTime = 0.0f;
    uint32_t muiFlags = 0;
    AudioHandle mhAudio = kInvalidAudioHandle;
    float mfDuration = 0.0f;
    AudioHandle mhPreviousAudio = kInvalidAudioHandle;
    float mfPreviousDuration = 0.0f;
    float mfTimeOffset = 0.0f;
    float mfStart = 0.0f;
    float mfEnd = 0.0f;
    StringHandle mhString = 0xFFFFFFFFu;
    uint32_t muiSubStringIndex = 0;
    uint32_t muiSubStringCount = 0;
    StringHandle mhHeaderString = 0xFFFFFFFFu;
    uint32_t muiHeaderSpeaker = kNoSpeaker;
    const BaseArgs* mpSpeakerTable = nullptr;
    uint8_t mbPauseAware = 0;
    uint8_t mbVisibilityLocked = 0;
    MovieHandle mhMovie = kInvalidMovieHandle;
    GameObjHandle mhSelf = kNoGameObjHandle;
};

BaseObject* GLInstanciateSubtitleManager(const BaseArgs* args, uint32_t* first, uint32_t* second);
