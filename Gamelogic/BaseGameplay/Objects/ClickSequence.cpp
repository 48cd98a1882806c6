/*
 * Builds a row of marker windows with copied touch buttons and tracks how far the player has got
 * through them. Generate fills the arrays, and WebRushAction advances mucNextIndex one expected
 * button at a time. Once the row is complete, mucRushIndex can be stepped with Increment, with
 * GetWebRushPos giving the position until IsFinished. Update runs the fades and may drop the
 * progress. Clear must come before another Generate, and muiMarkerCount bounds the valid entries
 * of both arrays.
 */
#include "Gamelogic/BaseGameplay/Objects/ClickSequence.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/Common/Base/ActionContext.h"

namespace {

using SequenceArgs = ParamDescBlocks::MapPOISequenceArgs;
constexpr uint32_t kSequenceNoName = 0xFFFFFFFFu;
constexpr unsigned int kSequencePlainCopy = 0;
constexpr float kSequenceOpaque = 1.0f;
constexpr float kSequenceTransparent = 0.0f;

void SequenceSend(GameObjHandle to, uint32_t id, void* data)
{
    if (to != kNoGameObjHandle && gpAPILogic != nullptr)
        gpAPILogic->SendMessage(to, nullptr, id, data);
}

} // namespace

GameObjHandle ClickSequence::GetButton(uint32_t index) const
{
    BU_ASSERT(index < muiMarkerCount, "marker button past the sequence");
    return mahButtons[index];
}

const AnimatedHUD& ClickSequence::GetMarker(uint32_t index) const
{
    BU_ASSERT(index < muiMarkerCount, "marker past the sequence");
    return maMarkers[index];
}

void ClickSequence::Generate(const BaseArgs* args, const BaseArgs& record, GameObjHandle owner)
{
    // A repeated call is ignored until Clear, so live buttons are not overwritten and lost.
    if (mbGenerated || args == nullptr)
        return;
    BU_ASSERT(muiMarkerCount == 0, "generating over live markers");
    mpArgs = args;
    const GLArgArray<uint32_t>& names = GLArgArray<uint32_t>::At(*args, SequenceArgs::kMarkerWindows);
    // The list is located through args, but its count comes from the stage's record.
    const uint32_t listed = names.GetCount(record);
    // The marker arrays hold ten: further names are left out.
    const uint32_t count = listed < kMaxMarkers ? listed : kMaxMarkers;
    const float fadeDuration = args->ReadField<float>(SequenceArgs::kFadeDuration, 0.0f);
    const float fadeDelay = args->ReadField<float>(SequenceArgs::kFadeDelay, 0.0f);
    const uint32_t templateName = args->ReadField<uint32_t>(SequenceArgs::kButtonTemplate, kSequenceNoName);
    const GameObjHandle buttonTemplate = templateName != kSequenceNoName
                                             ? GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ALL, templateName)
                                             : kNoGameObjHandle;
    for (uint32_t i = 0; i < count; ++i) {
        AnimatedHUD& marker = maMarkers[i];
        // Starts from a fresh marker, so no fade set for an earlier stage carries over.
        marker = AnimatedHUD();
        marker.Init(names.Get(i));
        marker.SetFlag(kMarkerWindowFlag);
        if (fadeDuration > 0.0f) {
            marker.AnimSetTiming(fadeDuration, fadeDelay);
            marker.AnimSetAlpha(kSequenceOpaque, kSequenceTransparent, kNoResourceHandle);
            marker.AnimSetNotifications(owner, i);
            marker.AnimReset();
        }
        // Copies the template per marker; with no template or API the marker goes without a
        // button.
        mahButtons[i] = buttonTemplate != kNoGameObjHandle && gpAPIGameObj != nullptr
                            ? gpAPIGameObj->Copy(buttonTemplate, nullptr, nullptr, kSequencePlainCopy)
                            : kNoGameObjHandle;
        muiMarkerCount = i + 1;
        // The button borrows the marker's window.
        SequenceSend(mahButtons[i], kMsgActivate, static_cast<HUD*>(&marker));
    }
    BU_ASSERT(muiMarkerCount <= kMaxMarkers, "marker count past the arrays");
    mbGenerated = true;
}

bool ClickSequence::WebRushAction(const ActionContext& context)
{
    // Refuses a finished row, an absent sender and a button out of turn. The middle test matters
    // because a marker without a button stores the same none handle.
    if (mucNextIndex >= muiMarkerCount || context.mhSender == kNoGameObjHandle ||
        context.mhSender != mahButtons[mucNextIndex])
        return false;
    SequenceSend(mahButtons[mucNextIndex], kMsgDeactivate, static_cast<HUD*>(&maMarkers[mucNextIndex]));
    ++mucNextIndex;
    // With three markers the first two correct touches return false, and the third raises the
    // index to 3 and returns true.
    if (mucNextIndex < muiMarkerCount)
        return false;
    mucRushIndex = 0;
    return true;
}

void ClickSequence::Update(float dt)
{
    for (uint32_t i = 0; i < muiMarkerCount; ++i)
        maMarkers[i].AnimUpdate(dt);
    const uint32_t mode = mpArgs != nullptr ? mpArgs->ReadField<uint32_t>(SequenceArgs::kMode, 0) : 0;
    // In this mode a touch input of exactly zero, meaning released, sends the player back to the
    // first marker.
    if (mode == kModeLoseOnRelease && gpAPIInput != nullptr &&
        gpAPIInput->GetInput(kInputTouch, kAllInputLayers) == 0.0f)
        Reset();
}

void ClickSequence::Clear()
{
    BU_ASSERT(muiMarkerCount <= kMaxMarkers, "marker count past the arrays");
    for (uint32_t i = 0; i < muiMarkerCount; ++i) {
        GLAPIGameObj::Kill(mahButtons[i], nullptr);
        mahButtons[i] = kNoGameObjHandle;
        maMarkers[i].SetVisible(false);
    }
    // Progress indices are left alone here; Reset is what returns them to zero.
    muiMarkerCount = 0;
    mbGenerated = false;
}

void ClickSequence::Reset()
{
    mucNextIndex = 0;
    mucRushIndex = 0;
}

void ClickSequence::Increment()
{
    ++mucRushIndex;
}

bool ClickSequence::IsFinished() const
{
    // An empty sequence counts as finished at once, since 0 >= 0.
    return mucRushIndex >= muiMarkerCount;
}

BXVector2 ClickSequence::GetWebRushPos() const
{
    return mucRushIndex < muiMarkerCount ? maMarkers[mucRushIndex].GetPos() : BXVector2();
}
