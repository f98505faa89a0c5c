// SPDX-License-Identifier: GPL-3.0-or-later
// The writing commands of the built program with one system call failing
// (the N-th pread, pwrite, fsync, close, rename, linkat or fchmod on the
// files of a folder, through the LD_PRELOAD library fault_injection.cpp),
// and as a user meets them: names of bytes, ACLs and attributes, the file
// size limit, a killed run's leftover, what mv -f replaces. On tmpfs and
// ext4, with unnamed temporary files and with named ones (as on vfat): after
// every run the target is the old file or the whole new one, a success says
// so with status 0, and a failure's sentence about what was left is true.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <unistd.h>

namespace {

constexpr char Old[] = "the old file, which stays unless the new one is whole\n";
// Calls of each kind tried at 1, 2, ... this many, and at the last.
constexpr int FirstCalls = 5;

struct Run
{
    int status = -1;
    QString err;
    QString out;
};

// The folders that take the files: tmpfs and the ext4 of the build.
QString tmpfsBase()
{
    return QStringLiteral("/dev/shm");
}

QString ext4Base()
{
    return QStringLiteral(ORBEK_BUILD_FOLDER);
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

// A raw disk of 4/16/63 with one partition (sfdisk's) and data near both ends.
bool makeSource(const QString &path)
{
    QByteArray disk(4 * 16 * 63 * 512, '\0');
    for (qsizetype at = 63 * 512; at < disk.size(); at += 8191)
        disk[at] = char(at % 251 + 1);
    disk.replace(disk.size() - 4, 4, "last");
    if (!write(path, disk))
        return false;
    QProcess sfdisk;
    sfdisk.start(QStringLiteral("sfdisk"), {QStringLiteral("-q"), path});
    sfdisk.write("label-id: 0x0ebe0001\nstart=63, type=6\n"); // the same disk each time
    sfdisk.closeWriteChannel();
    return sfdisk.waitForFinished(60000) && sfdisk.exitCode() == 0;
}

class Folder
{
public:
    Folder(const QString &base, const QString &command)
        : m_dir(base + QStringLiteral("/faults-XXXXXX"))
        , m_command(command)
    {}
    // The same source in each folder: made once, then copied.
    bool prepare(const QString &made)
    {
        return m_dir.isValid() && QFile::copy(made, source())
               && (m_command == u"create-new" || write(target(), Old));
    }
    QString source() const { return m_dir.filePath(QStringLiteral("source.img")); }
    QString target() const { return m_dir.filePath(QStringLiteral("target.img")); }
    QString path() const { return m_dir.path(); }
    QStringList arguments() const
    {
        const QString force = QStringLiteral("--force");
        if (m_command.startsWith(u"create"))
            return {QStringLiteral("create"),
                    target(),
                    QStringLiteral("-g"),
                    QStringLiteral("4/16/63"),
                    QStringLiteral("--format"),
                    QStringLiteral("raw"),
                    force};
        if (m_command == u"convert")
            return {QStringLiteral("convert"),
                    source(),
                    target(),
                    QStringLiteral("--format"),
                    QStringLiteral("raw"),
                    QStringLiteral("-g"),
                    QStringLiteral("4/16/63"),
                    QStringLiteral("--pad-cylinders"),
                    force};
        return {QStringLiteral("write-geometry"), source(), target(), QStringLiteral("-g"),
                QStringLiteral("16/63"),          force};
    }
    // The files there besides the source and the target.
    QStringList others() const
    {
        QStringList names = QDir(path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                   | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("source.img"));
        names.removeAll(QStringLiteral("target.img"));
        return names;
    }

private:
    QTemporaryDir m_dir;
    QString m_command;
};

// The program's environment for a command: no window system, UTF-8 names,
// and a sanitized program that accepts a preloaded library before its runtime.
QProcessEnvironment commandEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS"))
                           + QStringLiteral(":verify_asan_link_order=0"));
    return environment;
}

Run run(const Folder &folder, const QString &call, int at, bool named, const QString &countFile,
        const QString &always = {})
{
    QProcessEnvironment environment = commandEnvironment();
    environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ORBEK_FAULT_LIBRARY));
    environment.insert(QStringLiteral("FAULT_DIR"), folder.path() + u'/');
    environment.insert(QStringLiteral("FAULT_CALL"), call);
    environment.insert(QStringLiteral("FAULT_AT"), QString::number(at));
    environment.insert(QStringLiteral("FAULT_COUNT"), countFile);
    if (named)
        environment.insert(QStringLiteral("FAULT_NO_TMPFILE"), QStringLiteral("1"));
    if (!always.isEmpty())
        environment.insert(QStringLiteral("FAULT_ALWAYS"), always);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORBEK_PROGRAM), folder.arguments());
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitCode();
    result.err = QString::fromUtf8(process.readAllStandardError());
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

