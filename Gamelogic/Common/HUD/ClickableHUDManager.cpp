/*
 * Turns the touch point on the lower screen into enter, leave and click messages for registered
 * buttons. Register and unregister messages edit a static table that pairs each button with its
 * window. A new entry requests the update state and removing the last one ends it. The update
 * hit-tests the point, looks the window up in the table and compares the button found with the one
 * remembered from the previous update.
 */
#include "Gamelogic/Common/HUD/ClickableHUDManager.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/HUD/ClickableHUD.h"
#include "Gamelogic/Common/HUD/LowerScreenStandIn.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

// Paused with the package pause.
constexpr unsigned int kPackagePauseMask = 2;
constexpr uint32_t kAllMasks = 0xFFFFFFFFu;

// Accepted and ignored.
constexpr uint32_t kIgnoredIds[] = {0x01CEDD04u, 0x0EEB50F3u, 0x5CFC45EBu, 0xCCB88F41u, 0xEA1D44DEu};

} // namespace

BaseObject* GLInstanciateClickableHUDManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<ClickableHUDManager>(args, first, second);
}

ClickableHUDManager::ClickableHUDManager(const BaseArgs* args) : BaseObject(1, args, false, 1)
{
    SetStateFn(kStateActive, static_cast<StepFn>(&ClickableHUDManager::UpdateActive), nullptr, nullptr, nullptr,
               nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

// The table belongs to the class, so its entries do not go away with a manager object; this
// empties it.
void ClickableHUDManager::ResetStatics()
{
    for (RegisterHUDMsg& entry : smhRegisteredHUD)
        entry = RegisterHUDMsg();
    smuiRegisteredHUD = 0;
}

ClickableHUDManager::RegisterHUDMsg ClickableHUDManager::EntryOfWindow(HUDWndHandle window)
{
    BU_ASSERT(smuiRegisteredHUD <= kMaxRegistered, "registered touch buttons past the table");
    // Entries in use are packed at the front, so only the first smuiRegisteredHUD are searched. A
    // window without a button gives an empty entry.
    for (uint32_t i = 0; i < smuiRegisteredHUD; ++i)
        if (smhRegisteredHUD[i].mhWindow == window)
            return smhRegisteredHUD[i];
    return RegisterHUDMsg();
}

ClickableHUDManager::RegisterHUDMsg ClickableHUDManager::EntryAt(float x, float y)
{
    if (gpAPIHUD == nullptr)
        return RegisterHUDMsg();
    // Hit tests take fractions of the screen, so an x of half kWidth becomes 0.5.
    const BUVector2 point(x / LowerScreenStandIn::kWidth, y / LowerScreenStandIn::kHeight);
    const HUDWndHandle hit = gpAPIHUD->HitTest(point, SCREEN_BOTTOM);
    return hit == kNoWindow ? RegisterHUDMsg() : EntryOfWindow(hit);
}

void ClickableHUDManager::Init()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, kPackagePauseMask);
    BaseObject::Init();
}

uint32_t ClickableHUDManager::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgRegisterHUD || id == kMsgUnregisterHUD) {
        if (data == nullptr)
            return 1;
        const RegisterHUDMsg& message = *static_cast<const RegisterHUDMsg*>(data);
        if (id == kMsgRegisterHUD)
            RegisterHUD(message);
        else
            UnregisterHUD(message);
        return 1;
    }
    // Answered here so that these ids do not reach the base class.
    for (uint32_t ignored : kIgnoredIds) {
        if (id == ignored)
            return 1;
    }
    return BaseObject::HandleMessage(id, data);
}

void ClickableHUDManager::RegisterHUD(const RegisterHUDMsg& message)
{
    BU_ASSERT(smuiRegisteredHUD <= kMaxRegistered, "touch-button count past its table");
    // With 32 entries in use the append below would write past the table, so the request is
    // dropped.
    if (smuiRegisteredHUD >= kMaxRegistered)
        return;
    for (uint32_t i = 0; i < smuiRegisteredHUD; ++i) {
        // A button has one entry: registering it again only changes its window and leaves the
        // count alone.
        if (smhRegisteredHUD[i].mhButton == message.mhButton) {
            smhRegisteredHUD[i].mhWindow = message.mhWindow;
            return;
        }
    }
    smhRegisteredHUD[smuiRegisteredHUD++] = message;
    SetNextState(kStateActive, 0);
}

void ClickableHUDManager::UnregisterHUD(const RegisterHUDMsg& message)
{
    BU_ASSERT(smuiRegisteredHUD <= kMaxRegistered, "touch-button count past its table");
    uint32_t i = 0;
    while (i < smuiRegisteredHUD) {
        // Only the button is compared; the window in the message is not read. Removing A from A,
        // B, C moves C into slot 0, clears slot 2 and leaves a count of 2, so table order is not
        // kept.
        if (smhRegisteredHUD[i].mhButton != message.mhButton) {
            ++i;
            continue;
        }
        // The last entry moves into the gap and is looked at again.
        const uint32_t last = smuiRegisteredHUD - 1;
        smhRegisteredHUD[i] = smhRegisteredHUD[last];
        smhRegisteredHUD[last] = RegisterHUDMsg();
        smuiRegisteredHUD = last;
    }
    if (smuiRegisteredHUD == 0)
        SetNextState(kNoState, 0);
}

uint32_t ClickableHUDManager::Send(GameObjHandle to, uint32_t id)
{
    return gpAPILogic != nullptr ? gpAPILogic->SendMessage(to, nullptr, id, nullptr) : 0;
}

void ClickableHUDManager::UpdateActive(float)
{
    if (gpAPIInput == nullptr || gpAPIHUD == nullptr)
        return;
    const BUVector2 point(gpAPIInput->GetInput(kInputTouchX, kAllMasks) / LowerScreenStandIn::kWidth,
                          gpAPIInput->GetInput(kInputTouchY, kAllMasks) / LowerScreenStandIn::kHeight);
    const HUDWndHandle hit = gpAPIHUD->HitTest(point, SCREEN_BOTTOM);
    // After a hit on a window without a button both remembered handles are empty, and no leave
    // message is due.
    const bool hovering = mhHoveredButton != kNoGameObjHandle && mhHoveredWindow != kNoWindow;
    if (hit == kNoWindow) {
        // The handles are cleared right after, so the button hears of the leave once and not on
        // every update off the windows.
        if (hovering)
            Send(mhHoveredButton, ClickableHUD::kMsgTouchLeave);
        mhHoveredButton = kNoGameObjHandle;
        mhHoveredWindow = kNoWindow;
        return;
    }
    const RegisterHUDMsg candidate = EntryOfWindow(hit);
    // When the point slides from button A to button B, A gets its leave before B gets its enter,
    // and B is then remembered.
    if (candidate.mhButton != mhHoveredButton) {
        if (hovering)
            Send(mhHoveredButton, ClickableHUD::kMsgTouchLeave);
        Send(candidate.mhButton, ClickableHUD::kMsgTouchEnter);
        mhHoveredButton = candidate.mhButton;
        mhHoveredWindow = candidate.mhWindow;
    }
    // Sent after the enter message, so a button reached and pressed in the same update hears enter
    // first.
    if (gpAPIInput->IsInputDown(kInputTouch, kAllMasks))
        Send(candidate.mhButton, ClickableHUD::kMsgClick);
}
