// A doubly linked list of posted messages (head, tail, count): the phase
// queues, the stall list and the delayed lists of the manager and of the
// packages. The owner guards it.
#pragma once

#include <cstdint>

class GLPostedMessage;

class GLPostedMessageList {
public:
    void Append(GLPostedMessage* message);
    void Remove(GLPostedMessage* message);
    // Takes the first message off the list; null when empty.
    GLPostedMessage* PopFront();
    // Moves every message of other, in order, to the end of this list.
    void AppendList(GLPostedMessageList& other);

    GLPostedMessage* GetHead() const { return mpHead; }
    GLPostedMessage* GetTail() const { return mpTail; }
    uint32_t GetCount() const { return muiCount; }

private:
    GLPostedMessage* mpHead = nullptr;
    GLPostedMessage* mpTail = nullptr;
    uint32_t muiCount = 0;
};
