/*
 * Feeds CSeAttenuation with hand-built byte records and checks the result codes, curves, cone and
 * game parameter entries that come out. Single records go through the fixture's Read, which hands
 * a good object to mObjects and releases a bad one at once. The last test puts the same kind of
 * record inside a bank, so the loader creates the object and unloading must take it out of the
 * index. Reference counts matter throughout: a successful GetPtrAndAddRef needs its own Release
 * before an index can be expected to be empty.
 */
#include "SoundEngine/SeAudiolib/CSeAttenuation.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "SeAttenuationBytes.h"
#include "SeBankLoadFixture.h"
#include "SeBusBodyWriter.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"

namespace CSeAttenuationTest_cpp {

namespace {

constexpr uint32_t kAtt = 700;
constexpr uint8_t kNone = CSeAttenuation::kNoCurve;
constexpr uint8_t kHircAttenuation = 14;
constexpr uint8_t kHircFxShareSet = 18;
// 0 m at 0 dB down to -96.3 dB at 100 m.
const SeTestCurve kLinearCurve = {0, {{0.0f, 0.0f}, {100.0f, -96.3f}}};
// The last point is at 50, so 50 gives 80 and the halfway value 25 gives 40; the tests use both.
const SeTestCurve kLPFCurve = {0, {{0.0f, 0.0f}, {50.0f, 80.0f}}};

} // namespace

class CSeAttenuationTest : public SeBankLoadTest {
protected:
    // A new attenuation with the record read; null when the read failed
    // (the attenuation is then released, as the bank loader does).
    CSeAttenuation* Read(const std::vector<uint8_t>& record, SERESULT& result)
    {
        CSeAttenuation* attenuation = CSeAttenuation::Create(kAtt);
        result = attenuation->SetInitialValues(record.data(), static_cast<uint32_t>(record.size()));
        if (result == SE_Success) {
            // mObjects holds the creation reference from here on, so a test that releases the
            // object itself must take it out of the list first.
            mObjects.push_back(attenuation);
            return attenuation;
        }
        attenuation->Release();
        return nullptr;
    }
};

// What a record gives: the result, the curves by role and the cone.
TEST_F(CSeAttenuationTest, RecordsReadAsTheyAreLaidOut)
{
    const SeTestCone cone = {90.0f, 180.0f, -10.0f, 40.0f};
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
        SERESULT result;
        // Dry, wet, LPF and spread at 50 m; NaN for no curve.
        float atFifty[4];
    };
    // NaN is unequal even to itself, so a missing curve has to be recognised with std::isnan and
    // not with ==.
    const float none = std::nanf("");
    // On the linear curve 50 m is halfway, so -96.3 / 2 gives -48.15. The last argument of
    // SeAttenuationRecord, where given, is the curve count to claim, which lets a record announce
    // five or two curves while holding one. Failing cases leave atFifty empty because the loop
    // moves on before reading it.
    const Case cases[] = {
        {"no cone, dry and wet on one curve",
         SeAttenuationRecord(kAtt, nullptr, {0, 0, kNone, kNone}, {kLinearCurve}),
         SE_Success,
         {-48.15f, -48.15f, none, none}},
        {"cone, LPF and spread",
         SeAttenuationRecord(kAtt, &cone, {0, kNone, 1, 1}, {kLinearCurve, kLPFCurve}),
         SE_Success,
         {-48.15f, none, 80.0f, 80.0f}},
        // An index past the curves read is no curve.
        {"index past the curves",
         SeAttenuationRecord(kAtt, nullptr, {7, 0, 1, 4}, {kLinearCurve}),
         SE_Success,
         {none, -48.15f, none, none}},
        {"five curves",
         SeAttenuationRecord(kAtt, nullptr, {0, 0, 0, 0}, std::vector<SeTestCurve>(5, kLinearCurve)),
         SE_InvalidFile,
         {}},
        {"a count of five before one curve",
         SeAttenuationRecord(kAtt, nullptr, {0, 0, 0, 0}, {kLinearCurve}, {}, 5),
         SE_InvalidFile,
         {}},
        {"count past the curves",
         SeAttenuationRecord(kAtt, nullptr, {0, 0, 0, 0}, {kLinearCurve}, {}, 2),
         SE_InvalidFile,
         {}},
        {"curve without points", SeAttenuationRecord(kAtt, nullptr, {0, 0, 0, 0}, {{0, {}}}), SE_InvalidParameter, {}},
        {"nothing at all", SeAttenuationRecord(kAtt, nullptr, {kNone, kNone, kNone, kNone}, {}), SE_Fail, {}},
        {"game parameters only",
         SeAttenuationRecord(kAtt, nullptr, {0, 0, 0, 0}, {}, {{5, 0, 1, kLinearCurve}}),
         SE_Success,
         {none, none, none, none}},
    };
    for (const Case& c : cases) {
        // No case expects this value, so a result that was left unset shows up as a mismatch.
        SERESULT result = SE_NotImplemented;
        CSeAttenuation* attenuation = Read(c.record, result);
        EXPECT_EQ(result, c.result) << c.name;
        if (!attenuation)
            continue;
        for (uint32_t role = 0; role < CSeAttenuation::kNumCurves; ++role) {
            const CSeConversionTable<float>* curve =
                attenuation->GetCurve(static_cast<CSeAttenuation::CurveRole>(role));
            if (std::isnan(c.atFifty[role])) {
                EXPECT_EQ(curve, nullptr) << c.name << " role " << role;
                continue;
            }
            ASSERT_NE(curve, nullptr) << c.name << " role " << role;
            EXPECT_NEAR(curve->Convert(50.0f, 0), c.atFifty[role], 1e-3f) << c.name << " role " << role;
        }
        // The lookup must find this very object, and it adds a second reference, which is why two
        // releases follow.
        EXPECT_EQ(g_pIndex->m_idxAttenuations.GetPtrAndAddRef(kAtt), attenuation);
        attenuation->Release();
        // Taken out before the last release, so that mObjects does not keep a pointer to a freed
        // object.
        mObjects.pop_back();
        attenuation->Release();
        // The next case uses the id kAtt again, so the index has to be empty before it starts.
        EXPECT_EQ(g_pIndex->m_idxAttenuations.Count(), 0u) << c.name;
    }
}

