/*
 * Drives a CSeSound through loading from a serialized item, drawing its loop count, playing, and
 * passing actions, seeks and parameter changes to its playing instances. SoundItem and LoopBlock
 * build the bytes that Load feeds in, Obj registers a game object, and PlayOn starts an instance
 * that InstanceOf later finds by playing id. Results are read from the instance's fields or, for
 * stop, pause and resume, from the call trace. Instances outlive the test body, so TearDown runs
 * frames until the renderer holds none before the engine stops.
 */
#include "SoundEngine/SeAudiolib/CSeSound.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "SeEngineFixture.h"
#include "SeNodeBlockWriter.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

namespace CSeSoundTest_cpp {

namespace {

// Shows up in trace lines in decimal, as node=1280.
constexpr SeUniqueID kSound = 0x500;
constexpr SeUniqueID kSourceID = 0x77;
constexpr uint32_t kCodecPlugin = 0x10001;
// A source plug-in (type 2) with its own id in the upper bits.
constexpr uint32_t kSourcePlugin = 0x00650002;
constexpr uint32_t kStreamInMemory = 0;
constexpr uint32_t kStreamStreamed = 1;
constexpr SeGameObjectID kObjA = 5;
constexpr SeGameObjectID kObjB = 6;
// The loop property as an s32.
constexpr uint8_t kLoopProp = SePropID_Loop;
// Audio frames an instance lives: longer than any test's own frames.
constexpr uint32_t kInstanceFrames = 8;

// A sound item: id, source description, node parameter block.
std::vector<uint8_t> SoundItem(uint32_t plugin, uint32_t stream, const std::vector<uint8_t>& params,
                               const SeNodeBlock& block)
{
    SeTestBytes bytes;
    // The reader expects this order: sound id, plug-in, stream type, source id, file id.
    bytes.U32(kSound).U32(plugin).U32(stream).U32(kSourceID).U32(SE_INVALID_FILE_ID);
    // An item that is not streamed carries two more 32-bit fields; leaving them out would shift
    // the bytes that follow.
    if (stream != kStreamStreamed)
        bytes.U32(0).U32(0);
    bytes.U8(0);
    // The low four bits give the plug-in type. 0x00650002 & 0xF is 2, so a parameter block with
    // its length in front follows; 0x10001 gives 1 and has none.
    if ((plugin & 0xF) == (kSourcePlugin & 0xF))
        bytes.U32(static_cast<uint32_t>(params.size())).Raw(params);
    return bytes.Raw(block.Bytes()).Take();
}

SeNodeBlock LoopBlock(int32_t loop)
{
    SeNodeBlock block;
    block.props.push_back({kLoopProp, static_cast<uint32_t>(loop)});
    return block;
}

class CSeSoundTest : public SeEngineTest {
protected:
    CSeSound* MakeSound()
    {
        CSeSound* sound = CSeSound::Create(kSound);
        // The fixture's list takes over the sound, so tests using MakeSound do not release it
        // themselves.
        mObjects.push_back(sound);
        return sound;
    }

    static SERESULT Load(CSeSound* sound, const std::vector<uint8_t>& item, bool partial = false)
    {
        return sound->SetInitialValues(item.data(), static_cast<uint32_t>(item.size()), nullptr, partial);
    }

    // The object, registered; the registry keeps it until the engine stops.
    CSeRegisteredObj* Obj(SeGameObjectID id)
    {
        EXPECT_EQ(SE::SoundEngine::RegisterGameObj(id), SE_Success);
        // Registration is queued, so the object can be looked up only after a frame has run.
        Frame();
        CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(id);
        EXPECT_NE(obj, nullptr);
        if (obj)
            obj->Release();
        return obj;
    }

    // One instance of the sound on the object (playing id pid), living
    // until the test ends.
    static void PlayOn(CSeSound* sound, CSeRegisteredObj* obj, SePlayingID pid)
    {
        SePBIParams params{};
        params.pInstigator = sound;
        params.pGameObj = obj;
        params.userParams.PlayingID = pid;
        params.bIsFirst = true;
        ASSERT_EQ(sound->Play(params), SE_Success);
    }

