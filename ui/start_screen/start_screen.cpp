// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/start_screen/start_screen.h"
#include "ui_start_screen.h"

#include "calc/program_info.h"
#include "ui/toolkit/application.h"
#include "ui/toolkit/fit.h"
#include "ui/toolkit/stacking.h"
#include "ui/toolkit/twips.h"

#include <algorithm>

int StartZaehler = 0;

namespace {

constexpr QSize DesignedSize{4515, 3570}; // borderless: outer size is the client size
constexpr int LogoSizeTwips = 1335;
constexpr int TickMilliseconds = 500;
constexpr int LastWaitingTick = 2;

constexpr int VersionGap = 3; // pixels between the name and the version
constexpr int Border = 2;     // width of the frame along the edges

} // namespace

StartScreen::StartScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Ui::start>())
{
    m_ui->setupUi(this);
    m_Zeit1.setObjectName(QStringLiteral("Zeit1"));
    m_Zeit1.setInterval(TickMilliseconds);
    m_Zeit1.callOnTimeout(this, &StartScreen::tick);
    // Its closing hands over to the main window; it must not end the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    applyDesign();
    load();
}

StartScreen::~StartScreen() = default;

void StartScreen::applyDesign()
{
    // Fixed texts, every glyph in the design's fonts: no fallback fonts to look up.
    QFont font = toolkit::windowFont();
    font.setStyleStrategy(QFont::NoFontMerging);
    setFont(font);
    QFont nameFont = toolkit::withInstalledFamily(m_ui->Prog_name->font());
    nameFont.setStyleStrategy(QFont::NoFontMerging);
    m_ui->Prog_name->setFont(nameFont);

    setPalette(toolkit::designPalette(palette(), Qt::black));
    setAutoFillBackground(true);

    setFixedSize(toolkit::twipsToPixels(QRect(QPoint(), DesignedSize)).size());
    toolkit::fitCaptions(this);
    m_ui->Image1->setPixmap(toolkit::programIconPicture(m_ui->Image1->width()));
    m_ui->orbek->setPixmap(toolkit::logoPicture(toolkit::twipsToPixels(LogoSizeTwips)));
}

void StartScreen::load()
{
    m_ui->rand->setGeometry(0, 0, width(), height());
    m_ui->orbek->resize(toolkit::twipsToPixels(LogoSizeTwips),
                        toolkit::twipsToPixels(LogoSizeTwips));
    move(toolkit::centredPosition(DesignedSize));
    m_ui->A_Prog_nr->setText(QString::fromUtf8(program::Version));
    m_ui->A_Prog_nr->adjustSize();
    keepVersionClearOfName();
    show();
    toolkit::stayOnTop(this);
    m_Zeit1.start();
}

// The design puts the version where a shorter name would have ended; it moves
// right, just past the name's text, so that neither covers the other.
void StartScreen::keepVersionClearOfName()
{
    QLabel *name = m_ui->Prog_name;
    QLabel *version = m_ui->A_Prog_nr;
    const int nameEnd = name->x() + name->fontMetrics().boundingRect(name->text()).right() + 1;
    const int clearLeft = nameEnd + VersionGap;
    if (version->x() < clearLeft)
        version->move(std::min(clearLeft, width() - Border - version->width()), version->y());
}

void StartScreen::tick()
{
    StartZaehler = StartZaehler + 1;
    if (StartZaehler > LastWaitingTick) {
        unload();
        Q_EMIT timeUp();
    }
}

void StartScreen::unload()
{
    m_Zeit1.stop();
    close();
}
