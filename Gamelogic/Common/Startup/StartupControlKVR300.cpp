/*
 * Plays five movies in a row while a texture loads, and moves on once both are done. Entering the
 * state starts the preload, masks input, raises the busy flag and starts the sequence.
 * HandleMessage counts the movies down as their end messages arrive, and the post-logic step tests
 * that count and the preload. The keys for the input mask and busy flag are kept in the object so
 * that each can be given back.
 */
#include "Gamelogic/Common/Startup/StartupControlKVR300.h"

#include <cctype>
#include <cstring>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Movie/BaseMovieSequence.h"
#include "Gamelogic/Common/Movie/MoviePlayer.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr char kFolderSeparator = '\\';

} // namespace

BaseObject* GLInstanciateStartupControlKVR300(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<StartupControlKVR300>(args, first, second);
}

StartupControlKVR300::StartupControlKVR300(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_MOVIES, nullptr, static_cast<TransitionFn>(&StartupControlKVR300::EnterMovies), nullptr,
               static_cast<StepFn>(&StartupControlKVR300::PostLogicUpdateMovies), nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_MOVIES, kExecutingSlot);
}

StartupControlKVR300::~StartupControlKVR300()
{
    // Gives the busy flag back when the object is destroyed before the movies are over.
    LowerBusy();
}

uint32_t StartupControlKVR300::MovieId(const char* name)
{
    // Only the part after the last backslash is hashed, so "LogosIntros\Intro" would be hashed as
    // "INTRO".
    const char* after = std::strrchr(name, kFolderSeparator);
    after = after != nullptr ? after + 1 : name;
    // The buffer starts zeroed and the loop leaves its last byte alone, so the text stays
    // terminated. A longer name is cut before hashing.
    char upper[Movie::kNameSize] = {};
    for (size_t i = 0; after[i] != '\0' && i + 1 < sizeof(upper); ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(after[i])));
    return BUCRCGenerate(upper);
}

void StartupControlKVR300::BuildSequence(BaseMovieSequence& sequence, GameObjHandle listener, uint32_t introText)
{
    sequence = BaseMovieSequence{};
    sequence.muiCount = kMovieCount;
    sequence.muiSize = BaseMovieSequence::SizeFor(kMovieCount);
    sequence.muiId = kSequenceId;
    sequence.mhListener = listener;
    for (uint32_t i = 0; i < kMovieCount; ++i) {
        Movie& movie = sequence[i];
        movie.SetName(kMovieNames[i]);
        // With five movies, indexes 0 to 3 get a hashed id and index 4 gets the fixed one.
        movie.muiId = i + 1 == kMovieCount ? kIntroMovieId : MovieId(kMovieNames[i]);
    }
    sequence[kMovieCount - 1].muiString = introText;
}

uint32_t StartupControlKVR300::HandleMessage(uint32_t id, void* data)
{
    if (id == MoviePlayer::kMsgMovieEnded) {
        // The count is unsigned, so an extra end message at 0 must not wrap it to a huge value.
        if (muiMoviesLeft > 0)
            --muiMoviesLeft;
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}

// The HUD's string named by the argument hash; none without it.
StringHandle StartupControlKVR300::IntroText() const
{
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kIntroTextOffset, sizeof(uint32_t)))
        return Movie::kNone;
    return MoviePlayer::FindString(args->ReadField<uint32_t>(kIntroTextOffset, 0));
}

void StartupControlKVR300::EnterMovies(uint32_t)
{
    mhPreload = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, kPreloadResource);
    if (mhPreload != kNoResourceHandle)
        gpAPIResource->LoadDiscardableData(mhPreload);
    muiInputMaskKey = GameStateManager::smInputMask.AddMask(kInputMask, kInputMaskPriority);
    // A flag already held is kept, since a second key would overwrite the first and leave that one
    // with no way to be removed.
    if (muiBusyKey == kNoKey)
        muiBusyKey = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_STARTUP);

    BaseMovieSequence sequence;
    BuildSequence(sequence, GLAPIGameObj::GetGameObj(kSelf, nullptr), IntroText());
    muiSequenceId = sequence.muiId;
    // Set before the sequence starts, so that an end message arriving during the call would not be
    // overwritten.
    muiMoviesLeft = kMovieCount;
    MoviePlayer::PlaySequence(sequence);
}

// Runs after the frame's logic, so the front screen is asked for in the frame
// where the last movie and the preload are both done.
void StartupControlKVR300::PostLogicUpdateMovies(float)
{
    if (muiMoviesLeft != 0)
        return;
    // A texture that was not found counts as loaded, so a missing resource cannot hold up the
    // start.
    if (mhPreload != kNoResourceHandle && !gpAPIResource->IsDiscardableDataLoaded(mhPreload))
        return;
    gpAPILogic->SendMessage(GameStateManager::smuiLoadingScreenId, nullptr, kMsgLoadingScreen, nullptr);
    GameStateManager::smInputMask.RemoveMask(muiInputMaskKey);
    muiInputMaskKey = kNoKey;
    GameManager::ReturnToFrontScreen(true);
    LowerBusy();
    GLAPIGameObj::Kill(kSelf, nullptr);
}

void StartupControlKVR300::LowerBusy()
{
    if (muiBusyKey != kNoKey)
        GameStateManager::RemoveBusyFlag(muiBusyKey);
    // Clearing the key makes a second call harmless, as happens when the destructor runs after the
    // normal hand-over.
    muiBusyKey = kNoKey;
}
