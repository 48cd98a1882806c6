/*
 * Loads buses from bank bodies written in memory and checks the hierarchy they form and how
 * settings travel through it. A body goes through SetInitialValues, which links the bus to a
 * parent that must already be loaded. Recording nodes then stand for sounds below a bus, and the
 * call trace shows which actions and volume changes reach them. Volumes of mixing buses are seen
 * instead in a static gain of the lower engine, so tests reset that gain and the trace before they
 * measure.
 */
#include "SoundEngine/SeAudiolib/CSeBus.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "SeBusBodyWriter.h"
#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"
#include "SoundEngine/SeAudiolib/CSeFxBase.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeSIS.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"

namespace CSeBusTest_cpp {

namespace {

constexpr SeUniqueID kMaster = 10;
constexpr SeUniqueID kBus = 11;
constexpr SeUniqueID kSubBus = 12;
constexpr SeUniqueID kSound = 300;
// Only the effects test creates this share set. Elsewhere the id alone is enough to give a bus an
// effect slot and make it mix.
constexpr SeUniqueID kShareSet = 500;
constexpr SeGameObjectID kObj = 5;

// Bus items read from bank bodies, and what buses do with the nodes that
// send to them: actions, notifications, volumes and effects.
class CSeBusTest : public SeEngineTest {
protected:
    // A bus read from the body; null (and released) when refused.
    CSeBus* Load(const SeBusBody& body, SERESULT expected = SE_Success)
    {
        // A refused bus is released here, which gives back the reference from Create. An accepted
        // one goes on mObjects, so a test that releases it by hand must first take it off that
        // list.
        CSeBus* bus = CSeBus::Create(body.id);
        EXPECT_NE(bus, nullptr);
        const std::vector<uint8_t> bytes = body.Bytes();
        const SERESULT result = bus->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(result, expected) << body.id;
        if (result != SE_Success) {
            bus->Release();
            return nullptr;
        }
        mObjects.push_back(bus);
        return bus;
    }

    // A recording node sending to the bus, counted as playing through it.
    SeRecordingNode* Playing(SeUniqueID id, CSeBus* bus)
    {
        // The node joins the bus before it is counted, so that the count has a bus to be forwarded
        // to. TearDown gives the count back with the same parameters.
        SeRecordingNode* node = MakeNode(id);
        EXPECT_EQ(bus->AddChild(id), SE_Success);
        CounterParameters params{50.0f, nullptr, nullptr, nullptr, SE_FORWARD_TO_BUS, 0, false, true};
        EXPECT_EQ(node->IncrementPlayCount(params), SE_Success);
        mPlaying.push_back(node);
        return node;
    }

    void TearDown() override
    {
        // The counts go back while the nodes and their buses still exist, so this must run before
        // the base class teardown.
        for (SeRecordingNode* node : mPlaying) {
            CounterParameters params{50.0f, nullptr, nullptr, nullptr, SE_FORWARD_TO_BUS, 0, false, true};
            node->DecrementPlayCount(params);
        }
        // Test memory comes from the engine heap too.
        std::vector<SeRecordingNode*>().swap(mPlaying);
        SeEngineTest::TearDown();
    }

    // The trace without its frame prefixes.
    static std::vector<std::string> Lines()
    {
        // "@0 node=303 notif" becomes "node=303 notif". A line without a space is kept whole,
        // since npos + 1 wraps to 0.
        std::vector<std::string> lines;
        for (const std::string& line : Trace())
            lines.push_back(line.substr(line.find(' ') + 1));
        return lines;
    }

