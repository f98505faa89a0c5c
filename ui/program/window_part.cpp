// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/program/window_part.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "calc/program_info.h"
#include "cli/console.h"

#include <QLibrary>
#else
#include "ui/program/program_files.h"
#endif

namespace windowPart {

int run(int &argc, char **argv)
{
#ifdef Q_OS_WIN
    // ORBEK_GUI_LIBRARY is its name, set by the build: Windows looks beside
    // the executable first.
    QLibrary library(QStringLiteral(ORBEK_GUI_LIBRARY));
    const auto entry = reinterpret_cast<Entry>(library.resolve(EntryName));
    if (!entry) {
        cli::printError(QStringLiteral("%1: Die Fenster lassen sich nicht laden: %2\n")
                            .arg(QString::fromUtf8(program::Command), library.errorString()));
        return 1;
    }
    return entry(argc, argv);
#else
    Q_UNUSED(argc);
    return programFiles::startWindows(argv);
#endif
}

} // namespace windowPart
