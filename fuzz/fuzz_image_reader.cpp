// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a disk image, read through the memory source: the inspection
// and its German report end without a crash, every finding has its sentence
// and points only at bytes that exist, and what lies outside the file is
// named by bytes past its end. A file the image names beside it (a qcow2's
// external data file) is the same bytes again.
#include "fuzz_checks.h"
#include "image/inspection.h"
#include "image/reports/image_report.h"
#include "image/tables/ebr_chain.h"

#include <cstdint>
#include <memory>
#include <span>

namespace {

// The formats without a signature are known by their extension: the last
// byte picks the name the input is inspected under.
QString nameFor(const std::uint8_t *data, std::size_t size)
{
    static const QString Names[]
        = {QStringLiteral("fuzz.img"), QStringLiteral("fuzz.hdi"), QStringLiteral("fuzz.hdf")};
    return size == 0 ? Names[0] : Names[data[size - 1] % 3];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const image::MemorySource source(std::span(data, size));
    const image::OpenBeside beside = [data, size](const QString &) {
        return std::make_unique<image::MemorySource>(std::span(data, size));
    };
    const image::Inspection inspection
        = image::inspect(source, image::FileKind::RegularFile, 0, beside, nameFor(data, size));
    if (inspection.fileBytes != size)
        broken("the file size is not the input's", QString::number(inspection.fileBytes));
    for (const image::Finding &finding : inspection.findings) {
        const QString sentence = image::findingSentence(finding, inspection);
        if (sentence.isEmpty())
            broken("a finding without a sentence", QString::number(int(finding.kind)));
        if (finding.fileOffset && *finding.fileOffset >= size)
            broken("a finding points past the input", sentence);
        const bool outside = finding.kind == image::FindingKind::VhdBlockOutside
                             || finding.kind == image::FindingKind::Qcow2ClusterOutside
                             || finding.kind == image::FindingKind::Qcow2DataFileOutside
                             || finding.kind == image::FindingKind::ContainerBlockOutside;
        if (outside && (finding.other < size || finding.value > finding.other))
            broken("bytes said to lie outside the file do not", sentence);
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
