/*
 * Steps a dialogue through its voice-over lines and fires the actions attached to each. Start
 * copies the lines and PlayNextLine schedules the current one; everything after that is driven by
 * messages. A started line goes through RestartTimer into the timer state, whose pause ends in
 * PlayLine and the start actions. An ended line goes through HandleLineEnd, which moves
 * muiCurrentLine on before PlayNextLine schedules the following one. All paths share
 * muiCurrentLine, and HasCurrentLine guards them once the dialogue is over. Paths that break off
 * fire the remaining actions first and call Reset afterwards, because Reset forgets the dialogue
 * the actions are read from.
 */
#include "Gamelogic/Common/Manager/Audio/DialogPlayer.h"

#include <cstring>

#include "Engine/Audio2/ADSoundEnded_MsgData.h"
#include "Engine/GEEngineStates.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Common/Audio/VO/VOManager.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kCurrentSlot = BaseObject::kExecutingSlot;
// The dialogue block: a block array of line records.
constexpr uint32_t kBlockLines = 12;

// The answer travels in the message's own data: the receiver overwrites it in place. The value
// passed in is therefore also the result when there is no logic API, no object or no reply.
template <class T>
T Ask(GameObjHandle object, uint32_t id, T answer)
{
    if (gpAPILogic != nullptr && object != kNoGameObjHandle)
        gpAPILogic->SendMessage(object, nullptr, id, &answer);
    return answer;
}

