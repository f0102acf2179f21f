// A small seeded random generator (SplitMix64) so every generated asset comes out the same
// on every run and machine; C's rand() would tie the output to the C library's state.
#pragma once

#include <cstdint>

class Random {
public:
    explicit Random(uint64_t seed) : state(seed) {}

    uint64_t next() {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    float unit() { return float(next() >> 40) * (1.0f / 16777216.0f); }

    // Uniform in [-1, 1).
    float signedUnit() { return unit() * 2.0f - 1.0f; }

    // Uniform whole number in [0, count).
    int below(int count) { return int(next() % uint64_t(count)); }

private:
    uint64_t state;
};
