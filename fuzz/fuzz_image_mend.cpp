// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a disk image, planned for a new geometry and for conversion
// through the memory source: the plans end without a crash; every change
// lies within the input, finds there the bytes it says it replaces and
// replaces them with as many; every refusal has its sentence; a conversion
// never plans a disk smaller than the one it copies.
#include "fuzz_checks.h"
#include "image/reports/mend_report.h"
#include "image/writing/mend.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace {

// Where a change's old bytes lie in the input: a padded fixed VHD's footer
// is moved behind the padding, its changes with it.
std::uint64_t inputOffset(const image::MendPlan &plan, const image::MendChange &change)
{
    if (plan.movedFooter && change.fileOffset >= plan.paddedBytes)
        return plan.movedFooter->at + (change.fileOffset - plan.paddedBytes);
    return change.fileOffset;
}

void checkMend(std::span<const std::uint8_t> input, const image::MendPlan &plan)
{
    for (const image::MendChange &change : plan.changes) {
        const std::uint64_t at = inputOffset(plan, change);
        if (change.before.size() != change.after.size() || change.before.empty())
            broken("a change of unequal or no length", QString::number(change.fileOffset));
        if (!image::fitsWithin(at, change.before.size(), input.size()))
            broken("a change past the input", QString::number(change.fileOffset));
        else if (!std::equal(change.before.begin(), change.before.end(),
                             input.begin() + std::ptrdiff_t(at)))
            broken("a change's old bytes are not the input's", QString::number(change.fileOffset));
    }
    if (!plan.refusals.empty() && !plan.changes.empty())
        broken("a refused plan with changes", image::mendSummary(plan));
    for (const image::MendRefusal &refusal : plan.refusals) {
        if (image::mendRefusalSentence(refusal, plan).isEmpty())
            broken("a refusal without a sentence", QString::number(int(refusal.kind)));
    }
    image::mendRows(plan);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::span<const std::uint8_t> input(data, size);
    const image::MemorySource source(input);
    for (const calc::WholeGeometry &geometry :
         {calc::WholeGeometry{1024, 255, 63}, calc::WholeGeometry{987, 16, 63},
          calc::WholeGeometry{0, 0, 64}}) {
        for (const bool exactSize : {false, true})
            checkMend(input, image::planGeometry(source, geometry, exactSize));
        for (const image::PadTo pad :
             {image::PadTo::None, image::PadTo::FieldCylinders, image::PadTo::RecordedCylinders}) {
            image::ConvertRequest request;
            request.format = image::ImageFormat::VhdDynamic;
            request.fields = geometry;
            request.pad = pad;
            request.footer = image::FooterFrom::Image;
            const image::ConvertPlan plan = image::planConversion(source, request);
            if (plan.writable() && plan.diskBytes < plan.sourceDiskBytes)
                broken("a conversion that cuts", QString::number(plan.diskBytes));
            for (const image::ConvertRefusal &refusal : plan.refusals) {
                if (image::conversionRefusalSentence(refusal).isEmpty())
                    broken("a refusal without a sentence", QString::number(int(refusal.kind)));
            }
            image::conversionRows(plan);
            image::planNotes(plan);
        }
    }
    return 0;
}
