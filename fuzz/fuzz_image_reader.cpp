// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a disk image, read through the memory source: the inspection
// and its German report end without a crash, every finding has its sentence
// and points only at bytes that exist.
#include "fuzz_checks.h"
#include "image_report.h"
#include "inspection.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const image::MemorySource source(std::span(data, size));
    const image::Inspection inspection = image::inspect(source);
    if (inspection.fileBytes != size)
        broken("the file size is not the input's", QString::number(inspection.fileBytes));
    for (const image::Finding &finding : inspection.findings) {
        const QString sentence = image::findingSentence(finding, inspection);
        if (sentence.isEmpty())
            broken("a finding without a sentence", QString::number(int(finding.kind)));
        if (finding.fileOffset && *finding.fileOffset >= size)
            broken("a finding points past the input", sentence);
    }
    for (const image::RecordedGeometry &entry : inspection.geometries) {
        const QString label = image::geometrySourceLabel(entry);
        if (label.isEmpty() || entry.geometry.cylinders == 0 || entry.geometry.heads == 0
            || entry.geometry.sectors == 0)
            broken("a recorded geometry without label, cylinders, heads or sectors", label);
        if (entry.geometry.heads > calc::VhdFooterFieldLimit.heads
            || entry.geometry.sectors > calc::VhdFooterFieldLimit.sectors)
            broken("an impossible geometry offered", image::geometryChoiceText(entry));
    }
    if (inspection.partitions.size() > std::size_t(image::PrimaryEntries + image::MostChainLinks)
                                           + image::MostGptArrayBytes / 128)
        broken("more partitions than any bound allows",
               QString::number(inspection.partitions.size()));
    image::report(QStringLiteral("fuzz.img"), inspection);
    return 0;
}