    // The sound's instance of playing id pid (null when none).
    static CSePBI* InstanceOf(CSeSound* sound, SePlayingID pid)
    {
        for (CSePBI* pbi = sound->FirstPBI(); pbi; pbi = pbi->pNextLightItem) {
            if (pbi->m_UserParams.PlayingID == pid)
                return pbi;
        }
        return nullptr;
    }

    // Trace lines without their frame.
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        // Cuts a line such as "@3 node=1280 stop" after its first space, so expectations need not
        // know the frame.
        for (const std::string& line : Trace())
            lines.push_back(line.substr(line.find(' ') + 1));
        SeCallTrace::Clear();
        return lines;
    }

    void TearDown() override
    {
        // These frames let the instances started by the test run out. The list is read before the
        // base teardown stops the engine, so it shows what the frames left behind.
        for (uint32_t i = 0; i < kInstanceFrames; ++i)
            Frame();
        EXPECT_EQ(CSeURenderer::m_listCtxs.Length(), 0u);
        SeEngineTest::TearDown();
    }
};

TEST_F(CSeSoundTest, PayloadSetsTheSourceThenReadsTheNodeBlock)
{
    CSeSound* sound = MakeSound();
    ASSERT_EQ(Load(sound, SoundItem(kCodecPlugin, kStreamInMemory, {}, LoopBlock(3))), SE_Success);
    EXPECT_EQ(sound->Source().GetSourceID(), kSourceID);
    EXPECT_EQ(sound->Source().GetPluginID(), kCodecPlugin);
    EXPECT_EQ(sound->Source().GetSrcTypeInfo().mediaInfo.Type, SrcTypeMemory);
    EXPECT_TRUE(sound->IsPlayable());
    EXPECT_EQ(sound->NodeCategory(), CSeSound::kCategorySound);
    // A loop count of 3 also shows that the node block was read from the right offset, directly
    // after the source.
    EXPECT_EQ(sound->Loop(), 3);

    // A source plug-in: its parameter bytes are passed over and the source
    // is a generated one without a plug-in id.
    CSeSound* generated = CSeSound::Create(kSound + 1);
    mObjects.push_back(generated);
    ASSERT_EQ(Load(generated, SoundItem(kSourcePlugin, kStreamInMemory, {1, 2, 3}, LoopBlock(4))), SE_Success);
    EXPECT_EQ(generated->Source().GetSourceID(), kSourceID);
    EXPECT_EQ(generated->Source().GetPluginID(), SE_INVALID_PLUGIN_ID);
    EXPECT_EQ(generated->Source().GetSrcTypeInfo().mediaInfo.Type, SrcTypeModelled);
    // The three parameter bytes and their length must be skipped exactly, or the block after them
    // would not yield 4.
    EXPECT_EQ(generated->Loop(), 4);
}

TEST_F(CSeSoundTest, BadSourceDescriptionsAndShortBodiesFail)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> item;
    };
    std::vector<uint8_t> shortBlock = SoundItem(kCodecPlugin, kStreamInMemory, {}, LoopBlock(3));
    shortBlock.resize(shortBlock.size() - 2);
    // Type 3 is neither the codec type 1 nor the source type 2, and stream type 3 is neither 0 nor
    // 1. The other two items end before their data is complete.
    const Case cases[] = {
        {"plug-in type 3", SoundItem(0x3, kStreamInMemory, {}, {})},
        {"codec with stream type 3", SoundItem(kCodecPlugin, 3, {}, {})},
        {"node block cut short", shortBlock},
        {"id only", SeTestBytes().U32(kSound).Take()},
    };
    for (const Case& c : cases) {
        // This sound is not put into mObjects, so the test releases it itself, even though its
        // load failed.
        CSeSound* sound = CSeSound::Create(kSound);
        EXPECT_EQ(Load(sound, c.item), SE_Fail) << c.name;
        sound->Release();
    }
}

