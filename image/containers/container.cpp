// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/containers/container.h"

#include <algorithm>

namespace image {

NamedOpen openNamed(const OpenBeside &beside, const QString &name)
{
    if (!beside || name.isEmpty())
        return {};
    if (name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u"..")
        return {NamedFile::State::Elsewhere, nullptr};
    BesideFile opened = beside(name);
    if (opened.source)
        return {NamedFile::State::Opened, std::move(opened.source)};
    if (opened.error == OpenError::NotFound)
        return {NamedFile::State::Missing, nullptr};
    return {NamedFile::State::Unreadable, nullptr, opened.error, opened.systemError};
}

Finding outsideFile(std::uint64_t first, std::uint64_t length)
{
    const std::uint64_t last = length == 0 || first > ~std::uint64_t(0) - (length - 1)
                                   ? ~std::uint64_t(0)
                                   : first + (length - 1);
    return Finding(FindingKind::ContainerBlockOutside, first, last);
}

ContainerImage cutShort(Format format, std::uint64_t headerBytes, std::uint64_t fileBytes)
{
    ContainerImage image;
    image.format = format;
    image.findings.push_back(Finding(FindingKind::ContainerCutShort, fileBytes, headerBytes));
    return image;
}

ReadStatus UnitMappedDisk::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), size()))
        return ReadStatus::PastEnd;
    if (!spendWork(into.size()))
        return budgetSpent();
    return readByUnits(offset, into, m_unitBytes,
                       [this](std::uint64_t at, std::span<std::uint8_t> piece) {
                           return readWithinUnit(at, piece);
                       });
}

ReadStatus ZeroSource::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), m_bytes))
        return ReadStatus::PastEnd;
    std::fill(into.begin(), into.end(), 0);
    return ReadStatus::Ok;
}

ReadStatus OffsetSource::read(std::uint64_t offset, std::span<std::uint8_t> into) const
{
    if (!fitsWithin(offset, into.size(), m_length) || m_start > ~std::uint64_t(0) - offset)
        return ReadStatus::PastEnd;
    return m_whole.read(m_start + offset, into);
}

} // namespace image