    // Nodes that each hold one play count which TearDown has to give back.
    std::vector<SeRecordingNode*> mPlaying;
};

TEST_F(CSeBusTest, PayloadFieldsAreReadInOrder)
{
    // The parent is loaded first because a body naming an unknown parent is refused.
    CSeBus* master = Load(SeBusBody(kMaster));
    SeBusBody body(kBus, kMaster);
    body.props = {{SePropID_Volume, -3.0f}, {SePropID_Pitch, 100.0f}};
    body.killNewest = true;
    body.useVirtual = true;
    body.maxInstances = 4;
    body.overrideParent = true;
    body.channelConfig = 3;
    body.recoveryMs = 500;
    body.maxDuckVolume = -10.0f;
    // The third entry names bus 20 again and overwrites the first in place, so slot 0 ends with -9
    // dB, 10 and 20 ms, and bus 21 stays in slot 1. Neither bus is loaded here: a duck target need
    // not exist when the body is read.
    body.ducks = {{20, -6.0f, 100, 200, 4}, {21, -3.0f, 0, 0, 1}, {20, -9.0f, 10, 20, 2}};
    body.effects = {{0, kShareSet, true}};
    body.bypassBits = 1;
    CSeBus* bus = Load(body);
    ASSERT_NE(bus, nullptr);

    EXPECT_EQ(bus->ParentBus(), master);
    EXPECT_EQ(master->FindChild(kBus), bus);
    EXPECT_EQ(bus->GetPropValue(SePropID_Volume).fValue, -3.0f);
    EXPECT_EQ(bus->GetPropValue(SePropID_Pitch).fValue, 100.0f);
    EXPECT_TRUE(bus->m_bKillNewest);
    EXPECT_TRUE(bus->m_bUseVirtualBehavior);
    EXPECT_EQ(bus->m_u16MaxNumInstance, 4u);
    EXPECT_TRUE(bus->IsLimitingBus());
    EXPECT_EQ(bus->m_uChannelConfig, 3u);
    // 500 ms at 32728 samples a second, truncated.
    EXPECT_EQ(bus->m_RecoveryTime, 16364u);
    EXPECT_EQ(bus->m_fMaxDuckVolume, -10.0f);
    // A bus named twice keeps its last duck.
    ASSERT_EQ(bus->m_ToDuckList.Length(), 2u);
    EXPECT_EQ(bus->m_ToDuckList[0].key, 20u);
    EXPECT_EQ(bus->m_ToDuckList[0].info.DuckVolume, -9.0f);
    EXPECT_EQ(bus->m_ToDuckList[0].info.FadeOutTime, 10);
    EXPECT_EQ(bus->m_ToDuckList[0].info.FadeInTime, 20);
    EXPECT_EQ(bus->m_ToDuckList[1].info.FadeCurve, 1u);
    ASSERT_NE(bus->GetFXChunk(), nullptr);
    EXPECT_EQ(bus->GetFXChunk()->aFX[0].id, kShareSet);
    EXPECT_TRUE(bus->GetFXChunk()->aFX[0].bShareSet);
    EXPECT_EQ(bus->GetFXChunk()->bitsMainFXBypass, 1u);
    EXPECT_TRUE(bus->IsMixingBus());
    EXPECT_TRUE(bus->UsesState());
}

TEST_F(CSeBusTest, ShortBodiesAndBadListsAreRefused)
{
    // One entry in each list lets the cuts fall inside properties, ducks and effects. No parent is
    // named, so a failed parent lookup cannot be what refuses the body.
    SeBusBody full(kBus);
    full.props = {{SePropID_Volume, -3.0f}};
    full.ducks = {{20, -6.0f, 100, 200, 4}};
    full.effects = {{0, kShareSet, false}};
    const std::vector<uint8_t> bytes = full.Bytes();
    // Every cut of the body ends inside a field or a list.
    for (size_t size = 0; size < bytes.size(); ++size) {
        // Each cut gets a new bus, released by hand because it never goes on mObjects.
        CSeBus* bus = CSeBus::Create(kBus);
        EXPECT_EQ(bus->SetInitialValues(bytes.data(), static_cast<uint32_t>(size)), SE_Fail) << size;
        bus->Release();
    }

    struct Case {
        const char* name;
        SeBusBody body;
        SERESULT expected;
    };
    SeBusBody unknownParent(kBus, 99);
    SeBusBody tooManyDucks(kBus);
    // The <= adds one entry more than the limit. The ids all differ, as entries with the same id
    // would merge into one.
    for (uint32_t i = 0; i <= CSeBus::kMaxDuckEntries; ++i)
        tooManyDucks.ducks.push_back({1000 + i, -6.0f, 0, 0, 0});
    const Case cases[] = {
        {"unknown parent bus", unknownParent, SE_Fail},
        {"101 ducked buses", tooManyDucks, SE_Fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Load(c.body, c.expected), nullptr);
    }
    // A count the body cannot hold is refused before anything is reserved.
    std::vector<uint8_t> huge = SeBusBody(kBus).Bytes();
    // The duck count sits after id, parent, property count, the limits,
    // channels, the flags, recovery and floor.
    constexpr size_t kDuckCountOffset = 4 + 4 + 1 + 1 + 1 + 2 + 1 + 2 + 1 + 1 + 1 + 4 + 4;
    // The offset adds up to 27 and holds only for a body without properties. Byte 30 is the top
    // byte of the little-endian count, so 0 ducks become 0xFF000000.
    huge[kDuckCountOffset + 3] = 0xFF;
    CSeBus* bus = CSeBus::Create(kBus);
    EXPECT_EQ(bus->SetInitialValues(huge.data(), static_cast<uint32_t>(huge.size())), SE_Fail);
    bus->Release();
}

TEST_F(CSeBusTest, EnvironmentalBusMarksTheBusesAboveAndSetsTheEnvironmentBypass)
{
    CSeBus* master = Load(SeBusBody(kMaster));
    CSeBus* bus = Load(SeBusBody(kBus, kMaster));
    SeBusBody env(kSubBus, kBus);
    env.environmental = true;
    // No effects, yet the bypass byte is there for an environmental bus.
    env.bypassBits = 0x11;
    CSeBus* sub = Load(env);
    ASSERT_NE(sub, nullptr);
    // The mark climbs through the parent and the grandparent but is not set on the environmental
    // bus itself.
    EXPECT_TRUE(master->m_bEnvParent);
    EXPECT_TRUE(bus->m_bEnvParent);
    EXPECT_FALSE(sub->m_bEnvParent);
    // Being environmental is enough to make a bus mix, even with no effects.
    EXPECT_TRUE(sub->IsMixingBus());
    EXPECT_TRUE(g_pEnvironmentMgr->m_bEnvironmentalBypass);
    EXPECT_TRUE(SE::CSeBusCtx(sub).IsEnvironmental());
    EXPECT_FALSE(SE::CSeBusCtx(bus).IsEnvironmental());
    EXPECT_FALSE(SE::CSeBusCtx().IsEnvironmental());
    // Zero bits under a mask of all bits clear the bypass that the body had set.
    sub->NotifyBypass(0, SE_ALL_FX_BYPASS_BITS, nullptr, nullptr);
    EXPECT_FALSE(g_pEnvironmentMgr->m_bEnvironmentalBypass);
}

TEST_F(CSeBusTest, ChildrenJoinThroughTheOutputBusAndLoopsAreRefused)
{
    CSeBus* master = Load(SeBusBody(kMaster));
    CSeBus* bus = Load(SeBusBody(kBus, kMaster));
    CSeBus* sub = Load(SeBusBody(kSubBus, kBus));
    // Bus 13 is a second root outside the master's tree. It owns kSound, which makes that node
    // unavailable to the other buses.
    CSeBus* other = Load(SeBusBody(13));
    MakeNode(kSound);
    ASSERT_EQ(other->AddChild(kSound), SE_Success);
    struct Case {
        const char* name;
        CSeBus* bus;
        SeUniqueID child;
        SERESULT expected;
    };
    // The "itself" result covers every loop, not just a bus added to itself: the master cannot go
    // under its child or its grandchild.
    const Case cases[] = {
        {"id 0", bus, 0, SE_InvalidID},
        {"unknown id", bus, 999, SE_IDNotFound},
        {"itself", master, kMaster, SE_CannotAddItseflAsAChild},
        {"its own output bus", bus, kMaster, SE_CannotAddItseflAsAChild},
        {"a bus two levels up", sub, kMaster, SE_CannotAddItseflAsAChild},
        {"a child already", master, kBus, SE_AlreadyConnected},
        {"a node of another bus", bus, kSound, SE_ChildAlreadyHasAParent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bus->AddChild(c.child), c.expected) << c.name;
    // The refused calls left the master without a parent.
    EXPECT_EQ(master->ParentBus(), nullptr);
    EXPECT_TRUE(sub->IsOrIsChildOf(kMaster));
    EXPECT_FALSE(bus->IsOrIsChildOf(kSubBus));
    // A node sees every bus its output bus sends to.
    MakeNode(301);
    ASSERT_EQ(bus->AddChild(301), SE_Success);
    // The lookup adds a reference, which the Release below gives back.
    auto* node = static_cast<CSeParameterNode*>(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(301));
    EXPECT_TRUE(node->IsOrIsChildOf(kMaster));
    EXPECT_TRUE(node->IsInstanceCountCompatible(kMaster));
    EXPECT_FALSE(node->IsOrIsChildOf(13));
    node->Release();

    // Released, a child leaves its bus and gives back its reference.
    const int32_t refs = bus->RefCount();
    // The bus leaves mObjects before its Release, or the list would still hold a pointer to an
    // object whose reference is gone.
    mObjects.erase(std::find(mObjects.begin(), mObjects.end(), sub));
    sub->Release();
    EXPECT_EQ(bus->FindChild(kSubBus), nullptr);
    // The one reference given back is the one the child held on its parent.
    EXPECT_EQ(bus->RefCount(), refs - 1);
}

TEST_F(CSeBusTest, TwoBusesNamingEachOtherAsParentAreRefused)
{
    Load(SeBusBody(kMaster));
    CSeBus* first = Load(SeBusBody(kBus));
    CSeBus* second = Load(SeBusBody(kSubBus, kBus));
    ASSERT_NE(second, nullptr);
    // The first, read again, now names the second as its parent.
    const std::vector<uint8_t> bytes = SeBusBody(kBus, kSubBus).Bytes();
    // Accepting this body would close the loop 11 -> 12 -> 11, and a walk up the parents would
    // never end. The refusal leaves the first bus as a root.
    EXPECT_EQ(first->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size())), SE_CannotAddItseflAsAChild);
    EXPECT_EQ(first->ParentBus(), nullptr);
    EXPECT_EQ(first->GetMixingBus(), nullptr);
}

TEST_F(CSeBusTest, VolumeOfAMixingBusGoesToTheLowerEngineOnly)
{
    SeBusBody masterBody(kMaster);
    masterBody.effects = {{0, kShareSet, true}};
    CSeBus* master = Load(masterBody);
    SeBusBody mixingBody(kBus, kMaster);
    mixingBody.effects = {{0, kShareSet, true}};
    CSeBus* mixing = Load(mixingBody);
    CSeBus* plain = Load(SeBusBody(kSubBus, kMaster));
    Playing(301, master);
    Playing(302, mixing);
    Playing(303, plain);
    // A bus with an effect is its own mixing bus. The plain bus gets null although the master
    // above it has an effect, because the master is not reported as a mixing bus, not even for
    // itself.
    EXPECT_EQ(mixing->GetMixingBus(), mixing);
    EXPECT_EQ(plain->GetMixingBus(), nullptr);
    EXPECT_EQ(master->GetMixingBus(), nullptr);

    struct Case {
        const char* name;
        CSeBus* bus;
        std::vector<std::string> lines;
        float gain;
    };
    // -6 dB is a gain of about 0.501.
    const float minus6 = std::pow(10.0f, -6.0f / 20.0f);
    // A volume change takes one of three ways: a mixing bus sends a gain to the lower engine and
    // tells its nodes nothing, a plain bus notifies its nodes and leaves the gain at 1, and the
    // master with an effect does neither here.
    const Case cases[] = {
        {"mixing bus", mixing, {}, minus6},
        {"plain bus", plain, {"node=303 notif param=0 delta=-6 obj=4294967295 except=-"}, 1.0f},
        {"master bus with an effect", master, {}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeCallTrace::Clear();
        // The gain is static and keeps its last value, so without this reset a case could pass on
        // the gain of the one before.
        CSeLEngine::m_fNextEnvVolume = 1.0f;
        c.bus->SetSeProp(SePropID_Volume, nullptr, SeValueMeaning_Offset, -6.0f, SeCurveInterpolation_Linear, 0);
        EXPECT_EQ(Lines(), c.lines);
        EXPECT_NEAR(CSeLEngine::m_fNextEnvVolume, c.gain, 1e-6f);
    }
    // Recomputed, a mixing bus forces its whole volume up to the next
    // mixing bus: own -6, no parent share (the master mixes).
    CSeLEngine::m_fNextEnvVolume = 1.0f;
    // The loop has left the master at -6 dB as well. Counting it would give -12 dB, a gain of
    // about 0.251, so 0.501 shows that it is left out.
    mixing->RecalcNotification();
    EXPECT_NEAR(CSeLEngine::m_fNextEnvVolume, minus6, 1e-6f);
    // Here too the sum stops below the master: -6, not -12.
    EXPECT_EQ(plain->GetBusEffectiveVolume(BusVolumeType_ToNextBusWithEffect, SePropID_Volume), -6.0f);
}

TEST_F(CSeBusTest, InstancesAddTheBusChainExceptMixingVolumes)
{
    SeBusBody masterBody(kMaster);
    masterBody.props = {{SePropID_Volume, -1.0f}, {SePropID_LPF, 5.0f}};
    CSeBus* master = Load(masterBody);
    SeBusBody busBody(kBus, kMaster);
    busBody.props = {{SePropID_Volume, -2.0f}, {SePropID_Pitch, 50.0f}};
    CSeBus* bus = Load(busBody);
    // A mute does not lower the summed volume. It shows up as an entry with ratio 0 in the map of
    // muted items.
    bus->Mute(nullptr, SeCurveInterpolation_Linear, 0);
    SeSoundParams params{};
    SeMutedMap muted;
    SePBIModValues ranges{};
    const uint32_t all = SE_PARAM_SELECT_VOLUME | SE_PARAM_SELECT_PITCH | SE_PARAM_SELECT_LPF;
    // Volume adds up along the chain, -2 from the bus and -1 from the master. Pitch comes from the
    // bus alone and the LPF value from the master alone.
    bus->GetAudioParameters(params, all, muted, nullptr, false, ranges, true);
    EXPECT_EQ(params.Volume, -3.0f);
    EXPECT_EQ(params.Pitch, 50.0f);
    EXPECT_EQ(params.LPF, 5.0f);
    ASSERT_EQ(muted.Length(), 1u);
    // The key is the address of the bus, marked global because the mute named no game object.
    EXPECT_EQ(muted[0].key.m_Identifier, reinterpret_cast<uintptr_t>(bus));
    EXPECT_TRUE(muted[0].key.m_bIsGlobal);
    EXPECT_EQ(muted[0].value, 0.0f);
    muted.Term();

    // With an effect the bus mixes: its volume and the volumes above it are
    // the lower engine's, the other parameters still add up.
    ASSERT_EQ(bus->SetFX(0, kShareSet, true), SE_Success);
    // The sums start again from zero, so that values from the first call cannot leak into the
    // second.
    params = {};
    SeMutedMap none;
    bus->GetAudioParameters(params, all, none, nullptr, false, ranges, true);
    EXPECT_EQ(params.Volume, 0.0f);
    EXPECT_EQ(params.Pitch, 50.0f);
    EXPECT_EQ(params.LPF, 5.0f);
    none.Term();
    EXPECT_EQ(master->GetBusEffectiveVolume(BusVolumeType_IncludeEntireBusTree, SePropID_Volume), -1.0f);
}

TEST_F(CSeBusTest, PropertiesAndMuteAreGlobalWhateverTheGameObject)
{
    Load(SeBusBody(kMaster));
    CSeBus* bus = Load(SeBusBody(kBus, kMaster));
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    Frame();
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    ASSERT_NE(obj, nullptr);

    // A mute for one object is ignored on a bus and does not even create the global state. A
    // property set for an object, as below, is applied to the global state instead.
    bus->Mute(obj, SeCurveInterpolation_Linear, 0);
    EXPECT_EQ(bus->m_pGlobalSIS, nullptr);
    bus->SetSeProp(SePropID_Volume, obj, SeValueMeaning_Offset, -4.0f, SeCurveInterpolation_Linear, 0);
    ASSERT_NE(bus->m_pGlobalSIS, nullptr);
    EXPECT_EQ(bus->GetSIS(obj), bus->m_pGlobalSIS);
    EXPECT_EQ(bus->m_pGlobalSIS->m_values.FindProp(SePropID_Volume)->fValue, -4.0f);
    bus->Mute(nullptr, SeCurveInterpolation_Linear, 0);
    // The ratio is 0 when muted and 1 when not.
    EXPECT_EQ(bus->m_pGlobalSIS->m_values.FindProp(SePropID_MuteRatio)->fValue, 0.0f);
    // An object's unmute leaves the global mute alone.
    bus->Unmute(obj, SeCurveInterpolation_Linear, 0);
    EXPECT_EQ(bus->m_pGlobalSIS->m_values.FindProp(SePropID_MuteRatio)->fValue, 0.0f);
    bus->UnmuteAll(SeCurveInterpolation_Linear, 0);
    EXPECT_EQ(bus->m_pGlobalSIS->m_values.FindProp(SePropID_MuteRatio)->fValue, 1.0f);
    bus->ResetSeProp(SePropID_Volume, SeCurveInterpolation_Linear, 0);
    // A reset puts the offset back to 0 and keeps the entry, so FindProp still finds it.
    EXPECT_EQ(bus->m_pGlobalSIS->m_values.FindProp(SePropID_Volume)->fValue, 0.0f);
    obj->Release();
}

TEST_F(CSeBusTest, ActionsReachEveryChildOnlyWhileSomethingPlays)
{
    CSeBus* master = Load(SeBusBody(kMaster));
    // This node is a child of the bus but is not counted as playing.
    MakeNode(301);
    ASSERT_EQ(master->AddChild(301), SE_Success);
    ActionParams params{};
    params.eType = ActionParamType_Stop;
    params.targetNodeID = kMaster;
    master->ExecuteAction(params);
    EXPECT_TRUE(Lines().empty());
    Playing(302, master);
    master->ExecuteAction(params);
    // The play count is checked on the bus, not per child: once 302 plays, the idle 301 gets the
    // stop too. The children are visited in the reverse of the order in which they joined.
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "node=302 action=0 obj=4294967295 pid=0 ms=0 curve=0 target=10",
                           "node=301 action=0 obj=4294967295 pid=0 ms=0 curve=0 target=10",
                       }));
}

