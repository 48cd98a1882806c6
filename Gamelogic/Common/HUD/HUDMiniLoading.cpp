/*
 * Shows a loading indicator and holds the game paused while it is up. Messages and level actions
 * both end in a state change: entering the enabled state shows the window, takes a pause flag and
 * tells the engine a blocking load is on, each step turns the emblem, and leaving undoes all of
 * this. Init must have run first, because it finds the windows, the emblem and the turn rate that
 * the state functions use.
 */
#include "Gamelogic/Common/HUD/HUDMiniLoading.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;
// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
constexpr float kFullTurn = 6.2831855f;

void SetBlockingLoad(bool on)
{
    if (gpAPIEngine != nullptr)
        gpAPIEngine->SetIsInBlockingLoadingScreen(on);
}

} // namespace

BaseObject* GLInstanciateHUDMiniLoading(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDMiniLoading>(args, first, second);
}

HUDMiniLoading::HUDMiniLoading(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    SetStateFn(STATE_ENABLED, static_cast<StepFn>(&HUDMiniLoading::UpdateEnabled),
               static_cast<TransitionFn>(&HUDMiniLoading::EnterEnabled),
               static_cast<TransitionFn>(&HUDMiniLoading::ExitEnabled), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

void HUDMiniLoading::Init()
{
    BaseLogic::Init();
    // The object shares the package pause mask with the emblem, so both are treated alike when
    // packages pause.
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    mRoot.Init(kRootName);
    mEmblemWindow.Init(kEmblemName);
    mText.Init(kTextName);
    mhText = gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(kStringName) : 0;
    mText.SetText(mhText);
    mRoot.SetVisible(false);
    const BaseArgs* args = GetArgs();
    // The argument is in turns per second and the stored rate in radians per second: 0.25 becomes
    // about 1.57, half a turn in two seconds. Without arguments the rate is 0 and the emblem
    // stands still.
    mfTurnRate = (args != nullptr ? args->ReadField<float>(kArgTurnRate, 0.0f) : 0.0f) * kFullTurn;
    muiPauseFlag = kNotHeld;
    mhEmblem = mEmblemWindow.Get3DObject();
    // The emblem is optional; without it the text, the pause and the blocking-load mark still
    // work.
    if (mhEmblem != kNoGameObjHandle) {
        if (gpAPI3dObj != nullptr)
            gpAPI3dObj->SetRenderCamMask(mhEmblem, nullptr, kEmblemRenderCamMask);
        GLAPIGameObj::SetPackagePausableMask(mhEmblem, nullptr, kPackagePauseMask);
        GLAPIGameObj::SetPos(mhEmblem, nullptr, &BXVector3::sUnitY, &BXVector3::sUnitZ, &BXVector3::sZero);
        GLAPIGameObj::Activate(mhEmblem, nullptr, kActivateOff);
    }
    SetNextState(STATE_IDLE, 0);
}

void HUDMiniLoading::Enable()
{
    // ExitEnabled switches this object off, so it has to be switched on again before the enabled
    // state is requested.
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(STATE_ENABLED, 0);
}

uint32_t HUDMiniLoading::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgActivate:
        Enable();
        return 1;
    case kMsgDeActivate:
        SetNextState(STATE_IDLE, 0);
        return 1;
    case kMsgIsEnabled:
        if (data != nullptr)
            *static_cast<bool*>(data) = GetCurrentState(0) == STATE_ENABLED;
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

uint32_t HUDMiniLoading::HandleAction(const ActionContext* context)
{
    if (context == nullptr || context->mpAction == nullptr)
        return 0;
    switch (context->mpAction->muiTypeId) {
    case kActionEnable:
        Enable();
        return 1;
    case kActionDisable:
        SetNextState(STATE_IDLE, 0);
        return 1;
    default:
        return BaseLogic::HandleAction(context);
    }
}

void HUDMiniLoading::EnterEnabled(uint32_t)
{
    mRoot.SetVisible(true);
    // Takes a flag only when none is held, so one RemovePauseFlag in ExitEnabled is enough to
    // balance it.
    if (muiPauseFlag == kNotHeld)
        muiPauseFlag = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_LOADINGSCREEN);
    SetBlockingLoad(true);
    if (mhEmblem == kNoGameObjHandle)
        return;
    mfAngle = 0.0f;
    GLAPIGameObj::Activate(mhEmblem, nullptr, GLAPIGameObj::kActivateOn);
    // The base axes are read afresh on each entry, so the turn starts from whatever orientation
    // the emblem has at that moment.
    GLAPIGameObj::GetPos(mhEmblem, nullptr, &mBaseX, &mBaseY, &mBaseZ, nullptr);
}

void HUDMiniLoading::UpdateEnabled(float dt)
{
    if (mhEmblem == kNoGameObjHandle)
        return;
    BXMatrix3 turn;
    // Turns the stored base axes by the total angle instead of turning the last pose a little
    // further, so rounding errors do not build up in the axes. The angle advances afterwards, so
    // the first step shows the base pose.
    turn.FromAxisAngle(BXVector3::sUnitY, mfAngle);
    const BXVector3 y = turn * BXVector3(mBaseY);
    const BXVector3 z = turn * BXVector3(mBaseZ);
    GLAPIGameObj::SetPos(mhEmblem, nullptr, &y, &z, nullptr);
    mfAngle += mfTurnRate * dt;
}

void HUDMiniLoading::ExitEnabled(uint32_t)
{
    mRoot.SetVisible(false);
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    SetBlockingLoad(false);
    if (muiPauseFlag != kNotHeld)
        GameStateManager::RemovePauseFlag(muiPauseFlag);
    // Forgetting the flag lets the next entry take a new one and keeps this one from being removed
    // twice.
    muiPauseFlag = kNotHeld;
    if (mhEmblem != kNoGameObjHandle)
        GLAPIGameObj::Activate(mhEmblem, nullptr, kActivateOff);
}
