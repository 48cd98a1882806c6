// Transparency lists: far to near, one renderer bracket per run of a kind,
// the capacity bound, and the work buffer given back exactly.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../Memory/MemoryTestFixture.h"
#include "Engine/Graphics/GRTransparencyList.h"

namespace GRTransparencyListTest_cpp {

namespace {

// A KindRenderer receives no context of the test's own, so Record logs into this shared vector and
// the tests read it once Render has returned.
std::vector<std::string> gDrawn;

// A renderer that brackets its run and names each entry by kind and key.
void Record(TransSortEntry**& walk, GRCamera*)
{
    const uint8_t kind = (*walk)->mucKind;
    gDrawn.push_back("begin " + std::to_string(kind));
    // walk is a reference to the caller's pointer, so advancing it tells the list where the run
    // ended. The condition also reads the entry after the run, so the walk needs a readable entry
    // of another kind behind its last one.
    do {
        gDrawn.push_back(std::to_string(kind) + "@" + std::to_string(int((*walk)->mfKey)));
        ++walk;
    } while ((*walk)->mucKind == kind);
    gDrawn.push_back("end");
}

class GRTransparencyListTest : public MemoryTest {
protected:
    void SetUp() override
    {
        MemoryTest::SetUp();
        SetEngineMemoryMgr(mpMgr);
        mRecord.mWorkBuffer.Init(0x80000);
        // The renderer table is static and outlives the test, so it is saved here and put back in
        // TearDown.
        std::copy(std::begin(GRTransparencyList::smapRenderers), std::end(GRTransparencyList::smapRenderers), mSaved);
        for (auto& renderer : GRTransparencyList::smapRenderers)
            renderer = &Record;
    }

    void TearDown() override
    {
        std::copy(std::begin(mSaved), std::end(mSaved), GRTransparencyList::smapRenderers);
        // Its memory is the engine heap's, which goes with the test.
        std::vector<std::string>().swap(gDrawn);
        mRecord.mWorkBuffer.Release();
        SetEngineMemoryMgr(nullptr);
        MemoryTest::TearDown();
    }

    static TransSortEntry Entry(uint8_t kind, float key)
    {
        TransSortEntry entry;
        entry.mucKind = kind;
        entry.mfKey = key;
        return entry;
    }

    GRTransparencyList::KindRenderer mSaved[GRTransparencyList::kKinds] = {};
};

TEST_F(GRTransparencyListTest, EntriesAreDrawnFarToNearWithOneBracketPerRun)
{
    GRTransparencyList list;
    list.Begin(16);
    // The key decides before the kind: sorted, the keys are 50, 40, 30, 20, 10, 5. Kind 2 is
    // therefore split into two runs, 50 and 10, around the three entries of kind 3.
    for (const TransSortEntry& e : {Entry(2, 10), Entry(3, 40), Entry(2, 50), Entry(3, 20), Entry(3, 30), Entry(4, 5)})
        list.Add(e);
    list.Render(nullptr);
    list.End();
    const std::vector<std::string> expected = {"begin 2", "2@50",    "end",  "begin 3", "3@40",    "3@30", "3@20",
                                               "end",     "begin 2", "2@10", "end",     "begin 4", "4@5",  "end"};
    EXPECT_EQ(gDrawn, expected);
}

TEST_F(GRTransparencyListTest, AFullListDropsFurtherEntries)
{
    constexpr unsigned kCapacity = 4096;
    GRTransparencyList list;
    list.Begin(kCapacity);
    // Adds 4097 entries with keys 0 to 4096. The last one, which would be the farthest, finds the
    // list full and is dropped.
    for (unsigned i = 0; i <= kCapacity; ++i)
        list.Add(Entry(0, float(i)));
    EXPECT_EQ(list.muiCount, kCapacity);
    list.Render(nullptr);
    list.End();
    // All entries share one kind, so there is one run: 4096 entries plus its begin and end. Index
    // 0 is the begin, and index 1 is the farthest entry that was kept, 4095.
    EXPECT_EQ(gDrawn.size(), kCapacity + 2);
    EXPECT_EQ(gDrawn[1], "0@4095");
}

TEST_F(GRTransparencyListTest, ListsGiveTheWorkBufferBackExactly)
{
    const unsigned before = mRecord.mWorkBuffer.GetUsed();
    GRTransparencyList a, b;
    a.Begin(4096);
    b.Begin(4096);
    // Measured after both Begin calls, so later checks show whether Render gives back whatever it
    // takes while the lists themselves are still open.
    const unsigned withLists = mRecord.mWorkBuffer.GetUsed();
    b.Render(nullptr); // empty: takes nothing more
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), withLists);
    a.Add(Entry(1, 1));
    a.Render(nullptr);
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), withLists);
    // The lists end in the reverse of the order in which they began.
    b.End();
    a.End();
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), before);
    // Only the run of a appears; rendering the empty b called no renderer.
    EXPECT_EQ(gDrawn, (std::vector<std::string>{"begin 1", "1@1", "end"}));
}

TEST_F(GRTransparencyListTest, NaNKeysAreDrawnLastWithoutDisturbingTheOthers)
{
    GRTransparencyList list;
    list.Begin(64);
    // Every third entry from 0 to 39 is a NaN of kind 1, which makes 14. The other 26 are of kind
    // 0 with distinct keys.
    for (int i = 0; i < 40; ++i)
        list.Add(Entry(i % 3 == 0 ? 1 : 0, i % 3 == 0 ? std::nanf("") : float(i)));
    list.Render(nullptr);
    list.End();
    std::vector<std::string> keys;
    // The match must be at position 0, which leaves out the begin and end lines and the entries of
    // kind 1.
    for (const std::string& s : gDrawn)
        if (s.rfind("0@", 0) == 0)
            keys.push_back(s);
    ASSERT_EQ(keys.size(), 26u);
    for (size_t i = 1; i < keys.size(); ++i)
        EXPECT_GT(std::stoi(keys[i - 1].substr(2)), std::stoi(keys[i].substr(2)));
    // The NaN entries form the last run.
    EXPECT_EQ(gDrawn[gDrawn.size() - 16], "begin 1");
}

} // namespace

} // namespace GRTransparencyListTest_cpp