void PostTo(GameObjHandle target, uint32_t id, const void* data, uint32_t size)
{
    if (gpAPILogic != nullptr && target != kNoGameObjHandle)
        gpAPILogic->PostMessage(target, nullptr, id, data, size, ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateDialogPlayer(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<DialogPlayer>(args, first, second);
}

DialogPlayer::DialogPlayer(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_IDLE, static_cast<StepFn>(&DialogPlayer::UpdateIdle), nullptr, nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    // Only the timer state has an enter function: it draws the pause. Idle needs none, since its
    // watchdog time is cleared by whoever schedules a line or enters the timer.
    SetStateFn(STATE_TIMER, static_cast<StepFn>(&DialogPlayer::UpdateTimer),
               static_cast<TransitionFn>(&DialogPlayer::EnterTimer), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    SetNextState(STATE_IDLE, kCurrentSlot);
}

// Asks only speakers of the delegating group, and keeps the original speaker when no delegate is
// named, so a valid handle never turns into none here.
GameObjHandle DialogPlayer::Delegate(GameObjHandle speaker)
{
    if (speaker == kNoGameObjHandle || GLAPIGameObj::GetGroupId(speaker, nullptr) != kDelegatingGroup)
        return speaker;
    const GameObjHandle delegate = Ask<GameObjHandle>(speaker, kMsgAskDelegate, kNoGameObjHandle);
    return delegate != kNoGameObjHandle ? delegate : speaker;
}

void DialogPlayer::Start(const DialogStart_MsgData& start)
{
    // Larger counts are cut to the table size: 70 lines would play as 64. The copy below takes the
    // whole table whatever the count, so the message must carry a full record.
    const uint32_t count = start.muiLineCount < kMaxLines ? start.muiLineCount : kMaxLines;
    std::memcpy(maLines, start.maLines, sizeof(maLines));
    muiLineCount = count;
    mhDialogue = start.mhDialogue;
    mhRequester = start.mhRequester;
    muiStartFiredLine = kNoLine;
    if (muiLineCount == 0)
        return;
    muiCurrentLine = 0;
    PlayNextLine();
}

void DialogPlayer::PlayNextLine()
{
    if (!HasCurrentLine())
        return;
    DialogLineData& line = maLines[muiCurrentLine];
    // The delegate is written back into the line, so the busy question, the scheduling here and
    // the later ClearVO in Reset all use the same speaker.
    line.mhSpeaker = Delegate(line.mhSpeaker);
    const bool busy = Ask<uint8_t>(line.mhSpeaker, kMsgAskBusy, 0) != 0;
    if (busy || line.mhSpeaker == kNoGameObjHandle || GLAPIGameObj::IsKilled(line.mhSpeaker, nullptr)) {
        // The line has not been scheduled yet, so its start actions are requested along with the
        // rest. This must precede Reset, which clears the line count and the dialogue handle.
        SendAllRemainingTriggersNow(true, true);
        Reset();
        return;
    }
    mfIdleTime = 0.0f;
    VOManager::ScheduleVO(VO(line.muiEvent, line.mhSpeaker, line.muiBone, mhSelf));
}

void DialogPlayer::PlayLine()
{
    if (!HasCurrentLine())
        return;
    mucFlags = static_cast<uint8_t>((mucFlags & ~kFlagLine) | (maLines[muiCurrentLine].mucFlag != 0 ? kFlagLine : 0));
    // The pause for a line can run out twice, and only the first time fires its start actions. The
    // flag below is set both times, because EnterTimer clears it at each draw.
    if (muiStartFiredLine != muiCurrentLine)
        FireLineActions(muiCurrentLine, kLineStartActions);
    muiStartFiredLine = muiCurrentLine;
    mucFlags |= kFlagStartFired;
}

// Returns the first line with this event, so two lines sharing an event both resolve to the
// earlier one. Callers use the result to tell whether a sound belongs to this dialogue.
uint32_t DialogPlayer::GetDialogLine(uint32_t event) const
{
    for (uint32_t i = 0; i < muiLineCount; ++i) {
        if (maLines[i].muiEvent == event)
            return i;
    }
    return kNoLine;
}

// The event only has to belong to the dialogue; the number reported is that of the current line.
// The dialogue is named by its resource CRC, or kNone without a resource API.
void DialogPlayer::TellRequester(uint32_t id, uint32_t event)
{
    if (GetDialogLine(event) == kNoLine || mhRequester == kNoGameObjHandle || !HasCurrentLine())
        return;
    const uint32_t name = gpAPIResource != nullptr ? gpAPIResource->GetResourceCRC(mhDialogue) : kNone;
    const RequesterLine_MsgData line{name, muiCurrentLine};
    PostTo(mhRequester, id, &line, sizeof(line));
}

void DialogPlayer::LineStarted(uint32_t event)
{
    TellRequester(kMsgRequesterLineStarted, event);
    if (HasCurrentLine())
        RestartTimer();
}

void DialogPlayer::LineSkipped(uint32_t event)
{
    // The requester is told first, since Reset clears both its handle and the current line that
    // the message needs.
    TellRequester(kMsgRequesterLineSkipped, event);
    SendAllRemainingTriggersNow((mucFlags & kFlagStartFired) == 0, true);
    Reset();
}

void DialogPlayer::HandleLineEnd(uint32_t line)
{
    if (line == kNoLine || !HasCurrentLine())
        return;
    // After the last line, the outstanding actions fire while the line still counts as current.
    // Setting muiCurrentLine to the line count then makes HasCurrentLine false, so the
    // PlayNextLine that follows in HandleMessage does nothing. The lines themselves stay loaded
    // until Reset.
    if (muiCurrentLine + 1 >= muiLineCount) {
        SendAllRemainingTriggersNow((mucFlags & kFlagStartFired) == 0, true);
        muiCurrentLine = muiLineCount;
        SetNextState(STATE_IDLE, kCurrentSlot);
        const GameObjHandle manager = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, kDialogManagerName);
        PostTo(manager, kMsgFinished, &mhSelf, sizeof(mhSelf));
        return;
    }
    // The ended line's actions come before anything of the next one.
    const uint32_t ended = muiCurrentLine++;
    FireLineActions(ended, kLineEndActions);
    RestartTimer();
}

void DialogPlayer::SendAllRemainingTriggersNow(bool currentStart, bool rest)
{
    if (!HasCurrentLine())
        return;
    if (currentStart)
        FireLineActions(muiCurrentLine, kLineStartActions);
    if (!rest)
        return;
    FireLineActions(muiCurrentLine, kLineEndActions);
    for (uint32_t i = muiCurrentLine + 1; i < muiLineCount; ++i) {
        FireLineActions(i, kLineStartActions);
        FireLineActions(i, kLineEndActions);
    }
}

// The lists are read from the dialogue's block, which holds them; a block
// that is gone fires nothing.
void DialogPlayer::FireLineActions(uint32_t line, uint32_t offset) const
{
    if (gpAPIResource == nullptr || mhDialogue == kNoResourceHandle)
        return;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(mhDialogue, 0);
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    if (data == nullptr || !data->Covers(kBlockLines, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* lines =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(data) + kBlockLines);
    const BaseArgs* record = lines->Get(*data, line);
    if (record == nullptr || !record->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto* list =
        reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(record) + offset);
    TriggerUtil::SendActions(*data, *list, nullptr, TriggerDebugInfo{});
}

void DialogPlayer::Reset()
{
    // The voice-over is cleared with the same event, speaker, bone and second object it was
    // scheduled with, so this has to happen before the lines are wiped.
    if (HasCurrentLine()) {
        const DialogLineData& line = maLines[muiCurrentLine];
        VOManager::ClearVO(VO(line.muiEvent, line.mhSpeaker, line.muiBone, mhSelf));
    }
    mfPause = 0.0f;
    mfIdleTime = 0.0f;
    mhDialogue = kNoResourceHandle;
    mhRequester = kNoGameObjHandle;
    muiLineCount = 0;
    for (DialogLineData& line : maLines)
        line = DialogLineData{};
    muiCurrentLine = kNoLine;
    muiStartFiredLine = kNoLine;
    mucFlags = 0;
    SetNextState(STATE_IDLE, kCurrentSlot);
}

// Asking for the state the player is in would not enter it again: the pause
// is then drawn at once.
void DialogPlayer::RestartTimer()
{
    if (GetCurrentState(kCurrentSlot) != STATE_TIMER) {
        SetNextState(STATE_TIMER, kCurrentSlot);
        return;
    }
    // The request comes before the direct call because EnterTimer may itself ask for idle when
    // there is no pause to wait for.
    SetNextState(STATE_TIMER, kCurrentSlot);
    EnterTimer(STATE_TIMER);
}

void DialogPlayer::EnterTimer(uint32_t)
{
    mucFlags &= static_cast<uint8_t>(~kFlagStartFired);
    mfIdleTime = 0.0f;
    if (!HasCurrentLine())
        return;
    const DialogLineData& line = maLines[muiCurrentLine];
    // Equal bounds give a fixed pause without a random draw. Otherwise the unit draw is scaled
    // into the range: bounds 1 and 3 with a draw of 0.25 give 1.5 seconds.
    mfPause = line.mfMinPause == line.mfMaxPause
                  ? line.mfMinPause
                  : line.mfMinPause + AudioUtil::DrawUnit() * (line.mfMaxPause - line.mfMinPause);
    if (mfPause > 0.0f)
        return;
    PlayLine();
    SetNextState(STATE_IDLE, kCurrentSlot);
}

void DialogPlayer::UpdateTimer(float step)
{
    mfPause -= step;
    // A pause that lands exactly on zero waits one more step: 0.5 seconds at steps of 0.25 ends on
    // the third.
    if (mfPause >= 0.0f)
        return;
    PlayLine();
    SetNextState(STATE_IDLE, kCurrentSlot);
}

void DialogPlayer::UpdateIdle(float step)
{
    if (!HasCurrentLine())
        return;
    mfIdleTime += step;
    // A watchdog for lines whose end is never reported. If the voice-over still plays, counting
    // starts again from zero; if not, the remaining actions fire and the dialogue is dropped.
    if (mfIdleTime <= kIdleWatchdog)
        return;
    mfIdleTime = 0.0f;
    if (VOManager::IsVOPlaying(maLines[muiCurrentLine].muiEvent))
        return;
    SendAllRemainingTriggersNow((mucFlags & kFlagStartFired) == 0, true);
    Reset();
}

uint32_t DialogPlayer::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgStart:
        if (data != nullptr) {
            DialogStart_MsgData start;
            std::memcpy(&start, data, sizeof(start));
            Start(start);
        }
        return 1;
    case kMsgLineStarted:
        if (data != nullptr)
            LineStarted(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgLineEnded:
        if (data != nullptr) {
            const uint32_t event = static_cast<const ADSoundEnded_MsgData*>(data)->muiEventId;
            const uint32_t line = GetDialogLine(event);
            if (line == kNoLine)
                return 1;
            // Advances the current line and fires the ended line's actions before the next is
            // scheduled, so PlayNextLine already sees the new index.
            HandleLineEnd(line);
            PlayNextLine();
        }
        return 1;
    case kMsgLineSkipped:
        if (data != nullptr)
            LineSkipped(*static_cast<const uint32_t*>(data));
        return 1;
    case kMsgIsLoaded:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = muiLineCount != 0 ? 1 : 0;
        return 1;
    case kMsgReset:
    case kMsgLevelRespawn:
    case kMsgResetHash:
        Reset();
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}
