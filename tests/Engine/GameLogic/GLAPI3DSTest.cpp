/*
 * Drives the 3DS function table that GLAPI3DS hands out and checks what arrives in the managers
 * behind it. The fixture builds those managers by hand and publishes them through the engine's
 * global pointers, because the table's functions take no manager argument. Setters are checked
 * through their getters or on the manager itself. Pass-by requests are checked through the
 * messages they post, which Results collects from the logic manager's phase lists. The host's
 * pass-by and fault state is shared between tests, so it is reset on the way in and on the way
 * out.
 */
#include <cfloat>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/3ds/GEStreetPassMgr.h"
#include "Engine/GameLogic/GLAPI3DS.h"
#include "Engine/GameLogic/GLFakeEngine.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Memory/MemoryTestFixture.h"
#include "host/cec.h"
#include "host/faults.h"
#include "nn/pl.h"

namespace GLAPI3DSTest_cpp {

namespace {

// The 3DS family with a pass-by manager in an in-memory store and a
// registered logic pass-by object whose messages stay in the logic
// manager's lists.
class GLAPI3DSTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        host::Cec().Reset();
        host::Cec().SetMemoryStore(true);
        host::Faults().Clear();
        SetEngineMemoryMgr(mpMgr);
        mLogic = std::make_unique<GLFakeLogicMgr>();
        gpLogicMgrPtr = mLogic.get();
        mObjects = std::make_unique<GOGameObjMgr>();
        gpGameObjMgrPtr = mObjects.get();
        // The receiver gets its active flags before it is registered, and its handle is what the
        // pass-by tests give to SetLogicStreetPass.
        mpReceiver = new GOGameObj(0, GAMEOBJ_BASE);
        mpReceiver->flags |= GOGameObj::kFlagsFullyActive;
        mObjects->Register(mpReceiver);
        mMgr = std::make_unique<GEStreetPassMgr>();
        gpStreetPassMgrPtr = mMgr.get();
        mGraphics = std::make_unique<GRGraphicsMgr>();
        gpGraphicsMgrPtr = mGraphics.get();
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
    }

    // The graphics pointer is cleared before its manager goes, and the pass-by manager is
    // terminated while its global still points to it. The logic manager is destroyed after the
    // others, and the engine memory manager is unset once they are gone.
    void TearDown() override
    {
        gpGraphicsMgrPtr = nullptr;
        mGraphics.reset();
        mMgr->Terminate();
        gpStreetPassMgrPtr = nullptr;
        mMgr.reset();
        mObjects.reset();
        gpGameObjMgrPtr = nullptr;
        gpLogicMgrPtr = nullptr;
        mLogic.reset();
        SetEngineMemoryMgr(nullptr);
        host::Faults().Clear();
        host::Cec().Reset();
        MemoryTest::TearDown();
    }

    // Collects the results of ended operations, phase by phase and in list order within a phase.
    // The messages stay in the lists, so a second call returns the earlier records again.
    std::vector<StreetPassOperationResult> Results() const
    {
        std::vector<StreetPassOperationResult> results;
        for (uint32_t phase = 0; phase < GLLogicMgrBC::kPhaseCount; ++phase) {
            for (GLPostedMessage* m = mLogic->GetPhaseList(phase).GetHead(); m != nullptr; m = m->mpNext) {
                if (m->muiId != GEStreetPassMgr::kMsgOperationEnded)
                    continue;
                EXPECT_EQ(m->mhTarget, mpReceiver->GetHandle());
                StreetPassOperationResult record;
                // The payload is raw bytes, so it is copied into a record rather than read through
                // a cast pointer.
                std::memcpy(&record, m->mpPayload, sizeof(record));
                results.push_back(record);
            }
        }
        return results;
    }

    std::unique_ptr<GLFakeLogicMgr> mLogic;
    std::unique_ptr<GOGameObjMgr> mObjects;
    GOGameObj* mpReceiver = nullptr;
    std::unique_ptr<GEStreetPassMgr> mMgr;
    std::unique_ptr<GRGraphicsMgr> mGraphics;
    GLAPI3DS mFamily;
    API3DS* mpAPI = nullptr;
};

