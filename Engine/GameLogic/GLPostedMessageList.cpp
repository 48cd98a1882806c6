/*
 * Links messages through their own mpNext and mpPrev, so the list allocates nothing and a message
 * can be in only one list at a time. It neither locks nor deletes; both are left to the caller.
 */
#include "Engine/GameLogic/GLPostedMessageList.h"

#include "Engine/GameLogic/GLPostedMessage.h"

void GLPostedMessageList::Append(GLPostedMessage* message)
{
    message->mpNext = nullptr;
    message->mpPrev = mpTail;
    if (mpTail != nullptr)
        mpTail->mpNext = message;
    else
        mpHead = message;
    mpTail = message;
    ++muiCount;
}

// The message must be in this list, since head, tail and count are changed without a check.
void GLPostedMessageList::Remove(GLPostedMessage* message)
{
    if (message->mpPrev != nullptr)
        message->mpPrev->mpNext = message->mpNext;
    else
        mpHead = message->mpNext;
    if (message->mpNext != nullptr)
        message->mpNext->mpPrev = message->mpPrev;
    else
        mpTail = message->mpPrev;
    message->mpNext = nullptr;
    message->mpPrev = nullptr;
    --muiCount;
}

GLPostedMessage* GLPostedMessageList::PopFront()
{
    GLPostedMessage* message = mpHead;
    if (message != nullptr)
        Remove(message);
    return message;
}

// The other list must not be this one, or a filled list would never run empty.
void GLPostedMessageList::AppendList(GLPostedMessageList& other)
{
    while (GLPostedMessage* message = other.PopFront())
        Append(message);
}
