/*
 * Loads effect definitions from serialised bank bodies and checks what they keep, which bodies
 * they refuse and when they die. A test fills an SeFxBody, Read turns it into bytes for
 * SetInitialValues, and the load creates and initialises a RecordingParams through the plug-in
 * registered in SetUp. That object writes to the global gRecord rather than to itself, so its
 * calls can still be counted after it is destroyed. Definitions not put on the fixture's mObjects
 * list are released by the test itself.
 */
#include "SoundEngine/SeAudiolib/CSeFxBase.h"

#include <new>
#include <vector>

#include "SeBusBodyWriter.h"
#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeEffectsMgr.h"
#include "SoundEngine/SeAudiolib/CSeFxCustom.h"
#include "SoundEngine/SeAudiolib/CSeFxShareSet.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/ISeRTPCSubscriber.h"

namespace CSeFxBaseTest_cpp {

namespace {

constexpr uint32_t kPluginNumber = 7;
constexpr SeUniqueID kFx = 500;
const uint32_t kPlugin = SeMakePluginID(SePluginTypeEffect, 0, kPluginNumber);

// What the recording plug-in's parameter objects were given.
struct ParamRecord {
    std::vector<uint8_t> block;
    uint32_t inits = 0;
    uint32_t terms = 0;
    SERESULT initResult = SE_Success;
};
ParamRecord gRecord;

class RecordingParams : public SE::ISePluginParam {
public:
    SERESULT SetParam(uint16_t, const void*, uint32_t) override { return SE_Success; }
    SE::ISePluginParam* Clone(SE::ISePluginMemAlloc*) override { return nullptr; }
    SERESULT Init(SE::ISePluginMemAlloc*, const void* block, uint32_t size) override
    {
        ++gRecord.inits;
        const auto* bytes = static_cast<const uint8_t*>(block);
        // Copied because the caller's block need not outlive this call; a size of 0 gives an empty
        // range and clears the record.
        gRecord.block.assign(bytes, bytes + size);
        return gRecord.initResult;
    }
    SERESULT Term(SE::ISePluginMemAlloc* allocator) override
    {
        ++gRecord.terms;
        // The object was built with placement new in allocator memory, so it is destroyed by hand
        // and the memory freed separately; delete would not match. Nothing after this line may
        // touch a member.
        this->~RecordingParams();
        allocator->Free(this);
        return SE_Success;
    }
    SERESULT SetParamsBlock(const void*, uint32_t) override { return SE_Success; }
};

// A running effect the curves drive.
class RecordingSubscriber : public ISeRTPCSubscriber {
public:
    SERESULT SetParam(uint32_t, const void*, uint32_t) override { return SE_Success; }
};

SE::ISePluginParam* CreateRecordingParams(SE::ISePluginMemAlloc* allocator)
{
    void* memory = allocator->Malloc(sizeof(RecordingParams));
    return memory ? new (memory) RecordingParams : nullptr;
}

SE::ISePlugin* CreateNothing(SE::ISePluginMemAlloc*)
{
    return nullptr;
}

// Effect definitions read from bank bodies: the plug-in's parameter
// object, media slots and game-parameter curves.
class CSeFxBaseTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        gRecord = ParamRecord{};
        SeEngineTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the registration would run on an engine that did not start.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(
            CSeEffectsMgr::RegisterPlugin(SePluginTypeEffect, 0, kPluginNumber, CreateNothing, CreateRecordingParams),
            SE_Success);
    }

    // Swapping with a temporary gives the storage back, where clear() would keep the capacity; it
    // has to happen before the base TearDown ends the heap.
    void TearDown() override
    {
        // Test memory comes from the engine heap too.
        std::vector<uint8_t>().swap(gRecord.block);
        SeEngineTest::TearDown();
    }

