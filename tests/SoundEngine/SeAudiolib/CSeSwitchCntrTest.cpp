// The switch container: its bank payload, the package a play starts (the
// default one, first-only children, a sample-accurate sequence), the switch
// history per game object, switch changes of a continuous container (stop
// with a fade, play to the end, fade in, a shared child left playing), the
// playback items that actions remove or mark, and game-sync preparation.
#include "SoundEngine/SeAudiolib/CSeSwitchCntr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "SeBankBuilder.h"
#include "SeBankMixFixture.h"
#include "SeEngineFixture.h"
#include "SeNodeBlockWriter.h"
#include "SeTestBytes.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeRegistryMgr.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "host/dsp.h"
#include "nn/snd.h"

namespace CSeSwitchCntrTest_cpp {

namespace {

constexpr SeUniqueID kContainer = 0x800;
constexpr SeUniqueID kGroup = 77;
constexpr SeUniqueID kSwitchA = 1;
constexpr SeUniqueID kSwitchB = 2;
constexpr SeUniqueID kSwitchC = 3;
// Children 0x811 to 0x815.
constexpr SeUniqueID kChild1 = 0x811;
constexpr SeUniqueID kChild2 = 0x812;
constexpr SeUniqueID kChild3 = 0x813;
constexpr SeUniqueID kChild4 = 0x814;
constexpr SeUniqueID kChild5 = 0x815;
constexpr SeUniqueID kMissing = 0x8FF;
constexpr TransParams kNow{0, SeCurveInterpolation_Linear};

struct ChildParams {
    SeUniqueID child;
    bool firstOnly;
    bool continuePlayback;
    uint32_t mode;
    uint32_t fadeOut;
    uint32_t fadeIn;
};

struct Payload {
    uint32_t groupType = SeGroupType_Switch;
    uint32_t group = kGroup;
    uint32_t defaultSwitch = 0;
    bool continuous = false;
    std::vector<SeUniqueID> children;
    std::vector<std::pair<SeUniqueID, std::vector<SeUniqueID>>> switches;
    std::vector<ChildParams> params;

    std::vector<uint8_t> Bytes() const
    {
        SeTestBytes b;
        b.U32(kContainer).Raw(SeNodeBlock().Bytes());
        b.U32(groupType).U32(group).U32(defaultSwitch).U8(continuous);
        b.U32(static_cast<uint32_t>(children.size()));
        for (SeUniqueID id : children)
            b.U32(id);
        b.U32(static_cast<uint32_t>(switches.size()));
        for (const auto& [id, ids] : switches) {
            b.U32(id).U32(static_cast<uint32_t>(ids.size()));
            for (SeUniqueID child : ids)
                b.U32(child);
        }
        b.U32(static_cast<uint32_t>(params.size()));
        for (const ChildParams& p : params)
            b.U32(p.child).U8(p.firstOnly).U8(p.continuePlayback).U32(p.mode).U32(p.fadeOut).U32(p.fadeIn);
        return b.Take();
    }
};

class CSeSwitchCntrTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        if (HasFatalFailure())
            return;
        mA = g_pRegistryMgr->RegisterObject(5);
        mB = g_pRegistryMgr->RegisterObject(6);
        for (SeUniqueID id : {kChild1, kChild2, kChild3, kChild4, kChild5})
            MakeNode(id);
    }

    // The container read from the payload; released before its children.
    CSeSwitchCntr* Make(const Payload& payload)
    {
        CSeSwitchCntr* container = CSeSwitchCntr::Create(kContainer);
        EXPECT_NE(container, nullptr);
        mObjects.insert(mObjects.begin(), container);
        const std::vector<uint8_t> bytes = payload.Bytes();
        mResult = container->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return container;
    }

