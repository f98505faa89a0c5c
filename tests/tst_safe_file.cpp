// SPDX-License-Identifier: GPL-3.0-or-later
// What "Abbild anlegen" may touch: only the file asked for. On a tmpfs of its
// own (as root) and through `runuser -u nobody` (a real second user), each
// case sets up a file, writes an image over it and checks what is there
// afterwards: links followed, owner and rwx bits kept, unwritable files
// refused, nothing left behind by a killed writer.
#include "image/reports/write_report.h"
#include "image/writing/image_writer.h"
#include "image/writing/safe_file.h"
#include "image_tools.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using image::ImageFormat;
using image::WriteError;

namespace {

constexpr char Old[] = "the old image";
constexpr qint64 SmallDiskBytes = 4 * 16 * 63 * 512;

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray name(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeOld(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(Old) == qint64(sizeof Old - 1);
}

struct stat statusOf(const QString &path)
{
    struct stat status = {};
    ::stat(name(path).constData(), &status);
    return status;
}

uid_t nobodyId()
{
    const passwd *entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : uid_t(65534);
}

gid_t nogroupId()
{
    const group *entry = ::getgrnam("nogroup");
    return entry ? entry->gr_gid : gid_t(65534);
}

image::WriteRequest smallImage(const QString &path, ImageFormat format = ImageFormat::Raw)
{
    image::WriteRequest request;
    request.path = path;
    request.format = format;
    request.geometry = {4, 16, 63};
    return request;
}

// Sets the process's umask for one test, and restores it.
class Umask
{
public:
    explicit Umask(mode_t mask)
        : m_saved(::umask(mask))
    {}
    ~Umask() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

// The writer in a process of its own (tests/image_write_child.cpp).
class Child
{
public:
    explicit Child(const QStringList &arguments, bool asNobody = false)
    {
        if (asNobody) {
            m_process.start(QStringLiteral("runuser"),
                            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                        QStringLiteral("--"), QStringLiteral(IMAGE_WRITE_CHILD)}
                                + arguments);
        } else {
            m_process.start(QStringLiteral(IMAGE_WRITE_CHILD), arguments);
        }
    }
    // Waits until it says it has begun writing.
    bool writing()
    {
        while (!m_process.canReadLine()) {
            if (!m_process.waitForReadyRead(-1))
                return false;
        }
        return m_process.readLine() == "writing\n";
    }
    void kill(int signal) { ::kill(pid_t(m_process.processId()), signal); }
    // Finished of its own accord: its exit code and its last line.
    int finish(QByteArray *said = nullptr)
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished(-1);
        if (said)
            *said = m_process.readAllStandardOutput().trimmed();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    bool killedBy(int signal)
    {
        m_process.waitForFinished(-1);
        // QProcess reports a signal death as a crash; the status says which.
        return m_process.exitStatus() == QProcess::CrashExit && signal != 0;
    }

private:
    QProcess m_process;
};

QByteArray errorLine(WriteError error, int systemError)
{
    return "error " + QByteArray::number(int(error)) + " errno " + QByteArray::number(systemError);
}

} // namespace

class TestSafeFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void writesThroughLinks_data();
    void writesThroughLinks();
    void keepsOwnerAndBits_data();
    void keepsOwnerAndBits();
    void anotherUser_data();
    void anotherUser();
    void questionsSayWhatIsThere_data();
    void questionsSayWhatIsThere();
    void refusesTheImageBeingRead_data();
    void refusesTheImageBeingRead();
    void longestNames_data();
    void longestNames();
    void killedWriterLeavesNothing_data();
    void killedWriterLeavesNothing();
    void killedConversionLeavesNothing_data();
    void killedConversionLeavesNothing();
    void leftoverOfAKilledRun();
    void writeWithoutProgressFails();

private:
    QString path(const QString &file) const { return m_folder + u'/' + file; }
    bool root() const { return ::geteuid() == 0; }

    QTemporaryDir m_dir;
    QString m_folder;
    bool m_mounted = false;
};

void TestSafeFile::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(m_dir.isValid());
    // A second user must reach the folders below.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ExeOther
                                                    | QFile::ReadOther));
}

