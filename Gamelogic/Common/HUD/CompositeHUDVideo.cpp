/*
 * Plays a movie for a HUD window and follows it through the movie player's messages. A message or
 * an action naming the window leads to PlayMovie, which queues a sequence of one movie and shows
 * the window and its composite. The started message then records the ids that the ended message,
 * pausing and the destructor rely on, and the ended message clears them and hides the composite.
 */
#include "Gamelogic/Common/HUD/CompositeHUDVideo.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Movie/BaseMovieSequence.h"
#include "Gamelogic/Common/Movie/MoviePlayer.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr size_t kOffCRC = 12;
constexpr size_t kOffName = 16;
constexpr size_t kOffSubtitle = 20;
constexpr uint32_t kOneMovie = 1;

} // namespace

CompositeHUDVideo::~CompositeHUDVideo()
{
    // The id is set from the started message until the ended one, so a movie that has finished is
    // not skipped.
    if (muiSequenceId != kNoId)
        MoviePlayer::SkipSequence(muiSequenceId, true);
}

void CompositeHUDVideo::PlayMovie(const char* name, unsigned int subtitleCrc)
{
    SignalActive();
    // Set before the sequence is handed over, so that a started message arriving during that call
    // is accepted.
    mbRequested = true;

    BaseMovieSequence sequence;
    sequence.muiCount = kOneMovie;
    sequence.muiSize = BaseMovieSequence::SizeFor(kOneMovie);
    sequence.muiId = kSequenceId;
    sequence.mhListener = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    sequence.muiSoundResource = mHud.GetTexture();
    sequence.mhOwner = kNoGameObjHandle;
    Movie& movie = sequence[0];
    movie.muiId = kMovieId;
    const StringHandle subtitle = gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(subtitleCrc) : 0;
    // A failed lookup gives 0, which has to be turned into the movie's own value for no subtitle.
    movie.muiString = subtitle != 0 ? subtitle : Movie::kNone;
    movie.mfTiming = kMovieTiming;
    // Without a name the sequence is still sent, with the name left as constructed.
    if (name != nullptr)
        movie.SetName(name);
    MoviePlayer::PlaySequence(sequence);

    ShowHUD(true);
    ShowComposite(true);
}

uint32_t CompositeHUDVideo::HandleMessage(unsigned int id, void* payload)
{
    switch (id) {
    case kMsgPlayMovie: {
        auto* msg = static_cast<CompositePlayMovieMsg*>(payload);
        if (msg == nullptr || msg->muiWindowCRC != GetHUDCRC())
            break;
        PlayMovie(msg->mpszName, msg->muiSubtitleCRC);
        // Written back into the payload, so the sender can read the movie's id after the call.
        msg->muiMovieId = kMovieId;
        return 1;
    }
    case MoviePlayer::kMsgMovieStarted: {
        // Accepted only while a request is pending, and the flag is then cleared, so a second
        // started message has no effect.
        if (payload == nullptr || !mbRequested)
            break;
        const auto* started = static_cast<const MoviePlayer::MovieStarted_MsgData*>(payload);
        if (started->muiMovieId != kMovieId)
            break;
        mbRequested = false;
        mbPlaying = true;
        muiSequenceId = kSequenceId;
        muiMovieId = kMovieId;
        break;
    }
    case MoviePlayer::kMsgMovieEnded: {
        if (payload == nullptr)
            break;
        const auto* ended = static_cast<const MoviePlayer::MovieEnded_MsgData*>(payload);
        if (muiMovieId == kNoId || ended->muiMovieId != muiMovieId)
            break;
        SignalInactive();
        ShowComposite(false);
        mbPlaying = false;
        // Forgetting the ids makes a repeated ended message fall through to the base and leaves
        // the destructor nothing to skip.
        muiMovieId = kNoId;
        muiSequenceId = kNoId;
        return 1;
    }
    case MoviePlayer::kMsgRespawnPreparation:
        // Hiding and showing no longer touch the sequence after this, but the ids stay, so the
        // ended message is still matched.
        mbPlaying = false;
        mbPaused = false;
        break;
    default:
        break;
    }
    return CompositeHUDElem::HandleMessage(id, payload);
}

uint32_t CompositeHUDVideo::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr || context->mpAction->muiTypeId != kActPlayMovie)
        return CompositeHUDElem::HandleAction(context);
    const BaseArgs* action = context->mpAction;
    // An action for another window, or one too short to hold the name offset, counts as handled.
    if (action->ReadField<uint32_t>(kOffCRC, kNoCRC) != GetHUDCRC() || !action->Covers(kOffName, sizeof(uint16_t)))
        return 1;
    // The name stands at the offset field's own address plus its value, and
    // must end inside the record.
    const size_t nameAt = kOffName + action->ReadField<uint16_t>(kOffName, 0);
    const char* name = nullptr;
    // An offset value of 8 puts the name at 16 + 8 = 24; in a record of 40 bytes the terminator
    // must then lie within the last 16. This test also keeps the subtraction below from wrapping.
    // A name that fails either test is passed on as null.
    if (nameAt < action->muiSize) {
        const char* at = reinterpret_cast<const char*>(action) + nameAt;
        if (std::memchr(at, 0, action->muiSize - nameAt) != nullptr)
            name = at;
    }
    PlayMovie(name, action->ReadField<uint32_t>(kOffSubtitle, kNoCRC));
    return 1;
}

void CompositeHUDVideo::CustomOnHide()
{
    // mbPaused keeps a second hide from pausing again and lets CustomOnShow resume only what was
    // paused here.
    if (mbPlaying && !mbPaused) {
        MoviePlayer::PauseSequence(muiSequenceId);
        mbPaused = true;
    }
}

void CompositeHUDVideo::CustomOnShow()
{
    if (mbPlaying && mbPaused) {
        MoviePlayer::UnpauseSequence(muiSequenceId);
        mbPaused = false;
    }
}
