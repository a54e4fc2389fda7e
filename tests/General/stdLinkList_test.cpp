/*
 * Tests operations on doubly linked nodes. There is no separate list object: a list is known by
 * one of its nodes, and a null link marks either end. The tests link a fixed array of nodes with
 * Chain, run an operation and read the result back with Order, which gives array indices and
 * checks the back links on the way.
 */
#include "stdLinkList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class LinkListTest : public ::testing::Test
{
protected:
    tLinkNode nodes[6];

    void SetUp() override
    {
        // Address 1 is neither null nor usable, so an operation that leaves a link unset fails the
        // checks or crashes.
        for (tLinkNode& n : nodes)
            n = {reinterpret_cast<tLinkNode*>(0x1), reinterpret_cast<tLinkNode*>(0x1)}; // stale links
    }

    int IndexOf(const tLinkNode* n) const { return static_cast<int>(n - nodes); }

    // The list from `first` by next links, checking every prev link on the way.
    std::vector<int> Order(tLinkNode* first)
    {
        std::vector<int> order;
        EXPECT_EQ(first->prev, nullptr);
        for (tLinkNode* n = first; n; n = n->next)
        {
            order.push_back(IndexOf(n));
            if (n->next)
            {
                EXPECT_EQ(n->next->prev, n) << "node " << IndexOf(n);
            }
        }
        return order;
    }

    // nodes[0] .. nodes[count - 1] linked in order.
    void Chain(int count)
    {
        // Nodes from `count` on keep the links they had, stale ones after SetUp.
        for (int i = 0; i < count; i++)
        {
            nodes[i].prev = i > 0 ? &nodes[i - 1] : nullptr;
            nodes[i].next = i + 1 < count ? &nodes[i + 1] : nullptr;
        }
    }
};

TEST_F(LinkListTest, InitClearsBothLinks)
{
    EXPECT_EQ(stdLinkList_Init(&nodes[0]), &nodes[0]);
    EXPECT_EQ(nodes[0].prev, nullptr);
    EXPECT_EQ(nodes[0].next, nullptr);
    EXPECT_EQ(stdLinkList_Init(nullptr), nullptr);
}

TEST_F(LinkListTest, InsertionsPlaceTheNodeAndFixTheNeighbours)
{
    Chain(3);
    // Node 3 goes in with stale links, so the insertion has to set both of them.
    stdLinkList_InsertAfter(&nodes[0], &nodes[3]); // middle
    EXPECT_EQ(Order(&nodes[0]), (std::vector<int>{0, 3, 1, 2}));
    stdLinkList_InsertAfter(&nodes[2], &nodes[4]); // end
    EXPECT_EQ(Order(&nodes[0]), (std::vector<int>{0, 3, 1, 2, 4}));
    EXPECT_EQ(nodes[4].next, nullptr);

    stdLinkList_Init(&nodes[5]);
    stdLinkList_InsertBefore(&nodes[0], &nodes[5]); // front
    EXPECT_EQ(Order(&nodes[5]), (std::vector<int>{5, 0, 3, 1, 2, 4}));

    stdLinkList_Unlink(&nodes[3]);
    stdLinkList_InsertBefore(&nodes[2], &nodes[3]); // middle
    EXPECT_EQ(Order(&nodes[5]), (std::vector<int>{5, 0, 1, 3, 2, 4}));
}

TEST_F(LinkListTest, AppendGoesAfterTheLastNode)
{
    Chain(3);
    // Starts from the middle: the call has to walk on to node 2 before it links node 3.
    stdLinkList_Append(&nodes[1], &nodes[3]);
    EXPECT_EQ(Order(&nodes[0]), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(nodes[3].next, nullptr);
}

TEST_F(LinkListTest, UnlinkJoinsTheNeighboursAndClearsTheNode)
{
    Chain(4);
    struct Case
    {
        int node;
        std::vector<int> rest;
        int first;
    };
    // `first` is where the remaining list starts: without node 0 it begins at node 1.
    const Case cases[] = {{1, {0, 2, 3}, 0}, {0, {1, 2, 3}, 1}, {3, {0, 1, 2}, 0}};
    for (const Case& c : cases)
    {
        Chain(4);
        stdLinkList_Unlink(&nodes[c.node]);
        EXPECT_EQ(nodes[c.node].prev, nullptr);
        EXPECT_EQ(nodes[c.node].next, nullptr);
        EXPECT_EQ(Order(&nodes[c.first]), c.rest) << "unlinking " << c.node;
    }
}

TEST_F(LinkListTest, WalkingHelpers)
{
    Chain(4);
    EXPECT_EQ(stdLinkList_Count(&nodes[0]), 4);
    EXPECT_EQ(stdLinkList_Count(&nodes[2]), 2);
    EXPECT_EQ(stdLinkList_Count(nullptr), 0);

    EXPECT_EQ(stdLinkList_Nth(&nodes[1], 0), &nodes[1]);
    // Zero or a negative index gives the starting node. In a list of four, index 4 is one past the
    // end and gives null.
    EXPECT_EQ(stdLinkList_Nth(&nodes[1], -3), &nodes[1]);
    EXPECT_EQ(stdLinkList_Nth(&nodes[0], 3), &nodes[3]);
    EXPECT_EQ(stdLinkList_Nth(&nodes[0], 4), nullptr);
    EXPECT_EQ(stdLinkList_Nth(nullptr, 1), nullptr);

    EXPECT_EQ(stdLinkList_Last(&nodes[1]), &nodes[3]);
    EXPECT_EQ(stdLinkList_First(&nodes[2]), &nodes[0]);
    EXPECT_EQ(stdLinkList_Last(nullptr), nullptr);
    EXPECT_EQ(stdLinkList_First(nullptr), nullptr);
}

TEST_F(LinkListTest, CutAtEndsTheHeldNodeAndClearsThePointer)
{
    Chain(3);
    // The call takes the address of this pointer so that it can set it to null. The held node
    // stays as the last one and node 2 is cut off, which leaves two nodes.
    tLinkNode* held = &nodes[1];
    stdLinkList_CutAt(&held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(nodes[1].next, nullptr);
    EXPECT_EQ(stdLinkList_Count(&nodes[0]), 2);

    stdLinkList_CutAt(&held); // already empty: nothing to cut
    EXPECT_EQ(held, nullptr);
}
} // namespace
