/*
 * Shows two legal pages in turn while a package loads, then tells the legal control to go on. A
 * start message enters the first state, which moves straight on to the pages; UpdateLegalScreen
 * times them and animates an image on the second. The load report may arrive at any time and is
 * only remembered in mbPackageLoaded, so the pages end when both the time and the load are done.
 * The image comes from package data that FindImage checks once, and the later reads rely on that
 * check.
 */
#include "Gamelogic/Legal/HUD/LegalScreen.h"

#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/Legal/Control/LegalControl.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kMainSlot = 0;
constexpr uint32_t kFirstBlock = 0;
constexpr uint32_t kFlagVisible = 0x1;
constexpr bool kTextureOption = false;

HUDWndHandle FindWindow(uint32_t name)
{
    return gpAPIHUD != nullptr ? gpAPIHUD->FindHUDWndFromCRC(name) : 0xFFFFFFFFu;
}

// Without the engine interface no time passes, so the page timer stands still.
float Delta()
{
    return gpAPIEngine != nullptr ? gpAPIEngine->GetDeltaTime(DELTA_CLAMPED) : 0.0f;
}

} // namespace

BaseObject* GLInstanciateLegalScreen(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<LegalScreen>(args, first, second);
}

LegalScreen::LegalScreen(const BaseArgs* args) : BaseObject(STATE_COUNT, args, false, 1)
{
    // The strap-reminder states 1 and 2 are never reached: state 0 goes
    // straight to the legal pages, so they keep empty entries.
    SetStateFn(STATE_STRAPREMINDERIN, nullptr, static_cast<TransitionFn>(&LegalScreen::EnterStrapReminderIn), nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_LEGALSCREEN, static_cast<StepFn>(&LegalScreen::UpdateLegalScreen),
               static_cast<TransitionFn>(&LegalScreen::EnterLegalScreen),
               static_cast<TransitionFn>(&LegalScreen::ExitLegalScreen), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
    SetStateFn(STATE_LOADING, nullptr, static_cast<TransitionFn>(&LegalScreen::EnterLoading), nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    // The object waits without a state until kMsgStart arrives.
    SetNextState(kNoState, kMainSlot);
    mhReminderRoot = FindWindow(kReminderRootName);
    mhReminderFade = FindWindow(kReminderFadeName);
    mhLegalRoot = FindWindow(kLegalRootName);
    mhImage = FindWindow(kImageName);
    mhPage1 = FindWindow(kPage1Name);
    mhPage2 = FindWindow(kPage2Name);
}

// The windows are hidden here and the legal ones shown again by EnterLegalScreen; the reminder
// windows stay hidden.
void LegalScreen::Init()
{
    Show(mhReminderRoot, false);
    Show(mhReminderFade, false);
    Show(mhLegalRoot, false);
    mpImage = FindImage();
}

void LegalScreen::Show(HUDWndHandle window, bool shown)
{
    if (gpAPIHUD == nullptr)
        return;
    if (shown)
        gpAPIHUD->WndAddFlags(window, kFlagVisible);
    else
        gpAPIHUD->WndRemoveFlags(window, kFlagVisible);
}

void LegalScreen::SendTo(uint32_t name, uint32_t id)
{
    const GameObjHandle target = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_BASE, name);
    if (target != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(target, nullptr, id, nullptr);
}

// Returns the block only if it has the expected type, reaches as far as the period field, lists at
// least one frame and has a usable period. Otherwise null, which AdvanceImage takes as no
// animation. The pointer refers to the resource's own data, not to a copy.
const BaseArgs* LegalScreen::FindImage()
{
    if (gpAPIResource == nullptr)
        return nullptr;
    const ResourceHandle resource = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_PARAM_BLOCK, kImageBlockName);
    if (resource == kNoResourceHandle)
        return nullptr;
    const GLParamBlock* block = gpAPIResource->GetParamBlock(resource, kFirstBlock);
    const BaseArgs* data = block != nullptr ? block->GetData() : nullptr;
    // Type and extent are checked before any field is read, as the offsets mean nothing in a block
    // of another type.
    if (data == nullptr || data->muiTypeId != kImageBlockType || !data->Covers(kImagePeriodField, sizeof(float)))
        return nullptr;
    // Package data: no frames or a period that is not a positive number
    // could never advance the image, so the image stays as it is.
    const auto* frames =
        reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(data) + kImageFramesField);
    const float period = data->ReadField<float>(kImagePeriodField, 0.0f);
    if (frames->GetCount(*data) == 0 || !std::isfinite(period) || period <= 0.0f)
        return nullptr;
    return data;
}

