// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/console.h"

#include "image/platform/platform.h"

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
    image::platform::print(stdout, text);
}

void printError(const QString &text)
{
    std::fflush(stdout); // the lines keep their order where both streams go to one place
    image::platform::print(stderr, text);
}

void printJson(const QJsonValue &document)
{
    const QJsonDocument json = document.isArray() ? QJsonDocument(document.toArray())
                                                  : QJsonDocument(document.toObject());
    std::fputs(json.toJson(QJsonDocument::Indented).constData(), stdout);
}

QJsonValue jsonCount(std::uint64_t value)
{
    return jsonProduct(value, 1);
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

namespace {

__extension__ using Wide = unsigned __int128; // holds any 64-bit count times a 32-bit factor

QString digitsOf(Wide value)
{
    QString digits;
    do {
        digits.prepend(QLatin1Char(char('0' + int(value % 10))));
        value /= 10;
    } while (value != 0);
    return digits;
}

QJsonValue signedProduct(std::uint64_t count, std::uint32_t factor, bool negative)
{
    const Wide product = Wide(count) * factor;
    if (product <= Wide(std::numeric_limits<qint64>::max())) {
        const auto value = qint64(product);
        return negative ? -value : value;
    }
    return negative ? QLatin1Char('-') + digitsOf(product) : digitsOf(product);
}

} // namespace

QJsonValue jsonExactNumber(const QString &digits)
{
    bool whole = false;
    const qint64 value = digits.toLongLong(&whole);
    return whole ? QJsonValue(value) : QJsonValue(digits);
}

QJsonValue jsonProduct(std::uint64_t count, std::uint32_t factor)
{
    return signedProduct(count, factor, false);
}

QJsonValue jsonBytesOfSectors(std::uint64_t sectors, bool negative)
{
    return signedProduct(sectors, calc::SectorBytes, negative);
}

QJsonObject jsonGeometry(const calc::WholeGeometry &geometry)
{
    return {{QStringLiteral("cylinders"), qint64(geometry.cylinders)},
            {QStringLiteral("heads"), qint64(geometry.heads)},
            {QStringLiteral("sectors"), qint64(geometry.sectors)},
            {QStringLiteral("bytes"), jsonBytesOfSectors(geometry.sectorCount())}};
}

} // namespace cli
