/*
 * Appends emitters to a game object's list, counts StopAll calls across emitters, and gives back
 * the audio object's reference on destruction.
 */
#include "Engine/Audio2/ADAudioObjectByBoneStandIn.h"

#include "Engine/Audio2/ADAudioObjectStandIn.h"
#include "Engine/GameObj/GOGameObj.h"

std::atomic<unsigned> ADAudioObjectByBone::smuiStopCount{0};

ADAudioObjectByBone::~ADAudioObjectByBone()
{
    if (audioObject != nullptr)
        audioObject->Release();
}

void ADAudioObjectByBone::AttachTo(GOGameObj& object)
{
    // The old tail is read here because it is overwritten below.
    prev = object.soundEmittersTail;
    next = nullptr;
    if (prev)
        prev->next = this;
    else
        object.soundEmittersHead = this;
    object.soundEmittersTail = this;
    ++object.soundEmitterCount;
    mpOwner = &object;
}

void ADAudioObjectByBone::StopAll()
{
    smuiStopCount.fetch_add(1);
}