TEST_F(CSeSoundTest, PartialLoadResetsTheSourceAndKeepsTheProperties)
{
    CSeSound* sound = MakeSound();
    ASSERT_EQ(Load(sound, SoundItem(kCodecPlugin, kStreamInMemory, {}, LoopBlock(3))), SE_Success);
    // The second item says streamed and loop 9. A partial load takes the source from it, so the
    // type becomes file, but leaves the loop at 3.
    ASSERT_EQ(Load(sound, SoundItem(kCodecPlugin, kStreamStreamed, {}, LoopBlock(9)), true), SE_Success);
    EXPECT_EQ(sound->Source().GetSrcTypeInfo().mediaInfo.Type, SrcTypeFile);
    EXPECT_EQ(sound->Loop(), 3);
}

TEST_F(CSeSoundTest, ASoundWithoutSourceIsNotPlayable)
{
    EXPECT_FALSE(MakeSound()->IsPlayable());
}

TEST_F(CSeSoundTest, LoopRangeDrawsOnceAndAnEmptyRangeDrawsNothing)
{
    CSeSound* sound = MakeSound();
    SePropValue one{};
    one.iValue = 1;
    ASSERT_EQ(sound->m_props.SetSeProp(SePropID_Loop, one), SE_Success);
    RANGED_MODIFIERS<SePropValue> range{};
    // The range is added to the base value of 1, so draws of 0 to 2 give 1, 2 or 3.
    range.m_min.iValue = 0;
    range.m_max.iValue = 2;
    ASSERT_EQ(sound->m_ranges.SetSeProp(SePropID_Loop, range), SE_Success);
    std::set<int16_t> seen;
    // Seeds spread over the state so that the draws cover the range.
    constexpr uint32_t kSeedStep = 0x9E3779B9u;
    for (uint32_t i = 0; i < 64; ++i) {
        const uint32_t seed = i * kSeedStep;
        SERANDOM::g_uiRandom = seed;
        const int16_t loop = sound->Loop();
        EXPECT_NE(SERANDOM::g_uiRandom, seed);
        seen.insert(loop);
    }
    EXPECT_EQ(seen, (std::set<int16_t>{1, 2, 3}));

    // With equal bounds the offset is fixed, 1 + 1 = 2, and the generator stays at 42, so such a
    // sound does not shift the random sequence for others.
    range.m_min.iValue = 1;
    range.m_max.iValue = 1;
    ASSERT_EQ(sound->m_ranges.SetSeProp(SePropID_Loop, range), SE_Success);
    SERANDOM::g_uiRandom = 42;
    EXPECT_EQ(sound->Loop(), 2);
    EXPECT_EQ(SERANDOM::g_uiRandom, 42u);
}

TEST_F(CSeSoundTest, ActionsOnAnIdleSoundSucceedWithoutTheRenderer)
{
    CSeSound* sound = MakeSound();
    SeCallTrace::Clear();
    // No instance is playing, so there is nothing to act on and that counts as success; the empty
    // trace confirms that the renderer was not asked.
    for (ActionParamType type : {ActionParamType_Stop, ActionParamType_Pause, ActionParamType_Resume}) {
        ActionParams params{};
        params.eType = type;
        EXPECT_EQ(sound->ExecuteAction(params), SE_Success) << type;
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CSeSoundTest, ActionsOnAPlayingSoundGoThroughTheRenderer)
{
    CSeSound* sound = MakeSound();
    CSeRegisteredObj* a = Obj(kObjA);
    PlayOn(sound, a, 1);
    SeCallTrace::Clear();
    ActionParams params{};
    params.pGameObj = a;
    params.playingID = 1;
    params.transParams = TransParams{200, SeCurveInterpolation_Linear};
    params.eType = ActionParamType_Stop;
    EXPECT_EQ(sound->ExecuteAction(params), SE_Success);
    // No frame runs between the actions, so the instance is still listed after the stop and
    // receives the pause and the resume too.
    params.eType = ActionParamType_Pause;
    EXPECT_EQ(sound->ExecuteAction(params), SE_Success);
    params.eType = ActionParamType_Resume;
    params.bIsMasterResume = true;
    EXPECT_EQ(sound->ExecuteAction(params), SE_Success);
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "node=1280 stop obj=5 pid=1 ms=200 curve=4",
                           "node=1280 pause obj=5 pid=1 ms=200 curve=4",
                           "node=1280 resume obj=5 pid=1 ms=200 curve=4 master-resume",
                       }));
}

