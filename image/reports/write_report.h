// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/writing/image_writer.h"
#include "image/writing/safe_file.h"

#include <QLocale>
#include <QString>
#include <QStringList>

// The German messages of writing an image: what was written, why not, and
// the question before a VHD footer gets a geometry other than the one asked.
namespace image {

QString imageFormatText(ImageFormat format);

// What was written ("… angelegt: …"), or why not.
QString writtenSentence(const WriteRequest &request, const WriteResult &result,
                        const QLocale &locale = QLocale());
QString writeErrorText(const WriteRequest &request, const WriteResult &result,
                       const QLocale &locale = QLocale());
// What would be written, from checkImage's result: the plan of a dry run.
QString plannedSentence(const WriteRequest &request, const WriteResult &checked,
                        const QLocale &locale = QLocale());
// What QEMU reads of a new VHD whose footer carries the geometry derived
// from the size: fewer bytes than the disk has; empty where it reads all.
QString qemuReadingNote(const WriteRequest &request, const WriteResult &result,
                        const QLocale &locale = QLocale());
// Why a geometry value (named by its field's caption) makes no image.
QString unusableValueText(const QString &caption);
// The question the box asks before a VHD gets a footer geometry other than
// the one in the fields (when fitsVhdFooter() is false).
QString derivedGeometryQuestion(const calc::WholeGeometry &geometry,
                                const QLocale &locale = QLocale());

// The questions before a file is written: replacing what is there (naming
// the file a link leads to, other hard links, write protection), creating
// the file a dangling link names, a name whose suffix belongs to another
// format than the one chosen, and removing what a killed run left.
QString replaceQuestion(const TargetFile &target);
QString danglingLinkQuestion(const TargetFile &target);
// The same facts without the question, where no one is asked (the command line).
QString replaceFacts(const TargetFile &target);
QString danglingLinkFacts(const TargetFile &target);
QString formatQuestion(const QString &path, ImageFormat named, ImageFormat chosen);
QString leftoverQuestion(const QString &folder, const QStringList &files,
                         const QLocale &locale = QLocale());
// The same facts without the question (the command line mentions them).
QString leftoverFacts(const QString &folder, const QStringList &files,
                      const QLocale &locale = QLocale());
// What writing did besides the contents (owner, setuid, ACL, ...), as
// sentences that follow the one saying what was written; empty for nothing.
QString aftermathText(const Aftermath &aftermath);

} // namespace image
