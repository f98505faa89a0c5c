// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/decompress.h"

#include <zlib.h>
#include <zstd.h>

#include <climits>
#include <memory>

namespace image {

namespace {

constexpr int RawDeflateWindowBits = -12;
// A cluster is at most 2 MiB: a frame that asks for a larger window is
// refused instead of allocated.
constexpr int LargestZstdWindowLog = 22;

bool inflateRaw(std::span<const std::uint8_t> from, std::span<std::uint8_t> into)
{
    if (from.size() > UINT_MAX || into.size() > UINT_MAX)
        return false;
    z_stream stream = {};
    if (inflateInit2(&stream, RawDeflateWindowBits) != Z_OK)
        return false;
    stream.next_in = const_cast<Bytef *>(from.data()); // zlib does not write it
    stream.avail_in = uInt(from.size());
    stream.next_out = into.data();
    stream.avail_out = uInt(into.size());
    const int status = inflate(&stream, Z_FINISH);
    const bool filled = (status == Z_STREAM_END || status == Z_BUF_ERROR) && stream.avail_out == 0;
    inflateEnd(&stream);
    return filled;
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
    while (output.pos < output.size) {
        const std::size_t inBefore = input.pos;
        const std::size_t outBefore = output.pos;
        if (ZSTD_isError(ZSTD_decompressStream(context.get(), &output, &input)))
            return false;
        if (input.pos == inBefore && output.pos == outBefore)
            return false; // the bytes ran out before the cluster was full
    }
    return true;
}

} // namespace

bool decompress(Compression compression, std::span<const std::uint8_t> from,
                std::span<std::uint8_t> into)
{
    switch (compression) {
    case Compression::RawDeflate: return inflateRaw(from, into);
    case Compression::Zstd: return unpackZstd(from, into);
    }
    return false;
}

} // namespace image
