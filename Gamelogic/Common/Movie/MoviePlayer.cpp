/*
 * Plays queued sequences of movies through the movie service, one entry per movie in a fixed
 * array. The static helpers and the designer actions post messages to the registered player;
 * HandlePlaySequence checks a record and turns its movies into entries linked by id. UpdateActive
 * then carries an entry from its start through preparing and playing to finished, while messages
 * from outside report prepared and finished handles. FinishEntry starts the linked successor or
 * ends the transition, and RemoveDoneEntries compacts the array last. The pause, HUD and busy keys
 * are shared by all entries.
 */
#include "Gamelogic/Common/Movie/MoviePlayer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GELanguages.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Movie/MovieParams.h"
#include "Gamelogic/Common/Audio/Music/MusicManager.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/HUDTransitionScreenData.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/Managers.h"
#include "Gamelogic/Common/Util/MovieAPIStandIn.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOn = 1;
constexpr unsigned int kNeverPackagePaused = 0;
// The transition screen stays up until the player fades it out.
constexpr float kTransitionHeld = std::numeric_limits<float>::max();

// The movie service's sound languages: French (the engine's second French
// included), Italian, German and Spanish have their own; the rest English.
constexpr uint32_t kLanguageSecondFrench = 15;

uint8_t MovieLanguage(uint32_t language)
{
    switch (language) {
    case LANGUAGE_FRENCH:
    case kLanguageSecondFrench:
        return LANGUAGE_FRENCH;
    case LANGUAGE_ITALIAN:
    case LANGUAGE_GERMAN:
    case LANGUAGE_SPANISH:
        return static_cast<uint8_t>(language);
    default:
        return LANGUAGE_ENGLISH;
    }
}

} // namespace

void Movie::SetName(const char* name)
{
    // The terminator has to fit too: 79 characters are copied as 80 bytes, while 80 characters
    // leave the name empty.
    const size_t length = std::strlen(name);
    if (length >= kNameSize) {
        mszName[0] = '\0';
        return;
    }
    std::memcpy(mszName, name, length + 1);
}

BaseObject* GLInstanciateMoviePlayer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<MoviePlayer>(args, first, second);
}

// The two states split the work: the active step advances entries, the paused step waits, and
// their enter functions resume or pause the movies at the switch. Registering with Managers is
// what lets Post find this object.
MoviePlayer::MoviePlayer(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&MoviePlayer::UpdateActive),
               static_cast<TransitionFn>(&MoviePlayer::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_PAUSED, static_cast<StepFn>(&MoviePlayer::UpdatePaused),
               static_cast<TransitionFn>(&MoviePlayer::EnterPaused), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    Managers::Register(Managers::MANAGER_MOVIEPLAYER, GLAPIGameObj::GetGameObj(kSelf, nullptr));
    gpAPIGameObj->Activate(kSelf, nullptr, kActivateOn);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kNeverPackagePaused);
    SetNextState(STATE_ACTIVE, kExecutingSlot);
}

MoviePlayer::~MoviePlayer()
{
    Managers::Unregister(Managers::MANAGER_MOVIEPLAYER, GLAPIGameObj::GetGameObj(kSelf, nullptr));
    // Destruction gives back the flags and movie handles directly, without going through
    // FinishEntry, so no ended messages are posted and no end actions fire.
    ReleaseFlags();
    if (muiTransitionPauseFlag != kNoFlagKey)
        GameStateManager::RemovePauseFlag(muiTransitionPauseFlag);
    for (uint32_t i = 0; i < muiEntryCount; ++i)
        if (maEntries[i].muiHandle != kInvalidMovieHandle)
            MovieAPIStandIn::ReleaseMovieHandle(maEntries[i].muiHandle);
    muiEntryCount = 0;
}

void MoviePlayer::Init()
{
    muiDefaultResource1 = DefaultResource(kDefaultResource1Offset);
    muiDefaultResource2 = DefaultResource(kDefaultResource2Offset);
}

uint32_t MoviePlayer::DefaultResource(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    // The word is read only when the argument record reaches that far. Every failure, a lookup
    // that finds nothing included, becomes Movie::kNone, the value for no resource.
    if (args == nullptr || !args->Covers(offset, sizeof(uint32_t)) || gpAPIResource == nullptr)
        return Movie::kNone;
    const ResourceHandle found =
        gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, args->ReadField<uint32_t>(offset, 0));
    return found != kNoResourceHandle ? found : Movie::kNone;
}