    // The bytes live only for this call, so what a test reads from the definition afterwards must
    // not point into them.
    static SERESULT Read(CSeFxBase* fx, const SeFxBody& body)
    {
        const std::vector<uint8_t> bytes = body.Bytes();
        return fx->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
};

TEST_F(CSeFxBaseTest, PayloadMakesTheParameterObjectAndKeepsMediaAndCurves)
{
    CSeFxShareSet* fx = CSeFxShareSet::Create(kFx);
    mObjects.push_back(fx);
    SeFxBody body(kFx, kPlugin);
    body.block = {1, 2, 3};
    body.media = {{0, 900}, {2, 901}, {0, 902}};
    // The first and third curves share parameter 0x103 and curve 70 but differ in game parameter,
    // 40 against 42, so the third replaces the first.
    body.curves = {
        {40, 0x103, 70, SeCurveScaling_None, {{0.0f, 1.0f, 4}, {10.0f, 2.0f, 4}}},
        {41, 0x104, 71, SeCurveScaling_dB_96_3, {}},
        {42, 0x103, 70, SeCurveScaling_None, {{5.0f, 6.0f, 4}}},
    };
    ASSERT_EQ(Read(fx, body), SE_Success);
    EXPECT_EQ(fx->m_FXID, kPlugin);
    ASSERT_NE(fx->m_pParam, nullptr);
    EXPECT_EQ(gRecord.block, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(fx->m_fVolume, 1.0f);
    EXPECT_FALSE(fx->m_bBypassed);
    // A media slot given twice keeps its last id.
    EXPECT_EQ(fx->m_media.Length(), 2u);
    EXPECT_EQ(fx->GetMediaID(0), 902u);
    EXPECT_EQ(fx->GetMediaID(2), 901u);
    EXPECT_EQ(fx->GetMediaID(1), 0u);
    // The same parameter and curve keep the second entry; no points, an
    // empty table.
    ASSERT_EQ(fx->m_rtpcsubs.Length(), 2u);
    // The entry for 41 is now at the front: the one for 40 left the list and 42 went in behind it.
    const CSeFxBase::RTPCSubs& empty = fx->m_rtpcsubs[0];
    EXPECT_EQ(empty.RTPCID, 41u);
    EXPECT_EQ(empty.ParamID, 4u);
    EXPECT_EQ(empty.ConversionTable.m_ulArraySize, 0u);
    EXPECT_EQ(empty.ConversionTable.m_pArrayGraphPoints, nullptr);
    EXPECT_EQ(empty.ConversionTable.m_eScaling, SeCurveScaling_dB_96_3);
    const CSeFxBase::RTPCSubs& kept = fx->m_rtpcsubs[1];
    EXPECT_EQ(kept.RTPCID, 42u);
    EXPECT_EQ(kept.ParamID, 3u);
    EXPECT_EQ(kept.RTPCCurveID, 70u);
    ASSERT_EQ(kept.ConversionTable.m_ulArraySize, 1u);
    EXPECT_EQ(kept.ConversionTable.m_pArrayGraphPoints[0].To, 6.0f);

    // The lower engine subscribes the curves for what it drives; the game
    // parameter manager keeps no curve without points.
    const uint32_t before = g_pRTPCMgr->NumSubscriptions();
    RecordingSubscriber subscriber;
    fx->SubscribeRTPC(&subscriber, nullptr);
    EXPECT_EQ(g_pRTPCMgr->NumSubscriptions(), before + 1);
    // The subscriber is a local, so it must leave the manager before its scope ends.
    g_pRTPCMgr->UnSubscribeRTPC(&subscriber);

    // Takes the stored parameter number 3, not the body's 0x103; the entry for 41 is what remains.
    fx->UnsetRTPC(3, 70);
    EXPECT_EQ(fx->m_rtpcsubs.Length(), 1u);
}

TEST_F(CSeFxBaseTest, WithoutAPluginOrAnUnknownOneTheListsAreStillRead)
{
    struct Case {
        const char* name;
        uint32_t plugin;
        std::vector<uint8_t> block;
        uint32_t expectedID;
    };
    const uint32_t unknown = SeMakePluginID(SePluginTypeEffect, 0, kPluginNumber + 1);
    const Case cases[] = {
        {"no plug-in, empty block", SE_INVALID_PLUGIN_ID, {}, SE_INVALID_PLUGIN_ID},
        {"unknown plug-in", unknown, {9, 9}, SE_INVALID_PLUGIN_ID},
    };
    SeUniqueID id = kFx;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both definitions stay alive in mObjects, so they get separate ids, 500 and then 501.
        CSeFxCustom* fx = CSeFxCustom::Create(id++);
        mObjects.push_back(fx);
        SeFxBody body(fx->ID(), c.plugin);
        body.block = c.block;
        body.media = {{1, 77}};
        body.curves = {{40, 1, 70, SeCurveScaling_None, {{0.0f, 1.0f, 4}}}};
        ASSERT_EQ(Read(fx, body), SE_Success);
        // An unknown plug-in is not remembered, and its two block bytes are stepped over so that
        // the media list behind them is still found.
        EXPECT_EQ(fx->m_FXID, c.expectedID);
        EXPECT_EQ(fx->m_pParam, nullptr);
        EXPECT_EQ(fx->GetMediaID(1), 77u);
        EXPECT_EQ(fx->m_rtpcsubs.Length(), 1u);
    }
    EXPECT_EQ(gRecord.inits, 0u);
}

TEST_F(CSeFxBaseTest, AFailingParameterInitIsTheLoadResultAndNothingIsKept)
{
    gRecord.initResult = SE_InvalidParameter;
    CSeFxShareSet* fx = CSeFxShareSet::Create(kFx);
    EXPECT_EQ(Read(fx, SeFxBody(kFx, kPlugin)), SE_InvalidParameter);
    EXPECT_EQ(fx->m_pParam, nullptr);
    EXPECT_EQ(fx->m_FXID, SE_INVALID_PLUGIN_ID);
    // The object was created before it refused its block, so the load itself must end it, exactly
    // once.
    EXPECT_EQ(gRecord.terms, 1u);
    fx->Release();
    EXPECT_EQ(g_pIndex->m_idxFxShareSets.Count(), 0u);
}

TEST_F(CSeFxBaseTest, ShortBodiesAndOversizedCountsAreRefused)
{
    SeFxBody body(kFx, kPlugin);
    body.block = {1, 2};
    body.media = {{0, 900}};
    body.curves = {{40, 1, 70, SeCurveScaling_None, {{0.0f, 1.0f, 4}}}};
    const std::vector<uint8_t> bytes = body.Bytes();
    // Tries every proper prefix, from no bytes to one short of the full body, so a cut inside any
    // field or list must be refused. Releasing each definition lets the next one reuse kFx.
    for (size_t size = 0; size < bytes.size(); ++size) {
        CSeFxCustom* fx = CSeFxCustom::Create(kFx);
        EXPECT_NE(fx->SetInitialValues(bytes.data(), static_cast<uint32_t>(size)), SE_Success) << size;
        fx->Release();
    }
    // A parameter block larger than the body.
    std::vector<uint8_t> huge = bytes;
    constexpr size_t kBlockSizeOffset = 8;
    // Sets the top byte of the little-endian size, turning 2 into 0x7F000002, far more than the
    // body holds.
    huge[kBlockSizeOffset + 3] = 0x7F;
    CSeFxCustom* fx = CSeFxCustom::Create(kFx);
    EXPECT_EQ(fx->SetInitialValues(huge.data(), static_cast<uint32_t>(huge.size())), SE_Fail);
    fx->Release();
    // Every definition made above has gone with its parameters.
    EXPECT_EQ(gRecord.inits, gRecord.terms);
}

// Follows the reference count: Create gives 1, the index lookup 2, the bank's Release 1. The
// AddRef and Release pair goes to 2 and back, and the final Release reaches 0, which ends the
// parameters and takes the id out of the index.
TEST_F(CSeFxBaseTest, AReferenceHeldElsewhereOutlivesTheBankRelease)
{
    CSeFxCustom* fx = CSeFxCustom::Create(kFx);
    ASSERT_EQ(Read(fx, SeFxBody(kFx, kPlugin)), SE_Success);
    // The audio thread finds it and keeps it while the bank lets it go.
    CSeFxCustom* held = g_pIndex->m_idxFxCustom.GetPtrAndAddRef(kFx);
    ASSERT_EQ(held, fx);
    fx->Release();
    EXPECT_EQ(gRecord.terms, 0u);
    EXPECT_EQ(held->m_FXID, kPlugin);
    held->AddRef();
    held->Release();
    held->Release();
    EXPECT_EQ(gRecord.terms, 1u);
    EXPECT_EQ(g_pIndex->m_idxFxCustom.GetPtrAndAddRef(kFx), nullptr);
}

} // namespace

} // namespace CSeFxBaseTest_cpp
