// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/chd_codecs.h"

#include "image/bytes.h"

#include <FLAC/stream_decoder.h>
#include <QLibrary>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace image {

namespace {

// Where the build names them (ORBEK_LZMA_NAME and _VERSION, ORBEK_FLAC_...),
// liblzma and libFLAC are opened when the first hunk needs them, not when the
// program starts: most images never do. Elsewhere (Windows) they are linked in.
#ifdef ORBEK_LZMA_NAME
template<typename Function>
Function codecFunction(const char *library, int version, const char *name)
{
    return reinterpret_cast<Function>(
        QLibrary::resolve(QString::fromLatin1(library), version, name));
}
#define LZMA_FUNCTION(function) \
    codecFunction<decltype(&function)>(ORBEK_LZMA_NAME, ORBEK_LZMA_VERSION, #function)
#define FLAC_FUNCTION(function) \
    codecFunction<decltype(&function)>(ORBEK_FLAC_NAME, ORBEK_FLAC_VERSION, #function)
#else
#define LZMA_FUNCTION(function) (&function)
#define FLAC_FUNCTION(function) (&function)
#endif

struct LzmaFunctions
{
    decltype(&lzma_lzma_preset) preset = LZMA_FUNCTION(lzma_lzma_preset);
    decltype(&lzma_raw_decoder) rawDecoder = LZMA_FUNCTION(lzma_raw_decoder);
    decltype(&lzma_code) code = LZMA_FUNCTION(lzma_code);
    decltype(&lzma_end) end = LZMA_FUNCTION(lzma_end);

    bool found() const { return preset && rawDecoder && code && end; }
};

struct FlacFunctions
{
    decltype(&FLAC__stream_decoder_new) create = FLAC_FUNCTION(FLAC__stream_decoder_new);
    decltype(&FLAC__stream_decoder_init_stream) initStream
        = FLAC_FUNCTION(FLAC__stream_decoder_init_stream);
    decltype(&FLAC__stream_decoder_process_single) processSingle
        = FLAC_FUNCTION(FLAC__stream_decoder_process_single);
    decltype(&FLAC__stream_decoder_get_state) state = FLAC_FUNCTION(FLAC__stream_decoder_get_state);
    decltype(&FLAC__stream_decoder_delete) destroy = FLAC_FUNCTION(FLAC__stream_decoder_delete);

    bool found() const { return create && initStream && processSingle && state && destroy; }
};

// Found once, at the first hunk that needs them.
const LzmaFunctions &lzmaFunctions()
{
    static const LzmaFunctions functions;
    return functions;
}

const FlacFunctions &flacFunctions()
{
    static const FlacFunctions functions;
    return functions;
}

constexpr std::size_t BufferBytes = 4096;

} // namespace

BitReader::BitReader(const ByteSource &source, std::uint64_t start, std::uint64_t length)
    : m_source(&source)
    , m_start(start)
    , m_length(length)
{}

BitReader::BitReader(std::span<const std::uint8_t> bytes)
    : m_bytes(bytes)
    , m_length(bytes.size())
{}

int BitReader::bit(std::uint64_t position)
{
    const std::uint64_t byte = position / 8;
    if (byte >= m_length)
        return 0;
    std::uint8_t value = 0;
    if (!m_source) {
        value = m_bytes[std::size_t(byte)];
    } else {
        if (m_bufferAt == ~std::uint64_t(0) || byte < m_bufferAt
            || byte >= m_bufferAt + m_buffer.size()) {
            m_bufferAt = byte / BufferBytes * BufferBytes;
            m_buffer.resize(
                std::size_t(std::min<std::uint64_t>(BufferBytes, m_length - m_bufferAt)));
            if (m_source->read(m_start + m_bufferAt, m_buffer) != ReadStatus::Ok) {
                m_overflow = true;
                std::fill(m_buffer.begin(), m_buffer.end(), 0);
            }
        }
        value = m_buffer[std::size_t(byte - m_bufferAt)];
    }
    return (value >> (7 - position % 8)) & 1;
}

std::uint32_t BitReader::peek(unsigned bits)
{
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i)
        value = value << 1 | std::uint32_t(bit(m_position + i));
    return value;
}

std::uint64_t BitReader::read(unsigned bits)
{
    std::uint64_t value = 0;
    for (unsigned i = 0; i < bits; ++i)
        value = value << 1 | std::uint64_t(bit(m_position + i));
    m_position += bits;
    if (m_position > m_length * 8)
        m_overflow = true;
    return value;
}

HuffmanDecoder::HuffmanDecoder(unsigned symbols, unsigned maxBits)
    : m_symbols(symbols)
    , m_maxBits(maxBits)
    , m_lengths(symbols)
    , m_codes(symbols)
    , m_lookup(std::size_t(1) << maxBits)
{}

bool HuffmanDecoder::importTreeRle(BitReader &bits)
{
    const unsigned width = m_maxBits >= 16 ? 5 : m_maxBits >= 8 ? 4 : 3;
    unsigned symbol = 0;
    while (symbol < m_symbols && !bits.overflow()) {
        const unsigned length = unsigned(bits.read(width));
        if (length != 1) {
            m_lengths[symbol++] = std::uint8_t(length);
            continue;
        }
        // 1 escapes: 1 1 is a single 1, 1 L n is n + 3 times L.
        const unsigned repeated = unsigned(bits.read(width));
        if (repeated == 1) {
            m_lengths[symbol++] = 1;
            continue;
        }
        const unsigned count = unsigned(bits.read(width)) + 3;
        if (symbol + count > m_symbols)
            return false;
        std::fill_n(m_lengths.begin() + symbol, count, std::uint8_t(repeated));
        symbol += count;
    }
    return symbol == m_symbols && buildLookup();
}

bool HuffmanDecoder::importTreeHuffman(BitReader &bits)
{
    // The code lengths are themselves coded through a small tree of 24 symbols.
    HuffmanDecoder small(24, 6);
    small.m_lengths[0] = std::uint8_t(bits.read(3));
    const unsigned start = unsigned(bits.read(3)) + 1;
    unsigned count = 0;
    for (unsigned index = 1; index < 24; ++index) {
        if (index < start || count == 7) {
            small.m_lengths[index] = 0;
        } else {
            count = unsigned(bits.read(3));
            small.m_lengths[index] = std::uint8_t(count == 7 ? 0 : count);
        }
    }
    if (!small.buildLookup())
        return false;
    const unsigned runBits = unsigned(std::bit_width(m_symbols - 9));
    unsigned symbol = 0;
    std::uint8_t last = 0;
    while (symbol < m_symbols && !bits.overflow()) {
        const std::uint32_t value = small.decode(bits);
        if (value != 0) {
            m_lengths[symbol++] = last = std::uint8_t(value - 1);
            continue;
        }
        std::uint64_t run = bits.read(3) + 2;
        if (run == 7 + 2)
            run += bits.read(runBits);
        for (; run != 0 && symbol < m_symbols; --run)
            m_lengths[symbol++] = last;
    }
    return symbol == m_symbols && buildLookup();
}

// Canonical codes as MAME assigns them, longest codes first, then a table
// from every maxBits-bit prefix to its symbol and length.
bool HuffmanDecoder::buildLookup()
{
    std::array<std::uint32_t, 33> starts = {};
    for (const std::uint8_t length : m_lengths) {
        if (length > m_maxBits)
            return false;
        ++starts[length];
    }
    std::uint32_t start = 0;
    for (unsigned length = 32; length > 0; --length) {
        const std::uint32_t next = (start + starts[length]) >> 1;
        if (length != 1 && next * 2 != start + starts[length])
            return false;
        starts[length] = start;
        start = next;
    }
    std::fill(m_lookup.begin(), m_lookup.end(), 0);
    for (unsigned symbol = 0; symbol < m_symbols; ++symbol) {
        const unsigned length = m_lengths[symbol];
        if (length == 0)
            continue;
        m_codes[symbol] = starts[length]++;
        const unsigned shift = m_maxBits - length;
        const std::uint64_t first = std::uint64_t(m_codes[symbol]) << shift;
        const std::uint64_t end = std::uint64_t(m_codes[symbol] + 1) << shift;
        if (end > m_lookup.size())
            return false;
        std::fill(m_lookup.begin() + std::ptrdiff_t(first), m_lookup.begin() + std::ptrdiff_t(end),
                  std::uint16_t(symbol << 5 | length));
    }
    return true;
}

std::uint32_t HuffmanDecoder::decode(BitReader &bits)
{
    const std::uint16_t entry = m_lookup[bits.peek(m_maxBits)];
    const unsigned length = entry & 0x1F;
    if (length == 0) {
        bits.markOverflow();
        return 0;
    }
    bits.skip(length);
    return entry >> 5;
}

// MAME's LZMA hunks are raw LZMA1 streams with lc 3, lp 0, pb 2 and a
// dictionary at least as large as the hunk.
bool decodeLzma(std::span<const std::uint8_t> packed, std::span<std::uint8_t> into)
{
    const LzmaFunctions &lzma = lzmaFunctions();
    lzma_options_lzma options = {};
    if (!lzma.found() || lzma.preset(&options, 9) != 0)
        return false;
    options.dict_size
        = std::max<std::uint32_t>(LZMA_DICT_SIZE_MIN, std::bit_ceil(std::uint32_t(into.size())));
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma.rawDecoder(&stream, filters) != LZMA_OK)
        return false;
    stream.next_in = packed.data();
    stream.avail_in = packed.size();
    stream.next_out = into.data();
    stream.avail_out = into.size();
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK && stream.avail_out != 0 && stream.avail_in != 0)
        status = lzma.code(&stream, LZMA_RUN);
    if (status == LZMA_OK && stream.avail_out != 0)
        status = lzma.code(&stream, LZMA_FINISH);
    const bool full = stream.avail_out == 0;
    lzma.end(&stream);
    return full;
}