    static SERESULT Play(CSeSwitchCntr* container, CSeRegisteredObj* obj, SePlayingID playingID = 1,
                         uint32_t sequenceID = 0)
    {
        SePBIParams params{};
        params.eType = SePBIType_Plain;
        params.pInstigator = container;
        params.pGameObj = obj;
        params.userParams.PlayingID = playingID;
        params.sequenceID = sequenceID;
        params.bIsFirst = true;
        return container->Play(params);
    }

    // The nodes the trace shows playing, in order.
    static std::vector<SeUniqueID> Played()
    {
        std::vector<SeUniqueID> nodes;
        for (const std::string& line : Trace()) {
            unsigned node = 0;
            if (std::sscanf(line.c_str(), "@%*u node=0x%x play ", &node) == 1)
                nodes.push_back(node);
        }
        SeCallTrace::Clear();
        return nodes;
    }

    // The trace without time stamps, then cleared.
    static std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (const std::string& line : Trace())
            lines.push_back(line.substr(line.find(' ') + 1));
        SeCallTrace::Clear();
        return lines;
    }

    static SeSwitchHistItem History(CSeRegisteredObj* obj)
    {
        return g_pRegistryMgr->GetSwitchHistItem(obj, kContainer);
    }

    CSeRegisteredObj* mA = nullptr;
    CSeRegisteredObj* mB = nullptr;
    SERESULT mResult = SE_Fail;
};

// The packages and parameters as the bank gives them; a child listed twice
// in one switch is refused, and every cut of the body fails.
TEST_F(CSeSwitchCntrTest, PayloadFieldsDuplicatesAndTruncation)
{
    Payload payload;
    payload.groupType = 0x101;
    payload.defaultSwitch = kSwitchB;
    payload.continuous = true;
    payload.children = {kChild1, kChild2};
    payload.switches = {{kSwitchA, {kChild1, kChild2}}, {kSwitchB, {kChild2}}};
    payload.params = {{kChild1, true, false, 0x9, 100, 200}, {kChild1, false, true, 0, 5, 6}};
    CSeSwitchCntr* container = Make(payload);
    ASSERT_EQ(mResult, SE_Success);
    EXPECT_EQ(container->m_eGroupType, SeGroupType_State);
    EXPECT_EQ(container->m_ulGroupID, kGroup);
    EXPECT_EQ(container->m_ulDefaultSwitch, kSwitchB);
    EXPECT_TRUE(container->IsContinuousPlayback());
    EXPECT_EQ(container->NodeCategory(), 4u);
    ASSERT_NE(container->FindPackage(kSwitchA), nullptr);
    EXPECT_EQ(container->FindPackage(kSwitchA)->m_list.Length(), 2u);
    // The later record of a child replaces the earlier one.
    const SeSwitchNodeParams params = container->GetParams(kChild1);
    EXPECT_EQ(params.FadeOutTime, 5);
    EXPECT_EQ(params.FadeInTime, 6);
    EXPECT_TRUE(params.bContinuePlayback);
    EXPECT_FALSE(params.bIsFirstOnly);
    EXPECT_EQ(container->GetParams(kChild2).eOnSwitchMode, SeOnSwitchMode_PlayToEnd);
    EXPECT_EQ(g_pStateMgr->NumRegisteredSwitches(), 1u);

    const std::vector<uint8_t> whole = payload.Bytes();
    for (size_t cut = whole.size() - 1; cut > whole.size() - 40; --cut) {
        CSeSwitchCntr* shortOne = CSeSwitchCntr::Create(kContainer + 1);
        ASSERT_NE(shortOne, nullptr);
        EXPECT_NE(shortOne->SetInitialValues(whole.data(), static_cast<uint32_t>(cut)), SE_Success) << cut;
        shortOne->Release();
    }
}

TEST_F(CSeSwitchCntrTest, AChildTwiceInOneSwitchIsRefused)
{
    Payload payload;
    payload.children = {kChild1};
    payload.switches = {{kSwitchA, {kChild1, kChild1}}};
    Make(payload);
    EXPECT_EQ(mResult, SE_InvalidSwitchType);
}