// Each test on a tmpfs of its own where the system lets us mount one.
void TestSafeFile::init()
{
    m_folder = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()));
    QVERIFY(QDir().mkpath(m_folder));
    m_mounted
        = tools::run(QStringLiteral("mount"),
                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=64m,mode=0777"), QStringLiteral("orbek-test"), m_folder})
              .ok;
    if (!m_mounted)
        qInfo("no tmpfs to mount (not root?): the cases run in %s", qPrintable(m_folder));
}

void TestSafeFile::cleanup()
{
    if (m_mounted)
        tools::run(QStringLiteral("umount"), {m_folder});
    QDir(m_folder).removeRecursively();
}

void TestSafeFile::writesThroughLinks_data()
{
    QTest::addColumn<QString>("link");    // what the link holds
    QTest::addColumn<QString>("written"); // the file that gets the image, in the folder
    QTest::addColumn<bool>("existed");

    QTest::newRow("relative link")
        << QStringLiteral("real.img") << QStringLiteral("real.img") << true;
    QTest::newRow("link into a sub-folder")
        << QStringLiteral("sub/real.img") << QStringLiteral("sub/real.img") << true;
    QTest::newRow("a chain of links")
        << QStringLiteral("second.lnk") << QStringLiteral("real.img") << true;
    QTest::newRow("dangling link")
        << QStringLiteral("sub/missing.img") << QStringLiteral("sub/missing.img") << false;
}

void TestSafeFile::writesThroughLinks()
{
    QFETCH(QString, link);
    QFETCH(QString, written);
    QFETCH(bool, existed);
    QVERIFY(QDir(m_folder).mkpath(QStringLiteral("sub")));
    if (existed)
        QVERIFY(writeOld(path(written)));
    if (link == QStringLiteral("second.lnk"))
        QVERIFY(QFile::link(QStringLiteral("real.img"), path(link)));
    const QString asked = path(QStringLiteral("disk.img"));
    QCOMPARE(::symlink(name(link).constData(), name(asked).constData()), 0);

    const image::TargetFile target = image::inspectTarget(asked);
    QCOMPARE(target.error, 0);
    QVERIFY(target.link);
    QCOMPARE(target.dangling(), !existed);
    QCOMPARE(QFileInfo(target.written).canonicalFilePath().isEmpty(), !existed);
    if (!existed) {
        const QString question = image::danglingLinkQuestion(target);
        QVERIFY2(question.contains(target.written), qPrintable(question));
    }

    const image::WriteRequest request = smallImage(asked);
    const image::WriteResult result = image::writeImage(request);
    QCOMPARE(result.error, WriteError::None);
    QVERIFY(QFileInfo(asked).isSymLink());
    QCOMPARE(QFileInfo(path(written)).size(), SmallDiskBytes);
    QVERIFY(result.throughLink);
    const QString sentence = image::writtenSentence(request, result);
    QVERIFY2(sentence.contains(asked) && sentence.contains(result.written), qPrintable(sentence));
    QVERIFY(!entries(m_folder).join(u' ').contains(QStringLiteral(".tmp")));
}

void TestSafeFile::keepsOwnerAndBits_data()
{
    QTest::addColumn<uint>("mode");   // of the old file; 0: none there
    QTest::addColumn<bool>("nobody"); // the old file belongs to nobody:nogroup
    QTest::addColumn<uint>("umask");
    QTest::addColumn<uint>("expected");

    QTest::newRow("0640 nobody:nogroup replaced by root") << 0640u << true << 022u << 0640u;
    QTest::newRow("setuid 4755: the rwx bits only") << 04755u << false << 022u << 0755u;
    QTest::newRow("setgid and sticky 3775") << 03775u << false << 022u << 0775u;
    QTest::newRow("a new file, umask 027") << 0u << false << 027u << 0640u;
    QTest::newRow("a new file, umask 002") << 0u << false << 002u << 0664u;
}

void TestSafeFile::keepsOwnerAndBits()
{
    QFETCH(uint, mode);
    QFETCH(bool, nobody);
    QFETCH(uint, umask);
    QFETCH(uint, expected);
    if (nobody && !root())
        QSKIP("only root can give a file to nobody");
    const QString file = path(QStringLiteral("disk.img"));
    if (mode != 0) {
        QVERIFY(writeOld(file));
        if (nobody)
            QCOMPARE(::chown(name(file).constData(), nobodyId(), nogroupId()), 0);
        QCOMPARE(::chmod(name(file).constData(), mode_t(mode)), 0);
    }
    const Umask mask{mode_t(umask)};
    QCOMPARE(image::newFileMode(), mode_t(0666 & ~umask));
    QCOMPARE(image::writeImage(smallImage(file)).error, WriteError::None);
    const struct stat status = statusOf(file);
    QCOMPARE(uint(status.st_mode & 07777), expected);
    QCOMPARE(status.st_uid, nobody ? nobodyId() : ::geteuid());
    QCOMPARE(status.st_gid, nobody ? nogroupId() : ::getegid());
    QCOMPARE(status.st_size, SmallDiskBytes);
}

