// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli/command.h"
#include "image/writing/image_writer.h"

#include <optional>

// What the writing commands (create, write-geometry, convert) share: the
// formats by name, and the target's checks the image boxes make, with
// --force in place of the question before replacing.
namespace cli {

// "raw", "vhd" (fixed) or "vhd-dynamic".
std::optional<image::ImageFormat> formatNamed(const QString &name);
QString formatId(image::ImageFormat format);
inline constexpr const char *FormatNames = "raw, vhd, vhd-dynamic";

// The common options: --force, --dry-run.
void describeWriting(QCommandLineParser &parser);

// A refusal: its sentence on standard error and, with --json, json (the
// command's document) with the sentence among its "refusals"; status back.
Status refuse(const Invocation &call, const QString &sentence, QJsonObject json, Status status);

// Whether request's target may be written: nothing when it may (request then
// knows whether a write-protected file is replaced), else the status after
// saying why as refuse() says it, in json. Never touches the target.
std::optional<Status> refuseTarget(const Invocation &call, image::WriteRequest &request,
                                   const QJsonObject &json);

// The answer of a writing command: its text on standard output, or its JSON.
void printWritten(const Invocation &call, const QString &text, QJsonObject json);

} // namespace cli
