/*
 * Fills the two noise tables: an identity permutation that is then shuffled by swaps, and random
 * gradients.
 */
#include "BaseUtils/Noise/BUPerlinNoise.h"

#include "BaseUtils/Math/BURand.h"

#include <cstdlib>
#include <new>
#include <utility>

unsigned int* BUPerlinNoise::suiPermutations = nullptr;
float* BUPerlinNoise::sfGradients = nullptr;

void BUPerlinNoise::Init()
{
    suiPermutations = new (std::nothrow) unsigned int[kTableSize];
    sfGradients = new (std::nothrow) float[kTableSize];
    // When just one allocation succeeded, Terminate frees it and nulls both pointers; delete[]
    // accepts the null one.
    if (!suiPermutations || !sfGradients) {
        Terminate();
        return;
    }
    for (unsigned i = 0; i < kTableSize; ++i) {
        suiPermutations[i] = i;
        // A BURand result of 0 becomes -1 and 32767 becomes 1.
        sfGradients[i] = static_cast<float>(BURand()) * (1.0f / 32767.0f) * 2.0f - 1.0f;
    }
    // rand() gives 31-bit results: scaled to [0, 255].
    for (unsigned i = 0; i < kTableSize; ++i) {
        const unsigned j = static_cast<unsigned>(static_cast<float>(std::rand()) / 2147483648.0f * 255.0f);
        std::swap(suiPermutations[i], suiPermutations[j]);
    }
}

void BUPerlinNoise::Terminate()
{
    delete[] suiPermutations;
    delete[] sfGradients;
    suiPermutations = nullptr;
    sfGradients = nullptr;
}