void TestSafeFile::anotherUser_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("said");

    // The folder lets them be replaced, as mv -f does: only when agreed.
    QTest::newRow("root's 0644 file in a 0777 folder: write-protected")
        << QStringLiteral("root 0644") << 1 << errorLine(WriteError::WriteProtected, 0);
    QTest::newRow("its own 0444 file: write-protected")
        << QStringLiteral("nobody 0444") << 1 << errorLine(WriteError::WriteProtected, 0);
    QTest::newRow("root's 0666 file in a sticky folder: another owner's")
        << QStringLiteral("sticky root 0666") << 1 << errorLine(WriteError::OtherOwner, EPERM);
    QTest::newRow("a folder it may write but not read (0300): written")
        << QStringLiteral("folder 0300") << 0 << errorLine(WriteError::None, 0);
}

void TestSafeFile::anotherUser()
{
    QFETCH(QString, setup);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, said);
    if (!root())
        QSKIP("runs the writer as nobody: needs root");
    QString folder = path(QStringLiteral("f"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/disk.img");
    const QStringList words = setup.split(u' ');
    QVERIFY(writeOld(file));
    const bool byNobody
        = words.contains(QStringLiteral("nobody")) || words.contains(QStringLiteral("folder"));
    if (byNobody)
        QCOMPARE(::chown(name(file).constData(), nobodyId(), nogroupId()), 0);
    const mode_t folderMode = words.first() == QStringLiteral("sticky")   ? 01777
                              : words.first() == QStringLiteral("folder") ? 0300
                                                                          : 0777;
    if (words.first() == QStringLiteral("folder"))
        QCOMPARE(::chown(name(folder).constData(), nobodyId(), nogroupId()), 0);
    QCOMPARE(::chmod(name(folder).constData(), folderMode), 0);
    QCOMPARE(::chmod(name(file).constData(), mode_t(words.last().toUInt(nullptr, 8))), 0);
    const struct stat before = statusOf(file);

    Child child({QStringLiteral("image"), file, QStringLiteral("raw"), QStringLiteral("4"),
                 QStringLiteral("16"), QStringLiteral("63")},
                true);
    QByteArray answer;
    QCOMPARE(child.finish(&answer), exitCode);
    QCOMPARE(answer, said);
    if (said == errorLine(WriteError::OtherOwner, EPERM)) {
        image::WriteResult result;
        result.error = WriteError::OtherOwner;
        QVERIFY(image::writeErrorText(smallImage(file), result)
                    .contains(QStringLiteral("gehört einem anderen Benutzer")));
    }
    const struct stat after = statusOf(file);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, exitCode == 0 ? SmallDiskBytes : qint64(sizeof Old - 1));
    ::chmod(name(folder).constData(), 0777);
    QCOMPARE(entries(folder), QStringList{QStringLiteral("disk.img")});
}

void TestSafeFile::questionsSayWhatIsThere_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("said");

    QTest::newRow("a second hard link")
        << QStringLiteral("hard link") << QStringLiteral("noch einen weiteren Namen");
    QTest::newRow("three hard links")
        << QStringLiteral("hard links") << QStringLiteral("noch 2 weitere Namen");
    QTest::newRow("a symbolic link")
        << QStringLiteral("symbolic link") << QStringLiteral("ersetzt wird „%1“");
    QTest::newRow("write-protected, as root")
        << QStringLiteral("0444") << QStringLiteral("schreibgeschützt");
}

