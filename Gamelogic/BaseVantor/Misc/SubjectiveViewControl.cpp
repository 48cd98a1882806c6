/*
 * Plays and stops one animation cue on the control's own object when messages ask for it. Init
 * looks the cue up once and Play reuses the stored handle, so Init must come before the first play
 * message. Play and Stop name the same layer, which is how Stop reaches what Play started.
 */
#include "Gamelogic/BaseVantor/Misc/SubjectiveViewControl.h"

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/Main/GLInstanciate.h"

namespace {

constexpr uint32_t kPlayFlags = 0;
constexpr uint8_t kPlayTransition = 0;
// A transition time of 0 leaves no blend from the earlier pose.
constexpr float kPlayBlend = 0.0f;
constexpr float kPlayStart = 0.0f;
constexpr float kPlaySpeed = 1.0f;
constexpr float kPlayWeight = 1.0f;
constexpr uint32_t kPlayTransitionFlags = 3;
constexpr uint32_t kPlayWord = 5;

} // namespace

BaseObject* GLInstanciateSubjectiveViewControl(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<SubjectiveViewControl>(args, first, second);
}

// The tree helper is bound to the object that is current during construction.
SubjectiveViewControl::SubjectiveViewControl(const BaseArgs* args)
    : BaseLogic(0, args, 1), mAnimTree(AnimTreeHelper::kOwnTree, GOGameObjMgrBC::kHandleCurrentLogic)
{
}

void SubjectiveViewControl::Init()
{
    BaseLogic::Init();
    mhCue = gpAPIResource->FindResourceFromCRC(CM_RESOURCE_ANIMATION_CUE, kCueName);
}

uint32_t SubjectiveViewControl::HandleMessage(uint32_t id, void* data)
{
    switch (id) {
    case kMsgPlay:
        Play();
        return 1;
    case kMsgStop:
        Stop();
        return 1;
    // Returning 1 here keeps this message from reaching the base logic.
    case kMsgIgnored:
        return 1;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
}

void SubjectiveViewControl::Play()
{
    AnimCuePlayParams params;
    params.muiFlags = kPlayFlags;
    params.muiCue = mhCue;
    params.mucTransition = kPlayTransition;
    params.mfTransitionTime = kPlayBlend;
    params.mfStartTime = kPlayStart;
    params.mfSpeed = kPlaySpeed;
    params.mfWeight = kPlayWeight;
    params.muiTransitionFlags = kPlayTransitionFlags;
    params.muiWord = kPlayWord;
    // The bone field takes its value from the tree helper, not from a constant like the other
    // settings.
    params.muiBone = mAnimTree.muiPlayValue;
    mAnimTree.Play(kLayer, params);
}

void SubjectiveViewControl::Stop()
{
    AnimCueGetParams layer = mAnimTree.GetCueQuery();
    // Only the layer name is set here; the rest of the query stays as the tree helper filled it.
    layer.muiNameCRC = kLayer;
    gpAPIAnimation->AnimCueStop(mAnimTree.GetObject(), nullptr, layer);
}
