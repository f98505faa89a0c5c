// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/disk.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>

// What a command gives back to the terminal: its exit status, lines on
// standard output and standard error, and the JSON document of --json.
namespace cli {

// Ordered: with several files the highest status is the program's.
enum class Status {
    Answered = 0,  // notes included
    Objection = 1, // a disagreement, a damaged structure or a refusal
    Usage = 2,     // an unknown command or option, a value that cannot be read
    FileError = 3  // a file that cannot be read or written
};

Status worse(Status a, Status b);
int exitCode(Status status);

void printOut(const QString &text);
void printError(const QString &text);
// The document on standard output: indented, keys in insertion order as Qt writes them.
void printJson(const QJsonValue &document);

// A count written exactly: a JSON integer up to 2^63 - 1, a string beyond
// (which only a hostile file holds).
QJsonValue jsonCount(std::uint64_t value);
// A number that is whole and within 2^53 as an integer, else as a double;
// a value that is not finite as null.
QJsonValue jsonNumber(double value);
// The bytes of a count of 512-byte sectors, exactly, negative where asked
// (as jsonCount: a string beyond the range of a JSON integer).
QJsonValue jsonBytesOfSectors(std::uint64_t sectors, bool negative = false);

// A number of bytes written in plain digits, with a dot before any fraction
// (calc::bytesText): whole, a JSON integer up to 2^63 - 1; else its digits as
// a string, so that no digit is rounded away.
QJsonValue jsonExactNumber(const QString &digits);

// count x factor, exactly, as jsonCount writes it.
QJsonValue jsonProduct(std::uint64_t count, std::uint32_t factor);

// {"cylinders", "heads", "sectors", "bytes"}.
QJsonObject jsonGeometry(const calc::WholeGeometry &geometry);

} // namespace cli
