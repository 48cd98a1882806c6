#pragma once

namespace Swap {
// Exchanges two elements through a temporary copy.
template <class T>
void Swap(T& a, T& b)
{
    T temp(a);
    a = b;
    b = temp;
}
} // namespace Swap
