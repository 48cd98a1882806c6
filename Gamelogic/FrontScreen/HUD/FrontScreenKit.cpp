/*
 * Helpers the front-end screens share for objects, input, data records, sounds, panels and
 * buttons. Most wrap an engine interface pointer and test it first, so a call made while that
 * interface is absent returns a neutral value or does nothing. Lookups go by name hash, and the
 * handle or record found is passed on to the other helpers, which accept the empty result. Nothing
 * is stored here between calls: timers, home positions and sound records belong to the caller.
 */
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"

#include "BaseUtils/Math/BURect.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/AudioUtilStandIn.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

constexpr uint32_t kNoEvent = 0xFFFFFFFFu;
constexpr StringHandle kNoString = 0xFFFFFFFFu;
constexpr uint32_t kFirstBlock = 0;
constexpr float kNoDelay = 0.0f;
constexpr unsigned int kActivateOff = 0;

} // namespace

GameObjHandle FrontScreenKit::Find(uint32_t name)
{
    return GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name);
}

uint32_t FrontScreenKit::Send(GameObjHandle to, uint32_t id, void* data)
{
    // Returns 0 when there is no receiver or no logic interface, so callers can pass the result of
    // Find unchecked; a handler that returns 0 looks the same.
    if (to == kNoGameObjHandle || gpAPILogic == nullptr)
        return 0;
    return gpAPILogic->SendMessage(to, nullptr, id, data);
}

GameObjHandle FrontScreenKit::Self()
{
    return GLAPIGameObj::GetGameObj(kSelf, nullptr);
}

GameObjHandle FrontScreenKit::Sender()
{
    return gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
}

bool FrontScreenKit::IsFrom(GameObjHandle sender, uint32_t name)
{
    // The first test matters when the named object does not exist: an empty sender would otherwise
    // equal an empty lookup and count as a match.
    return sender != kNoGameObjHandle && sender == Find(name);
}

void FrontScreenKit::ActivateSelf()
{
    // Skips the call when the object is already active, so a screen can be activated repeatedly
    // without switching it on again.
    if (!GLAPIGameObj::IsActive(kSelf, nullptr))
        GLAPIGameObj::Activate(kSelf, nullptr, GLAPIGameObj::kActivateOn);
}

void FrontScreenKit::DeactivateSelf()
{
    GLAPIGameObj::Activate(kSelf, nullptr, kActivateOff);
}

float FrontScreenKit::Delta()
{
    // Without the engine interface time stands still: animations and repeat timers fed from here
    // do not advance.
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

bool FrontScreenKit::IsDown(uint32_t input)
{
    return gpAPIInput != nullptr && gpAPIInput->IsInputDown(input, kMenuInputContext);
}

float FrontScreenKit::Axis(uint32_t input)
{
    return gpAPIInput != nullptr ? gpAPIInput->GetInput(input, kMenuInputContext) : 0.0f;
}

bool FrontScreenKit::RepeatWaits(float& timer, float dt)
{
    // Counts down on each call and reports whether input must still wait. With 0.25 in the timer
    // and steps of 0.1, the calls leave 0.15 and 0.05 and return true, then about -0.05 and return
    // false. Exactly zero no longer waits. The caller sets the timer again after accepting input.
    timer -= dt;
    return timer > 0.0f;
}

void FrontScreenKit::SetStereo(bool on)
{
    if (gpAPI3DS != nullptr)
        gpAPI3DS->SetStereoActive(on);
}

void FrontScreenKit::SetRoomAlternate(bool alternate)
{
    const GameObjHandle room = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_3DOBJ, kBackdropRoomName);
    if (gpAPI3dObj == nullptr || room == kNoGameObjHandle)
        return;
    // Both directions name their material explicitly instead of toggling, so repeating a call with
    // the same argument asks for the same material.
    gpAPI3dObj->MaterialSwap(room, nullptr, kRoomMaterial, alternate ? kRoomMaterialAlternate : kRoomMaterialFirst);
}

ResourceHandle FrontScreenKit::FindTexture(uint32_t name)
{
    return gpAPIResource != nullptr ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, name) : kNoResourceHandle;
}

uint32_t FrontScreenKit::ArgWord(const BaseArgs* record, uint32_t offset)
{
    // A null record and a field the record cannot supply give the same kNoSelection, so callers
    // need one test for both.
    return record != nullptr ? record->ReadField<uint32_t>(offset, kNoSelection) : kNoSelection;
}

uint32_t FrontScreenKit::ListCount(const BaseArgs* args, uint32_t listOffset, uint32_t minSize)
{
    // Null arguments count as an empty list, which lets callers compare an index with the count
    // without a separate null test.
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, listOffset).GetCount(*args, minSize) : 0;
}

const BaseArgs* FrontScreenKit::ListEntry(const BaseArgs* args, uint32_t listOffset, uint32_t i, uint32_t minSize)
{
    return args != nullptr ? GLArgBlockArray<BaseArgs>::At(*args, listOffset).Get(*args, i, minSize) : nullptr;
}

const BaseArgs* FrontScreenKit::FindMenuSounds()
{
    return FindSoundBlock(kMenuSoundsName, kMenuSoundsType);
}