// A value without a package plays the default one and the history records
// the default; a first-only child plays on the first play of a value only.
TEST_F(CSeSwitchCntrTest, DefaultPackageHistoryAndFirstOnlyChildren)
{
    Payload payload;
    payload.defaultSwitch = kSwitchB;
    payload.children = {kChild1, kChild2, kChild3};
    payload.switches = {{kSwitchA, {kChild1, kChild2}}, {kSwitchB, {kChild3}}};
    payload.params = {{kChild2, true, false, 0, 0, 0}};
    CSeSwitchCntr* container = Make(payload);
    ASSERT_EQ(mResult, SE_Success);
    SeCallTrace::Clear();

    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchC, mA);
    EXPECT_EQ(Play(container, mA), SE_Success);
    EXPECT_EQ(Played(), (std::vector<SeUniqueID>{kChild3}));
    EXPECT_EQ(History(mA).LastSwitch, kSwitchB);
    EXPECT_EQ(History(mA).NumPlayBack, 1u);

    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchA, mA);
    const std::vector<std::vector<SeUniqueID>> expected = {{kChild1, kChild2}, {kChild1}, {kChild1}};
    for (const auto& nodes : expected) {
        EXPECT_EQ(Play(container, mA), SE_Success);
        EXPECT_EQ(Played(), nodes);
    }
    EXPECT_EQ(History(mA).NumPlayBack, 3u);
    // Another object has its own history: its first play.
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchA, mB);
    EXPECT_EQ(Play(container, mB), SE_Success);
    EXPECT_EQ(Played(), (std::vector<SeUniqueID>{kChild1, kChild2}));
}

// A plain play: no package at all succeeds; a package whose children are
// all skipped fails; a sample-accurate sequence starts the first child only.
TEST_F(CSeSwitchCntrTest, PlainPlayAnswersAndSampleAccurateSequence)
{
    Payload payload;
    payload.children = {kChild1, kChild2};
    payload.switches = {{kSwitchA, {kMissing, kChild1, kChild2}}, {kSwitchB, {kMissing}}};
    CSeSwitchCntr* container = Make(payload);
    ASSERT_EQ(mResult, SE_Success);
    SeCallTrace::Clear();
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchC, mA);
    EXPECT_EQ(Play(container, mA), SE_Success);
    EXPECT_TRUE(Played().empty());
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchB, mA);
    EXPECT_EQ(Play(container, mA), SE_Fail);
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchA, mA);
    EXPECT_EQ(Play(container, mA, 1, 9), SE_Success);
    EXPECT_EQ(Played(), (std::vector<SeUniqueID>{kChild1}));
    EXPECT_EQ(Play(container, mA, 1, 0), SE_Success);
    EXPECT_EQ(Played(), (std::vector<SeUniqueID>{kChild1, kChild2}));
}

class CSeSwitchCntrContinuousTest : public CSeSwitchCntrTest {
protected:
    // A: 1 stops with a 300 ms fade, 2 plays to its end, 3 is shared and
    // continues; B: 3, and 4 fading in over 200 ms.
    CSeSwitchCntr* MakeContinuous()
    {
        Payload payload;
        payload.continuous = true;
        payload.children = {kChild1, kChild2, kChild3, kChild4};
        payload.switches = {{kSwitchA, {kChild1, kChild2, kChild3}}, {kSwitchB, {kChild3, kChild4}}};
        payload.params = {{kChild1, false, false, SeOnSwitchMode_Stop, 300, 0},
                          {kChild3, false, true, SeOnSwitchMode_Stop, 50, 0},
                          {kChild4, false, false, SeOnSwitchMode_Stop, 0, 200}};
        CSeSwitchCntr* container = Make(payload);
        EXPECT_EQ(mResult, SE_Success);
        return container;
    }
};

