// SPDX-License-Identifier: GPL-3.0-or-later
#include "help_viewer.h"
#include "ui_help_window.h"

#include "program_info.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

namespace help {

namespace {

const QString HelpSubfolder = QString::fromUtf8(program::Command) + QStringLiteral("/help");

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
    QStringList folders{
        programFolder.absolutePath(),
        QDir::cleanPath(programFolder.filePath(QString::fromUtf8(program::DataFromExecutable)
                                               + QStringLiteral("/help"))),
    };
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
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Hilfe – %1").arg(name));
    m_ui->page->setSource(QUrl::fromLocalFile(path), QTextDocument::HtmlResource);

    connect(m_ui->contents, &QPushButton::clicked, m_ui->page, &QTextBrowser::home);
    connect(m_ui->back, &QPushButton::clicked, m_ui->page, &QTextBrowser::backward);
    connect(m_ui->forward, &QPushButton::clicked, m_ui->page, &QTextBrowser::forward);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &QWidget::close);
    connect(m_ui->page, &QTextBrowser::backwardAvailable, m_ui->back, &QWidget::setEnabled);
    connect(m_ui->page, &QTextBrowser::forwardAvailable, m_ui->forward, &QWidget::setEnabled);
    auto *home = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Home), this);
    connect(home, &QShortcut::activated, m_ui->page, &QTextBrowser::home);
    auto *close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::placeBeside(const QWidget *owner)
{
    constexpr int Gap = 8;
    constexpr int NarrowestReadable = 400;
    const QScreen *screen = owner->screen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect ownerFrame = owner->frameGeometry();
    const int roomRight = available.right() - ownerFrame.right() - 2 * Gap;
    const int roomLeft = ownerFrame.left() - available.left() - 2 * Gap;
    const bool onRight = roomRight >= roomLeft;
    const int room = std::max(roomRight, roomLeft);

    QSize wanted = size().boundedTo(available.size() - QSize(2 * Gap, 2 * Gap));
    if (room >= NarrowestReadable) // else it overlaps the owner rather than be too narrow
        wanted.setWidth(std::min(wanted.width(), room));
    resize(wanted);
    QPoint place(onRight ? ownerFrame.right() + 1 + Gap : ownerFrame.left() - Gap - width(),
                 ownerFrame.top());
    place.setX(std::clamp(place.x(), available.left(), available.right() - width()));
    place.setY(std::clamp(place.y(), available.top(), available.bottom() - height()));
    move(place);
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
