// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/decompress.h"

#include <zlib.h>
#include <zstd.h>

#include <climits>
#include <memory>

namespace image {

namespace {

// Deflate's largest window (a stream of a smaller one reads the same), with
// zlib's header and checksum or without.
constexpr int RawDeflateWindowBits = -MAX_WBITS;
constexpr int ZlibWindowBits = MAX_WBITS;
// A cluster is at most 2 MiB: a frame that asks for a larger window is
// refused instead of allocated.
constexpr int LargestZstdWindowLog = 22;

// Z_STREAM_END with into full: the stream made exactly into's bytes. A
// stream that runs on stops with into full and Z_BUF_ERROR or Z_OK.
bool inflateExactly(int windowBits, std::span<const std::uint8_t> from,
                    std::span<std::uint8_t> into)
{
    if (from.size() > UINT_MAX || into.size() > UINT_MAX)
        return false;
    z_stream stream = {};
    if (inflateInit2(&stream, windowBits) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef *>(from.data()); // zlib does not write it
    stream.avail_in = uInt(from.size());
    stream.next_out = into.data();
    stream.avail_out = uInt(into.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool exact = status == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    return exact;
}

struct FreeContext
{
    void operator()(ZSTD_DCtx *context) const { ZSTD_freeDCtx(context); }
};

bool unpackZstd(std::span<const std::uint8_t> from, std::span<std::uint8_t> into)
{
    const std::unique_ptr<ZSTD_DCtx, FreeContext> context(ZSTD_createDCtx());
    if (!context
        || ZSTD_isError(
            ZSTD_DCtx_setParameter(context.get(), ZSTD_d_windowLogMax, LargestZstdWindowLog)))
        return false;
    ZSTD_inBuffer input = {from.data(), from.size(), 0};
    ZSTD_outBuffer output = {into.data(), into.size(), 0};
    std::size_t left = 1; // bytes the frame still holds, 0 at its end
    while (output.pos < output.size) {
        const std::size_t inBefore = input.pos;
        const std::size_t outBefore = output.pos;
        left = ZSTD_decompressStream(context.get(), &output, &input);
        if (ZSTD_isError(left))
            return false;
        if (input.pos == inBefore && output.pos == outBefore)
            return false; // the bytes ran out before the cluster was full
    }
    if (left == 0)
        return true;
    // Full: the frame must end here, making no byte more.
    std::uint8_t more = 0;
    ZSTD_outBuffer beyond = {&more, 1, 0};
    left = ZSTD_decompressStream(context.get(), &beyond, &input);
    return !ZSTD_isError(left) && left == 0 && beyond.pos == 0;
}

} // namespace

bool decompress(Compression compression, std::span<const std::uint8_t> from,
                std::span<std::uint8_t> into)
{
    switch (compression) {
    case Compression::RawDeflate: return inflateExactly(RawDeflateWindowBits, from, into);
    case Compression::Zlib: return inflateExactly(ZlibWindowBits, from, into);
    case Compression::Zstd: return unpackZstd(from, into);
    }
    return false;
}

} // namespace image