void TestSafeFile::questionsSayWhatIsThere()
{
    QFETCH(QString, setup);
    QFETCH(QString, said);
    const QString file = path(QStringLiteral("disk.img"));
    QVERIFY(writeOld(file));
    QString asked = file;
    if (setup.startsWith(QStringLiteral("hard link")))
        QCOMPARE(::link(name(file).constData(), name(path(QStringLiteral("other"))).constData()),
                 0);
    if (setup == QStringLiteral("hard links"))
        QCOMPARE(::link(name(file).constData(), name(path(QStringLiteral("third"))).constData()),
                 0);
    if (setup == QStringLiteral("symbolic link")) {
        asked = path(QStringLiteral("link.img"));
        QVERIFY(QFile::link(file, asked));
    }
    if (setup == QStringLiteral("0444")) {
        if (!root())
            QSKIP("a user is refused a 0444 file; only root is asked");
        QCOMPARE(::chmod(name(file).constData(), 0444), 0);
    }
    const image::TargetFile target = image::inspectTarget(asked);
    QCOMPARE(target.error, 0);
    const QString question = image::replaceQuestion(target);
    const QString expected = said.contains(u'%') ? said.arg(file) : said;
    QVERIFY2(question.contains(expected), qPrintable(question));

    if (setup == QStringLiteral("0444")) { // asked, and only written when agreed
        image::WriteRequest request = smallImage(asked);
        QCOMPARE(image::writeImage(request).error, WriteError::WriteProtected);
        QCOMPARE(tools::bytesAt(file, 0, 100), QByteArray(Old));
        request.replaceWriteProtected = true;
        QCOMPARE(image::writeImage(request).error, WriteError::None);
        QCOMPARE(statusOf(file).st_mode & 07777, mode_t(0444));
    }
}

void TestSafeFile::refusesTheImageBeingRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the same name") << QStringLiteral("same");
    QTest::newRow("through a symbolic link") << QStringLiteral("symbolic");
    QTest::newRow("through a hard link") << QStringLiteral("hard");
}

void TestSafeFile::refusesTheImageBeingRead()
{
    QFETCH(QString, how);
    const QString source = path(QStringLiteral("source.img"));
    QVERIFY(writeOld(source));
    QString target = source;
    if (how == QStringLiteral("symbolic")) {
        target = path(QStringLiteral("link.img"));
        QVERIFY(QFile::link(source, target));
    } else if (how == QStringLiteral("hard")) {
        target = path(QStringLiteral("hard.img"));
        QCOMPARE(::link(name(source).constData(), name(target).constData()), 0);
    }
    image::WriteRequest request = smallImage(target);
    request.source = source;
    const image::WriteResult result = image::writeImage(request);
    QCOMPARE(result.error, WriteError::IsSource);
    QCOMPARE(tools::bytesAt(source, 0, 100), QByteArray(Old));
    QVERIFY(image::writeErrorText(request, result).contains(QStringLiteral("gelesen")));
}

void TestSafeFile::longestNames_data()
{
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<bool>("existed");
    QTest::newRow("raw, new") << ImageFormat::Raw << false;
    QTest::newRow("raw, replaced") << ImageFormat::Raw << true;
    QTest::newRow("fixed VHD, replaced") << ImageFormat::VhdFixed << true;
}

void TestSafeFile::longestNames()
{
    QFETCH(ImageFormat, format);
    QFETCH(bool, existed);
    const QString longName = QString(246, u'n') + QStringLiteral(".img"); // 250 bytes
    const QString file = path(longName);
    if (existed)
        QVERIFY(writeOld(file));
    QCOMPARE(image::writeImage(smallImage(file, format)).error, WriteError::None);
    QCOMPARE(entries(m_folder), QStringList{longName});
    QVERIFY(QFileInfo(file).size() >= SmallDiskBytes);
}

void TestSafeFile::killedWriterLeavesNothing_data()
{
    QTest::addColumn<QString>("kind"); // image: a fixed VHD, unnamed; named: a temporary name
    QTest::addColumn<int>("signal");

    QTest::newRow("fixed VHD, SIGKILL") << QStringLiteral("image") << int(SIGKILL);
    QTest::newRow("fixed VHD, SIGTERM") << QStringLiteral("image") << int(SIGTERM);
    QTest::newRow("named temporary file, SIGTERM") << QStringLiteral("named") << int(SIGTERM);
    QTest::newRow("named temporary file, SIGINT") << QStringLiteral("named") << int(SIGINT);
    QTest::newRow("named temporary file, SIGHUP") << QStringLiteral("named") << int(SIGHUP);
}