const MoviePlayer::MovieData& MoviePlayer::GetEntry(uint32_t index) const
{
    BU_ASSERT(index < muiEntryCount, "movie entry past the list");
    return maEntries[index];
}

// --- Static helpers ------------------------------------------------------------

void MoviePlayer::Post(uint32_t id, const void* data, uint32_t size)
{
    // Without the logic service the request is dropped silently; callers get no result back.
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(Managers::smManagers[Managers::MANAGER_MOVIEPLAYER], nullptr, id, data, size,
                                ENGINE_STATE_CURRENT_PHASE);
}

void MoviePlayer::PlaySequence(const BaseMovieSequence& sequence)
{
    // Only the head and the used movies travel; a count past the array is
    // sent as the head alone so that the player refuses it.
    const uint32_t count = sequence.muiCount <= BaseMovieSequence::kMaxMovies ? sequence.muiCount : 0;
    // The length sent follows the used movies: two of them make the head plus 2 * 144 = 288 bytes.
    Post(kMsgPlaySequence, &sequence, BaseMovieSequence::SizeFor(count));
}

void MoviePlayer::SkipSequence(unsigned int sequenceId, bool cancelRest)
{
    const SkipSequence_MsgData skip{sequenceId, static_cast<uint8_t>(cancelRest)};
    Post(kMsgSkipSequence, &skip, sizeof(skip));
}

void MoviePlayer::PauseSequence(unsigned int sequenceId)
{
    Post(kMsgPauseSequence, &sequenceId, sizeof(sequenceId));
}

void MoviePlayer::UnpauseSequence(unsigned int sequenceId)
{
    Post(kMsgUnpauseSequence, &sequenceId, sizeof(sequenceId));
}

// --- Messages ----------------------------------------------------------------------

uint32_t MoviePlayer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPlaySequence: {
        // The size word is checked against the record's own count; a record
        // shorter than its head is refused by that check too.
        const auto* sequence = static_cast<const BaseMovieSequence*>(data);
        HandlePlaySequence(*sequence, sequence->muiSize);
        return 1;
    }
    case kMsgSkipSequence:
        HandleSkipSequence(*static_cast<const SkipSequence_MsgData*>(data));
        return 1;
    case kMsgPauseSequence:
        PauseEntries(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgUnpauseSequence:
        UnpauseEntries(*static_cast<const uint32_t*>(data));
        return 1;
    // Cancelling finishes the waiting entries as well; the respawn message below stops playing
    // movies and merely unlinks the others.
    case kMsgCancelAll:
        StopAll(true);
        return 1;
    case kMsgRespawnPreparation:
        StopAll(false);
        return 1;
    // The data is a pointer to the caller's handle pointer. The first playing entry is reported,
    // and with none playing the caller's value stays untouched, so it must be set beforehand.
    case kMsgGetPlayingHandle:
        for (uint32_t i = 0; i < muiEntryCount; ++i) {
            if (maEntries[i].mucState == ENTRY_PLAYING) {
                **static_cast<MovieHandle**>(data) = maEntries[i].muiHandle;
                break;
            }
        }
        return 1;
    case kMsgMovieFinished:
        SetStateByHandle(*static_cast<const MovieHandle*>(data), ENTRY_FINISHED);
        return 1;
    case kMsgMoviePrepared:
        SetStateByHandle(*static_cast<const MovieHandle*>(data), ENTRY_PREPARED);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t MoviePlayer::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return BaseLogic::HandleAction(context);
    const uint32_t sequenceId = context->mpAction->ReadField<uint32_t>(kActionSequenceOffset, kNoId);
    switch (context->mpAction->muiTypeId) {
    case kActionPlayMovie:
    // Both actions build the same sequence; preparing differs only in the hold mark, which keeps
    // the movie waiting until the play-prepared action clears it.
    case kActionPrepareMovie:
        PlayMovieAction(*context, context->mpAction->muiTypeId == kActionPrepareMovie);
        return 1;
    case kActionPlayPreparedMovie:
        PlayPrepared(sequenceId);
        return 1;
    case kActionStopMovie:
        StopSequence(sequenceId);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

uint32_t MoviePlayer::FindString(uint32_t name)
{
    StringHandle handle = Movie::kNone;
    // Zero means that no string was asked for. The result is kNone in that case and also when the
    // HUD or the string is absent.
    if (name == 0 || gpHUDMgrPtr == nullptr || !gpHUDMgrPtr->FindString(name, handle))
        return Movie::kNone;
    return handle;
}

// The action's record comes from package data: it is read only where it lies
// inside its size, and at most five movies and eight objects are taken.
void MoviePlayer::PlayMovieAction(const ActionContext& context, bool hold)
{
    const BaseArgs& record = *context.mpAction;
    if (!record.Covers(0, sizeof(PlayMovieAction_Args)))
        return;
    const auto& action = reinterpret_cast<const PlayMovieAction_Args&>(record);
    if (action.mucTransition != 0)
        StartTransition(action.mfFadeTime);
    const uint32_t count = std::min<uint32_t>(action.mMovies.GetCount(record), BaseMovieSequence::kMaxMovies);
    if (count == 0)
        return;
    BaseMovieSequence sequence;
    sequence.muiCount = count;
    sequence.muiSize = BaseMovieSequence::SizeFor(count);
    sequence.muiId = action.muiName;
    // A zero name hash selects no texture, and that choice goes on to decide three things: the
    // display mode, the cutscene music and whether input may skip the movie.
    sequence.muiSoundResource = action.muiTargetTexture != 0
                                    ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, action.muiTargetTexture)
                                    : BaseMovieSequence::kNone;
    sequence.mhOwner = context.mhSender;
    // These are pointers into the action's own record, not copies. The entries keep them until the
    // sequence ends, so the record has to stay in memory that long.
    sequence.mpStartActions = &action.mStartActions;
    sequence.mpEndActions = &action.mEndActions;
    sequence.mucLoop = action.mucLoop;
    sequence.mucHold = hold ? 1 : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const BaseArgs* entry = action.mMovies.Get(record, i);
        const char* name = entry != nullptr && entry->Covers(kMovieNameOffset, Movie::kNameSize)
                               ? reinterpret_cast<const char*>(entry) + kMovieNameOffset
                               : "";
        BuildActionMovie(action, i, name, sequence[i]);
    }
    PlaySequence(sequence);
}