bool decodeHuffman8(std::span<const std::uint8_t> packed, std::span<std::uint8_t> into)
{
    BitReader bits(packed);
    HuffmanDecoder decoder(256, 16);
    if (!decoder.importTreeHuffman(bits))
        return false;
    for (std::uint8_t &byte : into)
        byte = std::uint8_t(decoder.decode(bits));
    return !bits.overflow();
}

namespace {

// FLAC frames of 16-bit stereo, as MAME stores hunks: 'L' or 'B' for the
// byte order of the samples, then frames without a stream header, which
// the decoder is given first: 44100 Hz, 2 channels, 16 bits.
struct FlacInput
{
    std::array<std::uint8_t, 42> header = {};
    std::span<const std::uint8_t> frames;
    std::size_t done = 0;
    std::span<std::uint8_t> into;
    std::size_t written = 0;
    bool bigEndian = false;
    bool failed = false;
};

std::array<std::uint8_t, 42> flacStreamHeader(std::uint32_t blockSize)
{
    std::array<std::uint8_t, 42> header = {'f', 'L', 'a', 'C', 0x80, 0x00, 0x00, 0x22};
    putBe16(header, 8, std::uint16_t(blockSize));
    putBe16(header, 10, std::uint16_t(blockSize));
    // 20 bits of sample rate, 3 of channels - 1, 5 of bits per sample - 1, 36 of samples
    putBe64(header, 18,
            std::uint64_t(44100) << 44 | std::uint64_t(1) << 41 | std::uint64_t(15) << 36);
    return header;
}

FLAC__StreamDecoderReadStatus flacRead(const FLAC__StreamDecoder *, FLAC__byte buffer[],
                                       size_t *bytes, void *data)
{
    auto &input = *static_cast<FlacInput *>(data);
    const std::size_t total = input.header.size() + input.frames.size();
    const std::size_t count = std::min(*bytes, total - input.done);
    for (std::size_t i = 0; i < count; ++i, ++input.done)
        buffer[i] = input.done < input.header.size()
                        ? input.header[input.done]
                        : input.frames[input.done - input.header.size()];
    *bytes = count;
    return count == 0 ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                      : FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus flacWrite(const FLAC__StreamDecoder *, const FLAC__Frame *frame,
                                         const FLAC__int32 *const samples[], void *data)
{
    auto &input = *static_cast<FlacInput *>(data);
    if (frame->header.channels != 2 || frame->header.bits_per_sample != 16) {
        input.failed = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
    }
    for (unsigned i = 0; i < frame->header.blocksize && input.written + 4 <= input.into.size();
         ++i) {
        for (int channel = 0; channel < 2; ++channel) {
            const auto sample = std::uint16_t(samples[channel][i]);
            const std::uint8_t high = std::uint8_t(sample >> 8), low = std::uint8_t(sample);
            input.into[input.written++] = input.bigEndian ? high : low;
            input.into[input.written++] = input.bigEndian ? low : high;
        }
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void flacError(const FLAC__StreamDecoder *, FLAC__StreamDecoderErrorStatus, void *data)
{
    static_cast<FlacInput *>(data)->failed = true;
}

// The block size MAME's FLAC encoder uses for a hunk.
std::uint32_t flacBlockSize(std::size_t hunkBytes)
{
    std::uint32_t samples = std::uint32_t(hunkBytes / 4);
    while (samples > 2048)
        samples /= 2;
    return samples;
}

} // namespace

bool decodeFlac(std::span<const std::uint8_t> packed, std::span<std::uint8_t> into)
{
    if (packed.empty() || (packed[0] != 'L' && packed[0] != 'B') || into.size() % 4 != 0)
        return false;
    FlacInput input;
    input.header = flacStreamHeader(flacBlockSize(into.size()));
    input.frames = packed.subspan(1);
    input.into = into;
    input.bigEndian = packed[0] == 'B';
    const FlacFunctions &flac = flacFunctions();
    FLAC__StreamDecoder *decoder = flac.found() ? flac.create() : nullptr;
    if (!decoder)
        return false;
    bool ok = flac.initStream(decoder, flacRead, nullptr, nullptr, nullptr, nullptr, flacWrite,
                              nullptr, flacError, &input)
              == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    // Every frame holds at least one sample pair; more steps than that mean no progress.
    for (std::size_t steps = 0; ok && input.written < into.size() && steps <= into.size() / 4 + 2;
         ++steps) {
        ok = flac.processSingle(decoder) && !input.failed
             && flac.state(decoder) != FLAC__STREAM_DECODER_END_OF_STREAM;
    }
    flac.destroy(decoder);
    return input.written == into.size();
}

} // namespace image
