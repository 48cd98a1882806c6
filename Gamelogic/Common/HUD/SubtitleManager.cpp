/*
 * Shows the subtitle of one sound or movie at a time, substring by substring, in step with its
 * playback clock. Show stores a request and starts a cycle: STATE_NEXT_STRING works out the time
 * span of the current substring, STATE_ACTIVE puts up its text and polls the clock, and then
 * either the index moves on and the cycle repeats or STATE_INACTIVE hides the windows. Sounds and
 * movies have separate windows and clocks, chosen through IsMovie. A speaker named in a
 * substring's header is remembered, so that later substrings of the same string get the name as
 * well.
 */
#include "Gamelogic/Common/HUD/SubtitleManager.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIAudio2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Hud/HUDTxtMgrBC.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/LevelUtil.h"
#include "Gamelogic/Common/Util/MovieAPIStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kCurrentSlot = BaseObject::kExecutingSlot;
constexpr StringHandle kNoString = 0xFFFFFFFFu;
constexpr unsigned int kDeactivate = 0;
constexpr unsigned int kActivate = 1;
constexpr char16_t kHeaderMark = u'/';
constexpr uint32_t kHeaderMarkLength = 2;

uint32_t Length(const char16_t* text, uint32_t max)
{
    uint32_t length = 0;
    while (length < max && text[length] != 0)
        ++length;
    return length;
}

bool IsHeaderMarkAt(const char16_t* text, uint32_t length, uint32_t at)
{
    // The second unit is checked against the length too: in a text of 5 units, position 4 cannot
    // start a mark.
    return at + 1 < length && text[at] == kHeaderMark && text[at + 1] == kHeaderMark;
}

// Appends up to the room left before the terminator; the length reached.
uint32_t Append(char16_t* out, uint32_t at, const char16_t* text, uint32_t length)
{
    // Stopping at kMaxTextChars leaves that last place for the terminator, so the buffer has to
    // hold kMaxTextChars + 1 units.
    for (uint32_t i = 0; i < length && at < SubtitleManager::kMaxTextChars; ++i)
        out[at++] = text[i];
    out[at] = 0;
    return at;
}

} // namespace

BaseObject* GLInstanciateSubtitleManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SubtitleManager>(args, first, second);
}

SubtitleManager::SubtitleManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_INACTIVE, nullptr, static_cast<TransitionFn>(&SubtitleManager::EnterInactive), nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_NEXT_STRING, nullptr, static_cast<TransitionFn>(&SubtitleManager::EnterNextString), nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&SubtitleManager::UpdateActive),
               static_cast<TransitionFn>(&SubtitleManager::EnterActive), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

// The text manager sends the subtitles of sounds and movies to this object.
void SubtitleManager::Init()
{
    mRoot.Init(kRootWindow);
    mSoundWindow.Init(kSoundWindow);
    mMovieWindow.Init(kMovieWindow);
    // May find nothing; FindSpeaker and SpeakerName both check for a missing table.
    mpSpeakerTable = LevelUtil::FindBlock(kSpeakerTable);
    if (gpAPIHUD != nullptr)
        gpAPIHUD->SubTitleSetManager(mhSelf, nullptr);
    SetNextState(STATE_INACTIVE, kCurrentSlot);
}

// A subtitle from a movie carries no sound handle: its flags word is the
// movie's own value, which need not set the movie bit.
void SubtitleManager::Show(const void* payload)
{
    HUDSubtitleMsgData msg;
    std::memcpy(&msg, payload, sizeof(msg));
    // A request without substrings leaves a subtitle that is already up untouched.
    if (msg.muiSubStringCount == 0)
        return;
    // The old handle and duration are saved before they are overwritten, because the time offset
    // below needs them.
    mhPreviousAudio = mhAudio;
    mfPreviousDuration = mfDuration;
    mhAudio = msg.muiAudio;
    // The word holds the bits of a float, so it is copied bit by bit; an ordinary conversion would
    // change the value.
    std::memcpy(&mfDuration, &msg.muiInfoOrTime, sizeof(mfDuration));
    mhString = msg.mhString;
    muiSubStringCount = msg.muiSubStringCount;
    muiFlags = msg.muiMovieValue;
    if (mhAudio == kInvalidAudioHandle)
        muiFlags |= kFlagMovie;
    // Only the low byte of the word counts as the flag.
    const bool continues = static_cast<uint8_t>(msg.muiSoundValue) != 0;
    // Substring times start at zero in each message, while the sound's clock runs on over the
    // whole handle. If a first message lasts 4.0 and a second 3.0 on the same handle, the second
    // gets offset 4.0 and a third gets 7.0. A new sound, or one that does not continue, starts
    // again at 0.
    mfTimeOffset = mhAudio == mhPreviousAudio && continues ? mfTimeOffset + mfPreviousDuration : 0.0f;
    muiSubStringIndex = 0;
    mfTime = 0.0f;
    // Cleared so that CurrentTime asks for the playing movie afresh.
    mhMovie = kInvalidMovieHandle;
    SetNextState(STATE_NEXT_STRING, kCurrentSlot);
    GLAPIGameObj::Activate(mhSelf, nullptr, kActivate);
}

