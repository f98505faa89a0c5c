// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// Runs a program until a state is reached, it ends, or a time bound passes;
// then ends it by its process id. For emulators, which never end by themselves.
namespace image {

struct ProcessRequest
{
    QString program;
    QStringList arguments;
    QString workingDirectory{};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QByteArray input{};           // written to its standard input, which stays open
    std::function<bool()> done{}; // the state waited for
    int timeoutMs = 20000;
};

struct ProcessRun
{
    bool started = false;
    bool reached = false;  // done() became true
    bool timedOut = false; // ended by us after the time bound
    int exitCode = -1;     // where it ended by itself
    QString output;        // standard output and error
};

ProcessRun runUntil(const ProcessRequest &request);

} // namespace image