// Runs script with sh, the program as "$P", in folder; names of bytes are
// made in the script itself (printf), as a user's shell makes them.
Run shell(const QString &script, const QString &folder, const QStringList &environmentAdded = {})
{
    QProcessEnvironment environment = commandEnvironment();
    environment.insert(QStringLiteral("P"), QStringLiteral(ORBEK_PROGRAM));
    for (const QString &setting : environmentAdded)
        environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script});
    Run result;
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitCode();
    result.err = QString::fromUtf8(process.readAllStandardOutput());
    return result;
}

int counted(const QString &countFile)
{
    return contents(countFile).trimmed().toInt();
}

} // namespace

class TestWritingFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesAreBytes_data();
    void namesAreBytes();
    void rightsAreKept_data();
    void rightsAreKept();
    void replacesWhatMvReplaces_data();
    void replacesWhatMvReplaces();
    void fileSizeLimitIsSaid_data();
    void fileSizeLimitIsSaid();
    void killedRunsLeftoverIsMentioned();
    void everyOutcomeIsOldOrWhole_data();
    void everyOutcomeIsOldOrWhole();
};

// Each script ends by printing what the test compares: the names in the
// folder as bytes (od), the program's words.
void TestWritingFiles::namesAreBytes_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    const QString ff = QStringLiteral("\"$(printf 'a\\377.img')\"");
    const QString fffd = QStringLiteral("\"$(printf 'a\\357\\277\\275.img')\"");
    QTest::newRow("create a\\xff.img beside a\\xef\\xbf\\xbd.img: the other stays")
        << QStringLiteral("echo old > %2; $P create %1 -g 4/16/63 --force; cat %2; ls | od -An -c")
               .arg(ff, fffd)
        << QStringLiteral("„a\\xFF.img“ wurde als Rohabbild angelegt");
    QTest::newRow("the U+FFFD name is not the \\xff one")
        << QStringLiteral("echo old > %2; $P create %1 -g 4/16/63 --force; cat %2").arg(ff, fffd)
        << QStringLiteral("old");
    QTest::newRow("a source named a\\xff.img opens")
        << QStringLiteral("$P create %1 -g 4/16/63 && $P info %1").arg(ff)
        << QStringLiteral("Datei: a\\xFF.img");
    QTest::newRow("convert from and to names of bytes")
        << QStringLiteral("$P create %1 -g 4/16/63 && $P convert %1 \"$(printf 'b\\376')\" "
                          "--format raw && ls | od -An -c | tr -s ' '")
               .arg(ff)
        << QStringLiteral(" b 376 \\n");
    QTest::newRow("JSON carries the byte as \\udcff")
        << QStringLiteral("$P create %1 -g 4/16/63 --json | grep '\"path\"'").arg(ff)
        << QStringLiteral("\"path\": \"a\\udcff.img\"");
    QTest::newRow("a folder of bytes, a relative path")
        << QStringLiteral("mkdir \"$(printf 'd\\377')\" && cd \"$(printf 'd\\377')\" && "
                          "$P create x.img -g 4/16/63 && cd .. && $P info \"$(printf "
                          "'d\\377/x.img')\"")
        << QStringLiteral("Datei: d\\xFF/x.img");
}

void TestWritingFiles::namesAreBytes()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    const Run answer = shell(script, folder.path());
    shell(QStringLiteral("rm -rf -- ./*"), folder.path()); // names Qt's own removal skips
    QVERIFY2(answer.err.contains(expected), qPrintable(answer.err));
    QVERIFY2(!answer.err.contains(QChar(0xFFFD)) || script.contains(QStringLiteral("cat")),
             qPrintable(answer.err));
}

