#pragma once

#include "Gamelogic/Main/Util/BitSetBase.h"

// N bits in ceil(N / 8) bytes, all clear at construction.
template <unsigned int N>
class BitSet : public BitSetBase<unsigned char, N> {};
