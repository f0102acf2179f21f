// ChecksumFix: re-computes the checksums of a mutated input in place, so that the parsers see
// the mutation instead of dropping it at the checksum: every Ogg page (CRC-32 over the page with
// its checksum field zeroed, as libogg checks it) or every PNG chunk (CRC-32 over type and data,
// as libpng checks it). Pages and chunks that run past the end of the input are left alone.
// Used by the checksum-aware fuzz targets' custom mutators; pure functions of the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

// Fixes each page found scanning from the start, resuming after every page it fixes.
void fixOggPageChecksums(uint8_t* data, size_t size);

// Fixes each chunk of the chain that follows the 8-byte signature, up to the first chunk that
// does not fit.
void fixPngChunkChecksums(uint8_t* data, size_t size);
