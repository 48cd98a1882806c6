/*
 * Adds an intro, loop and outro animation to the plain placed object. A cursor names the stage to
 * look at next; IncrementAnimCursor picks the next clip that exists, and PlayCurrent starts it. A
 * reset starts the sequence from the intro, the end message of one clip hands over the next, and a
 * zone report jumps to the outro. Placement, sound, physics and fading stay with the base class,
 * whose Reset runs first.
 */
#include "Gamelogic/BaseGameplay/Objects/Simple3DObjAnimated.h"

#include "Engine/Animation/ANParamRecords.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOUpdateFrequencyParams.h"
#include "Engine/GameObj/GameObjectTypes.h"
#include "Gamelogic/BaseGameplay/Objects/GameplayObjHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/SelfHandle.h"

BaseObject* GLInstanciateSimple3DObjAnimated(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<Simple3DObjAnimated>(args, first, second);
}

Simple3DObjAnimated::Simple3DObjAnimated(const BaseArgs* args) : Simple3DObj(args), mTree(0, kSelf) {}

// Replaces the base Init and does not call it, so the first reset happens here directly, whatever
// respawn delay or zone the record gives. The clips must be looked up before Reset, which already
// plays one.
void Simple3DObjAnimated::Init()
{
    InitParams();
    const auto find = [this](size_t offset) {
        return GameplayObjHelper::FindResource(CM_RESOURCE_ANIMATION_CUE,
                                               Field<uint32_t>(offset, GameplayObjHelper::kNoName));
    };
    muiIntroAnim = find(kIntroAnimNameOffset);
    muiLoopAnim = find(kLoopAnimNameOffset);
    muiOutroAnim = find(kOutroAnimNameOffset);
    muiAnimCount = 0;
    for (ResourceHandle anim : {muiIntroAnim, muiLoopAnim, muiOutroAnim})
        muiAnimCount += anim != kNoResourceHandle ? 1u : 0u;
    // Without any clip the tree is not set up. IncrementAnimCursor then selects nothing, and
    // PlayCurrent returns before touching the tree.
    if (muiAnimCount != 0)
        GameplayObjHelper::InitMainTree();
    Reset();
}

// Moves the cursor past the chosen stage, so it names the following one while a clip plays. With
// all three clips and the cycling mode the order is intro, loop, outro, then intro again.
void Simple3DObjAnimated::IncrementAnimCursor()
{
    mpCurrentAnim = nullptr;
    if (muiAnimCount == 0)
        return;
    // With no outro and the cycling mode the walk starts again once; an
    // intro or a loop exists then, so the second walk always ends.
    for (int walk = 0; walk < 2; ++walk) {
        if (muiAnimCursor == CURSOR_INTRO) {
            muiAnimCursor = CURSOR_LOOP;
            if (muiIntroAnim != kNoResourceHandle) {
                mpCurrentAnim = &muiIntroAnim;
                muiPlayFlags = AnimCueParams::kNotifyEnd;
                return;
            }
        }
        if (muiAnimCursor == CURSOR_LOOP) {
            muiAnimCursor = CURSOR_OUTRO;
            if (muiLoopAnim != kNoResourceHandle) {
                mpCurrentAnim = &muiLoopAnim;
                // In loop mode the clip repeats and asks for no end message, so the sequence stays
                // here until a zone report or a reset moves it on.
                muiPlayFlags = HoldMode() == HOLD_LOOP ? AnimCueParams::kLoop : AnimCueParams::kNotifyEnd;
                return;
            }
        }
        if (muiOutroAnim != kNoResourceHandle) {
            mpCurrentAnim = &muiOutroAnim;
            if (HoldMode() == HOLD_CYCLE) {
                muiPlayFlags = AnimCueParams::kNotifyEnd;
                muiAnimCursor = CURSOR_INTRO;
            } else {
                // The cursor stays on the outro and no end message is requested, so the sequence
                // finishes with this clip.
                muiPlayFlags = 0;
            }
            return;
        }
        // Nothing is left to play and the sequence does not cycle, so the main cue is paused. The
        // current clip stays null, which tells the callers not to start anything.
        if (HoldMode() != HOLD_CYCLE) {
            if (gpAPIAnimation != nullptr)
                gpAPIAnimation->AnimCuePause(kSelf, nullptr, GameplayObjHelper::MainCue(), true);
            return;
        }
        // With just a loop clip, for example, this second walk skips the missing intro and selects
        // the loop again.
        muiAnimCursor = CURSOR_INTRO;
    }
}

