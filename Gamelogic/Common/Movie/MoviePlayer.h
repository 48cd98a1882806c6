// The one object that plays full-motion movies for the game. Sequences of up
// to five movies are posted to it; it prepares and plays them one after
// another through the engine's movie service (optionally looping), raises the
// cinematic busy and HUD flags while one plays, tells the sequence's listener
// when each movie starts and ends, fires the sequence's designer lists, lets
// the player skip a cinematic and pauses movies with the game.
#pragma once

#include <cstdint>

#include "Engine/Movie/MovieHandle.h"
#include "Gamelogic/Common/Base/BaseLogic.h"
#include "Gamelogic/Common/Movie/BaseMovieSequence.h"

struct ActionContext;
struct BaseArgs;
struct MovieParams;

class MoviePlayer : public BaseLogic {
public:
    static constexpr uint32_t kMsgPlaySequence = 0xE3A69123;    // BaseMovieSequence
    static constexpr uint32_t kMsgSkipSequence = 0x0277A0FF;    // SkipSequence_MsgData
    static constexpr uint32_t kMsgPauseSequence = 0x65FF76D5;   // {u32 sequence id}
    static constexpr uint32_t kMsgUnpauseSequence = 0x6C49F8DC; // {u32 sequence id}
    static constexpr uint32_t kMsgCancelAll = 0xCBB943D1;
    static constexpr uint32_t kMsgRespawnPreparation = 0x2DE0D24C;
    static constexpr uint32_t kMsgGetPlayingHandle = 0x328B7D21; // MovieHandle* out
    static constexpr uint32_t kMsgMovieFinished = 14;            // MovieHandle
    static constexpr uint32_t kMsgMoviePrepared = 114;           // MovieHandle
    // To a sequence's listener.
    static constexpr uint32_t kMsgMovieStarted = 0xCFE58446; // MovieStarted_MsgData
    static constexpr uint32_t kMsgMovieEnded = 0xA958D992;   // MovieEnded_MsgData

    static constexpr uint32_t kActionPlayMovie = 0x0FBC624A;         // PlayMovieAction_Args
    static constexpr uint32_t kActionPrepareMovie = 0x4F7D13E4;      // PlayMovieAction_Args, held
    static constexpr uint32_t kActionPlayPreparedMovie = 0x47004AD0; // {u32 sequence id}
    static constexpr uint32_t kActionStopMovie = 0xEE5F5E84;         // {u32 sequence id}
    static constexpr uint32_t kActionSequenceOffset = 12;
    // Construction arguments: the name hashes of the two default audio events.
    static constexpr uint32_t kDefaultResource1Offset = 12;
    static constexpr uint32_t kDefaultResource2Offset = 16;

    static constexpr uint32_t kMaxEntries = 10;
    // A transition waits this long for a movie to be prepared.
    static constexpr float kMaxPreparationTime = 2.0f;
    // Timing handed to the service, by the player data's mode word.
    static constexpr float kTimingModeSet = 1.5f;
    static constexpr float kTimingModeClear = 7.5f;
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;
    static constexpr uint32_t kNoFlagKey = 0;
    static constexpr uint32_t kGroupMask = 0x4000;
    // The HUD-manager state shown while a movie plays.
    static constexpr uint32_t kHUDFlagMovie = 4;
    // A or START, read in the in-game context.
    static constexpr uint32_t kSkipInput = 6;
    static constexpr uint32_t kSkipInputContext = 1;
    static constexpr char kPathFormat[] = "video\\%s";

    enum EntryState_e : uint8_t {
        ENTRY_WAITING = 0,
        ENTRY_TO_START = 1,
        ENTRY_PREPARING = 2,
        ENTRY_PREPARED = 3,
        ENTRY_PLAYING = 4,
        ENTRY_PAUSED = 5,
        ENTRY_STOP_REQUESTED = 6,
        ENTRY_STOPPING = 7,
        ENTRY_FINISHED = 8,
        ENTRY_DONE = 9,
    };

    static constexpr uint8_t kFlagPausedOnRequest = 0x1;
    static constexpr uint8_t kFlagFirst = 0x2;
    static constexpr uint8_t kFlagLast = 0x4;
    static constexpr uint8_t kFlagLoop = 0x8;
    static constexpr uint8_t kFlagSkipped = 0x10;
    static constexpr uint8_t kFlagHold = 0x20;
    // The entry turned the cutscene music state on when it started.
    static constexpr uint8_t kFlagCutsceneMusic = 0x40;

    struct SkipSequence_MsgData {
        uint32_t muiSequenceId;
        uint8_t mucCancelRest;
    };
    struct MovieStarted_MsgData {
        uint32_t muiMovieId;
        float mfDuration;
        MovieHandle muiHandle;
    };
    struct MovieEnded_MsgData {
        uint32_t muiMovieId;
        uint8_t mucSkipped;
    };

