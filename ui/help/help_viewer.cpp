// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/help/help_viewer.h"
#include "ui_help_window.h"

#include "calc/file_names.h"
#include "calc/program_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <array>

namespace help {

namespace {

const QString HelpSubfolder = QString::fromUtf8(program::Command) + QStringLiteral("/help");

// The text's size relative to the window font, step by step.
constexpr std::array ZoomFactors{0.5, 0.67, 0.8, 0.9, 1.0, 1.1, 1.25, 1.5, 1.75, 2.0, 2.5, 3.0};
constexpr int UnzoomedStep = 4;
static_assert(ZoomFactors[UnzoomedStep] == 1.0);

HelpWindow *openWindowFor(QWidget *owner, const QString &name)
{
    const auto windows = owner->findChildren<HelpWindow *>(QString(), Qt::FindDirectChildrenOnly);
    for (HelpWindow *window : windows) {
        if (window->fileName() == name)
            return window;
    }
    return nullptr;
}

bool existsAnywhere(const QString &name)
{
    const auto folders = searchFolders();
    return std::any_of(folders.cbegin(), folders.cend(),
                       [&](const QString &folder) { return QDir(folder).exists(name); });
}

void reportUnusable(QWidget *owner, const QString &name, bool found)
{
    const QString text
        = found ? QStringLiteral("Die Hilfedatei „%1“ kann nicht gelesen werden.").arg(name)
                : QStringLiteral("Die Hilfedatei „%1“ wurde nicht gefunden.").arg(name);
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Hilfe"), text, QMessageBox::Ok, owner);
    box.setInformativeText(
        QStringLiteral("Gesucht in:\n%1").arg(searchFolders().join(QLatin1Char('\n'))));
    box.exec();
}

} // namespace

QStringList searchFolders()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList folders{programFolder.absolutePath()};
    folders << calc::installedDataFolders(QStringLiteral("help"));
    const auto dataFolders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString &dataFolder : dataFolders)
        folders << QDir(dataFolder).filePath(HelpSubfolder);
    folders.removeDuplicates();
    return folders;
}

QString findFile(const QString &name, const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QFileInfo candidate(QDir(folder), name);
        if (candidate.isFile() && candidate.isReadable())
            return candidate.absoluteFilePath();
    }
    return {};
}

void showContents(QWidget *owner, const QString &name)
{
    if (HelpWindow *open = openWindowFor(owner, name)) {
        open->showAtContents();
        return;
    }
    const QString path = findFile(name, searchFolders());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        reportUnusable(owner, name, !path.isEmpty() || existsAnywhere(name));
        return;
    }
    auto *window = new HelpWindow(owner, name, path);
    window->placeBeside(owner);
    window->showAtContents();
}

HelpWindow::HelpWindow(QWidget *owner, const QString &name, const QString &path)
    : QWidget(owner, Qt::Window)
    , m_ui(std::make_unique<Ui::HelpWindow>())
    , m_name(name)
    , m_zoomStep(UnzoomedStep)
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_ui->page->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);
    // Titled by what it shows, as the file's own title says.
    const QString title = m_ui->page->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Hilfe – %1").arg(name) : title);
    m_unzoomedPointSize = m_ui->page->font().pointSizeF();

    connectButtons();
    createShortcuts();
    createFindShortcuts();
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::connectButtons()
{
    connect(m_ui->contents, &QPushButton::clicked, m_ui->page, &QTextBrowser::home);
    connect(m_ui->back, &QPushButton::clicked, m_ui->page, &QTextBrowser::backward);
    connect(m_ui->forward, &QPushButton::clicked, m_ui->page, &QTextBrowser::forward);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->page, &QTextBrowser::backwardAvailable, m_ui->back, &QWidget::setEnabled);
    connect(m_ui->page, &QTextBrowser::forwardAvailable, m_ui->forward, &QWidget::setEnabled);
    connect(m_ui->findClose, &QToolButton::clicked, this, &HelpWindow::closeFindBar);
    connect(m_ui->findText, &QLineEdit::textEdited, this, &HelpWindow::findAsTyped);
}

void HelpWindow::createShortcuts()
{
    const auto onKey = [this](const QKeySequence &keys, auto action) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, action);
    };
    onKey(QKeySequence(Qt::ALT | Qt::Key_Home), [this] { m_ui->page->home(); });
    onKey(QKeySequence(Qt::Key_Escape), [this] { closeFindBarOrWindow(); });
    onKey(QKeySequence(Qt::Key_F1),
          [this] { showContents(parentWidget(), QString::fromUtf8(program::HelpFile)); });
    onKey(QKeySequence(Qt::Key_F3), [this] { nextHitOrOverview(); });
    onKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] {
        if (isSearching())
            findAgain(Direction::Backward);
    });
    onKey(QKeySequence::Find, [this] { openFindBar(); });
    onKey(QKeySequence::ZoomIn, [this] { zoomTo(m_zoomStep + 1); });
    onKey(QKeySequence::ZoomOut, [this] { zoomTo(m_zoomStep - 1); });
    onKey(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { zoomTo(UnzoomedStep); });
}

