// SPDX-License-Identifier: GPL-3.0-or-later
#include "console.h"

#include <QJsonDocument>

#include <cmath>
#include <cstdio>
#include <limits>

namespace cli {

Status worse(Status a, Status b)
{
    return exitCode(a) >= exitCode(b) ? a : b;
}

int exitCode(Status status)
{
    return static_cast<int>(status);
}

void printOut(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

void printError(const QString &text)
{
    std::fflush(stdout); // the lines keep their order where both streams go to one place
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

void printJson(const QJsonValue &document)
{
    const QJsonDocument json = document.isArray() ? QJsonDocument(document.toArray())
                                                  : QJsonDocument(document.toObject());
    std::fputs(json.toJson(QJsonDocument::Indented).constData(), stdout);
}

QJsonValue jsonCount(std::uint64_t value)
{
    if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
        return QString::number(value);
    return qint64(value);
}

QJsonValue jsonNumber(double value)
{
    if (!std::isfinite(value))
        return QJsonValue::Null;
    constexpr double ExactIntegers = 9007199254740992.0; // 2^53
    if (std::trunc(value) == value && std::fabs(value) <= ExactIntegers)
        return qint64(value);
    return value;
}

QJsonValue jsonBytesOfSectors(std::uint64_t sectors, bool negative)
{
    constexpr std::uint64_t Largest = std::uint64_t(std::numeric_limits<qint64>::max());
    if (sectors <= Largest / calc::SectorBytes) {
        const auto bytes = qint64(sectors * calc::SectorBytes);
        return negative ? -bytes : bytes;
    }
    // In a high part and nine low digits, as no 64-bit integer holds them.
    constexpr std::uint64_t Billion = 1000000000;
    const std::uint64_t lowBytes = sectors % Billion * calc::SectorBytes;
    const std::uint64_t highBytes = sectors / Billion * calc::SectorBytes + lowBytes / Billion;
    const QString digits
        = QString::number(highBytes) + QString::number(lowBytes % Billion).rightJustified(9, u'0');
    return negative ? QLatin1Char('-') + digits : digits;
}

QJsonObject jsonGeometry(const calc::WholeGeometry &geometry)
{
    return {{QStringLiteral("cylinders"), qint64(geometry.cylinders)},
            {QStringLiteral("heads"), qint64(geometry.heads)},
            {QStringLiteral("sectors"), qint64(geometry.sectors)},
            {QStringLiteral("bytes"), jsonBytesOfSectors(geometry.sectorCount())}};
}

} // namespace cli
