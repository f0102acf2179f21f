// libFuzzer custom mutator for the checksum-aware PNG target (fuzz_png_crc): libFuzzer's own
// mutation, then every chunk's CRC made right again, so the mutation reaches libpng's chunk
// handling instead of a CRC error. The target itself is fuzz_png.cpp.
#include "ChecksumFix.h"

#include <cstddef>
#include <cstdint>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned int seed) {
    (void)seed; // LLVMFuzzerMutate draws from libFuzzer's own generator, seeded alike
    size = LLVMFuzzerMutate(data, size, maxSize);
    fixPngChunkChecksums(data, size);
    return size;
}
