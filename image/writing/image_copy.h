// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/byte_source.h"
#include "image/writing/convert.h"
#include "image/writing/image_writer.h"
#include "image/writing/mend.h"

#include <QString>

// Writing the copies that mend.h and convert.h plan, through the writer's new
// file (nothing in place until complete and flushed, nothing left on a
// failure or a cancel). The image read stays untouched; a target that is the
// image itself, under any name or link, is refused. Holes stay holes: only
// stretches that hold data and are not all zeros are written, and where the
// file system offers it a raw copy shares the original's blocks (reflink).
namespace image {

struct CopyResult
{
    WriteError error = WriteError::None;
    int systemError = 0;
    std::uint64_t fileBytes = 0; // what the new file holds
    std::uint64_t dataBytes = 0; // of those, written as data
    bool cloned = false;         // the blocks shared with the original
    Aftermath aftermath;         // what writing did besides (or left after a failure)
};

// The image file as it is, with exactly the plan's changes. As root, a
// write-protected target is replaced only when replaceWriteProtected says so.
CopyResult writeMended(const FileSource &source, const MendPlan &plan, const QString &target,
                       const WriteProgress &progress = {}, bool replaceWriteProtected = false);

// The image's disk in the plan's format and size.
CopyResult writeConverted(const FileSource &source, const ConvertPlan &plan, const QString &target,
                          const WriteProgress &progress = {}, bool replaceWriteProtected = false);

// The same from any source (bytes in memory, a test's source that changes
// while it is read): no blocks shared, no check that it is the target.
CopyResult writeMended(const ByteSource &source, const MendPlan &plan, const QString &target,
                       const WriteProgress &progress = {}, bool replaceWriteProtected = false);
CopyResult writeConverted(const ByteSource &source, const ConvertPlan &plan, const QString &target,
                          const WriteProgress &progress = {}, bool replaceWriteProtected = false);

// Whether path names the open file, through any link.
bool isSameFile(const QString &path, const FileSource &file);

} // namespace image
