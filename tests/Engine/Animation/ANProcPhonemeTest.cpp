// The phoneme procedural: it follows the phoneme track of the first audio
// object of the animated object that carries one, reads the track's keys up
// to the sound's time, starts again from the first key when the sound
// loops, passes over a bounding-sphere block it has no key for, and lets
// go of the track when no audio object carries one.
#include <gtest/gtest.h>

#include "Engine/Animation/AnimType/Procedural/ANProceduralPhoneme.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Audio2/ADAudioHandleStandIn.h"
#include "Engine/Audio2/ADAudioObjectByBoneStandIn.h"
#include "Engine/Audio2/ADAudioObjectStandIn.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "ANProcFixture.h"
#include "KFStreamWriter.h"

namespace {

constexpr ResourceHandle kEvent = 0x4E2;
constexpr uint8_t kSphereRecord = 0x01;
constexpr unsigned int kSphereBytes = 36;

class ANProcPhonemeTest : public ANProcFixture {
protected:
    void SetUp() override
    {
        ANProcFixture::SetUp();
        static const bool pools = (GO3dObj::StaticInit(), true);
        (void)pools;
        BuildOwnTree(1);
        mInfo.animHandler = &mHandler;
        mInfo.hierarchy = mpProcSkeleton;
        mpObject = std::make_unique<GO3dObj>(0);
        mpObject->sourceInfo = mpObject->ownSourceInfo = &mInfo;
        mHandler.SetObject(mpObject.get());
        ADAudioHandleStandIn::SetEventResource(kEvent, {});
        mEmitter.audioObject = new ADAudioObject(false);
        mEmitter.audioObject->AddRef();
        mEmitter.AttachTo(*mpObject);
        mSound = ADAudioHandleStandIn::GetNewAudioHandle(mEmitter.audioObject->GetHandle(), kEvent, 1.0f, 0, nullptr);
        // Two frames of one morph at 0 and 0.1 s; the first carries a
        // bounding-sphere block.
        KFStreamWriter w;
        w.Frame(0.0f, 0, kSphereRecord, 1);
        for (unsigned int i = 0; i < kSphereBytes / 4; ++i)
            w.F32(1.0f);
        w.Morph(0, 3, 0, 100);
        mFirstFrame = w.Size();
        w.Frame(0.1f, 0, 0, 1).Morph(0, 3, 100, 0);
        mStream = w.Bytes();
        mBlock.muiMorphCount = 1;
        mBlock.mpMorphHashes = &mHash;
        mBlock.muiStreamSize = static_cast<uint32_t>(mStream.size());
        mBlock.mpStream = mStream.data();
        mEmitter.audioObject->phonemeSound = mSound;
        mEmitter.audioObject->phonemes = mBlock;
    }

    void TearDown() override
    {
        mpObject->soundEmittersHead = mpObject->soundEmittersTail = nullptr;
        mpObject->soundEmitterCount = 0;
        mEmitter.audioObject->Release();
        mEmitter.audioObject = nullptr;
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        mpObject->sourceInfo = mpObject->ownSourceInfo = nullptr;
        mpObject.reset();
        ADAudioHandleStandIn::Reset();
        ANProcFixture::TearDown();
    }

    // One evaluation with the sound at time t of a one-second sound.
    void At(ANProcedural& procedural, float t)
    {
        ADAudioHandleStandIn::SetPlayback(mSound, 1, 1.0f, t, 0.0f, 0);
        TestPose pose{kProcBones, 1};
        ANUpdateNode node;
        node.mfWeight = 1.0f;
        node.mfTimeStep = 0.1f;
        node.mpBuffer = pose.Get();
        procedural.Update(mHandler, node);
    }

    GO3dObjSourceInfo mInfo;
    std::unique_ptr<GO3dObj> mpObject;
    ADAudioObjectByBone mEmitter;
    AudioHandle mSound = kInvalidAudioHandle;
    uint32_t mHash = 0x77;
    std::vector<uint8_t> mStream;
    uint32_t mFirstFrame = 0;
    ADPhonemeBlock mBlock;
};

TEST_F(ANProcPhonemeTest, TheTrackIsReadUpToTheSoundAndAgainFromItsStartWhenTheSoundLoops)
{
    ANAnimSlot* slot = PlayProc(0, std::vector<AnimCueProcParams>{AnimCueProcParams(ANRecordTag::kProcPhoneme, 56)});
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->GetType(), ANIMTYPE_PROC_PHONEME);
    auto& phoneme = static_cast<ANProceduralPhoneme&>(*slot);

    struct Step {
        float time;
        uint32_t offset;
    };
    const uint32_t all = static_cast<uint32_t>(mStream.size());
    for (const Step s : {Step{0.05f, mFirstFrame}, Step{0.15f, all}, Step{0.2f, all}, Step{0.05f, mFirstFrame}}) {
        At(phoneme, s.time);
        EXPECT_EQ(phoneme.GetBlockInUse(), &mEmitter.audioObject->phonemes) << s.time;
        EXPECT_EQ(phoneme.GetReadOffset(), s.offset) << s.time;
    }

    mEmitter.audioObject->phonemes.mpStream = nullptr;
    At(phoneme, 0.3f);
    EXPECT_EQ(phoneme.GetBlockInUse(), nullptr) << "no audio object carries a track";
}

} // namespace
