/*
 * Plays a board of paired touch points and keeps the state of the touch in progress. HandleInput
 * remembers the selected end and the partner it waits for; joining the last pair or touching
 * wrongly starts a timer. While muiTimer is set, touches and quitting are ignored. The timer's
 * message comes through HandleMessage to HandleTimer, which marks the win or resets the board and
 * then frees the timer. Init has to run before play, since it finds the parameter block and fills
 * the pair list.
 */
#include "Gamelogic/BaseGameplay/Objects/PairingMiniGame.h"

#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameObj/GOTimer.h"

PairingMiniGame::PairingMiniGame(const BaseArgs* args, uint32_t blockName)
    : MiniGame(STATE_COUNT, args), muiBlockName(blockName)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&PairingMiniGame::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

void PairingMiniGame::Init()
{
    MiniGame::Init();
    mpParams = FindParamBlock(muiBlockName, kFirstBlock);
    mRoot.Init(mpParams != nullptr ? mpParams->ReadField<uint32_t>(kBlockRootWindow, HUD::kNoWindow) : HUD::kNoWindow);
    ReadPairs();
}

// Package data may list any number of pairs with any numbers: the board has
// room for four, and a number off the board names no point.
void PairingMiniGame::ReadPairs()
{
    // Zeroed first, so missing arguments leave an empty list, on which every touch counts as
    // wrong.
    muiPairCount = 0;
    const BaseArgs* args = GetArgs();
    if (args == nullptr || !args->Covers(kArgPairs, sizeof(GLArgBlockArray<BaseArgs>)))
        return;
    const auto* pairs =
        reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(args) + kArgPairs);
    // The element size is 16 + 4 = 20 bytes, enough to reach both numbers.
    const unsigned count = pairs->GetCount(*args, kPairSecond + sizeof(uint32_t));
    // Only accepted pairs use up room: with six elements and the second out of range, the first,
    // third, fourth and fifth are kept.
    for (unsigned i = 0; i < count && muiPairCount < kMaxPairs; ++i) {
        const BaseArgs* element = pairs->Get(*args, i, kPairSecond + sizeof(uint32_t));
        const uint32_t first = element->ReadField<uint32_t>(kPairFirst, 0);
        const uint32_t second = element->ReadField<uint32_t>(kPairSecond, 0);
        // Numbers start at 1, so the 0 given as the default for a field is refused too.
        if (first < 1 || first > GetMaxPairNumber() || second < 1 || second > GetMaxPairNumber())
            continue;
        maPairs[muiPairCount++] = Pair{static_cast<uint8_t>(first), SecondCode(second)};
    }
}

const PairingMiniGame::Pair& PairingMiniGame::GetPair(uint32_t index) const
{
    BU_ASSERT(index < muiPairCount, "pair past the list");
    return maPairs[index];
}

// Bounded by the board, not the list: an index from the pair count up to 3 is accepted and reads
// false.
bool PairingMiniGame::IsConnected(uint32_t index) const
{
    BU_ASSERT(index < kMaxPairs, "pair past the board");
    return mabConnected[index];
}

uint32_t PairingMiniGame::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgTimer)
        return MiniGame::HandleMessage(id, data);
    // A timer message that arrives with no timer running is taken but has no effect.
    if (data != nullptr && muiTimer != kNoTimer) {
        GOTimer::Message message;
        std::memcpy(&message, data, sizeof(message));
        HandleTimer(message.id);
    }
    return 1;
}

void PairingMiniGame::HandleTimer(uint32_t userValue)
{
    BU_ASSERT(muiTimer != kNoTimer, "pairing timer fired with none running");
    if (userValue == kTimerSuccess) {
        FireActions(kArgOnSuccess);
        mbSucceeded = true;
    } else if (userValue == kTimerReset) {
        FireActions(kArgOnReset);
        ResetBoard();
    }
    // Freed last, so anything the fired actions call still finds the timer running and touches
    // locked.
    muiTimer = kNoTimer;
}

