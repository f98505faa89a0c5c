// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/main_window.h"
#include "ui_main_window.h"

#include "calc/berechnen.h"
#include "calc/emulators_report.h"
#include "calc/field_geometry.h"
#include "calc/numbers.h"
#include "calc/program_info.h"
#include "ui/about_box/about_box.h"
#include "ui/drive_box/drive_box.h"
#include "ui/emulator_box/emulator_box.h"
#include "ui/evaluation_box/evaluation_box.h"
#include "ui/geometry_box/geometry_box.h"
#include "ui/help/help_viewer.h"
#include "ui/image_box/image_box.h"
#include "ui/image_box/image_files.h"
#include "ui/mend_box/mend_files.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/field_shortcuts.h"
#include "ui/toolkit/fit.h"
#include "ui/toolkit/hint_line.h"
#include "ui/toolkit/message_box.h"
#include "ui/toolkit/options.h"
#include "ui/toolkit/twips.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

namespace {

// Outer sizes of the window, frame and menu bar included.
constexpr QSize DesignedSize{5970, 5835};
constexpr QSize LoadedSize{5970, 5430};
constexpr int HintFrameTop = 4200;

const QColor ResultColour{0, 0, 255};

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

QColor normalColour()
{
    return QApplication::palette().color(QPalette::WindowText);
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::Main>())
{
    toolkit::useProgramIcon();
    m_ui->setupUi(this);
    applyDesign();
    applyColours();
    installHints();
    connectCommands();
    load();
}

MainWindow::~MainWindow() = default;

void MainWindow::applyDesign()
{
    // The design's font for the form only: the menu bar keeps the platform's
    // menu font, as the menus' items do.
    centralWidget()->setFont(toolkit::windowFont());
    toolkit::fitCaptions(this);
}

void MainWindow::applyColours()
{
    setPalette(toolkit::designPalette(palette(), normalColour()));

    for (auto f :
         {calc::Field::E_Cyl, calc::Field::E_Hea, calc::Field::E_Sec, calc::Field::E_Cap_mb})
        setTextColour(field(f), normalColour());
    setTextColour(m_ui->E_Cap, Qt::black); // until the first calculation
}

void MainWindow::installHints()
{
    new toolkit::HintLine(m_ui->hilfe, this);
}

void MainWindow::connectCommands()
{
    const auto calculate = [this] { calc::Berechnen(*this); };
    connect(m_ui->Befehl1, &QPushButton::clicked, this, calculate);
    connect(m_ui->m_D_Ber, &QAction::triggered, this, calculate);
    connect(m_ui->Befehl2, &QPushButton::clicked, this, &toolkit::endProgram);
    connect(m_ui->M_D_Ende, &QAction::triggered, this, &toolkit::endProgram);
    connect(m_ui->m_D_Aus, &QAction::triggered, this, &MainWindow::showEvaluation);
    connect(m_ui->M_H_Hilfe, &QAction::triggered, this,
            [this] { help::showContents(this, QString::fromUtf8(program::HelpFile)); });
    connect(m_ui->M_H_PROG, &QAction::triggered, this,
            [this] { help::showContents(this, QString::fromUtf8(program::OverviewFile)); });
    connect(m_ui->M_H_INFO, &QAction::triggered, this, &MainWindow::showAbout);
    connect(m_ui->suggestGeometryAction, &QAction::triggered, this, &MainWindow::suggestGeometry);
    connect(m_ui->chooseDriveAction, &QAction::triggered, this, &MainWindow::chooseDrive);
    connect(m_ui->openImageAction, &QAction::triggered, this, &MainWindow::openImage);
    connect(m_ui->createImageAction, &QAction::triggered, this, [this] {
        if (const QString path = image_files::createImage(this, *this, m_openedImage);
            !path.isEmpty())
            m_imagePath = path;
    });
    connect(m_ui->emulatorsAction, &QAction::triggered, this, &MainWindow::showEmulators);
    connect(m_ui->writeGeometryAction, &QAction::triggered, this,
            [this] { rememberWritten(mend_files::writeGeometry(this, *this)); });
    connect(m_ui->convertImageAction, &QAction::triggered, this,
            [this] { rememberWritten(mend_files::convertImage(this, *this)); });
    new toolkit::FieldShortcuts(this,
                                {m_ui->M_D_Ende->shortcut(), m_ui->openImageAction->shortcut(),
                                 m_ui->createImageAction->shortcut()});
}

void MainWindow::showAbout()
{
    AboutBox box(this); // loaded afresh each time; nothing of it outlives the showing
    box.exec();
}

void MainWindow::showEvaluation()
{
    EvaluationBox box(calc::evaluate(calc::readEvaluationInput(*this)), this);
    box.exec();
}

void MainWindow::suggestGeometry()
{
    GeometryBox box(calc::readEvaluationInput(*this).capacityBytes, this);
    box.exec();
    if (const auto chosen = box.choice())
        calculateCapacity(chosen->geometry);
}

void MainWindow::chooseDrive()
{
    DriveBox box(this);
    box.exec();
    if (const auto chosen = box.choice())
        calculateCapacity(*chosen);
}

void MainWindow::openImage()
{
    const QString path = image_files::askImageToOpen(this);
    if (path.isEmpty())
        return;
    const auto inspection = image_files::inspect(this, path);
    if (!inspection)
        return;
    m_openedImage = path;
    m_imagePath = path;
    ImageBox box(path, *inspection, this);
    connect(&box, &ImageBox::followUpAsked, this, [this, &box, path](ImageBox::FollowUp followUp) {
        switch (followUp) {
        case ImageBox::FollowUp::WriteGeometry:
            rememberWritten(mend_files::writeGeometry(&box, *this, path));
            return;
        case ImageBox::FollowUp::Convert:
            rememberWritten(mend_files::convertImage(&box, *this, path));
            return;
        }
    });
    box.exec();
    if (const auto chosen = box.chosenGeometry())
        calculateCapacity(*chosen);
}

void MainWindow::rememberWritten(const QString &path)
{
    if (!path.isEmpty())
        m_imagePath = path;
}

void MainWindow::showEmulators()
{
    const calc::FieldGeometry read = calc::readFieldGeometry(*this);
    if (!read.geometry) {
        showMessage(calc::unusableFieldText(fieldCaption(read.unusable)),
                    calc::MessageStyleCritical, QString::fromUtf8(program::ShortName));
        return;
    }
    EmulatorBox box(*read.geometry, m_imagePath, this);
    box.exec();
}

// A geometry into the fields and its capacity in bytes calculated from it
// as "Berechnen" does, so the fields show that geometry.
void MainWindow::calculateCapacity(const calc::WholeGeometry &geometry)
{
    m_ui->O_cap->setChecked(true);
    m_ui->O_B->setChecked(true);
    setFieldText(calc::Field::E_Cyl, calc::numberToText(geometry.cylinders));
    setFieldText(calc::Field::E_Hea, calc::numberToText(geometry.heads));
    setFieldText(calc::Field::E_Sec, calc::numberToText(geometry.sectors));
    calc::Berechnen(*this);
}

void MainWindow::load()
{
    move(toolkit::centredPosition(DesignedSize));
    setWindowTitle(QString::fromUtf8(program::DisplayName));
    m_ui->O_cap->setChecked(true);
    toolkit::tabToSelectedOptions(this);

    const QSize client
        = toolkit::twipsToPixels(QRect(QPoint(), toolkit::clientSizeTwips(LoadedSize, true)))
              .size();
    setFixedSize(client.width(), client.height() + menuBar()->sizeHint().height());

    m_ui->Rahmen1->move(m_ui->Rahmen1->x(), toolkit::twipsToPixels(HintFrameTop));
    m_ui->E_Cyl->setFocus();
}

QString MainWindow::fieldCaption(calc::Field f) const
{
    const auto labels = findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (label->buddy() == field(f))
            return label->text().remove(QLatin1Char('&')); // without its access key
    }
    return {};
}