TEST_F(CSeAttenuationTest, ConeAnglesAreHalvedRadians)
{
    const SeTestCone cone = {90.0f, 540.0f, -10.0f, 40.0f};
    SERESULT result = SE_NotImplemented;
    CSeAttenuation* attenuation = Read(SeAttenuationRecord(kAtt, &cone, {0, 0, 0, 0}, {kLinearCurve}), result);
    ASSERT_NE(attenuation, nullptr);
    EXPECT_TRUE(attenuation->IsConeEnabled());
    constexpr float pi = std::numbers::pi_v<float>;
    // 90 degrees is pi / 2 radians, and half of that is pi / 4.
    EXPECT_NEAR(attenuation->m_ConeParams.fInsideAngle, pi / 4.0f, 1e-6f);
    // Whole turns go first: 540 degrees is half a turn.
    EXPECT_NEAR(attenuation->m_ConeParams.fOutsideAngle, pi / 2.0f, 1e-6f);
    EXPECT_EQ(attenuation->m_ConeParams.fOutsideVolume, -10.0f);
    EXPECT_EQ(attenuation->m_ConeParams.LoPass, 40.0f);
}

// Every record cut short fails without reading past its end.
TEST_F(CSeAttenuationTest, EveryTruncatedRecordIsAnInvalidFile)
{
    const SeTestCone cone = {90.0f, 180.0f, -10.0f, 40.0f};
    // With a cone, two curves and a game parameter entry in the record, the cuts fall inside each
    // of these sections.
    const std::vector<uint8_t> full =
        SeAttenuationRecord(kAtt, &cone, {0, 1, kNone, kNone}, {kLinearCurve, kLPFCurve}, {{5, 3, 9, kLPFCurve}});
    for (size_t size = 0; size < full.size(); ++size) {
        // A copy of exactly the size given, so that the sanitizer sees a read past it.
        const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size));
        SERESULT result = SE_NotImplemented;
        Read(cut, result);
        EXPECT_EQ(result, SE_InvalidFile) << size << " bytes";
    }
    SERESULT result = SE_NotImplemented;
    // The uncut record reads well, which shows that the failures above come from the cut alone.
    EXPECT_NE(Read(full, result), nullptr);
    EXPECT_EQ(result, SE_Success);
}