// A -> B for one object: A's stop-mode child fades out, the play-to-end one
// finishes, B's new child fades in, the shared child keeps playing; the
// other object is left alone, and the same value again changes nothing.
TEST_F(CSeSwitchCntrContinuousTest, SwitchChangeStopsFinishesAndStartsPerObject)
{
    CSeSwitchCntr* container = MakeContinuous();
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchA, mA);
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchA, mB);
    ASSERT_EQ(Play(container, mA, 11), SE_Success);
    ASSERT_EQ(Play(container, mB, 12), SE_Success);
    EXPECT_EQ(Played(), (std::vector<SeUniqueID>{kChild1, kChild2, kChild3, kChild1, kChild2, kChild3}));
    EXPECT_EQ(container->NumContPlaybackItems(), 2u);

    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchB, mA);
    const unsigned a = mA->ID();
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "node=2065 action=0 obj=" + std::to_string(a) + " pid=0 ms=300 curve=4 target=0",
                           "node=2066 play-to-end obj=" + std::to_string(a) + " target=2048 pid=0",
                           "node=0x814 play type=0 instigator=2068 obj=" + std::to_string(a) +
                               " ms=200 curve=4 pid=11 custom=0 externals=0 hist=0 state=0 offset=0 cont=0 seq=0 "
                               "first=1",
                       }));
    EXPECT_EQ(History(mA).LastSwitch, kSwitchB);
    EXPECT_EQ(History(mA).NumPlayBack, 1u);
    EXPECT_EQ(History(mB).LastSwitch, kSwitchA);

    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchB, mA);
    EXPECT_TRUE(Lines().empty());
}

// A global change with no play in progress clears the container's history
// on every object; with plays in progress each object changes.
TEST_F(CSeSwitchCntrContinuousTest, GlobalChangeClearsHistoryOrChangesEachObject)
{
    CSeSwitchCntr* container = MakeContinuous();
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchA, mA);
    ASSERT_EQ(g_pRegistryMgr->SetSwitchHistItem(mB, kContainer, SeSwitchHistItem{kSwitchA, 4}), SE_Success);
    ASSERT_EQ(g_pRegistryMgr->SetSwitchHistItem(mA, kContainer, SeSwitchHistItem{kSwitchA, 2}), SE_Success);
    container->SetSwitch(kSwitchB, nullptr);
    EXPECT_EQ(History(mA).NumPlayBack, 0u);
    EXPECT_EQ(History(mB).NumPlayBack, 0u);

    ASSERT_EQ(Play(container, mA), SE_Success);
    SeCallTrace::Clear();
    container->SetSwitch(kSwitchB, nullptr);
    EXPECT_EQ(Played(), (std::vector<SeUniqueID>{kChild4}));
    EXPECT_EQ(History(mA).LastSwitch, kSwitchB);
}

// Stop and break remove the plays they match; pause and resume mark them;
// seek leaves them. Each removal gives back the object's reference.
TEST_F(CSeSwitchCntrContinuousTest, ActionsRemoveOrMarkThePlaybackItems)
{
    enum Target { kAll, kObjA, kObjB };
    struct Case {
        ActionParamType type;
        Target target;
        uint32_t itemsLeft;
        SePlaybackState firstState;
    };
    const Case cases[] = {
        {ActionParamType_Stop, kObjA, 1, SePlaybackState_Playing},
        {ActionParamType_Break, kAll, 0, SePlaybackState_Playing},
        {ActionParamType_Pause, kObjB, 2, SePlaybackState_Playing},
        {ActionParamType_Pause, kObjA, 2, SePlaybackState_Paused},
        {ActionParamType_Seek, kAll, 2, SePlaybackState_Playing},
    };
    CSeRegisteredObj* const targets[] = {nullptr, mA, mB};
    CSeSwitchCntr* container = MakeContinuous();
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchA, nullptr);
    const int32_t refsBefore = mA->m_refCount;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_EQ(Play(container, mA, 1), SE_Success);
        ASSERT_EQ(Play(container, mB, 2), SE_Success);
        EXPECT_EQ(mA->m_refCount, refsBefore + 1);
        ActionParams action{};
        action.eType = c.type;
        action.pGameObj = targets[c.target];
        action.transParams = kNow;
        container->ExecuteAction(action);
        EXPECT_EQ(container->NumContPlaybackItems(), c.itemsLeft);
        if (c.itemsLeft > 0) {
            EXPECT_EQ(container->ContPlaybackItem(0).ePlaybackState, c.firstState);
        }
        container->StopContSwitchInst(nullptr, 0);
        EXPECT_EQ(mA->m_refCount, refsBefore);
        EXPECT_EQ(container->GetActivityChunk(), nullptr);
    }
}

