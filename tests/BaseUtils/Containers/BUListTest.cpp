/*
 * Tests two lists that link objects through the objects' own mpNext and mpPrev fields.
 * BUDoubleList appends at the end and can be walked both ways; BUList adds at the head and is
 * walked forward. The helpers collect ids in each direction, so a link repaired on one side only
 * shows up as a mismatch.
 */
#include "BaseUtils/Containers/BUList.h"
#include "BaseUtils/Containers/BUDoubleList.h"

#include <gtest/gtest.h>

#include <vector>

namespace BUListTest_cpp {

namespace {

// The links live in the node, so one node can be in only one list at a time through them.
struct Node {
    int id;
    Node* mpNext = nullptr;
    Node* mpPrev = nullptr;
};

std::vector<int> Forward(const BUDoubleList<Node>& list)
{
    std::vector<int> ids;
    for (Node* n = list.GetFirst(); n != nullptr; n = n->mpNext)
        ids.push_back(n->id);
    return ids;
}

std::vector<int> Backward(const BUDoubleList<Node>& list)
{
    std::vector<int> ids;
    for (Node* n = list.GetLast(); n != nullptr; n = n->mpPrev)
        ids.push_back(n->id);
    return ids;
}

TEST(BUListTest, DoubleListAppendsAtTheEnd)
{
    Node a{1}, b{2}, c{3};
    BUDoubleList<Node> list;
    list.Append(&a);
    list.Append(&b);
    list.Append(&c);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Backward(list), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(list.GetCount(), 3u);
}

TEST(BUListTest, DoubleListRemovesFirstMiddleAndLast)
{
    struct Case {
        int removed;
        std::vector<int> left;
    };
    for (const Case& c : {Case{1, {2, 3}}, Case{2, {1, 3}}, Case{3, {1, 2}}}) {
        // Fresh nodes for each case, since the lists write to the links. Ids start at 1, hence the
        // index removed - 1 below.
        Node nodes[3] = {{1}, {2}, {3}};
        BUDoubleList<Node> list;
        for (Node& n : nodes)
            list.Append(&n);
        Node& gone = nodes[c.removed - 1];
        list.Remove(&gone);
        EXPECT_EQ(Forward(list), c.left) << c.removed;
        EXPECT_EQ(Backward(list), (std::vector<int>{c.left[1], c.left[0]})) << c.removed;
        EXPECT_EQ(list.GetCount(), 2u);
        // A removed node keeps no links into the list it left.
        EXPECT_EQ(gone.mpNext, nullptr);
        EXPECT_EQ(gone.mpPrev, nullptr);
    }
}

TEST(BUListTest, DoubleListEmptiesAndRefills)
{
    Node a{1};
    BUDoubleList<Node> list;
    list.Append(&a);
    // A sole node is both first and last, so removing it must clear both ends before the list is
    // used again.
    list.Remove(&a);
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
    list.Append(&a);
    EXPECT_EQ(Forward(list), (std::vector<int>{1}));
}

TEST(BUListTest, SingleListAddsAtTheHeadAndRemoves)
{
    Node a{1}, b{2}, c{3}, stranger{4};
    BUList<Node> list;
    list.AddHead(&a);
    list.AddHead(&b);
    list.AddHead(&c);
    list.Remove(&b);
    // A node that was never added is ignored; the list stays 3, 1.
    list.Remove(&stranger);
    std::vector<int> ids;
    for (Node* n = list.GetFirst(); n != nullptr; n = n->mpNext)
        ids.push_back(n->id);
    EXPECT_EQ(ids, (std::vector<int>{3, 1}));
}

} // namespace

} // namespace BUListTest_cpp
