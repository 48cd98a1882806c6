/*
 * Turns touches on a set of template copies, one per added window, into messages for an owner.
 * Update hit-tests the touch, asks each element for its window until one matches, and sends the
 * owner that element's offset from the active index. The list never moves its own highlight there:
 * the owner has to answer through SetActiveElement. Three flags carry one touch across calls and
 * are cleared on release.
 */
#include "Gamelogic/Common/HUD/ListHUD.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/LowerScreenStandIn.h"

namespace {
// Any player for the hardware touch coordinates.
constexpr uint32_t kAnyPlayer = 0xFFFFFFFFu;
} // namespace

GameObjHandle ListHUD::shTemplate = kNoGameObjHandle;

ListHUD::ListHUD()
{
    for (GameObjHandle& element : mahElements)
        element = kNoGameObjHandle;
}

ListHUD::~ListHUD()
{
    KillElements();
}

void ListHUD::AddElement(HUD* window)
{
    // Windows past the sixteenth are dropped without notice to the caller.
    if (muiCount >= kMaxElements || gpAPIGameObj == nullptr)
        return;
    // The handle is static, so all lists share one lookup.
    if (shTemplate == kNoGameObjHandle)
        shTemplate = gpAPIGameObj->FindGameObjFromCRC(GAMEOBJ_ALL, kElementTemplate);
    const GameObjHandle element = gpAPIGameObj->Copy(shTemplate, nullptr, nullptr, 0);
    mahElements[muiCount++] = element;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(element, nullptr, kMsgActivate, window);
}

void ListHUD::SetActiveElement(int delta)
{
    // An empty list has no element to select.
    if (muiCount == 0)
        return;
    muiActive = (muiActive + static_cast<uint32_t>(delta)) % muiCount;
}

void ListHUD::SetLastElementActive()
{
    muiActive = muiCount != 0 ? muiCount - 1 : 0;
}

// Empties the slots but leaves the count alone. ClearList therefore zeroes the count afterwards;
// doing so first would leave this loop nothing to kill.
void ListHUD::KillElements()
{
    BU_ASSERT(muiCount <= kMaxElements, "list count past its slots");
    for (uint32_t i = 0; i < muiCount; ++i) {
        if (gpAPIGameObj != nullptr && mahElements[i] != kNoGameObjHandle)
            gpAPIGameObj->Kill(mahElements[i], nullptr);
        mahElements[i] = kNoGameObjHandle;
    }
}

void ListHUD::ClearList()
{
    KillElements();
    muiCount = 0;
    muiActive = 0;
}

void ListHUD::Update()
{
    if (gpAPIInput == nullptr || gpAPIHUD == nullptr || gpAPILogic == nullptr)
        return;
    const uint32_t mask = gpAPIInput->GetInputMask();
    const bool down = gpAPIInput->IsInputDown(kInputTouch, mask);
    const bool up = gpAPIInput->IsInputUp(kInputTouch, mask);
    // Whether a touch began on an earlier frame and is still held.
    const bool dragging = mbTouching && !down;
    if (down)
        mbTouching = true;
    if (!mbTouching && !up)
        return;

    // Scales pixels to fractions of the screen: a touch at (160, 60) becomes (0.5, 0.25).
    const BUVector2 point(gpAPIInput->GetInput(kInputTouchX, kAnyPlayer) / LowerScreenStandIn::kWidth,
                          gpAPIInput->GetInput(kInputTouchY, kAnyPlayer) / LowerScreenStandIn::kHeight);
    const HUDWndHandle hit = gpAPIHUD->HitTest(point, SCREEN_BOTTOM);
    if (hit != HUD::kNoWindow || up) {
        for (uint32_t i = 0; i < muiCount && hit != HUD::kNoWindow; ++i) {
            // Preset so that an element that fills in nothing cannot match, since the loop runs
            // only with a real hit.
            HUDWndHandle window = HUD::kNoWindow;
            gpAPILogic->SendMessage(mahElements[i], nullptr, kMsgGetElementWindow, &window);
            if (window != hit)
                continue;
            // Signed, so an earlier element gives a negative step: with 4 active, touching element
            // 1 gives -3. If the owner has not applied a press by the next update, the held touch
            // finds the same offset again, counts as a drag and loses its confirmation.
            int32_t delta = static_cast<int32_t>(i) - static_cast<int32_t>(muiActive);
            if (delta != 0) {
                // A press lands the highlight; a held touch drags it, which
                // rules out a confirmation for this touch.
                if (dragging)
                    mbMoved = true;
                gpAPILogic->SendMessage(mhOwner, nullptr, dragging ? kMsgDragHighlight : kMsgMoveHighlight, &delta);
            }
            // Set for the already active element too, so tapping the highlighted entry confirms
            // it.
            mbTouched = true;
            break;
        }
    }
    if (up) {
        // Relies on what the whole touch did, not on where it ended: a release outside the
        // elements still confirms if one was touched and no drag occurred.
        if (!mbMoved && mbTouched)
            gpAPILogic->SendMessage(mhOwner, nullptr, kMsgConfirm, nullptr);
        mbTouching = false;
        mbMoved = false;
        mbTouched = false;
    }
}
