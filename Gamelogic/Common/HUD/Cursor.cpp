/*
 * Drives a HUD window as a touch cursor. Counted request and release messages decide whether the
 * object is active, and forcing messages override that choice while the count goes on changing
 * underneath. Entering the active state shows the window and reads its size; each update then
 * turns the touch position into a window position. PostInit has to run before users restyle the
 * window, because Release puts back the texture and colour stored there.
 */
#include "Gamelogic/Common/HUD/Cursor.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Common/HUD/LowerScreenStandIn.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kActivateOff = 0;
// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
constexpr uint32_t kNoWindowHash = 0xFFFFFFFFu;
constexpr float kNoAutoHide = 0.0f;
constexpr uint32_t kAllMasks = 0xFFFFFFFFu;
// Touch press and position in pixels of the lower screen.
constexpr uint32_t kInputTouch = 2;
constexpr uint32_t kInputTouchX = 3;
constexpr uint32_t kInputTouchY = 4;

// Messages that need no answer.
constexpr uint32_t kMsgIgnoredA = 0x01CEDD04u;
constexpr uint32_t kMsgIgnoredB = 0xCCB88F41u;

bool CutscenePlays()
{
    return GameStateManager::GetBusyFlagCount(GameStateManager::BUSYFLAG_MOVIE) != 0;
}

} // namespace

BaseObject* GLInstanciateCursor(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Cursor>(args, first, second);
}

Cursor::Cursor(const BaseArgs* args) : BaseLogic(1, args)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&Cursor::UpdateActive),
               static_cast<TransitionFn>(&Cursor::EnterActive), static_cast<TransitionFn>(&Cursor::ExitActive), nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    mHud.Init(WindowCRC());
    mHud.SetVisible(false);
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    GLAPIGameObj::AddGroupMask(kSelf, nullptr, kGroupMask);
    HUDManager::AddHUD(kHUDEntry, GLAPIGameObj::GetGameObj(kSelf, nullptr), kHUDStateMask, kNoAutoHide);
}

Cursor::~Cursor()
{
    HUDManager::RemoveHUD(kHUDEntry);
}

uint32_t Cursor::WindowCRC() const
{
    return GetArgs() != nullptr ? GetArgs()->ReadField<uint32_t>(kArgWindow, kNoWindowHash) : kNoWindowHash;
}

void Cursor::PostInit()
{
    mhDefaultTexture = mHud.GetTexture();
    mDefaultColour = mHud.GetColor();
}

void Cursor::SwitchOn()
{
    GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
    SetNextState(kStateActive, 0);
}

void Cursor::SwitchOff()
{
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
    SetNextState(kNoState, 0);
}

// While forced, just the count changes. Otherwise the last release, from 1 to 0, switches the
// cursor off, and a surplus one, from 0 to -1, is put back to 0. The texture and colour are
// restored even when other requests remain.
void Cursor::Release()
{
    --miRequestCount;
    if (mbForced)
        return;
    if (miRequestCount < 0)
        miRequestCount = 0;
    else if (miRequestCount == 0)
        SwitchOff();
    mHud.SetTexture(mhDefaultTexture);
    mHud.SetColor(mDefaultColour, false);
}

uint32_t Cursor::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgRequest:
        ++miRequestCount;
        // A second request finds the cursor already on, so just the step from 0 to 1 switches it.
        if (!mbForced && miRequestCount == 1)
            SwitchOn();
        return 1;
    case kMsgRelease:
        Release();
        return 1;
    case kMsgReset:
        // Starting from 1 makes Release arrive at 0 whatever the count was, so all outstanding
        // requests are dropped at once.
        miRequestCount = 1;
        Release();
        return 1;
    case kMsgForceOn:
        mbForced = true;
        SwitchOn();
        return 1;
    case kMsgForceOff:
        mbForced = true;
        SwitchOff();
        return 1;
    case kMsgEndForcing:
        if (!mbForced)
            return 1;
        // Requests and releases were still counted during forcing, so the count now tells which
        // state the cursor belongs in.
        if (miRequestCount > 0)
            SwitchOn();
        else
            SwitchOff();
        mbForced = false;
        return 1;
    case kMsgIsForced:
        if (data != nullptr)
            *static_cast<uint8_t*>(data) = mbForced ? 1 : 0;
        return 1;
    case kMsgGetHUDCRC:
        if (data != nullptr)
            *static_cast<uint32_t*>(data) = WindowCRC();
        return 1;
    case kMsgIgnoredA:
    case kMsgIgnoredB:
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void Cursor::EnterActive(uint32_t)
{
    mHud.SetVisible(true);
    // The size is read on entry, not per frame; the clamping in UpdateActive works with these
    // stored values.
    const BXVector2 size = mHud.GetSize();
    mfWidth = size.x;
    mfHeight = size.y;
}

void Cursor::ExitActive(uint32_t)
{
    mHud.SetVisible(false);
}

void Cursor::UpdateActive(float)
{
    if (!CutscenePlays())
        mHud.SetVisible(true);
    if (gpAPIInput != nullptr && gpAPIInput->GetInput(kInputTouch, kAllMasks) != 0.0f) {
        // Pixels become fractions of the screen. Without a touch the last fractions are kept for
        // the next placement.
        mfPointerX = gpAPIInput->GetInput(kInputTouchX, kAllMasks) / LowerScreenStandIn::kWidth;
        mfPointerY = gpAPIInput->GetInput(kInputTouchY, kAllMasks) / LowerScreenStandIn::kHeight;
    }
    if (InputManager::smPlayerInputData.mucPadLocked == 0) {
        // Parked just past the bottom-right corner.
        mHud.SetPos(BXVector2::sOne);
        return;
    }
    const float halfW = mfWidth / 2.0f;
    const float halfH = mfHeight / 2.0f;
    // The window is centred on the pointer, and its centre is kept within the screen. With a width
    // of 0.2, x runs from -0.1 to 0.9, and a pointer at 0.5 gives 0.4.
    float x = mfPointerX - halfW;
    if (x > 1.0f - halfW)
        x = 1.0f - halfW;
    else if (x < -halfW)
        x = -halfW;
    float y = mfPointerY - halfH;
    if (y > 1.0f - halfH)
        y = 1.0f - halfH;
    else if (y < -halfH)
        y = -halfH;
    mHud.SetPosX(x);
    mHud.SetPosY(y);
    // A movie hides the cursor unless a menu pause is counted; the test at the top keeps this
    // method from showing it again meanwhile.
    if (CutscenePlays() && GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_MENU) == 0)
        mHud.SetVisible(false);
}
