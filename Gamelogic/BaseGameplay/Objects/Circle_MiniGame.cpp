/*
 * Runs a mini game in which a circle window grows until it covers its frame and a touch then wins.
 * Init binds the windows, PrepareMiniGame places them, BeginMiniGame starts the growth and
 * UpdateActive advances it; HandleInput starts the success timer, whose message fires the success
 * actions and moves to the fade-out. muiTimer ties these together: while it is set, growth and
 * touches are both suspended.
 */
#include "Gamelogic/BaseGameplay/Objects/Circle_MiniGame.h"

#include <cstring>

#include "BaseUtils/Math/BURect.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {
constexpr float kCircleHalf = 0.5f;
const BXVector2 kCircleFullSize(1.0f, 1.0f);
const BXVector2 kCircleFullPos(0.0f, 0.0f);
} // namespace

BaseObject* GLInstanciateCircle_MiniGame(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Circle_MiniGame>(args, first, second);
}

Circle_MiniGame::Circle_MiniGame(const BaseArgs* args) : MiniGame(STATE_COUNT, args)
{
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Circle_MiniGame::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
}

float Circle_MiniGame::ArgFloat(uint32_t offset) const
{
    const BaseArgs* args = GetArgs();
    return args != nullptr ? args->ReadField<float>(offset, 0.0f) : 0.0f;
}

void Circle_MiniGame::Init()
{
    MiniGame::Init();
    // The first block holds the root window and buttons and is kept for BeginMiniGame and
    // EndMiniGame; the second is needed just here, for the frame and circle.
    mpParams = FindParamBlock(kBlockName, kFirstBlock);
    const uint32_t none = HUD::kNoWindow;
    mRoot.Init(mpParams != nullptr ? mpParams->ReadField<uint32_t>(kBlockRootWindow, none) : none);
    const BaseArgs* windows = FindParamBlock(kBlockName, kSecondBlock);
    mFrame.Init(windows != nullptr ? windows->ReadField<uint32_t>(kBlockFrame, none) : none);
    mCircle.Init(windows != nullptr ? windows->ReadField<uint32_t>(kBlockCircle, none) : none);
}

uint32_t Circle_MiniGame::HandleMessage(uint32_t id, void* data)
{
    if (id != kMsgTimer)
        return MiniGame::HandleMessage(id, data);
    // With no timer pending, a timer message is swallowed, so a stray one cannot win the game.
    if (data == nullptr || muiTimer == kNoTimer)
        return 1;
    GOTimer::Message message;
    std::memcpy(&message, data, sizeof(message));
    if (message.id == kTimerSuccess) {
        FireActions(kArgOnSuccess);
        mbSucceeded = true;
        SetNextState(STATE_FADEOUT, kExecutingSlot);
    } else if (message.id == kTimerOne) {
        FireActions(kArgOnTimerOne);
    }
    muiTimer = kNoTimer;
    return 1;
}

void Circle_MiniGame::PrepareMiniGame(GameObjHandle* starter)
{
    MiniGame::PrepareMiniGame(starter);
    const BaseArgs* args = GetArgs();
    HUD placement;
    placement.Init(args != nullptr ? args->ReadField<uint32_t>(kArgPlacementWindow, HUD::kNoWindow) : HUD::kNoWindow);
    // The frame takes over the placement window's parent and rectangle; without a valid one it
    // stays where it was.
    if (placement.IsValid()) {
        mFrame.SetParent(placement.GetParent());
        mFrame.SetSizeAndPos(placement.GetSizeAndPos());
    }
    const float start = ArgFloat(kArgStartSize);
    // Centres the circle in the unit square of its frame: a start size of 0.2 gives 0.5 - 0.2 *
    // 0.5 = 0.4, so it spans 0.4 to 0.6.
    const float corner = kCircleHalf - start * kCircleHalf;
    mCircle.SetParent(mFrame);
    mCircle.SetSizeAndPos(BURect(corner, corner, start, start));
    FireActions(kArgOnPrepare);
}

void Circle_MiniGame::BeginMiniGame()
{
    MiniGame::BeginMiniGame();
    SetNextState(STATE_ACTIVE, kExecutingSlot);
    SendToEach(mpParams, kBlockButtons, kMsgButtonsOn);
    mFrame.SetVisible(true);
    mCircle.SetVisible(true);
    // Size and position are animated together towards 1 and 0, which keeps the circle centred
    // while it grows.
    mCircle.AnimSetScaling(mCircle.GetSize(), kCircleFullSize, kNoResourceHandle, kNoResourceHandle);
    mCircle.AnimSetTranslation(mCircle.GetPos(), kCircleFullPos, kNoResourceHandle, kNoResourceHandle);
    mCircle.AnimSetTiming(ArgFloat(kArgGrowDuration), ArgFloat(kArgGrowDelay));
    mCircle.AnimReset();
}

// Once the growth has run its course the circle stands exactly on the
// frame, whatever the rounding of the last step.
void Circle_MiniGame::UpdateActive(float dt)
{
    if (muiTimer != kNoTimer)
        return;
    mCircle.AnimUpdate(dt);
    if (mCircle.GetTime() >= mCircle.GetDuration()) {
        mCircle.SetSize(kCircleFullSize);
        mCircle.SetPos(kCircleFullPos);
    }
}

void Circle_MiniGame::HandleInput(unsigned int)
{
    if (muiTimer != kNoTimer)
        return;
    const BXVector2 size = mCircle.GetSize();
    // The exact float comparison works because UpdateActive writes these same constants once the
    // growth is over.
    if (size.x == kCircleFullSize.x && size.y == kCircleFullSize.y)
        muiTimer = StartTimer(kTimerSuccess, kSuccessDelay);
}

void Circle_MiniGame::EndMiniGame(bool won)
{
    SendToEach(mpParams, kBlockButtons, kMsgButtonsOff);
    mFrame.SetVisible(false);
    mCircle.SetVisible(false);
    MiniGame::EndMiniGame(won);
}
