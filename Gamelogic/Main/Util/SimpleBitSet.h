#pragma once

#include <climits>

// C words of bits with no bound other than their own size; a bit outside the
// words (any index of 32 and up, or past the last word) changes nothing.
template <class W, unsigned int C>
class SimpleBitSet {
public:
    static constexpr unsigned int kuiBitCount = C * sizeof(W) * CHAR_BIT;

    SimpleBitSet()
    {
        for (W& word : mWords)
            word = 0;
    }

    void SetBit(unsigned int i, bool on = true)
    {
        if (!IsInside(i))
            return;
        const W mask = Mask(i);
        if (on)
            mWords[Word(i)] |= mask;
        else
            mWords[Word(i)] &= static_cast<W>(~mask);
    }

    bool TestBit(unsigned int i) const { return IsInside(i) && (mWords[Word(i)] & Mask(i)) != 0; }

    W GetWord(unsigned int index) const { return mWords[index]; }

private:
    static constexpr unsigned int kuiBitsPerWord = sizeof(W) * CHAR_BIT;

    static bool IsInside(unsigned int i) { return i < 32 && i < kuiBitCount; }
    static unsigned int Word(unsigned int i) { return i / kuiBitsPerWord; }
    static W Mask(unsigned int i) { return static_cast<W>(W(1) << (i % kuiBitsPerWord)); }

    W mWords[C];
};