bool SubtitleManager::IsGamePaused() const
{
    // When pause-aware, only a loading-screen pause holds the subtitle; otherwise any pause does.
    if (mbPauseAware != 0)
        return GameStateManager::GetTotalPauseFlagCount(GameStateManager::PAUSEFLAG_LOADINGSCREEN) != 0;
    return GameStateManager::IsPaused();
}

void SubtitleManager::EnterInactive(uint32_t)
{
    // Show activates the object again, so it is active only while there is a subtitle to follow.
    GLAPIGameObj::Activate(mhSelf, nullptr, kDeactivate);
    mSoundWindow.SetVisible(false);
    mMovieWindow.SetVisible(false);
}

void SubtitleManager::EnterNextString(uint32_t)
{
    float start = 0.0f;
    float end = 0.0f;
    if (gpAPIHUD != nullptr)
        gpAPIHUD->SubTitleGetSubStringTimes(mhString, muiSubStringIndex, &start, &end);
    mfStart = start + mfTimeOffset;
    mfEnd = end + mfTimeOffset;
    // An empty span means the substring has no times of its own, and it then lasts for the whole
    // duration. With times 0 and 0, no offset and a duration of 3.0, the end becomes 3.0. A
    // missing HUD interface leaves both times at 0 and ends up here as well.
    if (mfStart >= mfEnd)
        mfEnd = mfDuration;
    SetNextState(STATE_ACTIVE, kCurrentSlot);
}

void SubtitleManager::EnterActive(uint32_t)
{
    char16_t text[kTextUnits];
    // This has to come before SetString: ExtractHeader uses the text window itself to format the
    // pieces and leaves one of them in it.
    const uint32_t length = ExtractHeader(mhString, muiSubStringIndex, text);
    HUD shown = TextWindow();
    HUD hidden = IsMovie() ? mSoundWindow : mMovieWindow;
    hidden.SetVisible(false);
    hidden.ClearText();
    shown.SetString(text, length);
    shown.SetVisible(true);
}

float SubtitleManager::CurrentTime()
{
    if (!IsMovie())
        return gpAPIAudio2 != nullptr ? gpAPIAudio2->GetCumulHandleTime(mhAudio) : 0.0f;
    // The movie is asked for only until a handle is known, and that handle is then kept until the
    // next Show.
    if (mhMovie == kInvalidMovieHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kMovieObject), nullptr,
                                kMsgGetPlayingMovie, &mhMovie);
    return mhMovie != kInvalidMovieHandle ? MovieAPIStandIn::GetMovieTime(mhMovie) : 0.0f;
}

void SubtitleManager::UpdateActive(float)
{
    // A pause holds a sound's subtitle before its clock is read; a movie's subtitle keeps
    // following the movie.
    if (!IsMovie() && IsGamePaused())
        return;
    const float time = CurrentTime();
    // For a sound, a time of 0 is taken as no longer playing and ends the subtitle.
    if (!IsMovie() && time == 0.0f) {
        SetNextState(STATE_INACTIVE, kCurrentSlot);
        return;
    }
    // A movie may stand at time 0, so its end is recognised by the missing handle instead.
    if (IsMovie() && mhMovie == kInvalidMovieHandle) {
        SetNextState(STATE_INACTIVE, kCurrentSlot);
        return;
    }
    mfTime = time;
    // The substring is still shown at exactly mfEnd and gives way only after it.
    if (mfTime <= mfEnd)
        return;
    // With 3 substrings, indices 0 and 1 move on to the next one and index 2 ends the subtitle.
    if (muiSubStringIndex + 1 < muiSubStringCount) {
        ++muiSubStringIndex;
        SetNextState(STATE_NEXT_STRING, kCurrentSlot);
    } else {
        SetNextState(STATE_INACTIVE, kCurrentSlot);
    }
}

// --- Texts -------------------------------------------------------------------

uint32_t SubtitleManager::ReadSubString(const HUD& window, StringHandle string, uint32_t index, char16_t* out) const
{
    out[0] = 0;
    if (gpAPIHUD == nullptr || !window.IsValid())
        return 0;
    // The window does the formatting, so its own text is overwritten by this read.
    gpAPIHUD->SubTitleWndSetText(window.GetHandle(), string, index);
    gpAPIHUD->TextWndGetFormatedString(window.GetHandle(), out, kTextUnits);
    // The last place is always terminated, which bounds the length count even if the text filled
    // the buffer.
    out[kMaxTextChars] = 0;
    return Length(out, kMaxTextChars);
}

uint32_t SubtitleManager::ReadString(const HUD& window, StringHandle string, char16_t* out) const
{
    out[0] = 0;
    if (gpAPIHUD == nullptr || !window.IsValid() || string == kNoString)
        return 0;
    gpAPIHUD->TextWndSetText(window.GetHandle(), string);
    gpAPIHUD->TextWndGetFormatedString(window.GetHandle(), out, kTextUnits);
    out[kMaxTextChars] = 0;
    return Length(out, kMaxTextChars);
}