class CSeSwitchCntrPreparationTest : public CSeSwitchCntrTest {
protected:
    void Configure(SeInitSettings& settings) override { settings.bEnableGameSyncPreparation = true; }

    // The nodes the trace shows prepared (+) and unprepared (-), in order.
    static std::string Prepared()
    {
        std::string text;
        for (const std::string& line : Trace()) {
            unsigned node = 0;
            if (std::sscanf(line.c_str(), "@%*u node=%u", &node) != 1)
                continue;
            if (line.find(" prepare ") != std::string::npos)
                text += "+" + std::to_string(node - kChild1 + 1);
            else if (line.find(" unprepare ") != std::string::npos)
                text += "-" + std::to_string(node - kChild1 + 1);
        }
        SeCallTrace::Clear();
        return text;
    }

    CSeSwitchCntr* MakePrepared()
    {
        Payload payload;
        payload.children = {kChild1, kChild2, kChild3};
        payload.switches = {{kSwitchA, {kChild1, kChild2}}, {kSwitchB, {kChild3, kMissing}}, {kSwitchC, {kChild3}}};
        CSeSwitchCntr* container = Make(payload);
        EXPECT_EQ(mResult, SE_Success);
        SeCallTrace::Clear();
        return container;
    }

    static uint32_t Subscribers()
    {
        return g_pStateMgr->GetPreparationItem(kGroup, SeGroupType_Switch)->m_PreparationList.Length();
    }
};

// Only the prepared values' children are prepared, once however often the
// container is; values declared later follow; a failure in the second
// package leaves the first one's children unprepared again.
TEST_F(CSeSwitchCntrPreparationTest, PreparedValuesDecideWhichChildrenLoad)
{
    CSeSwitchCntr* container = MakePrepared();
    ASSERT_EQ(container->PrepareData(), SE_Success);
    EXPECT_EQ(Prepared(), "");
    EXPECT_EQ(Subscribers(), 1u);
    ASSERT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_Switch, kGroup, kSwitchA, true), SE_Success);
    EXPECT_EQ(Prepared(), "+1+2");
    ASSERT_EQ(container->PrepareData(), SE_Success);
    container->UnPrepareData();
    EXPECT_EQ(Prepared(), "");
    ASSERT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_Switch, kGroup, kSwitchC, true), SE_Success);
    EXPECT_EQ(Prepared(), "+3");
    // B's second child does not exist: the value is refused and undone.
    EXPECT_EQ(g_pStateMgr->PrepareGameSync(SeGroupType_Switch, kGroup, kSwitchB, true), SE_Fail);
    EXPECT_EQ(Prepared(), "+3-3");
    container->UnPrepareData();
    EXPECT_EQ(Prepared(), "-1-2-3");
    EXPECT_EQ(Subscribers(), 0u);
    container->UnPrepareData();
    EXPECT_EQ(Prepared(), "");
}

TEST_F(CSeSwitchCntrPreparationTest, AFailureInTheSecondPackageUndoesTheFirst)
{
    CSeSwitchCntr* container = MakePrepared();
    auto* item = g_pStateMgr->GetPreparationItem(kGroup, SeGroupType_Switch);
    ASSERT_TRUE(item->m_PreparedContent.AddLast(kSwitchA));
    ASSERT_TRUE(item->m_PreparedContent.AddLast(kSwitchB));
    EXPECT_EQ(container->PrepareData(), SE_Fail);
    EXPECT_EQ(Prepared(), "+1+2+3-3-1-2");
    EXPECT_EQ(container->m_uPreparationCount, 0u);
    EXPECT_EQ(Subscribers(), 0u);
}

