#pragma once

#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/BaseArray.h"

// A BaseArray whose storage is taken once through AllocUtil.
template <class T>
class Array : public BaseArray<T> {
public:
    Array() : BaseArray<T>(0, nullptr) {}
    Array(unsigned int capacity, MemAllocType_e type) : BaseArray<T>(0, nullptr) { Initialize(capacity, type); }
    ~Array() { Release(); }

    // Takes storage for `capacity` elements; an array without storage (an
    // unknown type or no memory) reports capacity 0.
    void Initialize(unsigned int capacity, MemAllocType_e type)
    {
        Release();
        T* data = AllocUtil::NewTable<T>(capacity, type);
        this->SetStorage(data != nullptr ? capacity : 0, data);
    }

private:
    void Release()
    {
        this->Clear();
        AllocUtil::MemFree(this->GetData(), 1);
        this->SetStorage(0, nullptr);
    }
};