void TestWritingFiles::rightsAreKept_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    const QString make = QStringLiteral("$P create t.img -g 4/16/63 >/dev/null && ");
    for (const auto &[fs, base] : {std::pair{"tmpfs", tmpfsBase()}, {"ext4", ext4Base()}}) {
        QTest::addRow("%s: 4660 with u:nobody:rw and group::r--, replaced", fs)
            << base
            << make
                   + QStringLiteral("chmod 4660 t.img && setfacl -m u:nobody:rw,g::r-- t.img && "
                                    "getfacl -c t.img > before && $P create t.img -g 4/16/63 "
                                    "--force && getfacl -c t.img > after && cmp before after && "
                                    "echo same ACL && stat -c 'mode %a' t.img")
            << QStringList{QStringLiteral("same ACL"), QStringLiteral("mode 660"),
                           QStringLiteral("Die neue Datei hat nicht das Setuid-Bit der alten")};
        QTest::addRow("%s: an extended attribute, replaced by convert", fs)
            << base
            << make
                   + QStringLiteral(
                       "cp t.img u.img && chmod 2770 u.img && setfattr -n user.note -v "
                       "kept u.img && $P convert t.img u.img --format raw --force && "
                       "getfattr --only-values -n user.note u.img && echo && stat -c "
                       "'mode %a' u.img")
            << QStringList{QStringLiteral("\nkept\n"), QStringLiteral("mode 770"),
                           QStringLiteral("Die neue Datei hat nicht das Setgid-Bit der alten")};
        QTest::addRow("%s: capabilities are not handed on, and said", fs)
            << base
            << make
                   + QStringLiteral("setcap cap_net_raw+ep t.img && $P create t.img -g 4/16/63 "
                                    "--force && getcap t.img && echo checked")
            << QStringList{QStringLiteral("die Capabilities (security.capability)"),
                           QStringLiteral(".\nchecked")};
        QTest::addRow("%s: a new file in a folder with a default ACL gets what touch's gets", fs)
            << base
            << QStringLiteral(
                   "mkdir d && setfacl -d -m u:nobody:rw,m::rw d && $P create d/t.img -g "
                   "4/16/63 >/dev/null && touch d/peer && getfacl -c d/t.img > a && "
                   "getfacl -c d/peer > b && cmp a b && echo same ACL && cat a")
            << QStringList{QStringLiteral("same ACL"), QStringLiteral("user:nobody:rw-"),
                           QStringLiteral("mask::rw-")};
    }
}

void TestWritingFiles::rightsAreKept()
{
    QFETCH(QString, base);
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QTemporaryDir folder(base + QStringLiteral("/rights-XXXXXX"));
    const Run answer = shell(script, folder.path());
    QCOMPARE(answer.status, 0);
    for (const QString &text : expected)
        QVERIFY2(answer.err.contains(text), qPrintable(answer.err));
}

void TestWritingFiles::replacesWhatMvReplaces_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    const QString asNobody
        = QStringLiteral("setpriv --reuid=nobody --regid=nogroup --clear-groups ");
    const QString own = QStringLiteral("mkdir own && chown nobody:nogroup own && ") + asNobody
                        + QStringLiteral("$P create own/t.img -g 4/16/63 >/dev/null && chmod 0444 "
                                         "own/t.img && ");
    QTest::newRow("its own 0444 file in its own folder, --force: replaced, 0444 kept")
        << own + asNobody
               + QStringLiteral("$P create own/t.img -g 8/16/63 --force; echo status $?; stat -c "
                                "'%a %s' own/t.img")
        << QStringList{QStringLiteral("status 0"), QStringLiteral("444 4128768")};
    QTest::newRow("mv -f replaces it too")
        << own + QStringLiteral("echo x > own/x && chown nobody own/x && ") + asNobody
               + QStringLiteral("mv -f own/x own/t.img; echo status $?")
        << QStringList{QStringLiteral("status 0")};
    QTest::newRow("without --force: not replaced, write protection said")
        << own + asNobody
               + QStringLiteral("$P create own/t.img -g 8/16/63; echo status $?; stat -c '%a %s' "
                                "own/t.img")
        << QStringList{QStringLiteral("schreibgeschützt"), QStringLiteral("status 1"),
                       QStringLiteral("444 2064384")};
    QTest::newRow("a writable file in a folder it may not write: the folder is the reason")
        << QStringLiteral("mkdir locked && touch locked/t.img && chmod 666 locked/t.img && ")
               + asNobody
               + QStringLiteral("$P create locked/t.img -g 8/16/63 --force; echo status $?")
        << QStringList{QStringLiteral("In den Ordner „locked“ darf dieser Benutzer keine Datei "
                                      "schreiben"),
                       QStringLiteral("status 3")};
    QTest::newRow("modes that cannot be set (FUSE FAT: fchmod EPERM): written, said")
        << QStringLiteral("$P create t.img -g 4/16/63 >/dev/null && chmod 640 t.img && "
                          "FAULT_DIR=$PWD/ FAULT_ALWAYS=fchmod FAULT_ERRNO=1 LD_PRELOAD=%1 $P "
                          "create t.img -g 8/16/63 --force; echo status $?; stat -c '%s' t.img")
               .arg(QStringLiteral(ORBEK_FAULT_LIBRARY))
        << QStringList{QStringLiteral("status 0"), QStringLiteral("setzt keine Zugriffsrechte"),
                       QStringLiteral("4128768")};
    QTest::newRow("a file system without unnamed files and RENAME_NOREPLACE (FUSE): linked in")
        << QStringLiteral("FAULT_DIR=$PWD/ FAULT_NO_TMPFILE=1 FAULT_NO_RENAME2=1 LD_PRELOAD=%1 $P "
                          "create t.img -g 4/16/63; echo status $?; ls -A")
               .arg(QStringLiteral(ORBEK_FAULT_LIBRARY))
        << QStringList{QStringLiteral("status 0\nt.img\n")};
}

