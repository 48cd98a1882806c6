// The phoneme procedural: it follows the phoneme track of the first audio
// object of the animated object that carries one, reads the track's keys up
// to the sound's time, starts again from the first key when the sound
// loops, passes over a bounding-sphere block it has no key for, lets go of
// the track when no audio object carries one, and writes only the morphs
// the face has and the pose holds.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "../Audio2/ADTestAudioEvents.h"
#include "ANProcFixture.h"
#include "Engine/Animation/AnimType/Procedural/ANProceduralPhoneme.h"
#include "Engine/Animation/TreeStruct/ANUpdateNode.h"
#include "Engine/Audio2/ADAudio2Mgr.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioObject.h"
#include "Engine/Audio2/ADAudioObjectByBone.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/Resources/RZGeometry.h"
#include "KFStreamWriter.h"
#include "support/audio/SoundEngineRecorder.h"
#include "support/writer/MaterialWriter.h"
#include "support/writer/ModelWriter.h"

namespace ANProcPhonemeTest_cpp {

namespace {

constexpr uint32_t kEventId = 0x4E2;
constexpr uint32_t kPlayingId = 1;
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
        SoundEngineRecorder::Reset();
        mAudio = std::make_unique<ADAudio2Mgr>();
        gpAudio2MgrPtr = mAudio.get();
        mpEmitter = new ADAudioObject(mpObject.get(), ADAudioObjectByBone::kWholeObject, false);
        mSound = mAudio->GetNewAudioHandle(mpEmitter, mEvents.Add(kEventId), 1.0f, 0, nullptr);
        // A one-second sound, posted frames ago.
        ADAudioHandle* sound = mAudio->ResolveHandle(mSound);
        sound->SetPlayingId(kPlayingId);
        sound->AddDuration(1.0f);
        mAudio->SetFrame(ADAudioHandle::kFramesBeforePosition);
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
        mpEmitter->SetLipSync(mSound, mBlock);
    }

    void TearDown() override
    {
        mAudio.reset();
        gpAudio2MgrPtr = nullptr;
        mEvents.Clear();
        SoundEngineRecorder::Reset();
        mHandler.Terminate();
        mHandler.SetObject(nullptr);
        mpObject->sourceInfo = mpObject->ownSourceInfo = nullptr;
        mInfo.geomInfos = nullptr;
        mInfo.geomCount = 0;
        mpObject.reset();
        ANProcFixture::TearDown();
    }

    // One evaluation with the sound at time t of a one-second sound.
    void At(ANProcedural& procedural, float t)
    {
        TestPose pose{kProcBones, 1};
        At(procedural, t, pose);
    }

    void At(ANProcedural& procedural, float t, TestPose& pose)
    {
        const int ms = static_cast<int>(std::lround(t * 1000.0f));
        SoundEngineRecorder::SetSourcePlayPosition(kPlayingId, ms, ms);
        ANUpdateNode node;
        node.mfWeight = 1.0f;
        node.mfTimeStep = 0.1f;
        node.mpBuffer = pose.Get();
        procedural.Update(mHandler, node);
    }

    // Gives the object a face geometry whose morphs have these name hashes
    // (hash, geometry morph index).
    void GiveFace(uint32_t morphCount, const romwriter::NameEntries& morphs)
    {
        romwriter::Geometry face;
        face.morphCount = morphCount;
        face.materialNames = {{0x3A70, 0}};
        face.materials.push_back(romwriter::MaterialChunk(0));
        face.withMorphNames = true;
        face.morphNames = morphs;
        ASSERT_TRUE(LoadLibrary(romwriter::kChunkGeometryLibrary, {romwriter::GeometryRecord(kFace, face, true, -1)}));
        mFace.geometry = Find<RZGeometry>(CM_RESOURCE_GEOMETRY, kFace);
        ASSERT_NE(mFace.geometry, nullptr);
        mInfo.geomInfos = &mFace;
        mInfo.geomCount = 1;
    }

    static constexpr uint32_t kFace = 0xFACE;

    GO3dObjSourceInfo mInfo;
    GO3dObjGeomInfo mFace;
    std::unique_ptr<GO3dObj> mpObject;
    ADTestAudioEvents mEvents;
    std::unique_ptr<ADAudio2Mgr> mAudio;
    ADAudioObject* mpEmitter = nullptr;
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
        EXPECT_EQ(phoneme.GetBlockInUse(), &mpEmitter->GetPhonemes()) << s.time;
        EXPECT_EQ(phoneme.GetReadOffset(), s.offset) << s.time;
    }

    mpEmitter->SetLipSync(mSound, ADPhonemeBlock{});
    At(phoneme, 0.3f);
    EXPECT_EQ(phoneme.GetBlockInUse(), nullptr) << "no audio object carries a track";
}

TEST_F(ANProcPhonemeTest, OnlyMorphsTheFaceHasAndThePoseHoldsAreWritten)
{
    // The track keys three morphs: one the face lacks, the face's morph 1,
    // and the face's morph 4, past the two weights the pose holds.
    GiveFace(5, {{0x72, 1}, {0x73, 4}, {0x80, 0}, {0x81, 2}, {0x82, 3}});
    ASSERT_EQ(mFace.geometry->FindMorphIndexFromCRC(0x73, true), 4u);
    const uint32_t hashes[] = {0x71, 0x72, 0x73};
    KFStreamWriter w;
    w.Frame(0.0f, 0, 0, 3).Morph(0, 1, 30, 30).Morph(1, 1, 60, 60).Morph(2, 1, 90, 90);
    w.EndRecord(1.0f);
    const std::vector<uint8_t> stream = w.Bytes();
    ADPhonemeBlock block;
    block.muiMorphCount = 3;
    block.mpMorphHashes = hashes;
    block.muiStreamSize = static_cast<uint32_t>(stream.size());
    block.mpStream = stream.data();
    mpEmitter->SetLipSync(mSound, block);
    ANAnimSlot* slot = PlayProc(0, std::vector<AnimCueProcParams>{AnimCueProcParams(ANRecordTag::kProcPhoneme, 56)});
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->GetType(), ANIMTYPE_PROC_PHONEME);

    TestPose pose{kProcBones, 2};
    At(static_cast<ANProceduralPhoneme&>(*slot), 0.05f, pose);
    EXPECT_EQ(pose.Get()->mpMorphs[0], ANAnimBuffer::kNoMorph) << "no keyed morph is the face's morph 0";
    EXPECT_NEAR(pose.Get()->mpMorphs[1], 0.6f, 1e-5f);
}

} // namespace

} // namespace ANProcPhonemeTest_cpp
