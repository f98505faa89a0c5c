// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the built program as a child process the way a script on a machine
// without a display does: DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset,
// the locale given.
#include <QJsonDocument>
#include <QProcess>
#include <QStringList>
#include <QTest>

namespace runner {

struct Answer
{
    int status = -1;
    QString out;
    QString err;

    QStringList outLines() const { return out.split(QLatin1Char('\n')); }
    QStringList errLines() const { return err.split(QLatin1Char('\n')); }
    QJsonDocument json() const { return QJsonDocument::fromJson(out.toUtf8()); }
};

// locale: "C" or a name such as "de_DE", with UTF-8 either way.
inline Answer run(const QStringList &arguments, const QString &locale = QStringLiteral("C"))
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LC_ALL"), locale + QStringLiteral(".UTF-8"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORBEK_PROGRAM), arguments);
    Answer answer;
    // Long enough for any machine; a hang is a failure, not a wait.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        answer.err = process.errorString(); // why there is no status, for the failure's message
        process.kill();
        process.waitForFinished();
        return answer;
    }
    answer.status = process.exitCode();
    // A Windows program's text output ends its lines with CR LF.
    answer.out = QString::fromUtf8(process.readAllStandardOutput())
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    answer.err = QString::fromUtf8(process.readAllStandardError())
                     .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return answer;
}

} // namespace runner
