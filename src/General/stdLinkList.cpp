/*
 * Relinks neighbours through the prev and next pointers inside the records themselves. Nothing is
 * allocated or freed here, so the caller owns each node, and there is no separate list object: a
 * node stands for the list it is in.
 */
#include "stdLinkList.h"

void stdLinkList_InsertAfter(tLinkNode* node, tLinkNode* added)
{
    if (!node || !added) return;
    added->prev = node;
    // The old successor must be read before node->next is overwritten below, or the rest of the
    // list is lost.
    added->next = node->next;
    if (node->next) node->next->prev = added;
    node->next = added;
}

void stdLinkList_InsertBefore(tLinkNode* node, tLinkNode* added)
{
    if (!node || !added) return;
    added->next = node;
    added->prev = node->prev;
    if (node->prev) node->prev->next = added;
    node->prev = added;
}

void stdLinkList_Append(tLinkNode* node, tLinkNode* added)
{
    // Any node of the list will do, as the walk finds the end.
    tLinkNode* last = stdLinkList_Last(node);
    if (!last || !added) return;
    last->next = added;
    added->prev = last;
    added->next = nullptr;
}

void stdLinkList_Unlink(tLinkNode* node)
{
    if (!node) return;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    // Clearing both links keeps the removed node from leading back into the list.
    node->prev = nullptr;
    node->next = nullptr;
}

tLinkNode* stdLinkList_Init(tLinkNode* node)
{
    if (node)
    {
        node->prev = nullptr;
        node->next = nullptr;
    }
    return node;
}

int stdLinkList_Count(const tLinkNode* node)
{
    int count = 0;
    for (; node; node = node->next)
        count++;
    return count;
}

tLinkNode* stdLinkList_Nth(tLinkNode* node, int n)
{
    // Counts from 0 at the given node; a zero or negative n returns that node, and running past
    // the end returns null.
    for (; node && n > 0; n--)
        node = node->next;
    return node;
}

tLinkNode* stdLinkList_Last(tLinkNode* node)
{
    if (!node) return nullptr;
    while (node->next)
        node = node->next;
    return node;
}

tLinkNode* stdLinkList_First(tLinkNode* node)
{
    if (!node) return nullptr;
    while (node->prev)
        node = node->prev;
    return node;
}

void stdLinkList_CutAt(tLinkNode** link)
{
    if (!link) return;
    if (*link) (*link)->next = nullptr;
    *link = nullptr;
}