TEST_F(CSeBusTest, EffectsAreHandedOutWithAReferenceAndTheirBypass)
{
    CSeFxShareSet* shareSet = CSeFxShareSet::Create(kShareSet);
    mObjects.push_back(shareSet);
    CSeFxShareSet* envSet = CSeFxShareSet::Create(900);
    mObjects.push_back(envSet);
    SeBusBody body(kMaster);
    body.effects = {{0, kShareSet, true}};
    body.bypassBits = 1;
    CSeBus* bus = Load(body);
    {
        // One descriptor is reused on purpose. Filling it again drops the reference it held, so
        // the count stays at 2 for the same effect and falls to 1 when the empty slot 1 replaces
        // it with null.
        SeFXDesc desc;
        bus->GetFX(0, desc, nullptr);
        EXPECT_EQ(desc.pFx, shareSet);
        EXPECT_TRUE(desc.bIsBypassed);
        EXPECT_EQ(shareSet->RefCount(), 2);
        // The run-time bits take over once the bus has them.
        bus->GetSIS(nullptr)->m_bitsFXBypass = 0;
        bus->GetFX(0, desc, nullptr);
        EXPECT_FALSE(desc.bIsBypassed);
        EXPECT_EQ(shareSet->RefCount(), 2);
        bus->GetFX(1, desc, nullptr);
        EXPECT_EQ(desc.pFx, nullptr);
        EXPECT_EQ(shareSet->RefCount(), 1);
    }
    SeBusBody envBody(kBus, kMaster);
    envBody.environmental = true;
    CSeBus* env = Load(envBody);
    SeFXDesc desc;
    // An environmental bus takes the effect id passed in, for slot 0 only. An ordinary bus ignores
    // that id and hands out its own effect, and a context without a bus gives null.
    SE::CSeBusCtx(env).GetFX(900, 0, desc);
    EXPECT_EQ(desc.pFx, envSet);
    EXPECT_FALSE(desc.bIsBypassed);
    SE::CSeBusCtx(env).GetFX(900, 1, desc);
    EXPECT_EQ(desc.pFx, nullptr);
    SE::CSeBusCtx(bus).GetFX(900, 0, desc);
    EXPECT_EQ(desc.pFx, shareSet);
    SE::CSeBusCtx().GetFX(900, 0, desc);
    EXPECT_EQ(desc.pFx, nullptr);
}

TEST_F(CSeBusTest, TheFirstBusIsTheMasterUntilItGoes)
{
    // Creating the bus is enough to make it the master; no body has to be read.
    CSeBus* master = CSeBus::Create(kMaster);
    CSeBus* other = CSeBus::Create(kBus);
    CSeBus* found = CSeBus::GetMasterBusAndAddRef();
    EXPECT_EQ(found, master);
    EXPECT_EQ(g_MasterBusCtx.m_pBus, master);
    // The lookup added a reference. While it is held, the Release of the master below would not be
    // the last one.
    found->Release();
    // Set by hand because no bank is loaded here, so that the reset by the master's release can be
    // seen.
    g_pBankManager->m_bIsFirstBusLoaded = true;
    master->Release();
    // The other bus is still alive but does not take over as master.
    EXPECT_EQ(CSeBus::GetMasterBusAndAddRef(), nullptr);
    EXPECT_EQ(g_MasterBusCtx.m_pBus, nullptr);
    EXPECT_FALSE(g_pBankManager->m_bIsFirstBusLoaded);
    other->Release();
}

} // namespace

} // namespace CSeBusTest_cpp
