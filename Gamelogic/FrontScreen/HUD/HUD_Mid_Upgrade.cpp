/*
 * Runs a two-entry menu that leads to one of two shops and slides its two windows in and out
 * around the choice. An activation message starts the intro, the active state reads input, and the
 * outro sends the same activation message to whichever object comes next. Confirming or tapping an
 * entry leaves toward its shop, while Back leaves toward the stored opener. The choice is static,
 * so it outlives a visit to a shop and is dropped only when the player backs out. Each departure
 * sets the slide before the outro starts, because the outro merely plays it.
 */
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_Upgrade.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/HUD/HUDButtonHelper.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeBase.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

namespace {

using Kit = FrontScreenKit;
using Shop = HUD_Mid_UpgradeBase;

constexpr uint32_t kMainSlot = 0;

} // namespace

BaseObject* GLInstanciateHUD_Mid_Upgrade(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<HUD_Mid_Upgrade>(args, first, second);
}

// The states run intro, active, outro, and all sit at the top level. The slot after the step
// function is the enter handler and the next one the exit handler, so only the outro has work to
// do on leaving.
HUD_Mid_Upgrade::HUD_Mid_Upgrade(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    using Self_t = HUD_Mid_Upgrade;
    constexpr uint32_t top = BaseObjectStateEntry::kNoParent;
    SetStateFn(STATE_INTRO, static_cast<StepFn>(&Self_t::UpdateIntro), static_cast<TransitionFn>(&Self_t::EnterIntro),
               nullptr, nullptr, nullptr, nullptr, top);
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&Self_t::UpdateActive),
               static_cast<TransitionFn>(&Self_t::EnterActive), nullptr, nullptr, nullptr, nullptr, top);
    SetStateFn(STATE_OUTRO, static_cast<StepFn>(&Self_t::UpdateOutro), nullptr,
               static_cast<TransitionFn>(&Self_t::ExitOutro), nullptr, nullptr, nullptr, top);
}

void HUD_Mid_Upgrade::PostInit()
{
    GLAPIGameObj::SetPackagePausableMask(kSelf, nullptr, Kit::kPackagePauseMask);
    Kit::Bind(mRoot, kRootName, HUD::kNoWindow);
    Kit::Bind(mLower, kLowerName, Kit::kLowerRoot);
    for (uint32_t i = 0; i < CHOICE_COUNT; ++i) {
        maChoices[i].Init(kChoiceNames[i]);
        maBadges[i].Init(kBadgeNames[i]);
    }
    mHighlight.Init(kHighlightName);
    mpSounds = Shop::FindInGameSounds();
    // Both home positions are read before the first SetSlide call, since every later slide is
    // computed from them. Reading them afterwards could store a displaced position as home.
    mvRootStart = mRoot.GetPos();
    mvLowerStart = mLower.GetPos();
    SetSlide(true, false);
}

// Gives both windows the same direction and restarts their animations, so a later call in the same
// frame simply replaces an earlier one. UpdateActive relies on that when Back follows a confirm.
void HUD_Mid_Upgrade::SetSlide(bool fromRight, bool exit)
{
    Kit::SetSlide(mRoot, mvRootStart, fromRight, exit);
    Kit::SetSlide(mLower, mvLowerStart, fromRight, exit);
    mRoot.AnimReset();
    mLower.AnimReset();
}

uint32_t HUD_Mid_Upgrade::HandleMessage(uint32_t id, void* data)
{
    if (id == Kit::kMsgActivate) {
        Kit::ActivateSelf();
        SetNextState(STATE_INTRO, kMainSlot);
        const GameObjHandle sender = Kit::Sender();
        const bool fromShop = Kit::IsFrom(sender, kShopNames[CHOICE_ORGANIC]) ||
                              Kit::IsFrom(sender, kShopNames[CHOICE_WEBTECH]);
        // A return from a shop must not overwrite the opener, or Back would lead into that shop
        // again instead of out of the menu. The same test picks the slide: a return enters from
        // the opposite side to a fresh opening.
        if (!fromShop)
            mhOpener = sender;
        SetSlide(!fromShop, false);
        return 1;
    }
    if (id == Shop::kMsgHasUpgrade) {
        if (data == nullptr)
            return 1;
        bool& available = *static_cast<bool*>(data);
        available = false;
        // A shop assigns its answer to the flag instead of adding to it, so the loop stops at the
        // first yes. If the first shop says true and the second were still asked, its false would
        // erase the result.
        for (uint32_t name : kShopNames) {
            Kit::SendToNamed(name, Shop::kMsgHasUpgrade, &available);
            if (available)
                break;
        }
        return 1;
    }
    return BaseLogic::HandleMessage(id, data);
}

