// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "inspection.h"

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

    // What the box was closed for instead: a mended or converted copy.
    enum class FollowUp { None, WriteGeometry, Convert };
    FollowUp followUp() const { return m_followUp; }

private:
    void showWholePath(const QString &path);
    void listGeometries();

    std::unique_ptr<Ui::ImageBox> m_ui;
    image::Inspection m_inspection;
    FollowUp m_followUp = FollowUp::None;
};
