/*
 * Drives morph weights from the phoneme stream of the sound an object is playing. Each update
 * looks up the audio object that carries phonemes, binds to its block when that differs from the
 * one in use, then lets JobReadKF read keys up to the sound's time. The read offset and the key
 * array last between updates, so reading resumes where it stopped. The block belongs to the audio
 * object and is recognised by its address; the two arrays belong to this class.
 */
#include "Engine/Animation/AnimType/Procedural/ANProceduralPhoneme.h"

#include <new>

#include "Engine/Animation/ANAnimationHandler.h"
#include "Engine/Animation/AnimType/ANBoneKF.h"
#include "Engine/Animation/AnimType/Procedural/ANProcUpdate.h"
#include "Engine/Animation/Jobs/ANJobReadKF.h"
#include "Engine/Animation/Jobs/ANJobsKF.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "Engine/Audio2/ADPhonemeBlock.h"
#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Resources/RZGeometry.h"

namespace {

// The first of the object's audio objects that carries a phoneme track.
const ADAudioObject* PhonemeSource(const GO3dObjBC* object)
{
    for (const ADAudioObjectByBone* emitter = object != nullptr ? object->soundEmittersHead : nullptr;
         emitter != nullptr; emitter = emitter->mpNext) {
        const ADAudioObject* audio = emitter->mpObject;
        if (audio != nullptr && audio->GetPhonemes().mpStream != nullptr)
            return audio;
    }
    return nullptr;
}

// The object's first geometry with morphs, which the pose's weights are for.
const RZGeometry* MorphGeometry(const GO3dObjBC* object)
{
    const GO3dObjSourceInfo* info = object != nullptr ? object->sourceInfo : nullptr;
    // A missing info ends the loop before its first pass, so the result is null.
    for (unsigned int slot = 0; info != nullptr && slot < info->geomCount; ++slot) {
        const RZGeometry* geometry = info->geomInfos[slot].geometry;
        if (geometry != nullptr && geometry->GetMorphCount() != 0)
            return geometry;
    }
    return nullptr;
}

} // namespace

ANProceduralPhoneme::~ANProceduralPhoneme()
{
    ReleaseArrays();
}

void ANProceduralPhoneme::ReleaseArrays()
{
    delete[] mpMorphMap;
    mpMorphMap = nullptr;
    delete[] mpMorphKeys;
    mpMorphKeys = nullptr;
    muiMorphCount = 0;
    // Clearing the block makes the next UpdateProc bind again, which is how PlayProc forces a
    // fresh start.
    mpBlock = nullptr;
}

void ANProceduralPhoneme::PlayProc(ANAnimationHandler& handler, const AnimCueParams* params, unsigned int count)
{
    ANProcedural::PlayProc(handler, params, count);
    ReleaseArrays();
}

bool ANProceduralPhoneme::Bind(ANAnimationHandler& handler, const ADPhonemeBlock& block)
{
    ReleaseArrays();
    mpMorphMap = new (std::nothrow) uint8_t[block.muiMorphCount];
    mpMorphKeys = new (std::nothrow) ANMorphKF[block.muiMorphCount]();
    // Either allocation may have failed alone, so both are released. mpBlock stays null, and the
    // next update tries the binding again.
    if (mpMorphMap == nullptr || mpMorphKeys == nullptr) {
        ReleaseArrays();
        return false;
    }
    const RZGeometry* geometry = MorphGeometry(handler.GetObject());
    for (uint32_t i = 0; i < block.muiMorphCount; ++i) {
        const uint32_t index = geometry != nullptr && block.mpMorphHashes != nullptr
                                   ? geometry->FindMorphIndexFromCRC(block.mpMorphHashes[i], true)
                                   : ANJobsKF::kUnmapped;
        // The map holds one byte per morph, so an index that reaches kUnmapped is stored as
        // kUnmapped instead of being cut down to a wrong morph.
        mpMorphMap[i] = index < ANJobsKF::kUnmapped ? static_cast<uint8_t>(index) : ANJobsKF::kUnmapped;
    }
    muiMorphCount = block.muiMorphCount;
    mpBlock = &block;
    muiReadOffset = 0;
    mfLastFraction = 0.0f;
    return true;
}

float ANProceduralPhoneme::SoundTime(uint32_t sound)
{
    const ADAudioHandle* handle = gpAudio2MgrPtr != nullptr ? gpAudio2MgrPtr->ResolveHandle(sound) : nullptr;
    // Without a handle the time is 0, while the offset and last fraction stay as they were.
    if (handle == nullptr)
        return 0.0f;
    const float time = handle->GetCurSoundTime();
    const float duration = handle->GetDuration();
    const float fraction = duration > 0.0f ? time / duration : 0.0f;
    // A fraction that falls means the sound went back: at 1.5 s of 2 s it is 0.75, then at 0.1 s
    // it is 0.05, so the keys are read from the start again.
    if (mfLastFraction > fraction)
        muiReadOffset = 0;
    mfLastFraction = fraction;
    return time;
}

int ANProceduralPhoneme::UpdateProc(ANAnimationHandler& handler, ANProcUpdate& update)
{
    const ADAudioObject* source = PhonemeSource(handler.GetObject());
    if (source == nullptr) {
        ReleaseArrays();
        return 0;
    }
    if (mpBlock != &source->GetPhonemes() && !Bind(handler, source->GetPhonemes()))
        return 0;
    // This has to come before muiReadOffset is used below, since it may set it back to 0.
    const float time = SoundTime(source->GetLipSyncHandle());
    ANJobReadKF_OUT out;
    out.mfTime = time;
    out.muiMorphCount = muiMorphCount;
    out.mpMorphs = mpMorphKeys;
    out.mpMorphMap = mpMorphMap;
    out.mpBuffer = update.mpOutput;
    out.mpHandler = &handler;
    const uint32_t size = mpBlock->muiStreamSize;
    // Once the stream is used up the job still runs, without input, on the keys kept from earlier
    // reads. The test also keeps size - muiReadOffset below from wrapping around.
    if (muiReadOffset >= size) {
        ANJobsKF::JobReadKF(nullptr, out);
        return 1;
    }
    const ANJobReadKF_IN in{time, kFrameStep, 0, size - muiReadOffset, mpBlock->mpStream + muiReadOffset, nullptr};
    ANJobsKF::JobReadKF(&in, out);
    // With 400 bytes and an offset of 120 the job is given 280; if it consumes 24, the next update
    // starts at 144. Zero or a negative count leaves the offset alone.
    if (out.miConsumed > 0)
        muiReadOffset += static_cast<uint32_t>(out.miConsumed);
    return 1;
}