const BaseArgs* FrontScreenKit::FindSoundBlock(uint32_t name, uint32_t type)
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, name);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, kFirstBlock);
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    // The type must match because PlaySound later reads events by offset; a block of another type
    // would yield unrelated words as event ids.
    return data != nullptr && data->muiTypeId == type ? data : nullptr;
}

void FrontScreenKit::PlaySound(const BaseArgs* sounds, uint32_t offset)
{
    if (sounds == nullptr)
        return;
    // kNoEvent stands for both a field that cannot be read and one that names no event; either way
    // nothing is played.
    const uint32_t event = sounds->ReadField<uint32_t>(offset, kNoEvent);
    if (event != kNoEvent)
        AudioUtilStandIn::TriggerAudioEvent(event, Self(), kSoundVolume);
}

void FrontScreenKit::Bind(HUD& window, uint32_t name, HUDWndHandle parent)
{
    window.Init(name);
    // Windows start hidden, and the screen shows them when its intro begins.
    window.SetVisible(false);
    // With no parent given, the window keeps the one it has.
    if (parent == HUD::kNoWindow)
        return;
    // A temporary wrapper around the parent's handle, needed because SetParent takes a HUD.
    HUD root;
    root.InitFromHandle(parent);
    window.SetParent(root);
}

void FrontScreenKit::SetSlide(AnimatedHUD& panel, const BXVector2& home, bool fromRight, bool exit)
{
    // A missing curve is passed on as kNoResourceHandle, and the rest of the slide is still set
    // up.
    const ResourceHandle curve = gpAPIResource != nullptr
                                     ? gpAPIResource->FindResourceFromCRC(CM_RESOURCE_CURVE, kSlideCurveName)
                                     : kNoResourceHandle;
    const BXVector2& side = fromRight ? BXVector2::sUnitX : BXVector2::sUnitInvX;
    // The path runs from one unit beside home to home, with the same curve for both axes. Leaving
    // uses these same end points and adds the reverse flag, so fromRight names the side for
    // arriving and leaving alike. Callers start the motion with AnimReset.
    panel.AnimSetTranslation(home + side, home, curve, curve);
    panel.AnimSetAlpha(kSlideAlphaStart, kSlideAlphaEnd, curve);
    panel.AnimSetTiming(kSlideTime, kNoDelay);
    panel.SetFlags(exit ? kSlideFlags | AnimatedHUD::kFlagReverse : kSlideFlags);
}

void FrontScreenKit::MoveHighlight(HUD& highlight, const HUD& window)
{
    highlight.SetParent(window);
    // One unit more than the engine is told about, all zero, so a text that fills kTextUnits is
    // still terminated. Without the HUD interface the buffer stays empty and the highlight gets a
    // string of length 0.
    char16_t text[kTextUnits + 1] = {};
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextWndGetFormatedString(window.GetHandle(), text, kTextUnits);
    unsigned int length = 0;
    // Bounded by kTextUnits as well as the terminator: "OK" gives 2, and a full buffer gives
    // kTextUnits.
    while (length < kTextUnits && text[length] != 0)
        ++length;
    highlight.SetString(text, length);
}

void FrontScreenKit::MoveHighlightWithMargins(HUD& highlight, const HUD& window)
{
    // Parent and text are set even without the HUD interface; the margins are then left as they
    // are.
    MoveHighlight(highlight, window);
    if (gpAPIHUD == nullptr)
        return;
    BURect margins;
    gpAPIHUD->TextWndGetMargins(window.GetHandle(), margins);
    gpAPIHUD->TextWndSetMargins(highlight.GetHandle(), margins);
}

StringHandle FrontScreenKit::FindString(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindStringFromCRC(name) : kNoString;
}

void FrontScreenKit::ClearButtons()
{
    HUDButtonHelper::ClearButtons(HUDBUTTONHELPERLAYER_2);
}

void FrontScreenKit::ShowButtons()
{
    // Clearing the layer first keeps repeated calls from adding the two buttons on top of earlier
    // ones.
    ClearButtons();
    HUDButtonHelper::AddButton(kButtonSelect, HUDBUTTONHELPERLAYER_2);
    HUDButtonHelper::AddButton(kButtonBack, HUDBUTTONHELPERLAYER_2);
}

uint32_t FrontScreenKit::ActionIndex(const ActionContext* context)
{
    // Returns kNoSelection for a missing context or action, the same value as for an action
    // without an index.
    if (context == nullptr || context->mpAction == nullptr)
        return kNoSelection;
    return context->mpAction->ReadField<uint32_t>(kActionArgIndex, kNoSelection);
}

void FrontScreenKit::RequestSaveGame(uint32_t request)
{
    // Must come before the send, which reads the same handle as its receiver.
    SaveGameManager::TakeSaveService(SaveGameManager::smhSaveManager);
    // The parameters live on the stack and carry this object's handle; the receiver must not keep
    // the pointer after Send returns.
    SaveGameManager::SaveGameMgrMsgParameters params{Self(), 0, 0};
    Send(SaveGameManager::smhSaveManager, request, &params);
}