void TestWritingFiles::replacesWhatMvReplaces()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    if (::geteuid() != 0)
        QSKIP("runs the program as nobody: needs root");
    QTemporaryDir folder;
    QVERIFY(QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ExeOwner | QFileDevice::ExeOther
                                                     | QFileDevice::ReadOther));
    const Run answer = shell(script, folder.path());
    for (const QString &text : expected)
        QVERIFY2(answer.err.contains(text), qPrintable(answer.err));
}

void TestWritingFiles::fileSizeLimitIsSaid_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("convert to raw") << QStringLiteral("convert s.img big.img --format raw");
    QTest::newRow("convert to a fixed VHD")
        << QStringLiteral("convert s.img big.img --format vhd -g 4/16/63");
    QTest::newRow("write-geometry") << QStringLiteral("write-geometry s.img big.img -g 16/63");
}

// ulimit -f: the write that passes it fails (EFBIG), said, and nothing is left.
void TestWritingFiles::fileSizeLimitIsSaid()
{
    QFETCH(QString, command);
    QTemporaryDir folder;
    QVERIFY(makeSource(folder.filePath(QStringLiteral("s.img"))));
    const Run answer
        = shell(QStringLiteral("(ulimit -f 100; exec $P %1); echo status $?; ls -A").arg(command),
                folder.path());
    QVERIFY2(answer.err.contains(QStringLiteral("(ulimit -f) von "))
                 && answer.err.contains(QStringLiteral("Es blieb nichts zurück")),
             qPrintable(answer.err));
    QVERIFY2(answer.err.contains(QStringLiteral("status 3\ns.img\n")), qPrintable(answer.err));
}

// A run killed (SIGKILL) while it writes a named temporary file, as on a
// file system without unnamed ones: the next command says what it left.
void TestWritingFiles::killedRunsLeftoverIsMentioned()
{
    QTemporaryDir folder;
    QProcess child;
    child.start(QStringLiteral(IMAGE_WRITE_CHILD),
                {QStringLiteral("named"), folder.filePath(QStringLiteral("disk.img")),
                 QStringLiteral("wait")});
    QVERIFY(child.waitForReadyRead(120000));
    QCOMPARE(child.readAllStandardOutput(), QByteArray("writing\n"));
    child.kill();
    QVERIFY(child.waitForFinished(120000));
    const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(left.size(), 1);
    const Run answer
        = shell(QStringLiteral("$P create other.img -g 4/16/63; echo status $?"), folder.path());
    QVERIFY2(answer.err.contains(QStringLiteral("liegen 1 Reste")), qPrintable(answer.err));
    QVERIFY2(answer.err.contains(left.first()), qPrintable(answer.err));
    QVERIFY2(answer.err.contains(QStringLiteral("status 0")), qPrintable(answer.err));
}

void TestWritingFiles::everyOutcomeIsOldOrWhole_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("base");
    QTest::addColumn<bool>("named");

    // create-new: a name nothing had before; the old file is then none.
    for (const char *command : {"create", "create-new", "convert", "write-geometry"}) {
        for (const auto &[fs, base] : {std::pair{"tmpfs", tmpfsBase()}, {"ext4", ext4Base()}}) {
            for (const bool named : {false, true})
                QTest::addRow("%s on %s, %s temporary", command, fs, named ? "named" : "unnamed")
                    << QString::fromLatin1(command) << base << named;
        }
    }
}