void MoviePlayer::BuildActionMovie(const PlayMovieAction_Args& action, uint32_t index, const char* name,
                                   Movie& movie) const
{
    const BaseArgs& record = action.mHeader;
    // Ids count up from the action's name: 1000 with three movies gives 1000, 1001 and 1002. The
    // first movie therefore shares its number with the sequence, which is harmless because the two
    // are looked up separately.
    movie.muiId = action.muiName + index;
    // The name field may fill its 80 bytes without a terminator. The bounded length test turns
    // such a name into an empty one before SetName runs an unbounded strlen on it.
    movie.SetName(strnlen(name, Movie::kNameSize) < Movie::kNameSize ? name : "");
    movie.mfTiming = PlayerData::smPlayerInfo.muiModeWord != 0 ? kTimingModeSet : kTimingModeClear;
    if (action.muiAudioEvent1 != 0)
        movie.muiResource1 = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, action.muiAudioEvent1);
    if (action.muiAudioEvent2 != 0)
        movie.muiResource2 = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, action.muiAudioEvent2);
    const uint32_t objects = std::min<uint32_t>(action.mObjects.GetCount(record), Movie::kMaxObjects);
    movie.muiObjectCount = 0;
    // Unreadable entries are skipped without leaving a gap: if the second of three fails, the
    // first and third land in slots 0 and 1 and the count is 2.
    for (uint32_t i = 0; i < objects; ++i) {
        const BaseArgs* object = action.mObjects.Get(record, i);
        if (object == nullptr || !object->Covers(kObjectNameOffset, sizeof(uint32_t)))
            continue;
        const uint32_t objectName = object->ReadField<uint32_t>(kObjectNameOffset, 0);
        movie.mahObjects[movie.muiObjectCount++] = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, objectName);
    }
    movie.muiString = FindString(action.muiString);
}

