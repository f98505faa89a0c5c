// SPDX-License-Identifier: GPL-3.0-or-later
#include "container.h"

#include "bytes.h"

#include <QDir>
#include <QFileInfo>

namespace image {

NamedOpen openBeside(const ImageFolder &where, const QString &name)
{
    if (where.folder.isEmpty() || name.isEmpty())
        return {};
    const QDir folder(where.folder);
    const QFileInfo file(folder.absoluteFilePath(name));
    if (QDir(file.absolutePath()).canonicalPath() != folder.canonicalPath())
        return {NamedFile::State::Elsewhere, nullptr};
    FileSource::Opened opened = FileSource::open(file.absoluteFilePath());
    if (!opened.source)
        return {NamedFile::State::Missing, nullptr};
    return {NamedFile::State::Opened, std::move(opened.source)};
}

QString ImageFolder::suffix() const
{
    return QFileInfo(fileName).suffix().toLower();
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