class CSeSwitchCntrNoPreparationTest : public CSeSwitchCntrPreparationTest {
protected:
    void Configure(SeInitSettings& settings) override { settings.bEnableGameSyncPreparation = false; }
};

// Without game-sync preparation every child prepares itself.
TEST_F(CSeSwitchCntrNoPreparationTest, EveryChildPrepares)
{
    CSeSwitchCntr* container = MakePrepared();
    ASSERT_EQ(container->PrepareData(), SE_Success);
    container->UnPrepareData();
    EXPECT_EQ(Prepared(), "+1+2+3-1-2-3");
}

// Played through the rig: footsteps of a bank switch container on surface
// A, B, then A again for one object, each surface a one-frame step of its
// own level: each play is heard at its surface's level.
class CSeSwitchCntrMixTest : public SeBankMixTest {};

TEST_F(CSeSwitchCntrMixTest, FootstepsFollowTheSurfaceOfTheObject)
{
    constexpr uint32_t kBank = 830;
    constexpr uint8_t kHircSwitch = 6;
    constexpr SeUniqueID kStepA = 0xA01;
    constexpr SeUniqueID kStepB = 0xA02;
    constexpr int16_t kLevelA = 1000;
    constexpr int16_t kLevelB = 3000;
    constexpr uint32_t kFramesPerPlay = 3;
    constexpr SeGameObjectID kObj = 5;
    // The mix's pan law on the left side of a centred mono voice.
    constexpr float kCentreGain = 0.70710677f;
    Payload payload;
    payload.children = {kStepA, kStepB};
    payload.switches = {{kSwitchA, {kStepA}}, {kSwitchB, {kStepB}}};
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {
        {kHircSound, SeBankBuilder::Sound(kStepA, 1)},
        {kHircSound, SeBankBuilder::Sound(kStepB, 2)},
        {kHircSwitch, payload.Bytes()},
    };
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media = {
        {1, SeMonoPCM16Media(std::vector<int16_t>(SE_LE_FRAMES, kLevelA), SE_CORE_SAMPLERATE)},
        {2, SeMonoPCM16Media(std::vector<int16_t>(SE_LE_FRAMES, kLevelB), SE_CORE_SAMPLERATE)},
    };
    ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->NodeCategory(), CSeSwitchCntr::kCategorySwitchCntr);
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    ASSERT_NE(obj, nullptr);

    std::vector<int16_t> heard;
    SePlayingID playingID = 0;
    for (SeUniqueID surface : {kSwitchA, kSwitchB, kSwitchA}) {
        g_pRTPCMgr->SetSwitchInternal(kGroup, surface, obj);
        SePBIParams params{};
        params.pInstigator = container;
        params.pGameObj = obj;
        params.userParams.PlayingID = ++playingID;
        ASSERT_EQ(container->Play(params), SE_Success);
        int16_t peak = 0;
        for (uint32_t f = 0; f < kFramesPerPlay; ++f)
            peak = std::max(peak, MixFrame());
        heard.push_back(peak);
    }
    const auto level = [](int16_t step) { return static_cast<int16_t>(std::lrint(step * kCentreGain)); };
    EXPECT_EQ(heard, (std::vector<int16_t>{level(kLevelA), level(kLevelB), level(kLevelA)}));
    obj->Release();
    container->Release();
}