// The game pauses behind a transition screen and the hero's camera stops
// drawing until the movie shows.
void MoviePlayer::StartTransition(float fadeTime)
{
    mbTransition = true;
    // One key is kept however many transitions start before the end, so EndTransition has a single
    // flag to remove. IsGamePaused does not look at PAUSEFLAG_MOVIE2; otherwise this pause would
    // halt the player itself.
    if (muiTransitionPauseFlag == kNoFlagKey)
        muiTransitionPauseFlag = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MOVIE2);
    HUDTransitionScreenData transition;
    transition.mfInTime = fadeTime;
    transition.mfHoldTime = kTransitionHeld;
    transition.mfOutTime = fadeTime;
    transition.mhRequester = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    gpAPILogic->SendMessage(HUDManager::smHudData[HUDManager::kEntryTransitionScreen].object, nullptr,
                            HUDManager::kMsgAddTransitionScreen, &transition);
    HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, true, true);
    HideHeroCamera();
}

// Keeps the camera's mask for the end of the transition.
void MoviePlayer::HideHeroCamera()
{
    const GameObjHandle camera = PlayerData::smPlayerInfo.mahCameras[0];
    if (camera == kNoGameObjHandle || gpAPICamera == nullptr)
        return;
    // The camera can be hidden twice, here and again when the movie starts. The second read gives
    // 0, and saving that would make EndTransition restore a blank mask; with a mask of 5 the saved
    // value stays 5.
    const uint32_t mask = gpAPICamera->GetRenderCamMask(camera, nullptr);
    if (mask != 0)
        muiHeroCameraMask = mask;
    gpAPICamera->SetRenderCamMask(camera, nullptr, 0);
}

// Undoes StartTransition: it lifts the pause, takes the screen away and gives the hero's camera
// its saved mask. FinishEntry calls it when no further movie follows, UpdateActive when preparing
// takes too long.
void MoviePlayer::EndTransition()
{
    if (muiTransitionPauseFlag != kNoFlagKey)
        GameStateManager::RemovePauseFlag(muiTransitionPauseFlag);
    muiTransitionPauseFlag = kNoFlagKey;
    HUDManager::ShowHUDElement(HUDManager::kEntryTransitionScreen, false, true);
    const GameObjHandle camera = PlayerData::smPlayerInfo.mahCameras[0];
    if (camera != kNoGameObjHandle && gpAPICamera != nullptr)
        gpAPICamera->SetRenderCamMask(camera, nullptr, muiHeroCameraMask);
    mbTransition = false;
}

// A held sequence starts once prepared.
void MoviePlayer::PlayPrepared(uint32_t sequenceId)
{
    // Clearing the mark is all that is needed. An entry already prepared is started by the next
    // active step, and one still preparing starts once its prepared message has arrived.
    for (uint32_t i = 0; i < muiEntryCount; ++i)
        if (maEntries[i].muiSequenceId == sequenceId)
            maEntries[i].mucFlags &= static_cast<uint8_t>(~kFlagHold);
}

// The movie playing ends; nothing more of the sequence plays.
void MoviePlayer::StopSequence(uint32_t sequenceId)
{
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        MovieData& entry = maEntries[i];
        if (entry.muiSequenceId != sequenceId)
            continue;
        // The link and the loop mark go first, so that FinishEntry finds no successor and does not
        // queue the entry again.
        entry.muiNextId = kNoId;
        entry.mucFlags &= static_cast<uint8_t>(~kFlagLoop);
        // A playing entry keeps its state until kMsgMovieFinished arrives for its handle. The
        // others go straight to finished, so FinishEntry still posts their ended messages and
        // fires the end actions of the last one.
        if (entry.mucState == ENTRY_PLAYING && entry.muiHandle != kInvalidMovieHandle)
            MovieAPIStandIn::StopMovie(entry.muiHandle);
        else if (entry.mucState != ENTRY_DONE)
            entry.mucState = ENTRY_FINISHED;
    }
}

int32_t MoviePlayer::FindById(uint32_t movieId) const
{
    for (uint32_t i = 0; i < muiEntryCount; ++i)
        if (maEntries[i].mMovie.muiId == movieId)
            return static_cast<int32_t>(i);
    return -1;
}

bool MoviePlayer::HasSequence(uint32_t sequenceId) const
{
    for (uint32_t i = 0; i < muiEntryCount; ++i)
        if (maEntries[i].muiSequenceId == sequenceId)
            return true;
    return false;
}

