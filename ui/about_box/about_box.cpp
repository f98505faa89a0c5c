// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/about_box/about_box.h"
#include "ui_about_box.h"

#include "calc/program_info.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/fit.h"
#include "ui/toolkit/twips.h"

namespace {

constexpr QSize DesignedSize{4665, 4185}; // outer size, frame included
constexpr QPoint DesignedPosition{3165, 1470};
constexpr qreal NamePointSize = 13.5;

} // namespace

AboutBox::AboutBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_ui(std::make_unique<Ui::INFO>())
{
    m_ui->setupUi(this);
    connect(m_ui->but_Weiter, &QPushButton::clicked, this, &QDialog::accept);
    applyDesign();
    load();
}

AboutBox::~AboutBox() = default;

void AboutBox::applyDesign()
{
    setFont(toolkit::windowFont());
    m_ui->progname->setFont(
        toolkit::designFont(toolkit::DesignFontFamily, NamePointSize, true, true));
    toolkit::useDesignPalette(this, Qt::black);

    const QSize client
        = toolkit::twipsToPixels(QRect(QPoint(), toolkit::clientSizeTwips(DesignedSize, false)))
              .size();
    setFixedSize(client);
    toolkit::fitCaptions(this);
    toolkit::holdEveryControl(this); // the designed height cuts "Weiter" off
    m_ui->Anzeige1->setPixmap(toolkit::programIconPicture(m_ui->Anzeige1->width()));
    move(toolkit::twipsToPixels(QRect(DesignedPosition, QSize())).topLeft());
}

void AboutBox::load()
{
    setWindowTitle(QStringLiteral("Info über..."));
    m_ui->progname->setText(QString::fromUtf8(program::DisplayName));
    m_ui->progname->adjustSize();
    m_ui->A_Prog_nr->setText(QString::fromUtf8(program::Version));
    m_ui->A_Prog_nr->adjustSize();
}
