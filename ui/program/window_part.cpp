// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program/window_part.h"

#include "calc/program_info.h"
#include "cli/console.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace windowPart {

namespace {

// ORBEK_GUI_LIBRARY is its path from the executable's folder, set by the build.
QString libraryPath()
{
#ifdef Q_OS_WIN
    // Windows looks beside the executable first.
    return QStringLiteral(ORBEK_GUI_LIBRARY);
#else
    const QFileInfo executable(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    return QDir::cleanPath(executable.dir().filePath(QStringLiteral(ORBEK_GUI_LIBRARY)));
#endif
}

} // namespace

int run(int &argc, char **argv)
{
    QLibrary library(libraryPath());
    const auto entry = reinterpret_cast<Entry>(library.resolve(EntryName));
    if (!entry) {
        cli::printError(QStringLiteral("%1: Die Fenster lassen sich nicht laden: %2\n")
                            .arg(QString::fromUtf8(program::Command), library.errorString()));
        return 1;
    }
    return entry(argc, argv);
}

} // namespace windowPart