// A posted record is outside input: its count must match its size word and
// fit the free entries; names are forced to end and object counts clamped.
void MoviePlayer::HandlePlaySequence(const BaseMovieSequence& sequence, uint32_t size)
{
    // All checks come before the first entry is written, so a refused sequence leaves nothing
    // behind. The count is compared with the free entries by subtraction; with one free entry, a
    // sequence of two is refused as a whole.
    const uint32_t count = sequence.muiCount;
    if (count == 0 || count > BaseMovieSequence::kMaxMovies || count > kMaxEntries - muiEntryCount)
        return;
    if (size != BaseMovieSequence::SizeFor(count) || HasSequence(sequence.muiId))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        // Movies are linked by id and FindById returns the first match, so an id repeated in the
        // list or within the record would lead to the wrong entry.
        if (FindById(sequence[i].muiId) >= 0)
            return;
        for (uint32_t j = 0; j < i; ++j)
            if (sequence[j].muiId == sequence[i].muiId)
                return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        MovieData& entry = maEntries[muiEntryCount++];
        // Slots are reused after removals, so the entry is reset before its flags are added with
        // |=.
        entry = MovieData{};
        entry.mMovie = sequence[i];
        entry.mMovie.mszName[Movie::kNameSize - 1] = '\0';
        if (entry.mMovie.muiObjectCount > Movie::kMaxObjects)
            entry.mMovie.muiObjectCount = Movie::kMaxObjects;
        // Only the first movie may start by itself; the rest wait until FinishEntry of the one
        // before wakes them.
        entry.mucState = i == 0 ? ENTRY_TO_START : ENTRY_WAITING;
        entry.muiSequenceId = sequence.muiId;
        entry.mhListener = sequence.mhListener;
        entry.muiSoundResource = sequence.muiSoundResource;
        entry.mhOwner = sequence.mhOwner;
        entry.mpStartActions = sequence.mpStartActions;
        entry.mpEndActions = sequence.mpEndActions;
        if (sequence.mucLoop != 0)
            entry.mucFlags |= kFlagLoop;
        if (sequence.mucHold != 0)
            entry.mucFlags |= kFlagHold;
        if (i == 0)
            entry.mucFlags |= kFlagFirst;
        if (i + 1 == count)
            entry.mucFlags |= kFlagLast;
        // Movies A, B and C link A to B and B to C; C links to nothing, or back to A when the
        // sequence loops. A single looping movie links to itself, a case FinishEntry treats apart.
        if (i + 1 < count)
            entry.muiNextId = sequence[i + 1].muiId;
        else
            entry.muiNextId = sequence.mucLoop != 0 ? sequence[0].muiId : kNoId;
    }
}

void MoviePlayer::HandleSkipSequence(const SkipSequence_MsgData& skip)
{
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        MovieData& entry = maEntries[i];
        if (entry.muiSequenceId != skip.muiSequenceId)
            continue;
        // The service is not called here: UpdateActive sees the request, stops the movie and waits
        // for its finished message. Unless the rest is cancelled, the link stays and FinishEntry
        // goes on to the next movie.
        if (entry.mucState == ENTRY_PLAYING || entry.mucState == ENTRY_PREPARING)
            entry.mucState = ENTRY_STOP_REQUESTED;
        else if (skip.mucCancelRest != 0)
            entry.mucState = ENTRY_DONE;
        entry.mucFlags |= kFlagSkipped;
        if (skip.mucCancelRest != 0)
            entry.muiNextId = kNoId;
    }
}

void MoviePlayer::PauseEntries(uint32_t sequenceId)
{
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        MovieData& entry = maEntries[i];
        if (entry.muiSequenceId != sequenceId || entry.mucState != ENTRY_PLAYING ||
            (entry.mucFlags & kFlagPausedOnRequest) != 0)
            continue;
        entry.mucState = ENTRY_PAUSED;
        // The flag tells this pause from the one EnterPaused makes: EnterActive resumes entries
        // without it, while one carrying it waits for UnpauseEntries.
        entry.mucFlags |= kFlagPausedOnRequest;
        MovieAPIStandIn::PauseMovie(entry.muiHandle);
    }
}

void MoviePlayer::UnpauseEntries(uint32_t sequenceId)
{
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        MovieData& entry = maEntries[i];
        if (entry.muiSequenceId != sequenceId || (entry.mucFlags & kFlagPausedOnRequest) == 0)
            continue;
        entry.mucFlags &= static_cast<uint8_t>(~kFlagPausedOnRequest);
        entry.mucState = ENTRY_PLAYING;
        MovieAPIStandIn::UnPauseMovie(entry.muiHandle);
    }
}

