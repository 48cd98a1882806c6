#pragma once

// N elements, all live for the whole life of the array.
template <class T, unsigned int N>
class FixedArray {
public:
    static constexpr unsigned int GetCount() { return N; }
    T& operator[](unsigned int index) { return mData[index]; }
    const T& operator[](unsigned int index) const { return mData[index]; }
    T* begin() { return mData; }
    T* end() { return mData + N; }
    const T* begin() const { return mData; }
    const T* end() const { return mData + N; }

private:
    T mData[N];
};