void PairingMiniGame::BeginMiniGame()
{
    MiniGame::BeginMiniGame();
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    SendToEach(mpParams, kBlockButtons, kMsgButtonsOn);
    ResetBoard();
}

void PairingMiniGame::ResetBoard()
{
    mucConnectedCount = 0;
    mucPending = kNoCode;
    mucSelected = kNoCode;
    SendToEach(mpParams, kBlockButtons, kMsgButtonsReset);
    PutPointsHome();
    // Cleared after PutPointsHome, so an override can still see there which pairs were joined.
    std::memset(mabConnected, 0, sizeof(mabConnected));
}

void PairingMiniGame::EndMiniGame(bool won)
{
    SendToEach(mpParams, kBlockButtons, kMsgButtonsOff);
    PutPointsHome();
    MiniGame::EndMiniGame(won);
}

// With a pair of codes 2 and 7, touching 7 selects it and waits for 2. Then 2 connects the pair, 7
// again drops the selection, and another code is a wrong touch.
void PairingMiniGame::HandleInput(unsigned int input)
{
    if (muiTimer != kNoTimer)
        return;
    const unsigned int code = MapInput(input);
    if (mucPending == kNoCode) {
        for (uint32_t i = 0; i < muiPairCount; ++i) {
            // A joined point no longer matches, so touching it again is wrong unless an open pair
            // also holds its code.
            if (mabConnected[i])
                continue;
            if (maPairs[i].mucFirst == code) {
                mucPending = maPairs[i].mucSecond;
                mucSelected = maPairs[i].mucFirst;
                return;
            }
            if (maPairs[i].mucSecond == code) {
                mucPending = maPairs[i].mucFirst;
                mucSelected = maPairs[i].mucSecond;
                return;
            }
        }
        WrongTouch();
        return;
    }
    if (code == mucPending) {
        Connect(static_cast<uint8_t>(code));
        if (mucConnectedCount == muiPairCount) {
            muiTimer = StartTimer(kTimerSuccess, kSuccessDelay);
            FireActions(kArgOnComplete);
            SetNextState(STATE_SUCCESS, kExecutingSlot);
        }
        return;
    }
    if (code == mucSelected) {
        mucPending = kNoCode;
        mucSelected = kNoCode;
        return;
    }
    WrongTouch();
}

// The pair joined is the open one holding both the selected end and this
// one: a number the data lists in two pairs must not connect the other.
void PairingMiniGame::Connect(uint8_t code)
{
    // Kept before the fields are cleared, because the search below needs both ends.
    const uint8_t selected = mucSelected;
    mucPending = kNoCode;
    mucSelected = kNoCode;
    ++mucConnectedCount;
    for (uint32_t i = 0; i < muiPairCount; ++i) {
        const Pair& pair = maPairs[i];
        const bool joins = (pair.mucFirst == selected && pair.mucSecond == code) ||
                           (pair.mucSecond == selected && pair.mucFirst == code);
        // If the same pair is listed twice, only the first open entry is joined and the other
        // needs its own two touches, which keeps the count in step with the flags.
        if (mabConnected[i] || !joins)
            continue;
        ShowConnection(pair);
        mabConnected[i] = true;
        return;
    }
}

// The selection stays set here; HandleInput ignores touches until the timer's ResetBoard clears
// it.
void PairingMiniGame::WrongTouch()
{
    muiTimer = StartTimer(kTimerReset, kResetDelay);
    FireActions(kArgOnWrongTouch);
    ShowWrongTouch();
}

void PairingMiniGame::UpdateActive(float dt)
{
    // Runs before the timer test, so the warning keeps updating while touches are locked.
    UpdateWarning(dt);
    if (muiTimer != kNoTimer || !IsMenuBackDown())
        return;
    FireActions(kArgOnQuit);
    mbSucceeded = false;
    SetNextState(STATE_FADEOUT, kExecutingSlot);
}
