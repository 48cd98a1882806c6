/*
 * Puts the game object's own model into a copy of a template HUD window and shows or hides both
 * together on request. A set-up message names the template, the prompt type and the HUD table
 * entry; SetUpPromptWindow then builds the window, which stays hidden until a visibility message
 * comes. Static members shared by the instances record which object serves each prompt type and
 * how many named objects live. Init adds a named object to that count and the destructor takes it
 * off, so the two must stay paired.
 */
#include "Gamelogic/BaseGameplay/HUD/HUDPrompt3D.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/Hud/HUD3dWndParam.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr unsigned int kPromptDeactivate = 0;
constexpr float kPromptDefaultModelScale = 1.0f;

// The 3D window's view before the model goes in: no object, unit scale,
// centred projection, orthographic.
HUD3dWndParam PromptViewDefaults()
{
    HUD3dWndParam view;
    view.hObject = kNoGameObjHandle;
    view.afScale[0] = view.afScale[1] = view.afScale[2] = 1.0f;
    view.afCentre[0] = view.afCentre[1] = 0.5f;
    view.fReservedScale = 1.0f;
    view.fFov = 0.0f;
    return view;
}

} // namespace

BaseObject* GLInstanciateHUDPrompt3D(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUDPrompt3D>(args, first, second);
}

// Both states have no callbacks: they only record whether the prompt is shown, and the work is
// done in SetVisibility.
HUDPrompt3D::HUDPrompt3D(const BaseArgs* args) : BaseLogic(STATE_COUNT, args), mucEntry(HUDManager::kNoEntry)
{
    SetStateFn(STATE_HIDDEN, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_IDLE, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetNextState(STATE_HIDDEN, 0);
}

// An object counts as named when its CRC differs from kNoName; only such objects take part in the
// shared count.
bool HUDPrompt3D::IsNamed() const
{
    return GLAPIGameObj::GetGameObjCRC(kSelf, nullptr) != kNoName;
}

void HUDPrompt3D::Init()
{
    BaseLogic::Init();
    mhSelf = GLAPIGameObj::GetGameObj(kSelf, nullptr);
    if (IsNamed()) {
        // The first named object is remembered while the count is still zero, so this test must
        // come before the increment.
        if (smuiObjMeRefCount == 0)
            smhObjMe = mhSelf;
        ++smuiObjMeRefCount;
        // Remembered per object so that the destructor takes off only what Init added, even if
        // Init never ran.
        mbCounted = true;
    }
    gpAPIGameObj->Activate(kSelf, nullptr, kPromptDeactivate);
}

// The last named prompt object gone tells the type-0 prompt to go too.
HUDPrompt3D::~HUDPrompt3D()
{
    // The table outlives the object, so its slots are cleared first. This also keeps the code
    // below from sending a destroy message to this very object when it is the type-0 prompt
    // itself.
    for (GameObjHandle& owner : smPromptTypeObj) {
        if (owner == mhSelf)
            owner = kNoGameObjHandle;
    }
    if (!mbCounted)
        return;
    BU_ASSERT(smuiObjMeRefCount > 0, "every counted prompt object was counted once");
    // With three named objects the count goes 3, 2, 1 and the first two destructors return here;
    // only the third goes on to end the type-0 prompt.
    if (--smuiObjMeRefCount != 0)
        return;
    if (smPromptTypeObj[0] != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(smPromptTypeObj[0], nullptr, kMsgDestroy, nullptr);
    smhObjMe = kNoGameObjHandle;
}

uint32_t HUDPrompt3D::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAppear:
    case kMsgVisibility:
        if (data != nullptr)
            SetVisibility(*static_cast<const bool*>(data));
        break;
    case kMsgShow:
        SetVisibility(true);
        break;
    case kMsgHide:
        SetVisibility(false);
        break;
    case kMsgSetUp:
        if (data != nullptr) {
            const auto* setUp = static_cast<const SetUp_MsgData*>(data);
            mucPromptType = setUp->mucPromptType;
            mucEntry = setUp->mucEntry;
            muiTemplateWindow = setUp->muiTemplateWindow;
            // The latest object to set itself up for a type takes the slot from the one before it.
            smPromptTypeObj[mucPromptType] = mhSelf;
            SetUpPromptWindow();
        }
        break;
    // This goes through the HUD manager's entry rather than SetVisibility, so it does nothing
    // until a set-up message has supplied an entry.
    case kMsgActivate:
        if (data != nullptr && mucEntry != HUDManager::kNoEntry)
            HUDManager::ShowHUDElement(mucEntry, *static_cast<const bool*>(data), true);
        break;
    case kMsgDestroy:
        DestroyWindows();
        gpAPIGameObj->Kill(kSelf, nullptr);
        break;
    // Here data is an output: the caller passes the place where the window handle is written.
    case kMsgGetWindow:
        if (data != nullptr)
            *static_cast<HUDWndHandle*>(data) = mPrompt.GetHandle();
        break;
    default:
        break;
    }
    return BaseLogic::HandleMessage(id, data);
}

// Keeps the object's activation, its windows and its state in step. Changing one of them elsewhere
// would let the state disagree with what is on screen.
void HUDPrompt3D::SetVisibility(bool visible)
{
    gpAPIGameObj->Activate(kSelf, nullptr, visible ? GLAPIGameObj::kActivateOn : kPromptDeactivate);
    mPrompt.SetVisible(visible);
    if (mSecond.IsValid())
        mSecond.SetVisible(visible);
    SetNextState(visible ? STATE_IDLE : STATE_HIDDEN, 0);
}

// The view is reset before the model goes in: written after it, the reset
// would take the model out of the window and undo its scale.
void HUDPrompt3D::SetUpPromptWindow()
{
    // A second set-up replaces the first copy rather than leaking it.
    if (mPrompt.IsValid())
        mPrompt.Destroy();
    mPrompt.CreateCopy(muiTemplateWindow);
    // If the template could not be copied there is no window to configure, and the prompt goes on
    // without one.
    if (!mPrompt.IsValid())
        return;
    HUD3dWndParam view;
    // The values read are all replaced by the defaults; the call matters for its result, as the
    // view is written back only when the read succeeds.
    if (gpAPIHUD != nullptr && gpAPIHUD->WndGetParam(mPrompt.GetHandle(), nullptr, nullptr, &view, nullptr)) {
        view = PromptViewDefaults();
        gpAPIHUD->WndSetParam(mPrompt.GetHandle(), nullptr, nullptr, &view, nullptr);
    }
    const BaseArgs* args = GetArgs();
    mPrompt.Set3DObject(mhSelf);
    // The scale comes from the object's arguments, with 1.0 as the fallback, so the model keeps
    // its size when there are no arguments.
    mPrompt.Set3DObjectScale(args != nullptr ? args->ReadField<float>(kModelScaleOffset, kPromptDefaultModelScale)
                                             : kPromptDefaultModelScale);
    mPrompt.SetVisible(false);
}

void HUDPrompt3D::DestroyWindows()
{
    // Windows that were never created are skipped, so a prompt can be destroyed before it was set
    // up.
    for (HUD* window : {&mPrompt, &mSecond}) {
        if (!window->IsValid())
            continue;
        window->SetVisible(false);
        window->Destroy();
    }
}
