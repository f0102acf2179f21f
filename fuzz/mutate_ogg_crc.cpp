// libFuzzer custom mutator for the checksum-aware sound target (fuzz_sound_crc): libFuzzer's own
// mutation, then every Ogg page's checksum made right again, so the mutation reaches the Vorbis
// decoder instead of being dropped by libogg. The target itself is fuzz_sound.cpp.
#include "ChecksumFix.h"

#include <cstddef>
#include <cstdint>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    (void)seed; // LLVMFuzzerMutate draws from libFuzzer's own generator, seeded alike
    size = LLVMFuzzerMutate(data, size, maxSize);
    fixOggPageChecksums(data, size);
    return size;
}
