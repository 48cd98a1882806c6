/*
 * Checks a doubly linked list whose nodes come from a fixed pool inside it. The tests compare
 * contents as strings, and in places read them backwards as well, since a wrong previous link
 * would not show going forward.
 */
#include "Gamelogic/Main/Util/StaticList.h"

#include <gtest/gtest.h>

#include <string>

namespace StaticListTest_cpp {

namespace {
template <class L>
std::string Contents(const L& list)
{
    std::string text;
    for (char c : list)
        text += c;
    return text;
}

// Walks backwards too, so a broken previous link shows.
template <class L>
std::string ContentsBackwards(L& list)
{
    std::string text;
    // Starts at the end node, so its previous link is checked too.
    auto it = list.end();
    while (it != list.begin()) {
        --it;
        text.insert(text.begin(), *it);
    }
    return text;
}
} // namespace

TEST(StaticListTest, InsertLinksCopiesBeforeThePositionAndReturnsTheFirst)
{
    StaticList<char, 8> list;
    list.PushBack('A');
    auto b = list.PushBack('B');
    auto first = list.Insert(b, 3, 'X');
    EXPECT_EQ(*first, 'X');
    EXPECT_EQ(Contents(list), "AXXXB");
    EXPECT_EQ(ContentsBackwards(list), "AXXXB");
    EXPECT_EQ(list.GetCount(), 5u);
    // Stepping back from the first copy must reach A, which shows that the new nodes are linked to
    // the one before them.
    --first;
    EXPECT_EQ(*first, 'A');
}

TEST(StaticListTest, InsertStopsSilentlyWhenThePoolIsEmpty)
{
    StaticList<char, 3> list;
    list.PushBack('A');
    // One of three nodes is taken, so two of the five copies are made and the rest are dropped.
    auto first = list.Insert(list.end(), 5, 'Z');
    EXPECT_EQ(Contents(list), "AZZ");
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_TRUE(list.IsFull());
    EXPECT_EQ(*first, 'Z');

    // Nothing inserted at all: the position comes back.
    auto none = list.Insert(list.begin(), 1, 'Q');
    EXPECT_TRUE(none == list.begin());
    EXPECT_EQ(Contents(list), "AZZ");
}

TEST(StaticListTest, ErasedAndClearedNodesGoBackToThePool)
{
    StaticList<char, 3> list;
    list.PushBack('A');
    list.PushBack('B');
    list.PushBack('C');
    // Erasing B returns the position of the node after it, C.
    auto next = list.Erase(++list.begin());
    EXPECT_EQ(*next, 'C');
    EXPECT_EQ(Contents(list), "AC");
    // The pool was empty before the erase, so D can only use the node B gave back.
    list.PushFront('D');
    EXPECT_EQ(Contents(list), "DAC");

    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_TRUE(list.begin() == list.end());
    // All three nodes are free again.
    list.Insert(list.end(), 3, 'E');
    EXPECT_EQ(Contents(list), "EEE");
    EXPECT_EQ(ContentsBackwards(list), "EEE");
}

} // namespace StaticListTest_cpp