TEST_F(CSeSoundTest, SeeksAreClampedAndReachTheMatchingInstances)
{
    CSeSound* sound = MakeSound();
    CSeRegisteredObj* a = Obj(kObjA);
    CSeRegisteredObj* b = Obj(kObjB);
    PlayOn(sound, a, 1);
    PlayOn(sound, b, 2);
    SeCallTrace::Clear();
    // What a reached instance holds: a fraction, or a position in output
    // samples (300 ms are 9,818.4 samples, truncated).
    struct Seek {
        SePlayingID pid;
        bool relative;
        float fraction;
        uint32_t samples;
    };
    struct Case {
        const char* name;
        CSeRegisteredObj* obj;
        SePlayingID pid;
        bool relative;
        float percent;
        SeTimeMs ms;
        std::vector<Seek> reached;
    };
    // A null object or a playing id of 0 matches anything. When both are given an instance must
    // match both, so object a with playing id 2 reaches none. Values outside the sound are
    // clamped: 1.5 becomes 1.0, and -20 ms becomes sample 0.
    const Case cases[] = {
        {"150 % is the end", a, 0, true, 1.5f, 0, {{1, true, 1.0f, 0}}},
        {"-20 % is the start", b, 0, true, -0.2f, 0, {{2, true, 0.0f, 0}}},
        {"-20 ms is the start", nullptr, 2, false, 0.0f, -20, {{2, false, 0.0f, 0}}},
        {"every instance", nullptr, 0, false, 0.0f, 300, {{2, false, 0.0f, 9818}, {1, false, 0.0f, 9818}}},
        {"no match", a, 2, false, 0.0f, 300, {}},
    };
    for (const Case& c : cases) {
        // The instances are shared by the cases, so a mark left by the previous seek has to be
        // cleared.
        for (SePlayingID pid : {1u, 2u})
            InstanceOf(sound, pid)->m_bSeekDirty = false;
        ActionParams params{};
        params.eType = ActionParamType_Seek;
        params.pGameObj = c.obj;
        params.playingID = c.pid;
        params.bIsSeekRelativeToDuration = c.relative;
        if (c.relative)
            params.fSeekPercent = c.percent;
        else
            params.iSeekTime = c.ms;
        params.bSnapToMarker = true;
        EXPECT_EQ(sound->ExecuteAction(params), SE_Success) << c.name;
        uint32_t seeking = 0;
        for (SePlayingID pid : {1u, 2u})
            seeking += InstanceOf(sound, pid)->m_bSeekDirty ? 1 : 0;
        // Counting the marked instances catches a seek that reached one too many; the loop below
        // looks at the expected ones alone.
        EXPECT_EQ(seeking, c.reached.size()) << c.name;
        for (const Seek& seek : c.reached) {
            const CSePBI* pbi = InstanceOf(sound, seek.pid);
            EXPECT_TRUE(pbi->m_bSeekDirty) << c.name;
            EXPECT_TRUE(pbi->m_bSnapSeekToMarker) << c.name;
            EXPECT_EQ(pbi->m_bSeekRelativeToDuration, seek.relative) << c.name;
            if (seek.relative) {
                EXPECT_EQ(pbi->m_fSeekPercent, seek.fraction) << c.name;
            } else {
                EXPECT_EQ(pbi->m_uSeekPosition, seek.samples) << c.name;
            }
        }
    }
}

