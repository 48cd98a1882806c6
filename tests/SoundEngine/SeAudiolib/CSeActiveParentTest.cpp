// What an actor-mixer passes down to the sounds under it, with bank sounds
// playing through the rig: every instance for ForAllPBI, and playing to the
// end for the instances of one game object.
#include "SoundEngine/SeAudiolib/CSeActiveParent.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankMixFixture.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace CSeActiveParentTest_cpp {

namespace {

constexpr uint32_t kBank = 0x6C00;
constexpr SeUniqueID kMixer = 0x6C01;
constexpr SeUniqueID kSoundA = 0x6C02;
constexpr SeUniqueID kSoundB = 0x6C03;
constexpr SeUniqueID kUnknown = 0x6CFF;
constexpr SeGameObjectID kObjA = 5;
constexpr SeGameObjectID kObjB = 6;
constexpr uint32_t kMediaFrames = 4;
// Loop property 0: loops until told otherwise.
constexpr uint32_t kLoopForever = 0;
// Enough frames for a looping pass to end and its instance to go.
constexpr uint32_t kPassFrames = 3 * kMediaFrames;

class CSeActiveParentTest : public SeBankMixTest {
protected:
    void SetUp() override
    {
        SeBankMixTest::SetUp();
        if (HasFatalFailure())
            return;
        SeNodeBlock looping;
        looping.props.push_back({SePropID_Loop, kLoopForever});
        const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {
            {kHircSound, SeBankBuilder::CodecSound(kSoundA, romwriter::kCodecPluginPCM, 1, looping)},
            {kHircSound, SeBankBuilder::CodecSound(kSoundB, romwriter::kCodecPluginPCM, 2, looping)},
            {romwriter::kHircActorMixer, SeBankBuilder::ActorMixer(kMixer, SeNodeBlock(), {kSoundA, kSoundB})},
        };
        const std::vector<int16_t> samples(SE_LE_FRAMES * kMediaFrames, 1000);
        const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media = {
            {1, SeMonoPCM16Media(samples, SE_CORE_SAMPLERATE)},
            {2, SeMonoPCM16Media(samples, SE_CORE_SAMPLERATE)},
        };
        ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
        for (SeGameObjectID id : {kObjA, kObjB})
            ASSERT_EQ(SE::SoundEngine::RegisterGameObj(id), SE_Success);
        MixFrame();
        mMixer = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kMixer);
        mObjA = g_pRegistryMgr->GetObjAndAddref(kObjA);
        mObjB = g_pRegistryMgr->GetObjAndAddref(kObjB);
        ASSERT_NE(mMixer, nullptr);
        ASSERT_NE(mObjA, nullptr);
        ASSERT_NE(mObjB, nullptr);
    }

    void TearDown() override
    {
        if (mMixer) {
            ActionParams stop{};
            stop.eType = ActionParamType_Stop;
            mMixer->ExecuteAction(stop);
            for (uint32_t f = 0; f < kPassFrames; ++f)
                MixFrame();
            EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
            mMixer->Release();
        }
        for (CSeRegisteredObj* obj : {mObjA, mObjB}) {
            if (obj)
                obj->Release();
        }
        SeBankMixTest::TearDown();
    }

    static void Play(SeUniqueID soundID, CSeRegisteredObj* obj, SePlayingID pid)
    {
        CSeParameterNodeBase* sound = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(soundID);
        ASSERT_NE(sound, nullptr);
        SePBIParams params{};
        params.pInstigator = sound;
        params.pGameObj = obj;
        params.userParams.PlayingID = pid;
        params.bIsFirst = true;
        EXPECT_EQ(sound->Play(params), SE_Success);
        sound->Release();
    }

    // The playing ids the mixer's ForAllPBI reaches for the object (null:
    // every object).
    std::multiset<SePlayingID> Reached(CSeRegisteredObj* obj) const
    {
        std::multiset<SePlayingID> reached;
        mMixer->ForAllPBI(
            [](CSePBI* pbi, CSeRegisteredObj*, void* cookie) {
                static_cast<std::multiset<SePlayingID>*>(cookie)->insert(pbi->m_UserParams.PlayingID);
            },
            obj, &reached);
        return reached;
    }

    static std::multiset<SePlayingID> Playing()
    {
        std::multiset<SePlayingID> playing;
        for (CSePBI* pbi = CSeURenderer::m_listCtxs.First(); pbi; pbi = pbi->pNextItem)
            playing.insert(pbi->m_UserParams.PlayingID);
        return playing;
    }

    CSeParameterNodeBase* mMixer = nullptr;
    CSeRegisteredObj* mObjA = nullptr;
    CSeRegisteredObj* mObjB = nullptr;
};

TEST_F(CSeActiveParentTest, ForAllPBIReachesTheInstancesOfEveryChildOrOfOneObject)
{
    EXPECT_TRUE(Reached(nullptr).empty());
    Play(kSoundA, mObjA, 1);
    Play(kSoundA, mObjB, 2);
    Play(kSoundB, mObjA, 3);
    MixFrame();
    EXPECT_EQ(Reached(nullptr), (std::multiset<SePlayingID>{1, 2, 3}));
    EXPECT_EQ(Reached(mObjA), (std::multiset<SePlayingID>{1, 3}));
    EXPECT_EQ(Reached(mObjB), (std::multiset<SePlayingID>{2}));
}

// Playing to the end finishes the current pass of the object's looping
// instances under the mixer; the other object's go on looping.
TEST_F(CSeActiveParentTest, PlayToEndFinishesTheObjectsLoopsUnderTheMixer)
{
    Play(kSoundA, mObjA, 1);
    Play(kSoundB, mObjA, 2);
    Play(kSoundB, mObjB, 3);
    MixFrame();
    EXPECT_EQ(mMixer->PlayToEnd(mObjA, kMixer, 0), SE_Success);
    for (uint32_t f = 0; f < kPassFrames; ++f)
        MixFrame();
    EXPECT_EQ(Playing(), (std::multiset<SePlayingID>{3}));
}

// A target that is not loaded fails the walk at the first child with a
// matching instance; a walk matching nothing needs no target.
TEST_F(CSeActiveParentTest, PlayToEndOfAnUnknownTargetFailsOnlyWhereAnInstanceMatches)
{
    Play(kSoundB, mObjB, 1);
    MixFrame();
    EXPECT_EQ(mMixer->PlayToEnd(mObjA, kUnknown, 0), SE_Success);
    EXPECT_EQ(mMixer->PlayToEnd(mObjB, kUnknown, 0), SE_Fail);
    for (uint32_t f = 0; f < kPassFrames; ++f)
        MixFrame();
    EXPECT_EQ(Playing(), (std::multiset<SePlayingID>{1}));
}

} // namespace

} // namespace CSeActiveParentTest_cpp
