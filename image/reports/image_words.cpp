// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/reports/image_words.h"

#include "image/reports/report_text.h"

namespace image {

QString hexText(std::uint64_t value)
{
    return QStringLiteral("0x%1")
        .arg(value, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

QString leftOverText(std::uint64_t bytes, const QLocale &locale)
{
    return bytes == 1 ? german("1 Byte bleibt übrig")
                      : german("%1 Byte bleiben übrig").arg(grouped(bytes, locale));
}

QString containerName(Format format)
{
    switch (format) {
    case Format::Raw: return german("Roh");
    case Format::VhdFixed:
    case Format::VhdDynamic:
    case Format::VhdDifferencing: return german("VHD");
    case Format::Qcow2: return german("qcow2");
    case Format::Qcow: return german("qcow");
    case Format::Luks: return german("LUKS");
    case Format::Iso9660: return german("ISO-9660");
    case Format::Vmdk: return german("VMDK");
    case Format::Vdi: return german("VDI");
    case Format::Vhdx: return german("VHDX");
    case Format::Qed: return german("QED");
    case Format::Chd: return german("CHD");
    case Format::Hdi: return german("HDI");
    case Format::Nhd: return german("NHD");
    case Format::Hdx: return german("HDX");
    case Format::Hdf: return german("HDF");
    }
    return {};
}

} // namespace image
