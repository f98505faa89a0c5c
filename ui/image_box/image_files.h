// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "calc/calculator_view.h"
#include "image/inspection.h"
#include "image/writing/image_writer.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Opening a disk image to read its geometry, and making an image of the
// geometry in the fields: the file dialogs, the questions and the messages
// around the image library.
namespace image_files {

// The image or device the user picks, or nothing when cancelled.
QString askImageToOpen(QWidget *parent);

void showError(QWidget *parent, const QString &text);
void showInformation(QWidget *parent, const QString &text);

// Whether request.path may be written: a refusal said, a replacement or a
// dangling link asked about (replaceWriteProtected set when agreed).
bool targetAgreed(QWidget *parent, image::WriteRequest &request);
// Offers to remove what a killed run left in the target's folder.
void offerLeftovers(QWidget *parent, const QString &path);

// Runs a long write on a worker thread while the window stays responsive
// (and takes no input but "Abbrechen"): work gets a progress callback, which
// it may call from its thread. A progress dialog with "Abbrechen" shows only
// once the write has gone past a few megabytes; "Abbrechen" makes the
// callback answer false.
void runInBackground(QWidget *parent, const QString &title, const QString &text,
                     const std::function<void(const image::WriteProgress &)> &work);

// The name for a new image, the proposed one preselected beside the
// original; empty when cancelled.
QString askNewImageFile(QWidget *parent, const QString &title, const QString &proposed);
// The new file a copy of source goes to: asked (the proposed name
// preselected) until a target is agreed; "Nein" to replacing a file asks
// again. Nothing when the dialog is cancelled.
std::optional<image::WriteRequest> askTarget(QWidget *parent, const QString &title,
                                             QString proposed, const QString &source);

// Reads the image at path; a file that cannot be read is reported in a
// message box and gives nothing.
std::optional<image::Inspection> inspect(QWidget *parent, const QString &path);

// Writes the image; where zeros must be written (a file system without
// holes), a progress dialog with "Abbrechen" shows while the window stays
// responsive.
image::WriteResult writeWithProgress(QWidget *parent, const image::WriteRequest &request);

// Makes an image of the whole-number geometry in the view's fields: asks for
// the file and format, writes it (with progress and "Abbrechen" when zeros
// must be written), and says what was written or why not; the message
// offers the emulators' lines for it. source, the image last opened, is
// never overwritten. Gives the written image's path, or nothing.
QString createImage(QWidget *parent, calc::CalculatorView &view, const QString &source = {});

// Says what was written (an information that offers the emulators' lines),
// that the user cancelled (an information too), or why it failed (an error).
void reportWrite(QWidget *parent, const image::WriteRequest &request,
                 const image::WriteResult &result);

} // namespace image_files
