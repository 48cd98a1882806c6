/*
 * Tests the array containers with an element type that counts its own constructions and
 * destructions. Fill and Names turn strings into elements and back, so a case can state contents
 * and order as text, while the counters show whether elements were leaked, destroyed twice or left
 * unconstructed. The counters are static and shared, so the fixture clears them before a test and
 * expects no live elements after it. Containers with a varying count are covered first, then those
 * that construct their elements up front, and last the bounded stack.
 */
#include "Gamelogic/Main/Util/Array.h"
#include "Gamelogic/Main/Util/DynArray.h"
#include "Gamelogic/Main/Util/FixedArray.h"
#include "Gamelogic/Main/Util/Stack.h"
#include "Gamelogic/Main/Util/StaticArray.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ArrayFamilyTest_cpp {

namespace {
// An element that counts its live instances and destructor calls, so that
// leaks, double destruction and writes to raw storage show.
struct Tracked {
    Tracked() : mcName('?') { ++siLive; }
    explicit Tracked(char name) : mcName(name) { ++siLive; }
    Tracked(const Tracked& other) : mcName(other.mcName) { ++siLive; }
    // Assignment leaves the counters alone because no instance begins or ends. Since copying and
    // destruction are declared here, there are no implicit moves, and a move request falls back to
    // a counted copy.
    Tracked& operator=(const Tracked& other) = default;
    bool operator==(const Tracked& other) const { return mcName == other.mcName; }
    ~Tracked()
    {
        --siLive;
        ++siDestroyed;
    }

    char mcName;
    static int siLive;
    static int siDestroyed;
};
int Tracked::siLive = 0;
int Tracked::siDestroyed = 0;

template <class A>
std::string Names(const A& array)
{
    std::string names;
    for (const Tracked& element : array)
        names += element.mcName;
    return names;
}

template <class A>
void Fill(A& array, const char* names)
{
    // The temporary dies at the end of the statement, so siLive counts just the stored elements,
    // but siDestroyed still rises by one per character.
    for (const char* c = names; *c != 0; ++c)
        array.PushBack(Tracked(*c));
}

class ArrayFamilyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Tracked::siLive = 0;
        Tracked::siDestroyed = 0;
    }
    // Runs after the test body has returned, when its local containers are already destroyed.
    void TearDown() override { EXPECT_EQ(Tracked::siLive, 0); }
};
} // namespace