// Both values must lie in 0 to 10 for the pair to be taken, and one bad value rejects both: {1.0,
// -0.1} leaves the 7 and 7 stored before it.
TEST_F(GLAPI3DSTest, ParallaxKeepsOnlyPairsInRange)
{
    struct Row {
        float a;
        float b;
        bool stored;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Row rows[] = {
        {10.0f, 0.0f, true}, {10.5f, 1.0f, false}, {1.0f, -0.1f, false}, {-0.5f, 1.0f, false},
        {nan, 1.0f, false},  {1.0f, nan, false},   {2.0f, inf, false},   {0.0f, 3.0f, true},
    };
    float a = 0.0f;
    float b = 0.0f;
    for (const Row& row : rows) {
        mpAPI->Set3DSParallax(7.0f, 7.0f);
        mpAPI->Set3DSParallax(row.a, row.b);
        mpAPI->Get3DSParallax(a, b);
        EXPECT_EQ(a, row.stored ? row.a : 7.0f) << row.a << "," << row.b;
        EXPECT_EQ(b, row.stored ? row.b : 7.0f) << row.a << "," << row.b;
    }
}

// The stored range is FLT_MIN to 1, so the sensibility stays above zero. NaN ends at the lower
// bound like a negative value.
TEST_F(GLAPI3DSTest, DepthSliderSensibilityIsClamped)
{
    struct Row {
        float in;
        float stored;
    };
    const Row rows[] = {{-2.0f, FLT_MIN},
                        {0.0f, FLT_MIN},
                        {3.0f, 1.0f},
                        {0.25f, 0.25f},
                        {std::numeric_limits<float>::quiet_NaN(), FLT_MIN}};
    for (const Row& row : rows) {
        mpAPI->SetDepthSliderSensibility(row.in);
        EXPECT_EQ(mpAPI->GetDepthSliderSensibility(), row.stored) << row.in;
    }
    EXPECT_EQ(FLT_MIN, 1.1754944e-38f);
}

TEST_F(GLAPI3DSTest, StereoFlagsAndDebugSlots)
{
    mpAPI->SetStereoActive(true);
    EXPECT_TRUE(mpAPI->IsStereoActive());
    EXPECT_EQ(mGraphics->GetDevice().GetStereoFlags(), GRDeviceMgr::kStereoWanted);
    mpAPI->SetStereoActive(false);
    EXPECT_FALSE(mpAPI->IsStereoActive());
    mpAPI->SetUpperHUDStereo(true);
    EXPECT_TRUE(mpAPI->IsUpperHUDStereo());
    mpAPI->SetUpperHUDStereo(false);
    EXPECT_FALSE(mpAPI->IsUpperHUDStereo());
    // No frame has been drawn: nothing was close.
    EXPECT_EQ(mpAPI->GetLastFrameClosestObject(), FLT_MAX);
    EXPECT_FALSE(mpAPI->StreetPassResetScanningDebugOnly());
    EXPECT_FALSE(mpAPI->StreetPassSetExclusiveModeDebugOnly(true));
}

TEST_F(GLAPI3DSTest, SpendingMoreCoinsThanLeftFailsAndKeepsTheCount)
{
    uint16_t count = 0;
    ASSERT_TRUE(mpAPI->GetGameCoinCount(count));
    // The amount left is passed by reference. The refused call must leave it alone, and the second
    // query shows that the stored count has not moved either.
    uint16_t left = count;
    EXPECT_FALSE(mpAPI->UseGameCoin(left, static_cast<uint16_t>(count + 1)));
    EXPECT_EQ(left, count);
    uint16_t after = 0;
    ASSERT_TRUE(mpAPI->GetGameCoinCount(after));
    EXPECT_EQ(after, count);
}

TEST_F(GLAPI3DSTest, ClosedBoxHasNoMessagesAndRefusalsAnswerAtOnce)
{
    mpAPI->SetLogicStreetPass(mpReceiver->GetHandle(), nullptr);
    EXPECT_EQ(mMgr->GetLogicReceiver(), mpReceiver->GetHandle());

    // Starts at 5 so that the 0 afterwards proves the failing call wrote it.
    uint32_t count = 5;
    EXPECT_FALSE(mpAPI->StreetPassBoxGetMessageCount(true, count));
    EXPECT_EQ(count, 0u);

    // Closing a box that is not open is refused.
    EXPECT_EQ(mpAPI->StreetPassBoxClose(), static_cast<uint32_t>(GEStreetPassMgr::kRequestRefused));
    const std::vector<StreetPassOperationResult> results = Results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].mucOperation, STREETPASS_OP_CLOSE_BOX);
    EXPECT_EQ(results[0].mucResult, STREETPASS_RESULT_FAILED);

    // No object was registered under this handle, so the earlier receiver is replaced by none
    // instead of being kept.
    mpAPI->SetLogicStreetPass(0x00090001, nullptr);
    EXPECT_EQ(mMgr->GetLogicReceiver(), GEStreetPassMgr::kNoReceiver);
}

// Short caller strings are read up to their terminators only (the sanitizer
// build catches a read past them).
TEST_F(GLAPI3DSTest, SetInfoReadsShortStringsOnlyToTheirEnd)
{
    // Both buffers are heap blocks of exactly the string's size, 6 bytes and 3 units with the
    // terminator, so reading one element more leaves the block.
    auto name = std::make_unique<char[]>(6);
    std::memcpy(name.get(), "short", 6);
    auto text = std::make_unique<char16_t[]>(3);
    text[0] = u'h';
    text[1] = u'i';
    text[2] = u'\0';
    mpAPI->StreetPassSetInfo(0x1234, 7, name.get(), 0x00010001, text.get());
    // Null is accepted for either string; the test passes when the call returns.
    mpAPI->StreetPassSetInfo(0x1234, 7, nullptr, 0x00010001, nullptr);
}

// The key is 32 bytes: a key of 32 characters is kept whole, a shorter one
// is zero-filled.
TEST_F(GLAPI3DSTest, SetInfoKeepsAFullLengthKeyWhole)
{
    const char kFullKey[] = "80462913577024681359024671358046";
    static_assert(sizeof(kFullKey) - 1 == GEStreetPassMgr::kHmacKeySize);
    mpAPI->StreetPassSetInfo(0x1234, 7, kFullKey, 0x00010001, u"box");
    EXPECT_EQ(std::memcmp(mMgr->GetHmacKey(), kFullKey, GEStreetPassMgr::kHmacKeySize), 0);

    // The short key follows the full one on purpose: its 29 remaining bytes must become zero and
    // not keep characters of the previous key.
    mpAPI->StreetPassSetInfo(0x1234, 7, "abc", 0x00010001, u"box");
    uint8_t expected[GEStreetPassMgr::kHmacKeySize] = {'a', 'b', 'c'};
    EXPECT_EQ(std::memcmp(mMgr->GetHmacKey(), expected, sizeof(expected)), 0);
}

} // namespace

} // namespace GLAPI3DSTest_cpp
