#pragma once
// Doubly linked node helpers for records that begin with a link pair. The hash table's chains are
// built on them; the rest complete the set for any record shaped the same way.

struct tLinkNode
{
    tLinkNode* prev; // null at the front
    tLinkNode* next; // null at the end
};

void stdLinkList_InsertAfter(tLinkNode* node, tLinkNode* added);
void stdLinkList_InsertBefore(tLinkNode* node, tLinkNode* added);
void stdLinkList_Append(tLinkNode* node, tLinkNode* added);
void stdLinkList_Unlink(tLinkNode* node);
tLinkNode* stdLinkList_Init(tLinkNode* node);
int stdLinkList_Count(const tLinkNode* node);
tLinkNode* stdLinkList_Nth(tLinkNode* node, int n);
tLinkNode* stdLinkList_Last(tLinkNode* node);
tLinkNode* stdLinkList_First(tLinkNode* node);
void stdLinkList_CutAt(tLinkNode** link);