QString MainWindow::fieldText(calc::Field f) const
{
    return field(f)->text();
}

void MainWindow::setFieldText(calc::Field f, const QString &text)
{
    // setText leaves the cursor at the end, so that a result wider than its
    // field would show its tail ("317460317460316" of "2.0317460317460316").
    QLineEdit *edit = field(f);
    edit->setText(text);
    edit->setCursorPosition(0);
}

void MainWindow::setFieldColour(calc::Field f, calc::TextColour colour)
{
    setTextColour(field(f), colour == calc::TextColour::Result ? ResultColour : normalColour());
}

bool MainWindow::isSelected(calc::Option o) const
{
    return option(o)->isChecked();
}

void MainWindow::showMessage(const QString &text, int style, const QString &title)
{
    toolkit::showMessageBox(this, text, style, title);
}

void MainWindow::keyPressEvent(QKeyEvent *event)
{
    // What a dialog's default and cancel buttons would do. A focused button
    // takes Enter itself before it gets here.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: m_ui->Befehl1->click(); break;
    case Qt::Key_Escape: m_ui->Befehl2->click(); break;
    default: QMainWindow::keyPressEvent(event);
    }
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    toolkit::endProgram();
}

QLineEdit *MainWindow::field(calc::Field f) const
{
    switch (f) {
    case calc::Field::E_Cyl: return m_ui->E_Cyl;
    case calc::Field::E_Hea: return m_ui->E_Hea;
    case calc::Field::E_Sec: return m_ui->E_Sec;
    case calc::Field::E_Cap: return m_ui->E_Cap;
    case calc::Field::E_Cap_mb: return m_ui->E_Cap_mb;
    }
    Q_UNREACHABLE();
}

QRadioButton *MainWindow::option(calc::Option o) const
{
    switch (o) {
    case calc::Option::O_cyl: return m_ui->O_cyl;
    case calc::Option::O_Hea: return m_ui->O_Hea;
    case calc::Option::O_Sec: return m_ui->O_Sec;
    case calc::Option::O_cap: return m_ui->O_cap;
    case calc::Option::O_B: return m_ui->O_B;
    case calc::Option::O_MB: return m_ui->O_MB;
    }
    Q_UNREACHABLE();
}