TEST_F(ArrayFamilyTest, InsertOpensPlacesAndFillsThemWithCopies)
{
    struct Case {
        const char* mInitial;
        unsigned int muiIndex;
        unsigned int muiCount;
        const char* mExpected;
    };
    // Covers the middle, the front, an index equal to the count (which appends), an empty array
    // and a count of zero, which changes nothing.
    const Case cases[] = {
        {"AB", 1, 2, "AXXB"}, {"AB", 0, 1, "XAB"}, {"AB", 2, 3, "ABXXX"}, {"", 0, 2, "XX"}, {"ABC", 1, 0, "ABC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mExpected);
        StaticArray<Tracked, 8> array;
        Fill(array, c.mInitial);
        array.Insert(Tracked('X'), c.muiIndex, c.muiCount);
        EXPECT_EQ(Names(array), c.mExpected);
        EXPECT_EQ(array.GetCount(), std::string(c.mExpected).size());
        EXPECT_EQ(Tracked::siLive, static_cast<int>(array.GetCount()));
    }
}

TEST_F(ArrayFamilyTest, EraseKeepsOrderAndDestroysExactlyOneElement)
{
    struct Case {
        unsigned int muiIndex;
        const char* mExpected;
    };
    const Case cases[] = {{0, "BCD"}, {2, "ABD"}, {3, "ABC"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mExpected);
        StaticArray<Tracked, 4> array;
        Fill(array, "ABCD");
        // Clears the destructions of Fill's temporaries. Erasing index 0 must then count 1;
        // shifting the other three by copying and destroying them would count 4.
        Tracked::siDestroyed = 0;
        array.Erase(c.muiIndex);
        EXPECT_EQ(Names(array), c.mExpected);
        EXPECT_EQ(array.GetCount(), 3u);
        EXPECT_EQ(Tracked::siDestroyed, 1);
        EXPECT_EQ(Tracked::siLive, 3);
    }
}

TEST_F(ArrayFamilyTest, EraseFirstUnorderedMovesTheLastIntoTheGap)
{
    struct Case {
        char mcValue;
        bool mbFound;
        const char* mExpected;
    };
    // For 'A', the last element D takes place 0 and gives "DBC". 'D' is itself the last, so the
    // order stays, and a missing value changes nothing.
    const Case cases[] = {{'A', true, "DBC"}, {'B', true, "ADC"}, {'D', true, "ABC"}, {'Z', false, "ABCD"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mcValue);
        StaticArray<Tracked, 4> array;
        Fill(array, "ABCD");
        EXPECT_EQ(array.EraseFirstUnordered(Tracked(c.mcValue)), c.mbFound);
        EXPECT_EQ(Names(array), c.mExpected);
    }
}

TEST_F(ArrayFamilyTest, StaticArrayCopiesOnlyLiveElementsIntoItsOwnStorage)
{
    StaticArray<Tracked, 6> source;
    Fill(source, "PQR");
    StaticArray<Tracked, 6> copy(source);
    EXPECT_EQ(Names(copy), "PQR");
    EXPECT_EQ(copy.GetCapacity(), 6u);
    EXPECT_NE(copy.GetData(), source.GetData());
    EXPECT_EQ(Tracked::siLive, 6);

    StaticArray<Tracked, 6> assigned;
    Fill(assigned, "Z");
    assigned = source;
    EXPECT_EQ(Names(assigned), "PQR");
    // Three elements in each of the three arrays; a leftover 'Z' would make it 10.
    EXPECT_EQ(Tracked::siLive, 9);
}

TEST_F(ArrayFamilyTest, HeapArrayTakesItsStorageOnceAndReleasesIt)
{
    Array<Tracked> array(4, MEMALLOCTYPE_OBJECT);
    EXPECT_EQ(array.GetCapacity(), 4u);
    EXPECT_EQ(array.GetCount(), 0u);
    Fill(array, "ABCD");
    EXPECT_TRUE(array.IsFull());
    Tracked* storage = array.GetData();
    // Erasing B leaves "ACD", and inserting E at the front fills the array to its capacity of 4
    // again without new storage.
    array.Erase(1);
    array.Insert(Tracked('E'), 0, 1);
    EXPECT_EQ(Names(array), "EACD");
    EXPECT_EQ(array.GetData(), storage);

    // Re-initialising releases the old elements and storage first.
    array.Initialize(2, MEMALLOCTYPE_WORKBUFFER);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(Tracked::siLive, 0);
    EXPECT_EQ(array.GetCapacity(), 2u);
}

TEST_F(ArrayFamilyTest, ArrayWithoutStorageReportsNoCapacity)
{
    Array<Tracked> unknownType(4, static_cast<MemAllocType_e>(7));
    EXPECT_EQ(unknownType.GetData(), nullptr);
    EXPECT_EQ(unknownType.GetCapacity(), 0u);
    // With no storage, count and capacity are both 0, so the array reports full although it is
    // empty.
    EXPECT_TRUE(unknownType.IsFull());

    Array<Tracked> empty;
    EXPECT_EQ(empty.GetCapacity(), 0u);
}

TEST_F(ArrayFamilyTest, DynArrayConstructsAndDestroysEveryElement)
{
    {
        DynArray<Tracked> array;
        array.Initialize(5);
        EXPECT_EQ(array.GetCount(), 5u);
        EXPECT_EQ(Tracked::siLive, 5);
        EXPECT_EQ(Names(array), "?????");
        // The five old elements must be destroyed before the two new ones are counted: 5 - 5 + 2 =
        // 2.
        array.Initialize(2);
        EXPECT_EQ(Tracked::siLive, 2);
    }
    EXPECT_EQ(Tracked::siLive, 0);
}

TEST_F(ArrayFamilyTest, FixedArrayHoldsAllElementsForItsWholeLife)
{
    {
        FixedArray<Tracked, 3> array;
        EXPECT_EQ(Tracked::siLive, 3);
        array[1].mcName = 'M';
        EXPECT_EQ(Names(array), "?M?");
    }
    EXPECT_EQ(Tracked::siLive, 0);
}

TEST_F(ArrayFamilyTest, StackRefusesPushWhenFullAndPopsLastInFirstOut)
{
    Stack<Tracked, 2> stack;
    EXPECT_NE(stack.Push(Tracked('A')), nullptr);
    EXPECT_NE(stack.Push(Tracked('B')), nullptr);
    // A full stack answers with null and keeps its contents, so B is still on top.
    EXPECT_EQ(stack.Push(Tracked('C')), nullptr);
    EXPECT_EQ(stack.GetCount(), 2u);
    EXPECT_EQ(stack.Top().mcName, 'B');
    stack.Pop();
    EXPECT_EQ(stack.Top().mcName, 'A');
    stack.Pop();
    // This pop meets an empty stack and must do nothing; destroying an element again would take
    // siLive to -1.
    stack.Pop();
    EXPECT_TRUE(stack.IsEmpty());
    EXPECT_EQ(Tracked::siLive, 0);
}

} // namespace ArrayFamilyTest_cpp
