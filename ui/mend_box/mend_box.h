// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "image/reports/mend_report.h"
#include "image/writing/convert.h"
#include "image/writing/mend.h"

#include <QDialog>

#include <memory>

class QButtonGroup;

namespace Ui {
class MendBox;
}

// "Geometrie ins Abbild schreiben" and "Abbild umwandeln": what a copy of an
// opened image will hold, before anything is written. One row per change
// (recorded -> new) and a sentence per refusal; for a conversion, the new
// format, the padding and the footer's geometry as options, the plan made
// anew on each choice. "Schreiben..." closes the box accepted, and the
// caller writes exactly the plan the box showed last.
class MendBox : public QDialog
{
    Q_OBJECT

public:
    enum class Task { WriteGeometry, Convert };

    MendBox(Task task, const QString &path, const image::ByteSource &file,
            const calc::WholeGeometry &fields, QWidget *parent = nullptr);
    ~MendBox() override;

    Task task() const { return m_task; }
    const image::MendPlan &mendPlan() const { return m_mendPlan; }
    const image::ConvertPlan &convertPlan() const { return m_convertPlan; }

private:
    static bool fitsTheDisk(const calc::WholeGeometry &fields, std::uint64_t diskBytes);
    static QString withStep(const QString &sentence, const QString &step);
    void groupOptions();
    void replan();
    image::ConvertRequest located() const;
    image::ConvertRequest request() const;
    void showPlan(const QString &summary, const std::vector<image::PlanRow> &rows,
                  const QStringList &notes, bool writable);

    std::unique_ptr<Ui::MendBox> m_ui;
    Task m_task;
    QString m_path;
    const image::ByteSource &m_file;
    calc::WholeGeometry m_fields;
    QButtonGroup *m_formats = nullptr;
    QButtonGroup *m_pads = nullptr;
    QButtonGroup *m_footers = nullptr;
    image::MendPlan m_mendPlan;
    image::ConvertPlan m_convertPlan;
};