    // The record of PLAYMOVIE and PREPAREMOVIE (name hashes: 0 names none).
    struct PlayMovieAction_Args {
        BaseArgs mHeader;
        uint32_t muiName; // the sequence's id
        uint8_t mucTransition;
        uint8_t mucLoop;
        uint16_t muiUnused;
        float mfFadeTime;
        uint32_t muiTargetTexture; // type 4
        uint32_t muiAudioEvent1;   // type 34
        uint32_t muiAudioEvent2;
        uint32_t muiString;
        GLArgBlockArray<GLActionArgs> mStartActions;
        GLArgBlockArray<GLActionArgs> mEndActions;
        GLArgBlockArray<BaseArgs> mObjects; // {header, u32 name}
        GLArgBlockArray<BaseArgs> mMovies;  // {header, char name[80]}
    };
    static constexpr uint32_t kObjectNameOffset = 12;
    static constexpr uint32_t kMovieNameOffset = 12;

    struct MovieData {
        Movie mMovie;
        uint8_t mucState = ENTRY_WAITING;
        MovieHandle muiHandle = kInvalidMovieHandle;
        uint32_t muiSequenceId = kNoId;
        uint32_t muiNextId = kNoId;
        GameObjHandle mhOwner = kNoGameObjHandle;
        const GLArgBlockArray<GLActionArgs>* mpStartActions = nullptr;
        const GLArgBlockArray<GLActionArgs>* mpEndActions = nullptr;
        GameObjHandle mhListener = kNoGameObjHandle;
        uint32_t muiSoundResource = BaseMovieSequence::kNone;
        uint8_t mucFlags = 0;
    };

    explicit MoviePlayer(const BaseArgs* args);
    ~MoviePlayer() override;

    void Init() override;
    uint32_t HandleMessage(uint32_t id, void* data) override;
    uint32_t HandleAction(const ActionContext* context) override;

    // Each posts its request to the movie player.
    static void PlaySequence(const BaseMovieSequence& sequence);
    static void SkipSequence(unsigned int sequenceId, bool cancelRest);
    static void PauseSequence(unsigned int sequenceId);
    static void UnpauseSequence(unsigned int sequenceId);

    // The HUD's string with the name hash; none without one.
    static uint32_t FindString(uint32_t name);

    uint32_t GetEntryCount() const { return muiEntryCount; }
    const MovieData& GetEntry(uint32_t index) const;

private:
    enum State_e : uint32_t {
        STATE_ACTIVE = 0,
        STATE_PAUSED = 1,
        STATE_COUNT = 2,
    };

    void EnterActive(uint32_t previous);
    void UpdateActive(float dt);
    void EnterPaused(uint32_t previous);
    void UpdatePaused(float dt);

    void HandlePlaySequence(const BaseMovieSequence& sequence, uint32_t size);
    void HandleSkipSequence(const SkipSequence_MsgData& skip);
    void PauseEntries(uint32_t sequenceId);
    void UnpauseEntries(uint32_t sequenceId);
    // Loop off and no next for every entry; playing ones are stopped, the
    // others finished when finishOthers.
    void StopAll(bool finishOthers);
    void SetStateByHandle(MovieHandle handle, EntryState_e state);
    void PlayPrepared(uint32_t sequenceId);
    void PlayMovieAction(const ActionContext& context, bool hold);
    void BuildActionMovie(const PlayMovieAction_Args& action, uint32_t index, const char* name, Movie& movie) const;
    void StartTransition(float fadeTime);
    void EndTransition();
    void HideHeroCamera();
    void StopSequence(uint32_t sequenceId);
    uint32_t DefaultResource(uint32_t offset) const;

    void PrepareOrPlayMovie(MovieData& entry);
    void FillMovieParams(const MovieData& entry, MovieParams& params) const;
    void FinishEntry(MovieData& entry);
    void NotifyMovieStarted(MovieData& entry);
    void SkipOnInput();
    void RemoveDoneEntries();
    void FireActions(const MovieData& entry, const GLArgBlockArray<GLActionArgs>* list) const;
    void ReleaseFlags();
    int32_t FindById(uint32_t movieId) const;
    bool HasSequence(uint32_t sequenceId) const;
    static bool IsGamePaused();
    static void Post(uint32_t id, const void* data, uint32_t size);

    MovieData maEntries[kMaxEntries];
    uint32_t muiEntryCount = 0;
    bool mbTransition = false;
    unsigned int muiTransitionPauseFlag = kNoFlagKey;
    uint32_t muiHeroCameraMask = 0;
    float mfPreparationTime = 0.0f;
    uint32_t muiDefaultResource1 = Movie::kNone;
    uint32_t muiDefaultResource2 = Movie::kNone;
    unsigned int muiHUDFlag = kNoFlagKey;
    unsigned int muiBusyFlag = kNoFlagKey;
};

BaseObject* GLInstanciateMoviePlayer(const BaseArgs* args, uint32_t* first, uint32_t* second);