uint32_t HUD_Mid_Upgrade::HandleAction(const ActionContext* context)
{
    const BaseArgs* action = context != nullptr ? context->mpAction : nullptr;
    if (action == nullptr)
        return BaseLogic::HandleAction(context);
    if (action->muiTypeId == Kit::kActionSelect) {
        // Only the two choices exist.
        const uint32_t index = Kit::ActionIndex(context);
        if (index < CHOICE_COUNT)
            Choose(index);
        return 1;
    }
    for (uint32_t i = 0; i < CHOICE_COUNT; ++i) {
        if (action->muiTypeId != kActionChoose[i])
            continue;
        // A tap during a slide is consumed without effect. Otherwise a second tap in the outro
        // could change the target and restart the animation.
        if (GetCurrentState(kMainSlot) == STATE_ACTIVE) {
            Choose(i);
            SetSlide(false, true);
            TriggerNextMenu(Kit::Find(kShopNames[i]));
        }
        return 1;
    }
    return BaseLogic::HandleAction(context);
}

void HUD_Mid_Upgrade::Choose(uint32_t choice)
{
    BU_ASSERT(choice < CHOICE_COUNT, "upgrade menu choice out of range");
    mHighlight.SetParent(maChoices[choice]);
    smuiCurSelected = choice;
}

void HUD_Mid_Upgrade::TriggerNextMenu(GameObjHandle target)
{
    mhHandBack = target;
    Kit::ClearButtons();
    SetNextState(STATE_OUTRO, kMainSlot);
}

void HUD_Mid_Upgrade::EnterIntro(uint32_t)
{
    for (uint32_t i = 0; i < CHOICE_COUNT; ++i)
        Kit::SendToNamed(kAreaNames[i], Kit::kMsgActivate, &maChoices[i]);
    mRoot.SetVisible(true);
    mLower.SetVisible(true);
    for (uint32_t i = 0; i < CHOICE_COUNT; ++i) {
        // Starts as false for each shop, so a badge stays hidden when nothing answers. Asking at
        // every intro picks up purchases made since the last opening.
        bool available = false;
        Kit::SendToNamed(kShopNames[i], Shop::kMsgHasUpgrade, &available);
        maBadges[i].SetVisible(available);
    }
    // A valid choice from before a shop visit is kept, and the highlight still hangs on its
    // window. Only an unset choice falls back to the first entry.
    if (smuiCurSelected >= CHOICE_COUNT)
        Choose(CHOICE_ORGANIC);
}

void HUD_Mid_Upgrade::UpdateIntro(float)
{
    const float dt = Kit::Delta();
    mRoot.AnimUpdate(dt);
    mLower.AnimUpdate(dt);
    if (Kit::IsDone(mRoot, Kit::kSlideTime))
        SetNextState(STATE_ACTIVE, kMainSlot);
}

void HUD_Mid_Upgrade::EnterActive(uint32_t)
{
    mfRepeatTimer = 0.0f;
    Kit::ShowButtons();
}

void HUD_Mid_Upgrade::UpdateActive(float)
{
    const float dt = Kit::Delta();
    bool leaving = false;
    if (Kit::IsDown(Kit::kInputMenuSelect) && smuiCurSelected < CHOICE_COUNT) {
        Kit::PlaySound(mpSounds, Shop::kSoundBuy);
        SetSlide(false, true);
        TriggerNextMenu(Kit::Find(kShopNames[smuiCurSelected]));
        leaving = true;
    }
    // Back wins over a confirm of the same frame.
    if (Kit::IsDown(Kit::kInputMenuBack)) {
        Kit::PlaySound(mpSounds, Shop::kSoundBack);
        SetSlide(true, true);
        TriggerNextMenu(mhOpener);
        mbResetOnExit = true;
        leaving = true;
    }
    // The repeat delay holds back only the stick, as both buttons were read above. Leaving also
    // stops here, so the choice can't move after its target was taken.
    if (leaving || Kit::RepeatWaits(mfRepeatTimer, dt))
        return;
    const float axis = Kit::Axis(Kit::kInputMenuY);
    if (axis <= Kit::kAxisThreshold && axis >= -Kit::kAxisThreshold)
        return;
    // With two entries, up and down do the same: either direction switches to the other one.
    Choose(smuiCurSelected == CHOICE_ORGANIC ? CHOICE_WEBTECH : CHOICE_ORGANIC);
    Kit::ShowButtons();
    Kit::PlaySound(mpSounds, Shop::kSoundMove);
    mfRepeatTimer = Kit::kRepeatDelay;
}

void HUD_Mid_Upgrade::UpdateOutro(float)
{
    const float dt = Kit::Delta();
    mRoot.AnimUpdate(dt);
    mLower.AnimUpdate(dt);
    if (!Kit::IsDone(mRoot, Kit::kSlideTime))
        return;
    // Set only by Back. Choose moves the highlight to the first entry and also stores that choice,
    // so the unset value has to be written after it.
    if (mbResetOnExit) {
        Choose(CHOICE_ORGANIC);
        mbResetOnExit = false;
        smuiCurSelected = kNoSelection;
    }
    Kit::Send(mhHandBack, Kit::kMsgActivate, nullptr);
    SetNextState(kNoState, kMainSlot);
}

void HUD_Mid_Upgrade::ExitOutro(uint32_t)
{
    for (uint32_t name : kAreaNames)
        Kit::SendToNamed(name, Kit::kMsgDeActivate, nullptr);
    mRoot.SetVisible(false);
    mLower.SetVisible(false);
    Kit::DeactivateSelf();
}