void TestSafeFile::killedWriterLeavesNothing()
{
    QFETCH(QString, kind);
    QFETCH(int, signal);
    const QString file = path(QStringLiteral("disk.vhd"));
    QVERIFY(writeOld(file));
    const QStringList arguments
        = kind == QStringLiteral("image")
              ? QStringList{QStringLiteral("image"), file,
                            QStringLiteral("fixed"), QStringLiteral("20"),
                            QStringLiteral("16"),    QStringLiteral("63"),
                            QStringLiteral("fill"),  QStringLiteral("wait")}
              : QStringList{QStringLiteral("named"), file, QStringLiteral("wait")};
    Child child(arguments);
    QVERIFY(child.writing());
    if (kind == QStringLiteral("named")) { // a living writer's file is no leftover
        QCOMPARE(entries(m_folder).size(), 2);
        QVERIFY(image::leftoverFiles(m_folder).isEmpty());
    }
    child.kill(signal);
    QVERIFY(child.killedBy(signal));
    QCOMPARE(entries(m_folder), QStringList{QStringLiteral("disk.vhd")});
    QCOMPARE(tools::bytesAt(file, 0, 100), QByteArray(Old));
}

void TestSafeFile::killedConversionLeavesNothing_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("raw") << QStringLiteral("raw");
    QTest::newRow("fixed VHD") << QStringLiteral("fixed");
    QTest::newRow("dynamic VHD") << QStringLiteral("dynamic");
}

// "Abbild umwandeln" killed while it copies: the old file stays as it was,
// the image read too, and nothing else is left.
void TestSafeFile::killedConversionLeavesNothing()
{
    QFETCH(QString, format);
    const QString source = path(QStringLiteral("source.img"));
    const QString file = path(QStringLiteral("copy.img"));
    QVERIFY(tools::makeSparse(source, 16 << 20));
    QVERIFY(tools::patch(source, 0, QByteArray(8 << 20, 'x')));
    QVERIFY(writeOld(file));
    Child child({QStringLiteral("convert"), source, file, format, QStringLiteral("wait")});
    QVERIFY(child.writing());
    child.kill(SIGKILL);
    QVERIFY(child.killedBy(SIGKILL));
    QCOMPARE(entries(m_folder),
             (QStringList{QStringLiteral("copy.img"), QStringLiteral("source.img")}));
    QCOMPARE(tools::bytesAt(file, 0, 100), QByteArray(Old));
    QCOMPARE(QFileInfo(source).size(), 16 << 20);
}

// Only SIGKILL cannot be caught: a named temporary file stays, and the next
// run finds it, knows it is its own and removes it.
void TestSafeFile::leftoverOfAKilledRun()
{
    const QString file = path(QStringLiteral("disk.img"));
    QVERIFY(writeOld(file));
    QVERIFY(writeOld(path(QStringLiteral(".someone-else.tmp"))));
    Child child({QStringLiteral("named"), file, QStringLiteral("wait")});
    QVERIFY(child.writing());
    child.kill(SIGKILL);
    QVERIFY(child.killedBy(SIGKILL));

    const QStringList leftovers = image::leftoverFiles(m_folder);
    QCOMPARE(leftovers.size(), 1);
    QVERIFY(QFileInfo(leftovers.front()).fileName().startsWith(u'.'));
    const QString question = image::leftoverQuestion(m_folder, leftovers);
    QVERIFY2(question.contains(leftovers.front()), qPrintable(question));
    QVERIFY(image::removeLeftover(leftovers.front()));
    QCOMPARE(entries(m_folder),
             (QStringList{QStringLiteral(".someone-else.tmp"), QStringLiteral("disk.img")}));
    QCOMPARE(tools::bytesAt(file, 0, 100), QByteArray(Old));
}

// A pwrite() that returns 0 writes nothing and says no error: the writer
// stops with EIO instead of trying for ever.
void TestSafeFile::writeWithoutProgressFails()
{
    const QString file = path(QStringLiteral("disk.img"));
    QVERIFY(writeOld(file));
    Child child({QStringLiteral("image"), file, QStringLiteral("raw"), QStringLiteral("4"),
                 QStringLiteral("16"), QStringLiteral("63"), QStringLiteral("fill"),
                 QStringLiteral("stuck")});
    QByteArray answer;
    QCOMPARE(child.finish(&answer), 1);
    QCOMPARE(answer, errorLine(WriteError::Failed, EIO));
    QCOMPARE(entries(m_folder), QStringList{QStringLiteral("disk.img")});
    QCOMPARE(tools::bytesAt(file, 0, 100), QByteArray(Old));
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safe_file.moc"
