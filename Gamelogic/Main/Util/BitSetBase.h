#pragma once

#include <bit>
#include <climits>

// The bit operations over the words of a set of N bits: bit i lives in word
// i / bits-per-word at position i mod bits-per-word, least significant first.
// Indices at or above N read as clear and are never written.
template <class W, unsigned int N>
class BitSetBase {
public:
    static constexpr unsigned int kuiBitsPerWord = sizeof(W) * CHAR_BIT;
    static constexpr unsigned int kuiWordCount = (N + kuiBitsPerWord - 1) / kuiBitsPerWord;

    constexpr BitSetBase() : mWords{} {}

    static constexpr unsigned int GetBitCount() { return N; }

    constexpr bool TestBit(unsigned int i) const { return i < N && (mWords[i / kuiBitsPerWord] & Mask(i)) != 0; }

    constexpr void SetBit(unsigned int i, bool on = true)
    {
        if (i >= N)
            return;
        if (on)
            mWords[i / kuiBitsPerWord] |= Mask(i);
        else
            mWords[i / kuiBitsPerWord] &= static_cast<W>(~Mask(i));
    }

    constexpr void ClearBit(unsigned int i) { SetBit(i, false); }

    void ClearAll()
    {
        for (W& word : mWords)
            word = 0;
    }

    void SetAll()
    {
        for (W& word : mWords)
            word = static_cast<W>(~W(0));
    }

    // The number of set bits among 0..N-1.
    unsigned int GetEnabledBitsCount() const
    {
        unsigned int count = 0;
        for (unsigned int w = 0; w < kuiWordCount; ++w)
            count += std::popcount(static_cast<unsigned long long>(mWords[w] & LiveMask(w)));
        return count;
    }

private:
    static constexpr W Mask(unsigned int i) { return static_cast<W>(W(1) << (i % kuiBitsPerWord)); }

    // The bits of word w that stand for indices below N.
    static W LiveMask(unsigned int w)
    {
        const unsigned int firstBit = w * kuiBitsPerWord;
        if (N - firstBit >= kuiBitsPerWord)
            return static_cast<W>(~W(0));
        return static_cast<W>((W(1) << (N - firstBit)) - 1);
    }

    W mWords[kuiWordCount];
};