// Needs a non-null mpImage, as does Period; AdvanceImage tests it before calling either.
const GLArgArray<uint32_t>& LegalScreen::Frames() const
{
    return *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(mpImage) +
                                                          kImageFramesField);
}

float LegalScreen::Period() const
{
    return mpImage->ReadField<float>(kImagePeriodField, 0.0f);
}

uint32_t LegalScreen::HandleMessage(uint32_t id, void* data)
{
    if (id == kMsgStart)
        SetNextState(STATE_STRAPREMINDERIN, kMainSlot);
    else if (id == kMsgLoaded)
        mbPackageLoaded = true;
    return BaseObject::HandleMessage(id, data);
}

void LegalScreen::EnterStrapReminderIn(uint32_t)
{
    // Paired with kMsgNoHomeDone, which ExitLegalScreen sends to the same object.
    SendTo(kNoHomeNoticeName, kMsgNoHomeWait);
    SetNextState(STATE_LEGALSCREEN, kMainSlot);
}

void LegalScreen::EnterLegalScreen(uint32_t)
{
    Show(mhLegalRoot, true);
    Show(mhPage1, true);
    Show(mhPage2, false);
    mbPage2 = false;
    if (gpAPIHUD != nullptr)
        gpAPIHUD->TextWndSetText(FindWindow(kTextName), gpAPIHUD->FindStringFromCRC(kTextString));
    mfStateTimer = 0.0f;
    muiImageFrame = 0;
}

void LegalScreen::UpdateLegalScreen(float)
{
    // The clamped frame time is used in place of the step's own argument.
    const float dt = Delta();
    mfStateTimer += dt;
    if (!mbPage2) {
        // Returning here also skips AdvanceImage, so the image does not move during the first
        // page.
        if (mfStateTimer <= kPageTime)
            return;
        // Restarted so that the second page gets its own full time.
        mfStateTimer = 0.0f;
        mbPage2 = true;
        Show(mhPage1, false);
        Show(mhPage2, true);
    }
    // The second page stays up past its time until the package is in, and the image goes on moving
    // meanwhile.
    if (mfStateTimer > kPageTime && mbPackageLoaded) {
        SetNextState(STATE_LOADING, kMainSlot);
        return;
    }
    AdvanceImage(dt);
}

// A long frame catches up several periods at once.
void LegalScreen::AdvanceImage(float dt)
{
    if (mpImage == nullptr)
        return;
    const GLArgArray<uint32_t>& frames = Frames();
    const uint32_t count = frames.GetCount(*mpImage);
    // FindImage refuses blocks without frames; a count of zero would make the modulo below divide
    // by zero.
    BU_ASSERT(count != 0, "an image block without frames was kept");
    const float period = Period();
    mfImageTimer -= dt;
    // The timer counts down to the next frame. With a period of 0.1, 0.05 left and a step of 0.22
    // it falls to -0.17, and two frames are taken before it is back at 0.03. The loop ends only
    // because the period is positive.
    while (mfImageTimer < 0.0f) {
        // After the last frame it wraps to the first, and it counts on even when no texture can be
        // set.
        muiImageFrame = (muiImageFrame + 1) % count;
        if (gpAPIResource != nullptr && gpAPIHUD != nullptr) {
            const ResourceHandle texture =
                gpAPIResource->FindResourceFromCRC(CM_RESOURCE_TEXTURE, frames.Get(muiImageFrame));
            gpAPIHUD->Wnd2DSetTexture(mhImage, texture, kTextureOption);
        }
        mfImageTimer += period;
    }
}

void LegalScreen::ExitLegalScreen(uint32_t)
{
    SendTo(kNoHomeNoticeName, kMsgNoHomeDone);
}

void LegalScreen::EnterLoading(uint32_t)
{
    mfStateTimer = 0.0f;
    // The control takes this as the order to activate the new package and unload the start-up one.
    SendTo(LegalControl::kObjectName, kMsgLoaded);
    Show(mhLegalRoot, false);
}