// Enter goes on to the next hit, Shift+Enter back to the previous one, while
// the focus is in the find bar's text.
void HelpWindow::createFindShortcuts()
{
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        for (const bool backward : {false, true}) {
            auto *shortcut = new QShortcut(
                backward ? QKeySequence(Qt::SHIFT | key) : QKeySequence(key), m_ui->findText);
            shortcut->setContext(Qt::WidgetShortcut);
            connect(shortcut, &QShortcut::activated, this, [this, backward] {
                findAgain(backward ? Direction::Backward : Direction::Forward);
            });
        }
    }
}

void HelpWindow::openFindBar()
{
    m_ui->findBar->show();
    m_ui->findText->setFocus(Qt::ShortcutFocusReason);
    m_ui->findText->selectAll();
}

void HelpWindow::closeFindBar()
{
    m_ui->findBar->hide();
    m_ui->findStatus->clear();
    m_ui->page->setFocus();
}

void HelpWindow::closeFindBarOrWindow()
{
    if (m_ui->findBar->isHidden())
        close();
    else
        closeFindBar();
}

bool HelpWindow::isSearching() const
{
    return !m_ui->findBar->isHidden() && !m_ui->findText->text().isEmpty();
}

void HelpWindow::nextHitOrOverview()
{
    if (isSearching())
        findAgain(Direction::Forward);
    else
        showContents(parentWidget(), QString::fromUtf8(program::OverviewFile));
}

// From the current hit, else from the top of what the page shows.
void HelpWindow::findAgain(Direction direction)
{
    const QTextCursor current = m_ui->page->textCursor();
    findFrom(current.hasSelection() ? current : m_ui->page->cursorForPosition(QPoint()), direction);
}

// The hit grows with the text typed, where it is.
void HelpWindow::findAsTyped()
{
    QTextCursor start = m_ui->page->textCursor();
    if (start.hasSelection())
        start.setPosition(start.selectionStart());
    else
        start = m_ui->page->cursorForPosition(QPoint());
    findFrom(start, Direction::Forward);
}

// Past the end the search goes on from the other end, and says so.
void HelpWindow::findFrom(const QTextCursor &start, Direction direction)
{
    const QString text = m_ui->findText->text();
    const bool backward = direction == Direction::Backward;
    const QTextDocument::FindFlags flags
        = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextDocument *document = m_ui->page->document();
    QTextCursor hit = text.isEmpty() ? QTextCursor() : document->find(text, start, flags);
    QString status;
    if (hit.isNull() && !text.isEmpty()) {
        QTextCursor edge(document);
        edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        hit = document->find(text, edge, flags);
        status = hit.isNull() ? QStringLiteral("nicht gefunden")
                 : backward   ? QStringLiteral("vom Ende an weitergesucht")
                              : QStringLiteral("vom Anfang an weitergesucht");
    }
    if (hit.isNull()) {
        hit = start;
        hit.clearSelection();
    }
    m_ui->page->setTextCursor(hit);
    m_ui->page->ensureCursorVisible();
    m_ui->findStatus->setText(status);
}

void HelpWindow::zoomTo(int step)
{
    m_zoomStep = std::clamp(step, 0, int(ZoomFactors.size()) - 1);
    QFont font = m_ui->page->font();
    font.setPointSizeF(m_unzoomedPointSize * ZoomFactors[m_zoomStep]);
    m_ui->page->setFont(font);
    if (m_ui->page->textCursor().hasSelection())
        m_ui->page->ensureCursorVisible(); // the hit stays in sight
}

void HelpWindow::placeBeside(const QWidget *owner)
{
    constexpr int Gap = 8;
    constexpr int NarrowestReadable = 400;
    const QScreen *screen = owner->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect area = available.marginsRemoved(QMargins(Gap, Gap, Gap, Gap));
    const QRect ownerFrame = owner->frameGeometry();
    // Not shown yet, this window knows no frame of its own: assume the owner's.
    const QRect ownerClient = owner->geometry();
    const QMargins frame(
        ownerClient.left() - ownerFrame.left(), ownerClient.top() - ownerFrame.top(),
        ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
    const int roomRight = area.right() - ownerFrame.right() - Gap;
    const int roomLeft = ownerFrame.left() - area.left() - Gap;
    const bool onRight = roomRight >= roomLeft;
    const int room = std::max(roomRight, roomLeft);

    QSize outer = size().grownBy(frame).boundedTo(area.size());
    if (room >= NarrowestReadable) // else it overlaps the owner rather than be too narrow
        outer.setWidth(std::min(outer.width(), room));
    resize(outer.shrunkBy(frame));
    outer = size().grownBy(frame); // no smaller than the controls need
    const int x = onRight ? ownerFrame.right() + 1 + Gap : ownerFrame.left() - Gap - outer.width();
    // Pushed inside the area; a window larger than the area keeps its top left corner on it.
    move(std::max(area.left(), std::min(x, area.right() + 1 - outer.width())),
         std::max(area.top(), std::min(ownerFrame.top(), area.bottom() + 1 - outer.height())));
}

void HelpWindow::showAtContents()
{
    m_ui->page->home();
    show();
    raise();
    activateWindow();
    m_ui->page->setFocus();
}

} // namespace help