// Unlinks every entry, so nothing follows what is playing. With finishOthers set, entries that are
// not playing are also sent through FinishEntry; without it they keep their state.
void MoviePlayer::StopAll(bool finishOthers)
{
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        MovieData& entry = maEntries[i];
        entry.mucFlags &= static_cast<uint8_t>(~kFlagLoop);
        entry.muiNextId = kNoId;
        if (entry.mucState == ENTRY_PLAYING)
            MovieAPIStandIn::StopMovie(entry.muiHandle);
        else if (finishOthers && entry.mucState != ENTRY_DONE)
            entry.mucState = ENTRY_FINISHED;
    }
}

void MoviePlayer::SetStateByHandle(MovieHandle handle, EntryState_e state)
{
    // Entries without a movie hold the invalid handle themselves, so looking it up would change an
    // unrelated entry.
    if (handle == kInvalidMovieHandle)
        return;
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        if (maEntries[i].muiHandle == handle && maEntries[i].mucState != ENTRY_DONE) {
            maEntries[i].mucState = state;
            return;
        }
    }
}

// --- Playing ------------------------------------------------------------------------

// The engine's record is built by meaning: the player loops sequences itself,
// so the service never gets its loop flag, and the entry's and the movie's
// own flags stay here.
void MoviePlayer::FillMovieParams(const MovieData& entry, MovieParams& params) const
{
    params.mhRequester = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    params.mucSoundOption = MovieLanguage(gpAPIEngine != nullptr ? gpAPIEngine->GetActiveLanguage() : 0);
    params.muiFlags = 0;
    params.mhTextureResource = entry.muiSoundResource;
    if (entry.muiSoundResource != BaseMovieSequence::kNone)
        params.mucDisplayMode = MovieParams::kDisplayIntoTexture;
    params.mfUnused = entry.mMovie.mfTiming;
    params.mhSubtitleString = entry.mMovie.muiString;
    // A movie's own audio events win; the player's defaults, read from its arguments in Init, fill
    // in for a missing one.
    params.mhBackgroundAudioEvent =
        entry.mMovie.muiResource1 != Movie::kNone ? entry.mMovie.muiResource1 : muiDefaultResource1;
    params.mhSoundtrackAudioEvent =
        entry.mMovie.muiResource2 != Movie::kNone ? entry.mMovie.muiResource2 : muiDefaultResource2;
}

void MoviePlayer::PrepareOrPlayMovie(MovieData& entry)
{
    // A looping entry still has its handle from the last pass and uses it again. When no handle
    // can be had, the state stays ENTRY_TO_START and the next active step tries again.
    if (entry.muiHandle == kInvalidMovieHandle) {
        entry.muiHandle = MovieAPIStandIn::GetNewMovieHandle();
        if (entry.muiHandle == kInvalidMovieHandle)
            return;
    }
    MovieParams params;
    FillMovieParams(entry, params);
    // A movie given as a resource plays at once, so its start is announced here; one given by name
    // has to be prepared first and is announced from UpdateActive.
    if (entry.mMovie.muiMovieResource != Movie::kNone) {
        MovieAPIStandIn::PlayMovieFromResource(entry.muiHandle, entry.mMovie.muiMovieResource, params);
        entry.mucState = ENTRY_PLAYING;
        NotifyMovieStarted(entry);
        return;
    }
    std::snprintf(params.mszName, sizeof(params.mszName), kPathFormat, entry.mMovie.mszName);
    MovieAPIStandIn::PrepareMovie(entry.muiHandle, params);
    entry.mucState = ENTRY_PREPARING;
    mfPreparationTime = 0.0f;
}

