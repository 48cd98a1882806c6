/*
 * Ties one posted sound to its audio object, its optional input and its event resource, and undoes
 * those ties on destruction. The constructor joins the object and links the input, Init takes the
 * event reference, and SetPlayingId makes the handle findable by playing id. Position queries then
 * depend on the frame stored with that id.
 */
#include "Engine/Audio2/ADAudioHandle.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioInput.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADSoundPlayPosition.h"
#include "Engine/Resources/CMResourceTypes.h"
#include "Engine/Resources/RZAudioEvent.h"
#include "Engine/Resources/RZResourceMgr.h"

BUPool<ADAudioHandle, 16> ADAudioHandle::sPool;

namespace {

constexpr float kMsToSeconds = 0.001f;

uint32_t EngineFrame()
{
    return gpAudio2MgrPtr != nullptr ? gpAudio2MgrPtr->GetFrame() : 0;
}

} // namespace

ADAudioHandle::ADAudioHandle(ADAudioObject* object, float maxDistance, GameObjHandle owner, ADAudioInput* input)
    : mpObject(object), mfMaxDistance(maxDistance), mhOwner(owner)
{
    BU_ASSERT(object != nullptr, "an audio object for the handle");
    object->AddAudioHandle(this);
    if (input == nullptr)
        return;
    if (gpAudio2MgrPtr != nullptr) {
        gpAudio2MgrPtr->LinkAudioInput(this, input);
    } else {
        mpInput = input;
        input->SetHandle(this);
    }
}

// Leaves the playing index first, so that lookups by playing id stop finding the handle before its
// input is unlinked. An Init that failed leaves mpEvent null, and the event part is skipped.
ADAudioHandle::~ADAudioHandle()
{
    mpObject->RemoveAudioHandle(this);
    if (gpAudio2MgrPtr != nullptr) {
        gpAudio2MgrPtr->LeavePlayingIndex(this);
        gpAudio2MgrPtr->UnlinkAudioInput(this, nullptr);
        gpAudio2MgrPtr->RemoveAudioHandle(mhHandle);
    } else if (mpInput != nullptr) {
        mpInput->SetHandle(nullptr);
    }
    if (mpEvent == nullptr)
        return;
    // Same test as in Init, and done while the event reference is still held.
    if (mpEvent->GetSampleCount() != 0 && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->ReleaseDiscardableData(mpEvent, false);
    mpEvent->RemovePlay();
    mpEvent->Release();
}

bool ADAudioHandle::Init(ResourceHandle event)
{
    if (event == kNoResourceHandle)
        return false;
    RZResource* resource = RZResourceMgrBC::GetRes(event, false);
    if (resource == nullptr)
        return false;
    if (resource->GetType() != CM_RESOURCE_AUDIO_EVENT) {
        // Gives back the reference from GetRes, since the destructor only releases mpEvent.
        resource->Release();
        return false;
    }
    mpEvent = static_cast<RZAudioEvent*>(resource);
    mhEvent = event;
    muiEventId = resource->GetNameCRC();
    mpEvent->AddPlay();
    if (mpEvent->GetSampleCount() != 0 && gpResourceMgrPtr != nullptr)
        gpResourceMgrPtr->AcquireDiscardableData(mpEvent, RZ_DISCARDABLE_PRIORITY_HIGH, false);
    return true;
}

void ADAudioHandle::SetPlayingId(uint32_t id)
{
    BU_ASSERT(id != 0, "a valid playing id");
    muiPlayingId = id;
    muiPostFrame = EngineFrame();
    if (gpAudio2MgrPtr != nullptr)
        gpAudio2MgrPtr->EnterPlayingIndex(this);
}

void ADAudioHandle::AddDuration(float seconds)
{
    // The old duration must be added before it is overwritten: plays of 2, 3 and 4 s leave 5 s
    // accumulated and a duration of 4 s.
    mfAccumulated.store(mfAccumulated.load() + mfDuration.load());
    mfDuration.store(seconds);
}

GameObjHandle ADAudioHandle::GetGameObjOwner() const
{
    return mpObject->GetOwnerHandle();
}

float ADAudioHandle::GetCurSoundTime() const
{
    // Posted in frame 100, a sound reports 0 in frames 100 and 101 and is first asked in 102. The
    // unsigned difference stays right when the counter wraps.
    if (muiPlayingId == 0 || EngineFrame() - muiPostFrame < kFramesBeforePosition)
        return 0.0f;
    if (HasEnded())
        return GetDuration();
    ADSoundEngine::SeTimeMs ms = 0;
    if (!ADSoundPlayPosition::AskExtrapolated(*this, ms))
        return 0.0f;
    return float(ms) * kMsToSeconds;
}
