// Tables of the Perlin noise: a permutation of 0..255 and one gradient in
// [-1, 1] per lattice point. Built once at engine initialisation, read only
// afterwards.
#pragma once

class BUPerlinNoise {
public:
    static constexpr unsigned kTableSize = 256;

    // Builds both tables (gradients from BURand, the shuffle from the
    // standard library's generator). Leaves them null when memory runs out.
    static void Init();
    static void Terminate();

    static unsigned int* suiPermutations;
    static float* sfGradients;
};