// A continuous container changing A -> B for the object while it plays:
// A's own child fades out over 100 ms while B's fades in over as long, the
// shared child sounding throughout.
TEST_F(CSeSwitchCntrMixTest, ContinuousChangeFadesFromOneSurfaceToTheOther)
{
    constexpr uint32_t kBank = 831;
    constexpr uint8_t kHircSwitch = 6;
    constexpr SeUniqueID kOwnA = 0xA11;
    constexpr SeUniqueID kShared = 0xA12;
    constexpr SeUniqueID kOwnB = 0xA13;
    constexpr int16_t kLevelA = 1000;
    constexpr int16_t kLevelShared = 300;
    constexpr int16_t kLevelB = 3000;
    constexpr uint32_t kFadeMs = 100;
    // Whole audio frames past the fades.
    constexpr uint32_t kFramesAfterFade = 30;
    constexpr uint32_t kFramesBefore = 3;
    // One second of each.
    constexpr uint32_t kSamples = SE_CORE_SAMPLERATE;
    constexpr SeGameObjectID kObj = 5;
    constexpr float kCentreGain = 0.70710677f;
    Payload payload;
    payload.continuous = true;
    payload.children = {kOwnA, kShared, kOwnB};
    payload.switches = {{kSwitchA, {kOwnA, kShared}}, {kSwitchB, {kShared, kOwnB}}};
    payload.params = {{kOwnA, false, false, SeOnSwitchMode_Stop, kFadeMs, 0},
                      {kShared, false, true, SeOnSwitchMode_Stop, kFadeMs, 0},
                      {kOwnB, false, false, SeOnSwitchMode_Stop, 0, kFadeMs}};
    const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> objects = {
        {kHircSound, SeBankBuilder::Sound(kOwnA, 1)},
        {kHircSound, SeBankBuilder::Sound(kShared, 2)},
        {kHircSound, SeBankBuilder::Sound(kOwnB, 3)},
        {kHircSwitch, payload.Bytes()},
    };
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> media = {
        {1, SeMonoPCM16Media(std::vector<int16_t>(kSamples, kLevelA), SE_CORE_SAMPLERATE)},
        {2, SeMonoPCM16Media(std::vector<int16_t>(kSamples, kLevelShared), SE_CORE_SAMPLERATE)},
        {3, SeMonoPCM16Media(std::vector<int16_t>(kSamples, kLevelB), SE_CORE_SAMPLERATE)},
    };
    ASSERT_EQ(Load(SeBankBuilder(kBank).Media(media).Hirc(objects).Build()), SE_Success);
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    MixFrame();
    CSeParameterNodeBase* container = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kContainer);
    ASSERT_NE(container, nullptr);
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    ASSERT_NE(obj, nullptr);
    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchA, obj);
    SePBIParams params{};
    params.pInstigator = container;
    params.pGameObj = obj;
    params.userParams.PlayingID = 1;
    ASSERT_EQ(container->Play(params), SE_Success);
    int16_t before = 0;
    for (uint32_t f = 0; f < kFramesBefore; ++f)
        before = MixFrame();

    g_pRTPCMgr->SetSwitchInternal(kGroup, kSwitchB, obj);
    std::vector<int16_t> during;
    for (uint32_t f = 0; f < kFramesAfterFade; ++f)
        during.push_back(MixFrame());
    const auto level = [](int sum) { return static_cast<int16_t>(std::lrint(sum * kCentreGain)); };
    EXPECT_EQ(before, level(kLevelA + kLevelShared));
    EXPECT_EQ(during.back(), level(kLevelShared + kLevelB));
    // Mid-way both fades are under way: neither end level.
    const int16_t middle = during[during.size() / 3];
    EXPECT_NE(middle, before);
    EXPECT_NE(middle, during.back());

    ActionParams stop{};
    stop.eType = ActionParamType_Stop;
    stop.pGameObj = obj;
    container->ExecuteAction(stop);
    // The instances end before their bank goes.
    for (uint32_t f = 0; f < kFramesBefore; ++f)
        MixFrame();
    EXPECT_EQ(MixFrame(), 0);
    obj->Release();
    container->Release();
}

} // namespace

} // namespace CSeSwitchCntrTest_cpp