void TestWritingFiles::everyOutcomeIsOldOrWhole()
{
    QFETCH(QString, command);
    QFETCH(QString, base);
    QFETCH(bool, named);
    QTemporaryDir scratch;
    const QString countFile = scratch.filePath(QStringLiteral("count"));
    const QString made = scratch.filePath(QStringLiteral("source.img"));
    QVERIFY(makeSource(made));

    // The whole new file, from a run without a fault.
    Folder reference(base, command);
    QVERIFY(reference.prepare(made));
    const Run clean = run(reference, QString(), 0, named, countFile);
    QCOMPARE(clean.status, 0);
    const QByteArray whole = contents(reference.target());
    QVERIFY(whole != Old);
    QCOMPARE(reference.others(), QStringList());

    QString table;
    // Each call failing (fchmod with EIO: not a file system without modes), and
    // two with the removal of the temporary failing too.
    const std::initializer_list<std::pair<const char *, const char *>> calls{
        {"pread", ""},  {"pwrite", ""}, {"fsync", ""},       {"close", ""},       {"rename", ""},
        {"linkat", ""}, {"fchmod", ""}, {"fsync", "unlink"}, {"rename", "unlink"}};
    for (const auto &[call, always] : calls) {
        Folder counting(base, command);
        QVERIFY(counting.prepare(made));
        QFile::remove(countFile);
        QCOMPARE(run(counting, QString::fromLatin1(call), 0, named, countFile).status, 0);
        const int calls = counted(countFile);
        std::map<QString, int> outcomes;
        for (int at = 1; at <= calls; ++at) {
            if (at > FirstCalls && at != calls)
                continue;
            Folder folder(base, command);
            QVERIFY(folder.prepare(made));
            const Run faulted = run(folder, QString::fromLatin1(call), at, named, countFile,
                                    QString::fromLatin1(always));
            const QByteArray after = contents(folder.target());
            const QString where = QStringLiteral("%1 #%2, status %3, %4 bytes of %5: %6")
                                      .arg(QLatin1String(call))
                                      .arg(at)
                                      .arg(faulted.status)
                                      .arg(after.size())
                                      .arg(whole.size())
                                      .arg(faulted.err);
            // A read that fails while planning refuses the plan (status 1), and says so.
            const bool planRefused
                = faulted.status == 1
                  && (faulted.out.contains(QStringLiteral("nicht vollständig lesen"))
                      || faulted.out.contains(QStringLiteral("Lesefehler")));
            QVERIFY2(faulted.status == 0 || faulted.status == 3 || planRefused,
                     qPrintable(where + faulted.out));
            const QByteArray old = command == u"create-new" ? "<missing>" : Old;
            QVERIFY2(after == (faulted.status == 0 ? whole : old), qPrintable(where));
            const QStringList others = folder.others();
            if (faulted.err.contains(QStringLiteral("Es blieb nichts zurück")))
                QVERIFY2(others.isEmpty(), qPrintable(where + others.join(u' ')));
            for (const QString &left : others) // what is left is named
                QVERIFY2(faulted.err.contains(QStringLiteral("Zurück blieb"))
                             && faulted.err.contains(left),
                         qPrintable(where + left));
            if (faulted.status == 0)
                QVERIFY2(faulted.err.isEmpty() && others.isEmpty(), qPrintable(where));
            const QString kept
                = command == u"create-new" ? QStringLiteral("none") : QStringLiteral("old");
            const QString outcome = faulted.status == 0 ? QStringLiteral("new")
                                    : planRefused       ? kept + QStringLiteral(", plan refused")
                                    : others.isEmpty()  ? kept
                                                        : kept + QStringLiteral(", named leftover");
            ++outcomes[outcome];
        }
        QString row = QStringLiteral("%1%2: %3 calls")
                          .arg(QLatin1String(call),
                               *always ? QStringLiteral(" (unlink failing too)") : QString())
                          .arg(calls);
        for (const auto &[outcome, runs] : outcomes)
            row += QStringLiteral(", %1 × %2").arg(runs).arg(outcome);
        table += QStringLiteral("\n  ") + row;
    }
    qInfo("%s", qPrintable(table));
}

QTEST_GUILESS_MAIN(TestWritingFiles)
#include "tst_writing_files.moc"