// Names are compared character by character with the table's 8-bit names.
uint32_t SubtitleManager::FindSpeaker(const char16_t* name, uint32_t length) const
{
    if (mpSpeakerTable == nullptr || !mpSpeakerTable->Covers(kTableEntries, sizeof(GLArgBlockArray<BaseArgs>)))
        return kNoSpeaker;
    const auto* entries = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpSpeakerTable) + kTableEntries);
    const unsigned count = entries->GetCount(*mpSpeakerTable);
    for (unsigned i = 0; i < count; ++i) {
        const BaseArgs* entry = entries->Get(i);
        // A name this long could not fit in the entry with its terminator. The check also keeps
        // the comparison inside the entry's name bytes.
        if (length >= kEntryNameBytes || !entry->Covers(kEntryName, kEntryNameBytes))
            continue;
        const auto* text = reinterpret_cast<const uint8_t*>(entry) + kEntryName;
        uint32_t c = 0;
        while (c < length && text[c] != 0 && text[c] == name[c])
            ++c;
        // Both names have to end together: searching for ANN stops at 3 characters in an entry
        // ANNA, where the entry goes on, so it does not match.
        if (c == length && text[c] == 0)
            return i;
    }
    return kNoSpeaker;
}

StringHandle SubtitleManager::SpeakerName(uint32_t speaker) const
{
    if (mpSpeakerTable == nullptr || speaker == kNoSpeaker)
        return kNoString;
    const auto* entries = reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(
        reinterpret_cast<const uint8_t*>(mpSpeakerTable) + kTableEntries);
    // An entry that is not there gives no name rather than an error.
    const BaseArgs* entry = entries->Get(*mpSpeakerTable, speaker);
    return entry != nullptr ? entry->ReadField<uint32_t>(kEntryLocalizedName, kNoString) : kNoString;
}

// The output never holds more than kMaxTextChars characters: a long name and
// text are cut. A header without its closing "//" is shown as it stands.
uint32_t SubtitleManager::ExtractHeader(StringHandle string, uint32_t index, char16_t* out)
{
    out[0] = 0;
    const HUD& window = TextWindow();
    char16_t text[kTextUnits];
    const uint32_t length = ReadSubString(window, string, index, text);
    char16_t name[kTextUnits];
    if (IsHeaderMarkAt(text, length, 0)) {
        // For //BOB//Hi, 9 units long, the search starts at 2 and stops at 5. The name is then the
        // 3 units from 2, and the text is the 2 units from 7.
        uint32_t close = kHeaderMarkLength;
        while (close < length && !IsHeaderMarkAt(text, length, close))
            ++close;
        if (close < length) {
            const uint32_t speaker = FindSpeaker(text + kHeaderMarkLength, close - kHeaderMarkLength);
            // The speaker is remembered together with its string, so the name is not carried over
            // to another subtitle. An unknown speaker is stored as kNoSpeaker; its header is still
            // cut off, and the text appears without a name.
            mhHeaderString = string;
            muiHeaderSpeaker = speaker;
            const uint32_t nameLength = ReadString(window, SpeakerName(speaker), name);
            const uint32_t at = Append(out, 0, name, nameLength);
            const uint32_t rest = close + kHeaderMarkLength;
            return Append(out, at, text + rest, length - rest);
        }
        return Append(out, 0, text, length);
    }
    // The first substring of a string never inherits a speaker, and forgetting it here keeps the
    // name off the ones that follow until a new header comes.
    if (index == 0 || string != mhHeaderString || muiHeaderSpeaker == kNoSpeaker) {
        muiHeaderSpeaker = kNoSpeaker;
        return Append(out, 0, text, length);
    }
    // An empty substring stays empty instead of showing the bare name.
    if (length == 0)
        return 0;
    const uint32_t nameLength = ReadString(window, SpeakerName(muiHeaderSpeaker), name);
    // The inner call writes the name and returns its length, which is where the text begins: a
    // name of 4 units and a text of 10 give 14.
    return Append(out, Append(out, 0, name, nameLength), text, length);
}

uint32_t SubtitleManager::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgShow:
        if (data != nullptr)
            Show(data);
        return 1;
    case kMsgSetVisible:
        // This switches only the root window, so the subtitle keeps following its clock while
        // hidden. A locked visibility ignores the request but still answers it.
        if (data != nullptr && mbVisibilityLocked == 0)
            mRoot.SetVisible(*static_cast<const uint8_t*>(data) != 0);
        return 1;
    case kMsgStop:
        // The windows are hidden by EnterInactive once the state changes, not here.
        SetNextState(STATE_INACTIVE, kCurrentSlot);
        return 1;
    case kMsgPauseAware:
        if (data != nullptr)
            mbPauseAware = *static_cast<const uint8_t*>(data);
        return 1;
    case kMsgVisibilityLock:
        if (data != nullptr)
            mbVisibilityLocked = *static_cast<const uint8_t*>(data);
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
