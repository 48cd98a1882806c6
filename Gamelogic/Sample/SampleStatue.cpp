/*
 * Drives two animation cues and their sounds on the logic's own object. Init finds the resources,
 * starts the looping sway with its sounds and sets Update as the state function; Update then
 * starts each bow and its fade out by comparing the summed step times in mfTime with two due
 * times. The bow's chime is posted with a flag that asks for marker messages, and these come back
 * through HandleMessage.
 */
#include "Gamelogic/Sample/SampleStatue.h"

#include "BaseUtils/BUCRC.h"
#include "Engine/Animation/ANParamRecords.h"
#include "Engine/Animation/TreeStruct/ANBlender.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioMarker_MsgData.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Gamelogic/Common/Audio/AudioUtil.h"
#include "Gamelogic/Main/SelfHandle.h"
#include "Gamelogic/Sample/SampleSoundLayout.h"
#include "host_runtime.h"

namespace {

constexpr uint32_t kStatueState = 0;
// The names the sample ROM gives the cue resources, the tree's cues and
// its blender.
constexpr const char* kSwayCueResource = "StatueSway";
constexpr const char* kBowCueResource = "StatueBow";
constexpr const char* kSwayCue = "Sway";
constexpr const char* kBowCue = "Bow";
constexpr const char* kBlender = "Layer";

AnimCueGetParams Cue(const char* name)
{
    AnimCueGetParams cue;
    cue.muiNameCRC = BUCRCGenerate(name);
    return cue;
}

ResourceHandle FindCue(const char* name)
{
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, BUCRCGenerate(name));
}

ResourceHandle FindEvent(const char* name)
{
    return gpAPIResource->FindResourceFromCRC(CM_RESOURCE_AUDIO_EVENT, BUCRCGenerate(name));
}

// The statue's sounds on its audio objects: the key is a bone's index, or
// the whole object.
void PostSound(ResourceHandle event, uint32_t key, uint32_t flags)
{
    AudioUtil::TriggerAudioEvent(event, kSelf, key, kSelf, flags);
}

} // namespace

SampleStatue::SampleStatue(const BaseArgs* args) : BaseLogic(1, args) {}

void SampleStatue::Init()
{
    muiSway = FindCue(kSwayCueResource);
    muiBow = FindCue(kBowCueResource);
    AnimCuePlayParams play;
    play.muiFlags = AnimCueParams::kLoop;
    play.muiCue = muiSway;
    gpAPIAnimation->AnimCuePlay(kSelf, nullptr, Cue(kSwayCue), &play);
    muiBowChime = FindEvent(samplesound::kBowEvent);
    // The bone's index serves as the sound's key, which ties the hum to that joint; the bells use
    // the whole object instead.
    const uint32_t bone = gpAPI3dObj->FindBoneIndexFromCRC(kSelf, nullptr, BUCRCGenerate(samplesound::kSwayBone));
    PostSound(FindEvent(samplesound::kSwayEvent), bone, 0);
    PostSound(FindEvent(samplesound::kBellsEvent), AudioUtil::kWholeObjectKey, 0);
    SetStateFn(kStatueState, static_cast<StepFn>(&SampleStatue::Update), nullptr, nullptr, nullptr, nullptr, nullptr,
               kNoState);
    SetNextState(kStatueState, kExecutingSlot);
}

void SampleStatue::Update(float step)
{
    mfTime += step;
    // With the first bow due at 1.0 s, the fade out is due at 1.7 s and takes 0.25 s, so it is
    // over by about 1.95 s, before the bow ends at 2.0 s. A negative mfFadeOut means none is
    // waiting, and resetting it keeps the fade from being started again every step.
    if (mfFadeOut >= 0.0f && mfTime >= mfFadeOut) {
        FadeBow(0.0f);
        mfFadeOut = -1.0f;
    }
    if (mfTime >= mfNextBow) {
        PlayBow();
        // Worked out from the bow's due time before that moves on: 1.0 gives a fade out at 1.7,
        // then the next bow at 4.0. Due times build on each other, so late steps do not add up.
        mfFadeOut = mfNextBow + kBowFadeOut;
        mfNextBow += kBowInterval;
    }
}

void SampleStatue::PlayBow()
{
    AnimCuePlayParams play;
    // No loop flag is set here, unlike for the sway, so the bow plays once for each call.
    play.muiCue = muiBow;
    gpAPIAnimation->AnimCuePlay(kSelf, nullptr, Cue(kBowCue), &play);
    FadeBow(kBowWeight);
    PostSound(muiBowChime, AudioUtil::kWholeObjectKey, ADAudioHandle::kPostMarkerMessages);
}

uint32_t SampleStatue::HandleMessage(uint32_t id, void* data)
{
    if (id == ADAudioMarker_MsgData::kMsgAudioMarker && data != nullptr) {
        const auto* marker = static_cast<const ADAudioMarker_MsgData*>(data);
        // Other markers are passed over without a line in the log, and the message goes on to the
        // base class in either case.
        if (marker->muiLabelHash == BUCRCGenerate(samplesound::kBowMarker))
            host::LogInfo("SampleStatue: the bow's chime reached %s", samplesound::kBowMarker);
    }
    return BaseLogic::HandleMessage(id, data);
}

void SampleStatue::FadeBow(float weight)
{
    BlenderGetParams blender;
    blender.muiNameCRC = BUCRCGenerate(kBlender);
    BlenderFadeParams fade;
    fade.muiFlags = ANBlender::kFadeLinear;
    // The weight is where the fade ends, not a change: 0.6 brings the bow in over the sway, 0
    // leaves the sway alone. Both directions take kFadeTime.
    fade.mfTarget = weight;
    fade.mfTime = kFadeTime;
    gpAPIAnimation->BlenderSetFade(kSelf, nullptr, blender, fade);
}
