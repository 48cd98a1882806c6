#pragma once

// The links every list node starts with; a list's end node is only this.
struct ListLink {
    ListLink* mpPrev;
    ListLink* mpNext;
};

// A list node: the links, then the element by value. The element is live
// only while the node is in a list; a free node chains the pool's free nodes
// through its first word.
template <class T>
struct ListNode : ListLink {
    T& GetData() { return *reinterpret_cast<T*>(mStorage); }
    const T& GetData() const { return *reinterpret_cast<const T*>(mStorage); }

    alignas(T) unsigned char mStorage[sizeof(T)];
};
