// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"

#include <cstdint>
#include <span>
#include <vector>

// What a CHD file's hunks and compressed map are coded with: a bit stream
// read most significant bit first, MAME's canonical Huffman codes, raw
// deflate (zlib), raw LZMA (liblzma) and FLAC frames (libFLAC).
namespace image {

// Bits of a range of a source, read through a small buffer; reading past
// the range gives zeros and marks the reader as overflowed.
class BitReader
{
public:
    BitReader(const ByteSource &source, std::uint64_t start, std::uint64_t length);
    BitReader(std::span<const std::uint8_t> bytes);
    std::uint64_t read(unsigned bits); // at most 64
    std::uint32_t peek(unsigned bits); // at most 32, without moving on
    void skip(unsigned bits) { m_position += bits; }
    void seek(std::uint64_t bitPosition) { m_position = bitPosition; }
    std::uint64_t position() const { return m_position; }
    bool overflow() const { return m_overflow || m_position > m_length * 8; }
    void markOverflow() { m_overflow = true; }

private:
    int bit(std::uint64_t position);

    const ByteSource *m_source = nullptr;
    std::span<const std::uint8_t> m_bytes;
    std::uint64_t m_start = 0;
    std::uint64_t m_length = 0;
    std::uint64_t m_position = 0;
    bool m_overflow = false;
    std::vector<std::uint8_t> m_buffer;
    std::uint64_t m_bufferAt = ~std::uint64_t(0);
};

// A canonical Huffman code of up to 256 symbols and 16 bits, with its tree
// read in one of MAME's two ways.
class HuffmanDecoder
{
public:
    HuffmanDecoder(unsigned symbols, unsigned maxBits);
    bool importTreeRle(BitReader &bits);
    bool importTreeHuffman(BitReader &bits);
    // The next symbol; a code the tree does not know marks an overflow.
    std::uint32_t decode(BitReader &bits);

private:
    bool buildLookup();

    unsigned m_symbols;
    unsigned m_maxBits;
    std::vector<std::uint8_t> m_lengths;
    std::vector<std::uint32_t> m_codes;
    std::vector<std::uint16_t> m_lookup; // symbol << 5 | length
};

// Each fills into completely or fails.
bool decodeLzma(std::span<const std::uint8_t> packed, std::span<std::uint8_t> into);
bool decodeHuffman8(std::span<const std::uint8_t> packed, std::span<std::uint8_t> into);
bool decodeFlac(std::span<const std::uint8_t> packed, std::span<std::uint8_t> into);

} // namespace image