TEST_F(CSeSoundTest, NotificationsReachTheInstancesOfTheObjectOrAllButTheExceptions)
{
    CSeSound* sound = MakeSound();
    CSeRegisteredObj* a = Obj(kObjA);
    CSeRegisteredObj* b = Obj(kObjB);
    PlayOn(sound, a, 1);
    PlayOn(sound, b, 2);
    SeCallTrace::Clear();
    SeRTPCExceptions exceptA;
    ASSERT_NE(exceptA.AddLast(a), nullptr);
    SeRTPCExceptions none;
    struct Case {
        const char* name;
        CSeRegisteredObj* obj;
        const SeRTPCExceptions* exceptions;
        std::vector<SePlayingID> reached;
    };
    // A given object selects its own instances. Without one, the exception list leaves out those
    // of its objects, and an empty list acts like a null one.
    const Case cases[] = {
        {"object", a, nullptr, {1}},
        {"object wins over exceptions", b, &exceptA, {2}},
        {"all but the exceptions", nullptr, &exceptA, {2}},
        {"empty exceptions", nullptr, &none, {2, 1}},
        {"all", nullptr, nullptr, {2, 1}},
    };
    for (const Case& c : cases) {
        for (SePlayingID pid : {1u, 2u}) {
            // Volume changes are deltas: without this reset a second hit would give -6 instead of
            // -3.
            InstanceOf(sound, pid)->m_Volume = 0.0f;
            InstanceOf(sound, pid)->m_BasePosParams.m_fCenterPCT = 0.0f;
        }
        NotifParams params{};
        params.eType = 0;
        params.pGameObj = c.obj;
        params.pExceptObjects = c.exceptions;
        params.fValue = -3.0f;
        sound->ParamNotification(params);
        // Selector 11 is the centre percentage, as type 0 above is the volume.
        sound->PositioningChangeNotification(0.5f, 11, c.obj, c.exceptions);
        // A reached instance's volume moved by the delta and its centre
        // percentage took the value.
        for (SePlayingID pid : {1u, 2u}) {
            const bool reached = std::find(c.reached.begin(), c.reached.end(), pid) != c.reached.end();
            const CSePBI* pbi = InstanceOf(sound, pid);
            EXPECT_EQ(pbi->m_Volume, reached ? -3.0f : 0.0f) << c.name << " pid " << pid;
            EXPECT_EQ(pbi->m_BasePosParams.m_fCenterPCT, reached ? 0.5f : 0.0f) << c.name << " pid " << pid;
        }
    }
    exceptA.Term();
    none.Term();
}

TEST_F(CSeSoundTest, PlayToEndNeedsAKnownTargetOnlyWhenAnInstanceMatches)
{
    CSeSound* sound = MakeSound();
    // With no instance the target does not matter, so even the unknown id 0x999 succeeds.
    EXPECT_EQ(sound->PlayToEnd(nullptr, 0x999, 0), SE_Success);
    CSeRegisteredObj* a = Obj(kObjA);
    PlayOn(sound, a, 1);
    // Playing to the end leaves one pass.
    CSePBI* pbi = InstanceOf(sound, 1);
    constexpr int16_t kLoops = 5;
    pbi->m_LoopCount = kLoops;
    // Now an instance matches, so the target must be known and 0x999 fails. Playing id 2 matches
    // no instance, which is a success that leaves the loops at 5. The last call matches and sets
    // them to 1.
    EXPECT_EQ(sound->PlayToEnd(a, 0x999, 0), SE_Fail);
    EXPECT_EQ(sound->PlayToEnd(a, kSound, 2), SE_Success);
    EXPECT_EQ(pbi->m_LoopCount, kLoops);
    EXPECT_EQ(sound->PlayToEnd(a, kSound, 1), SE_Success);
    EXPECT_EQ(pbi->m_LoopCount, 1);
    // A target lookup that kept its reference would raise this count above 2.
    EXPECT_EQ(sound->RefCount(), 2);
}

} // namespace

} // namespace CSeSoundTest_cpp