void MoviePlayer::NotifyMovieStarted(MovieData& entry)
{
    // The HUD and busy keys belong to the player, not to an entry, so they are taken only when not
    // already held.
    if (muiHUDFlag == kNoFlagKey)
        muiHUDFlag = GameStateManager::AddHUDManagerFlag(kHUDFlagMovie);
    if (muiBusyFlag == kNoFlagKey)
        muiBusyFlag = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_MOVIE);
    const MovieStarted_MsgData started{entry.mMovie.muiId, MovieAPIStandIn::GetMovieDuration(entry.muiHandle),
                                       entry.muiHandle};
    gpAPILogic->PostMessage(entry.mhListener, nullptr, kMsgMovieStarted, &started, sizeof(started),
                            ENGINE_STATE_CURRENT_PHASE);
    // The first mark is not cleared afterwards, so in a looping sequence the start actions fire
    // again on each pass.
    if ((entry.mucFlags & kFlagFirst) != 0)
        FireActions(entry, entry.mpStartActions);
    // A cinematic (no target texture) plays under the cutscene music state.
    if (entry.muiSoundResource == BaseMovieSequence::kNone && (entry.mucFlags & kFlagCutsceneMusic) == 0) {
        MusicManager::EnableMusic(MusicManager::smuiCutsceneState);
        entry.mucFlags |= kFlagCutsceneMusic;
    }
    if (mbTransition)
        HideHeroCamera();
}

void MoviePlayer::FinishEntry(MovieData& entry)
{
    // The successor is woken before anything is released. Only when there is none does the
    // transition end, so the screen and the pause also cover the gaps between movies.
    const int32_t next = entry.muiNextId != kNoId ? FindById(entry.muiNextId) : -1;
    if (next >= 0)
        maEntries[next].mucState = ENTRY_TO_START;
    else if (mbTransition)
        EndTransition();
    const bool loop = (entry.mucFlags & kFlagLoop) != 0;
    // A looping entry keeps its handle for the next pass; PrepareOrPlayMovie then finds it valid
    // and asks for no new one.
    if (!loop && entry.muiHandle != kInvalidMovieHandle) {
        MovieAPIStandIn::ReleaseMovieHandle(entry.muiHandle);
        entry.muiHandle = kInvalidMovieHandle;
    }
    ReleaseFlags();
    // The skipped mark is read here and cleared further down, so that a later pass of a loop does
    // not report an old skip.
    const MovieEnded_MsgData ended{entry.mMovie.muiId, static_cast<uint8_t>((entry.mucFlags & kFlagSkipped) != 0)};
    gpAPILogic->PostMessage(entry.mhListener, nullptr, kMsgMovieEnded, &ended, sizeof(ended),
                            ENGINE_STATE_CURRENT_PHASE);
    if ((entry.mucFlags & kFlagCutsceneMusic) != 0) {
        MusicManager::DisableMusic(MusicManager::smuiCutsceneState);
        entry.mucFlags &= static_cast<uint8_t>(~kFlagCutsceneMusic);
    }
    if ((entry.mucFlags & kFlagLast) != 0)
        FireActions(entry, entry.mpEndActions);
    entry.mucFlags &= static_cast<uint8_t>(~kFlagSkipped);
    const bool ownNext = next >= 0 && &maEntries[next] == &entry;
    // A looping entry goes back to waiting, where its predecessor can find it again, and one that
    // does not loop is done and gets removed. A movie that is its own successor was woken above
    // but is overwritten with ENTRY_DONE here, so the next lines put it back to start.
    entry.mucState = loop && !ownNext ? ENTRY_WAITING : ENTRY_DONE;
    if (loop && ownNext)
        entry.mucState = ENTRY_TO_START;
}

void MoviePlayer::FireActions(const MovieData& entry, const GLArgBlockArray<GLActionArgs>* list) const
{
    // The owner may have been killed while the movie ran; the actions are sent in its name, so
    // they are dropped then.
    if (list == nullptr || entry.mhOwner == kNoGameObjHandle || GLAPIGameObj::IsKilled(entry.mhOwner, nullptr))
        return;
    ActionContext context(entry.mhOwner, 0);
    TriggerUtil::SendActions(*list, &context, TriggerDebugInfo{});
}

void MoviePlayer::ReleaseFlags()
{
    if (muiHUDFlag != kNoFlagKey)
        GameStateManager::RemoveHUDManagerFlag(muiHUDFlag);
    if (muiBusyFlag != kNoFlagKey)
        GameStateManager::RemoveBusyFlag(muiBusyFlag);
    // Resetting both keys lets this run again without a second removal and lets the next movie
    // take new ones.
    muiHUDFlag = kNoFlagKey;
    muiBusyFlag = kNoFlagKey;
}

// --- States --------------------------------------------------------------------------

bool MoviePlayer::IsGamePaused()
{
    // Any one of the three flags pauses the player. The transition's own flag is a different one
    // and is not asked for here.
    return GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_CONSOLE) != 0 ||
           GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_MENU) != 0 ||
           GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_MOVIE) != 0;
}

