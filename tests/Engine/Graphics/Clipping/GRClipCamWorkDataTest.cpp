// Writing a camera's object results into per-kind lists: a camera that saw
// objects of one kind and one that saw several get the same lists.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Graphics/Clipping/GRClipCamWorkData.h"

namespace GRClipCamWorkDataTest_cpp {

namespace {

// Appends object results of chosen kinds to a camera's work data, has WriteResults sort them into
// per-kind lists, and compares each list with the one picked straight from the case. The index of
// a result decides both its owner address and its distance, so a list entry shows which result it
// came from. Each case starts with fresh buffers and fresh work data.
struct KindCase {
    const char* name;
    std::vector<uint8_t> kinds; // of the results, in result order
};

TEST(GRClipCamWorkDataTest, ObjectResultsGoToTheListOfTheirKindInResultOrder)
{
    const KindCase cases[] = {
        {"none", {}},
        {"one kind", {3, 3, 3}},
        {"one result of the last kind", {GRCLIPOBJ_COUNT - 1}},
        {"kinds in runs", {0, 0, 5, 5, 0}},
        {"another kind at the end", {2, 2, 2, 7}},
        {"one kind, more than four", {3, 3, 3, 3, 3, 3}},
        {"another kind after the first four", {1, 1, 1, 1, 1, 6}},
    };
    const GRClipCamWorkData::Capacities capacities{4, 16};
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GRClipEntrySphereObj> entries(c.kinds.size());
        std::vector<unsigned char> workBuffer(GRClipCamWorkData::GetNeededWorkSize(capacities, false));
        GRClipCamWorkData work;
        work.Init(workBuffer.data(), capacities, false, false);
        for (size_t i = 0; i < entries.size(); ++i) {
            entries[i].mucKind = c.kinds[i];
            // The addresses lie 0x10 apart, so result 2 has owner 0x120. The test compares them
            // and does not read through them.
            entries[i].mpOwner = reinterpret_cast<GRClippable*>(static_cast<uintptr_t>(0x100 + 0x10 * i));
            work.mObjResults.Append({&entries[i], static_cast<float>(i)});
        }
        std::vector<unsigned char> results(work.GetNeededResultSize() + 16);
        GRClipCamResult result{};
        work.WriteResults(result, results.data(), static_cast<uint32_t>(results.size()), false);

        // For kinds {0, 0, 5, 5, 0}, kind 0 expects results 0, 1 and 4 and kind 5 expects 2 and 3.
        // The other kinds expect count 0 and a null list.
        for (unsigned kind = 0; kind < GRCLIPOBJ_COUNT; ++kind) {
            std::vector<size_t> expected;
            for (size_t i = 0; i < c.kinds.size(); ++i) {
                if (c.kinds[i] == kind)
                    expected.push_back(i);
            }
            // An assertion, since the loop below would index past a list that came out too short.
            ASSERT_EQ(result.maObjCounts[kind], expected.size()) << "kind " << kind;
            EXPECT_EQ(result.mapObjLists[kind] == nullptr, expected.empty()) << "kind " << kind;
            for (size_t at = 0; at < expected.size(); ++at) {
                EXPECT_EQ(result.mapObjLists[kind][at].mpClippable, entries[expected[at]].mpOwner);
                EXPECT_EQ(result.mapObjLists[kind][at].mfDistance, static_cast<float>(expected[at]));
            }
        }
    }
}

} // namespace

} // namespace GRClipCamWorkDataTest_cpp