TEST_F(CSeAttenuationTest, GameParameterEntriesAreReplacedAndRemovedInOrder)
{
    SERESULT result = SE_NotImplemented;
    CSeAttenuation* attenuation = Read(SeAttenuationRecord(kAtt, nullptr, {0, 0, 0, 0}, {kLinearCurve},
                                                           {{5, 0x103, 1, kLinearCurve}, {6, 3, 2, kLPFCurve}}),
                                       result);
    ASSERT_NE(attenuation, nullptr);
    // The parameter id is the low byte; {parameter 3, curve 1} is one entry.
    ASSERT_EQ(attenuation->NumRTPC(), 2u);
    // 0x103 keeps its low byte, 3. Both entries then drive parameter 3 and stay apart only by
    // their curve ids, 1 and 2.
    EXPECT_EQ(attenuation->RTPC(0).ParamID, 3);
    EXPECT_NEAR(attenuation->RTPC(1).ConversionTable.Convert(25.0f, 0), 40.0f, 1e-4f);

    const SeRTPCGraphPoint points[] = {{0.0f, 1.0f, 4}, {1.0f, 2.0f, 4}};
    // A third entry grows the array; the same parameter and curve replaces.
    EXPECT_EQ(attenuation->SetRTPC(7, 4, 3, SeCurveScaling_None, points, 2), SE_Success);
    // Parameter 3 with curve 1 belongs to the entry of id 5. That entry goes and the new one is
    // added at the end, so ids 5, 6, 7 become 6, 7, 8 and not 8, 6, 7.
    EXPECT_EQ(attenuation->SetRTPC(8, 3, 1, SeCurveScaling_None, points, 2), SE_Success);
    ASSERT_EQ(attenuation->NumRTPC(), 3u);
    const SeUniqueID order[] = {6, 7, 8};
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(attenuation->RTPC(i).RTPCID, order[i]) << i;
    EXPECT_NEAR(attenuation->RTPC(2).ConversionTable.Convert(0.5f, 0), 1.5f, 1e-6f);

    // This takes out the middle entry, id 7, so the entry behind it has to move up.
    attenuation->UnsetRTPC(4, 3);
    ASSERT_EQ(attenuation->NumRTPC(), 2u);
    EXPECT_EQ(attenuation->RTPC(0).RTPCID, 6u);
    EXPECT_EQ(attenuation->RTPC(1).RTPCID, 8u);
    // The table must still convert after the array was grown and closed up again.
    EXPECT_NEAR(attenuation->RTPC(0).ConversionTable.Convert(25.0f, 0), 40.0f, 1e-4f);
    // An entry without points keeps no table.
    EXPECT_EQ(attenuation->SetRTPC(9, 5, 5, SeCurveScaling_None, nullptr, 0), SE_Success);
    EXPECT_TRUE(attenuation->RTPC(2).ConversionTable.IsEmpty());
}

// The bank's attenuation and share set are indexed with the bank and go
// with it; a broken record fails the bank.
TEST_F(CSeAttenuationTest, BanksLoadAttenuationsAndShareSets)
{
    const auto good = SeAttenuationRecord(kAtt, nullptr, {0, 0, kNone, kNone}, {kLinearCurve});
    ASSERT_EQ(
        Load(SeBankBuilder(1).Hirc({{kHircAttenuation, good}, {kHircFxShareSet, SeFxBody{900}.Bytes()}}).Build()),
        SE_Success);
    CSeAttenuation* attenuation = g_pIndex->m_idxAttenuations.GetPtrAndAddRef(kAtt);
    ASSERT_NE(attenuation, nullptr);
    EXPECT_NE(attenuation->GetCurve(CSeAttenuation::CurveDry), nullptr);
    // Gives back the lookup's reference; with it still held, the count could not reach zero after
    // UnloadAll.
    attenuation->Release();
    EXPECT_EQ(g_pIndex->m_idxFxShareSets.Count(), 1u);
    EXPECT_FALSE(g_pEnvironmentMgr->IsBypassed(900));

    // Claims five curves under the new id 701, so the first bank's attenuation cannot be mistaken
    // for this one.
    const auto five = SeAttenuationRecord(kAtt + 1, nullptr, {0, 0, 0, 0}, {kLinearCurve}, {}, 5);
    EXPECT_EQ(Load(SeBankBuilder(2).Hirc({{kHircAttenuation, five}}).Build()), SE_InvalidFile);
    EXPECT_EQ(g_pIndex->m_idxAttenuations.GetPtrAndAddRef(kAtt + 1), nullptr);

    UnloadAll();
    EXPECT_EQ(g_pIndex->m_idxAttenuations.Count(), 0u);
    EXPECT_EQ(g_pIndex->m_idxFxShareSets.Count(), 0u);
}

} // namespace CSeAttenuationTest_cpp
