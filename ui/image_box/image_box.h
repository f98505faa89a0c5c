// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/inspection.h"

#include <QDialog>

#include <memory>
#include <optional>

namespace Ui {
class ImageBox;
}

// "Abbild": what an opened disk image records (format, size, each geometry
// with its source, every partition and boot sector, what disagrees) as a
// read-only table, and a choice of one recorded geometry that "Übernehmen"
// hands back to the main window as listed.
class ImageBox : public QDialog
{
    Q_OBJECT

public:
    ImageBox(const QString &path, const image::Inspection &inspection, QWidget *parent = nullptr);
    ~ImageBox() override;

    // The geometry chosen when the box was closed with "Übernehmen": its
    // cylinders, heads and sectors as the list shows them.
    std::optional<calc::WholeGeometry> chosenGeometry() const;

    // A mended or converted copy asked for: its box opens over this one,
    // which stays open afterwards.
    enum class FollowUp { WriteGeometry, Convert };

Q_SIGNALS:
    void followUpAsked(ImageBox::FollowUp followUp);

private:
    void showWholePath(const QString &path);
    void listGeometries();

    std::unique_ptr<Ui::ImageBox> m_ui;
    image::Inspection m_inspection;
};