void Simple3DObjAnimated::PlayCurrent()
{
    if (mpCurrentAnim == nullptr)
        return;
    AnimCuePlayParams params;
    params.muiFlags = muiPlayFlags;
    params.muiCue = *mpCurrentAnim;
    params.mfSpeed = 1.0f;
    params.mfWeight = 1.0f;
    params.muiBone = mTree.muiPlayValue;
    mTree.Play(GameplayObjHelper::kMainCue, params);
    if (gpAPIAnimation == nullptr)
        return;
    const AnimCueGetParams cue = GameplayObjHelper::MainCue();
    gpAPIAnimation->AnimCueSetSpeed(kSelf, nullptr, cue, Field<float>(kAnimSpeedOffset, 1.0f));
    // The random start lies between zero and the duration of the main cue, so it is drawn after
    // Play has started the clip.
    if (Field<uint32_t>(kRandomStartTimeOffset, 0) != 0)
        gpAPIAnimation->AnimCueSetTime(
            kSelf, nullptr, cue, GameplayObjHelper::RandInterval(0.0f, mTree.GetDuration(GameplayObjHelper::kMainCue)));
}

void Simple3DObjAnimated::Reset()
{
    Simple3DObj::Reset();
    // A report removes the zone, so a reset after it asks for a new one and the outro can be
    // triggered again.
    if (Field<uint32_t>(kAnimZoneNameOffset, GameplayObjHelper::kNoName) != GameplayObjHelper::kNoName &&
        mhAnimZone == kNoGameObjHandle)
        GameplayObjHelper::PostToSelf(kMsgRegisterZone);
    muiAnimCursor = CURSOR_INTRO;
    IncrementAnimCursor();
    PlayCurrent();
}

void Simple3DObjAnimated::ResetUpdateFrequency()
{
    // The base sets the rates for the object's logic; the same distance table is then given to the
    // animation.
    Simple3DObj::ResetUpdateFrequency();
    UpdateFrequencyParams frequency;
    BuildUpdateFrequency(frequency);
    if (gpAPIAnimation != nullptr)
        gpAPIAnimation->UpdateFrequencySetParams(kSelf, nullptr, frequency);
}

void Simple3DObjAnimated::RegisterAnimZone()
{
    const uint32_t name = Field<uint32_t>(kAnimZoneNameOffset, GameplayObjHelper::kNoName);
    if (name == GameplayObjHelper::kNoName || mhAnimZone != kNoGameObjHandle)
        return;
    const GameObjHandle shape = GLAPIGameObj::FindGameObjFromCRC(GAMEOBJ_ZONE, name);
    mhAnimZone = ZoneManager::RegisterZone(shape, PlayerData::smPlayerInfo.mhHero, nullptr, false);
    if (mhAnimZone != kNoGameObjHandle)
        ZoneManager::AddZoneListener(mhAnimZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr,
                                     kfZoneListenInterval);
}

void Simple3DObjAnimated::HandleZoneEntered(const ZoneManager::ZoneReport_MsgData& report)
{
    // Reports for another zone go to the base class, which checks them against the respawn zone.
    if (mhAnimZone == kNoGameObjHandle || report.mhZone != mhAnimZone) {
        Simple3DObj::HandleZoneEntered(report);
        return;
    }
    ZoneManager::RemoveZoneListener(mhAnimZone, GLAPIGameObj::GetGameObj(kSelf, nullptr), nullptr);
    ZoneManager::RemoveZone(mhAnimZone);
    mhAnimZone = kNoGameObjHandle;
    // Skips whatever is left of the intro and loop. Without an outro, IncrementAnimCursor pauses
    // the cue or, when cycling, starts over from the intro.
    muiAnimCursor = CURSOR_OUTRO;
    IncrementAnimCursor();
    PlayCurrent();
}

uint32_t Simple3DObjAnimated::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgAnimEnd: {
        IncrementAnimCursor();
        auto* end = static_cast<AnimCueEnd_MsgData*>(data);
        // The next clip is handed back through the message instead of being played by PlayCurrent,
        // so a random start time does not apply to it. Its speed follows in a posted message,
        // handled after this one. With no next clip the message is left unchanged.
        if (mpCurrentAnim != nullptr && end != nullptr) {
            end->muiNextCue = *mpCurrentAnim;
            end->muiFlags = muiPlayFlags;
            GameplayObjHelper::PostToSelf(kMsgApplySpeed);
        }
        return 1;
    }
    case kMsgApplySpeed:
        if (gpAPIAnimation != nullptr)
            gpAPIAnimation->AnimCueSetSpeed(kSelf, nullptr, GameplayObjHelper::MainCue(),
                                            Field<float>(kAnimSpeedOffset, 1.0f));
        return 1;
    case kMsgRegisterZone:
        // One message serves both zones. It must also reach the base class, or the respawn zone
        // would not be registered.
        RegisterAnimZone();
        return Simple3DObj::HandleMessage(id, data);
    default:
        return Simple3DObj::HandleMessage(id, data);
    }
}