void MoviePlayer::EnterActive(uint32_t)
{
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        MovieData& entry = maEntries[i];
        // Movies the game's pause stopped are resumed; those paused by request stay as they are.
        if (entry.mucState != ENTRY_PAUSED || (entry.mucFlags & kFlagPausedOnRequest) != 0)
            continue;
        MovieAPIStandIn::UnPauseMovie(entry.muiHandle);
        entry.mucState = ENTRY_PLAYING;
    }
}

void MoviePlayer::UpdateActive(float dt)
{
    if (IsGamePaused()) {
        SetNextState(STATE_PAUSED, kExecutingSlot);
        return;
    }
    // Entries run in index order. When entry 0 finishes and wakes entry 1, that one is started
    // within the same pass; a successor at a lower index waits for the next step.
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        MovieData& entry = maEntries[i];
        switch (entry.mucState) {
        case ENTRY_TO_START:
            PrepareOrPlayMovie(entry);
            break;
        case ENTRY_PREPARING:
            mfPreparationTime += dt;
            // A movie that never gets prepared would leave the game paused behind the screen. The
            // transition ends at once, which also keeps this branch from repeating, and the posted
            // message then cancels all entries.
            if (mfPreparationTime > kMaxPreparationTime && mbTransition) {
                EndTransition();
                gpAPILogic->PostMessage(GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr, kMsgCancelAll, nullptr, 0,
                                        ENGINE_STATE_CURRENT_PHASE);
            }
            break;
        case ENTRY_PREPARED:
            // A held entry stays prepared and is looked at again in each step until PlayPrepared
            // clears its mark.
            if ((entry.mucFlags & kFlagHold) != 0)
                break;
            MovieAPIStandIn::PlayPreparedMovie(entry.muiHandle);
            entry.mucState = ENTRY_PLAYING;
            NotifyMovieStarted(entry);
            break;
        case ENTRY_STOP_REQUESTED:
            MovieAPIStandIn::StopMovie(entry.muiHandle);
            entry.mucState = ENTRY_STOPPING;
            break;
        case ENTRY_FINISHED:
            FinishEntry(entry);
            break;
        default:
            break;
        }
    }
    // Removal comes last because it moves entries, which would upset the indices of the loop
    // above.
    SkipOnInput();
    RemoveDoneEntries();
}

// Cinematics (no target texture) are skipped with A or START.
void MoviePlayer::SkipOnInput()
{
    if (gpAPIInput == nullptr || !gpAPIInput->IsInputDown(kSkipInput, kSkipInputContext))
        return;
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        const MovieData& entry = maEntries[i];
        // The skip is posted as a message and does not cancel the rest, so one press moves the
        // sequence on to its next movie.
        if (entry.mucState == ENTRY_PLAYING && entry.muiSoundResource == BaseMovieSequence::kNone)
            SkipSequence(entry.muiSequenceId, false);
    }
}

void MoviePlayer::RemoveDoneEntries()
{
    // Walking backwards means the entry moved into a gap has already been checked. With A, B and C
    // and B done, C is kept first, then copied over B, and the count drops to 2. The order may
    // change, which is harmless since links go by id.
    for (uint32_t i = muiEntryCount; i-- > 0;) {
        if (maEntries[i].mucState != ENTRY_DONE)
            continue;
        BU_ASSERT(muiEntryCount > 0, "movie entry count underflow");
        maEntries[i] = maEntries[--muiEntryCount];
    }
}

void MoviePlayer::EnterPaused(uint32_t)
{
    for (uint32_t i = 0; i < muiEntryCount; ++i) {
        MovieData& entry = maEntries[i];
        // Movies without the flag play on through the pause. If one ends meanwhile, its finished
        // state is handled only after the player is active again.
        if (entry.mucState != ENTRY_PLAYING || (entry.mMovie.muiFlags & Movie::kFlagPauseWithGame) == 0)
            continue;
        MovieAPIStandIn::PauseMovie(entry.muiHandle);
        entry.mucState = ENTRY_PAUSED;
    }
}

void MoviePlayer::UpdatePaused(float)
{
    // The resuming itself is left to EnterActive, which runs when the state changes.
    if (!IsGamePaused())
        SetNextState(STATE_ACTIVE, kExecutingSlot);
}
