// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/emulator_check/process_runner.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <algorithm>

namespace image {

ProcessRun runUntil(const ProcessRequest &request)
{
    ProcessRun run;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setProcessEnvironment(request.environment);
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    process.start(request.program, request.arguments);
    // Starting is bounded apart from the run: a busy machine may be slow to start it.
    constexpr int StartBound = 60000;
    if (!process.waitForStarted(std::max(request.timeoutMs, StartBound))) {
        run.output = process.errorString();
        return run;
    }
    run.started = true;
    if (!request.input.isEmpty())
        process.write(request.input);
    const QDeadlineTimer deadline(request.timeoutMs);
    const auto reached = [&] { return request.done && request.done(); };
    while (!(run.reached = reached()) && process.state() != QProcess::NotRunning
           && !deadline.hasExpired())
        process.waitForFinished(50); // wakes when it ends; the state is looked at again
    if (!run.reached && process.state() == QProcess::NotRunning)
        run.reached = reached(); // what it wrote just before it ended
    if (process.state() != QProcess::NotRunning) {
        run.timedOut = !run.reached;
        process.kill(); // by its process id
        process.waitForFinished(-1);
    } else {
        run.exitCode = process.exitCode();
    }
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

} // namespace image
