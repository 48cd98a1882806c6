#pragma once

#include "Gamelogic/Main/Util/StaticArray.h"

// Last in, first out over N elements stored inside the object.
template <class T, unsigned int N>
class Stack : public StaticArray<T, N> {
public:
    // Null when the stack is full: nothing is pushed.
    T* Push(const T& value)
    {
        if (this->IsFull())
            return nullptr;
        return this->PushBack(value);
    }

    // Removes the top element; an empty stack stays empty.
    void Pop()
    {
        if (!this->IsEmpty())
            this->Erase(this->GetCount() - 1);
    }

    T& Top() { return (*this)[this->GetCount() - 1]; }
    const T& Top() const { return (*this)[this->GetCount() - 1]; }
};
