// SPDX-License-Identifier: GPL-3.0-or-later
// The system calls of reading and writing images, on each system the program
// is built for (Linux, and Windows under Wine): what a SafeFile writes reads
// back, a discarded or killed writer leaves nothing but what was there, holes
// are found around the data, and the images written read back as written.
#include "image/byte_source.h"
#include "image/inspection.h"
#include "image/platform/platform.h"
#include "image/reports/image_report.h"
#include "image/writing/image_writer.h"
#include "image/writing/safe_file.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Given as the first argument, this makes the test program act as the writer that
// killedWriterLeavesWhatWasThere() kills. The test and main() must use the same word.
constexpr char ChildMode[] = "write-and-wait";

// The span only points into the array, which has to live as long as the span is used. A literal
// passed inside a call is fine, because the temporary array lasts until the end of that full
// expression.
std::span<const std::uint8_t> bytesOf(const QByteArray &text)
{
    return {reinterpret_cast<const std::uint8_t *>(text.constData()), std::size_t(text.size())};
}

// The child: a SafeFile for path, written, and left open until stdin closes
// (or the test kills it).
int writeAndWait(const QString &path)
{
    image::SafeFile file(image::inspectTarget(path));
    if (!file.open() || image::platform::writeAt(file.file(), 0, bytesOf("half a file")) != 0)
        return 1;
    // The parent waits for this line before it kills. Output to a pipe is buffered, so without the
    // flush the line would stay here while both processes wait for each other.
    std::printf("writing\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    // Reached only when stdin closes; a killed child never commits.
    return file.commit() ? 0 : 1;
}

// An empty result stands for a file that cannot be opened as well as for a failed read, so callers
// compare with text that is not empty.
QByteArray readAll(const QString &path)
{
    const auto opened = image::FileSource::open(path);
    if (!opened.source)
        return {};
    QByteArray bytes(qsizetype(opened.source->size()), '\0');
    std::span<std::uint8_t> into(reinterpret_cast<std::uint8_t *>(bytes.data()),
                                 std::size_t(bytes.size()));
    if (opened.source->read(0, into) != image::ReadStatus::Ok)
        return {};
    return bytes;
}

// Hidden and system files are listed too, since a temporary file left behind could be either. The
// order by name lets callers compare whole lists.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

} // namespace

class TestPlatform : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void writtenFileReadsBack_data();
    void writtenFileReadsBack();
    void discardLeavesWhatWasThere();
    void killedWriterLeavesWhatWasThere();
    void openingSaysWhatIsThere();
    void aRefusedDriveSaysWhy();
    void holesAroundTheData();
    void sameFile();
    void imagesReadBack_data();
    void imagesReadBack();
    void peerImagesRead_data();
    void peerImagesRead();
    void namesKeepTheirBytes_data();
    void namesKeepTheirBytes();

private:
    // Assigning a new folder deletes the one before it together with its files, so nothing is
    // carried over from test to test.
    std::unique_ptr<QTemporaryDir> m_folder;
    // Only a path: init() does not create the file, and tests that need an old one write it first.
    QString m_target;
};

void TestPlatform::namesKeepTheirBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ASCII") << QByteArray("disk.img") << QStringLiteral("disk.img");
    QTest::newRow("UTF-8") << QByteArray("pl\xc3\xa4tte.img") << QStringLiteral("plätte.img");
    QTest::newRow("U+FFFD itself") << QByteArray("a\xef\xbf\xbd") << QStringLiteral("a\uFFFD");
    QTest::newRow("a lone 0xFF") << QByteArray("a\xff.img") << QStringLiteral("a\\xFF.img");
    QTest::newRow("a surrogate in UTF-8 form (CESU)")
        << QByteArray("\xed\xb3\xbf") << QStringLiteral("\\xED\\xB3\\xBF");
    QTest::newRow("an overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
    QTest::newRow("a cut sequence at the end")
        << QByteArray("x\xe2\x82") << QStringLiteral("x\\xE2\\x82");
    QTest::newRow("four bytes") << QByteArray("\xf0\x9f\x92\xbe") << QStringLiteral("\U0001F4BE");
    QTest::newRow("beyond U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
}

// On Linux a name is bytes: every byte string comes back as it was, and what
// is no UTF-8 is shown escaped, never replaced.
void TestPlatform::namesKeepTheirBytes()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are wide characters");
#else
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = image::platform::nameFromSystem(bytes);
    QCOMPARE(image::platform::nameForSystem(name), bytes);
    QCOMPARE(image::platform::shownName(name), shown);
    QCOMPARE(name == QString::fromUtf8(bytes), !shown.contains(u'\\'));
#endif
}

// Qt Test calls this before every test function and again before every data row.
void TestPlatform::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    m_target = m_folder->filePath(QStringLiteral("disk.img"));
}

void TestPlatform::writtenFileReadsBack_data()
{
    QTest::addColumn<bool>("replacing");
    QTest::newRow("new file") << false;
    QTest::newRow("over an old file") << true;
}

void TestPlatform::writtenFileReadsBack()
{
    QFETCH(bool, replacing);
    // The old text has 37 bytes and the new one 12, so a tail of old bytes would show if the file
    // were overwritten without being cut.
    if (replacing)
        QVERIFY(writeFile(m_target, "the old file, longer than the new one"));
    image::SafeFile file(image::inspectTarget(m_target));
    QVERIFY(file.open());
    QCOMPARE(image::platform::writeAt(file.file(), 0, bytesOf("the new")), 0);
    // Offset 7 is the length of "the new", so the second write joins the first without a gap.
    // writeAt() gives 0 for success.
    QCOMPARE(image::platform::writeAt(file.file(), 7, bytesOf(" file")), 0);
    QVERIFY(file.commit());
    QCOMPARE(readAll(m_target), QByteArray("the new file"));
    QCOMPARE(filesIn(m_folder->path()), QStringList{QStringLiteral("disk.img")});
}

void TestPlatform::discardLeavesWhatWasThere()
{
    QVERIFY(writeFile(m_target, "the old file"));
    {
        // The block ends before the checks, so they also cover what the destructor does after
        // discard().
        image::SafeFile file(image::inspectTarget(m_target));
        QVERIFY(file.open());
        QCOMPARE(image::platform::writeAt(file.file(), 0, bytesOf("half a file")), 0);
        file.discard();
    }
    QCOMPARE(readAll(m_target), QByteArray("the old file"));
    QCOMPARE(filesIn(m_folder->path()), QStringList{QStringLiteral("disk.img")});
}

// Killed, not ended: no handler of the program runs, only the system's care.
void TestPlatform::killedWriterLeavesWhatWasThere()
{
    QVERIFY(writeFile(m_target, "the old file"));
    QProcess child;
    // The child is this same program; main() sees the mode word and calls writeAndWait() instead
    // of the tests.
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(ChildMode), m_target});
    QVERIFY(child.waitForStarted());
    // Waits without a time limit for a whole line. If the child ends first, the wait fails and its
    // error output is shown.
    while (!child.canReadLine())
        QVERIFY2(child.waitForReadyRead(-1), child.readAllStandardError().constData());
    QCOMPARE(child.readLine().trimmed(), QByteArray("writing"));
    child.kill();
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(readAll(m_target), QByteArray("the old file"));
    // Tried repeatedly for a while, because the folder may still change shortly after the child is
    // reported as finished.
    QTRY_COMPARE(filesIn(m_folder->path()), QStringList{QStringLiteral("disk.img")});
    QVERIFY(image::leftoverFiles(m_folder->path()).isEmpty());
}

void TestPlatform::openingSaysWhatIsThere()
{
    // The steps build on each other: nothing is there yet, then an empty file, then a file of one
    // byte. Each state must give its own answer.
    QCOMPARE(image::FileSource::open(m_target).error, image::OpenError::NotFound);
    QCOMPARE(image::FileSource::open(m_folder->path()).error, image::OpenError::IsDirectory);
    QVERIFY(writeFile(m_target, {}));
    QCOMPARE(image::FileSource::open(m_target).error, image::OpenError::Empty);
    QVERIFY(writeFile(m_target, "x"));
    const auto opened = image::FileSource::open(m_target);
    QVERIFY(opened.source);
    QCOMPARE(opened.source->kind(), image::FileKind::RegularFile);
    QCOMPARE(opened.source->size(), 1u);
    // Two bytes are asked of a file that has one. That is PastEnd, not a short read reported as
    // Ok.
    std::array<std::uint8_t, 2> two{};
    QCOMPARE(opened.source->read(0, two), image::ReadStatus::PastEnd);
}

// Reading a drive takes rights a file does not: the message says which.
void TestPlatform::aRefusedDriveSaysWhy()
{
#ifdef Q_OS_WIN
    const QString drive = QStringLiteral("\\\\.\\PhysicalDrive0");
#else
    const QString drive = QStringLiteral("/dev/sda");
#endif
    QVERIFY(image::platform::isDrive(drive));
    QVERIFY(!image::platform::isDrive(m_target));
    // The error is handed in, so the text can be checked on a machine that has no such drive or
    // would allow reading it.
    const QString text = image::openErrorText(drive, image::OpenError::NotPermitted, EACCES);
    QVERIFY2(text.contains(QStringLiteral("als Administrator")), qPrintable(text));
    QVERIFY(!image::openErrorText(m_target, image::OpenError::NotPermitted, EACCES)
                 .contains(QStringLiteral("Administrator")));
}

// A system may count more as data than was written, never less.
void TestPlatform::holesAroundTheData()
{
    // The file has 8388608 bytes, with 4096 bytes of data from 3145728 to 3149824 and holes before
    // and after.
    constexpr qint64 Size = 8 << 20;
    constexpr qint64 DataAt = 3 << 20;
    {
        // The block closes the file, so that everything is written out before it is opened for
        // reading.
        QFile file(m_target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(Size));
        QVERIFY(file.seek(DataAt));
        QVERIFY(file.write(QByteArray(4096, 'd')) == 4096);
    }
    const auto opened = image::FileSource::open(m_target);
    QVERIFY(opened.source);
    const image::FileSource &source = *opened.source;
    const std::uint64_t data = source.nextData(0);
    QVERIFY(data <= std::uint64_t(DataAt));
    std::uint64_t at = data;
    // Steps over data ranges that end before the written block. If the system reports 0 to 4096 as
    // data, the search goes on from 4096; if it knows no holes at all, the first range reaches to
    // the end of the file and the loop does not run.
    while (source.nextHole(at) <= std::uint64_t(DataAt))
        at = source.nextData(source.nextHole(at));
    QVERIFY(at <= std::uint64_t(DataAt));
    // The range that holds the block must hold all of it, up to 3149824.
    QVERIFY(source.nextHole(at) >= std::uint64_t(DataAt + 4096));
    // At the end of the file there is no more data, and the answer is the size itself.
    QCOMPARE(source.nextData(Size), std::uint64_t(Size));
}

void TestPlatform::sameFile()
{
    QVERIFY(writeFile(m_target, "x"));
    const QString other = m_folder->filePath(QStringLiteral("other.img"));
    // Both files have the same content, so only their identity can tell them apart.
    QVERIFY(writeFile(other, "x"));
    const auto opened = image::FileSource::open(m_target);
    QVERIFY(opened.source);
    QVERIFY(image::platform::sameFile(m_target, opened.source->file()));
    QVERIFY(!image::platform::sameFile(other, opened.source->file()));
    QVERIFY(image::inspectTarget(m_target).sameFileAs(m_target));
    QVERIFY(!image::inspectTarget(m_target).sameFileAs(other));
}

void TestPlatform::imagesReadBack_data()
{
    QTest::addColumn<image::ImageFormat>("format");
    QTest::addColumn<image::Format>("read");
    QTest::newRow("raw") << image::ImageFormat::Raw << image::Format::Raw;
    QTest::newRow("VHD fixed") << image::ImageFormat::VhdFixed << image::Format::VhdFixed;
    QTest::newRow("VHD dynamic") << image::ImageFormat::VhdDynamic << image::Format::VhdDynamic;
}

void TestPlatform::imagesReadBack()
{
    QFETCH(image::ImageFormat, format);
    QFETCH(image::Format, read);
    image::WriteRequest request;
    request.path = m_target;
    request.format = format;
    request.geometry = {20, 16, 63};
    const image::WriteResult written = image::writeImage(request);
    QCOMPARE(int(written.error), int(image::WriteError::None));
    // The expected size is the one the writer reports: a dynamic VHD does not have to be as large
    // as its disk.
    QCOMPARE(QFileInfo(m_target).size(), qint64(written.fileBytes));
    const image::FileInspection inspected = image::inspectFile(m_target);
    QVERIFY(inspected.inspection);
    QCOMPARE(int(inspected.inspection->format), int(read));
    // 20 * 16 * 63 sectors of 512 bytes are 10321920 bytes, the same for all three formats.
    QCOMPARE(inspected.inspection->diskBytes, std::uint64_t(20 * 16 * 63 * 512));
    if (format != image::ImageFormat::Raw) {
        QVERIFY(inspected.inspection->vhdFooter);
        QCOMPARE(inspected.inspection->vhdFooter->geometry.cylinders, 20u);
    }
    QCOMPARE(filesIn(m_folder->path()), QStringList{QStringLiteral("disk.img")});
}

// The images tests/peer_images.sh made with sfdisk, qemu-img and chdman on
// Linux, in the folder ORBEK_PEER_IMAGES names: one disk with its table.
void TestPlatform::peerImagesRead_data()
{
    const QString folder = qEnvironmentVariable("ORBEK_PEER_IMAGES");
    // A skip in the data function skips the whole test, so an ordinary run without the folder does
    // not fail.
    if (folder.isEmpty())
        QSKIP("no peer images handed over: windows.sh makes them on Linux for the Windows build");
    QFile manifest(QDir(folder).filePath(QStringLiteral("manifest.txt")));
    QVERIFY(manifest.open(QIODevice::ReadOnly | QIODevice::Text));
    QTest::addColumn<QString>("path");
    QTest::addColumn<quint64>("diskBytes");
    // Each line holds a file name, a tab and the size of the disk in bytes. Other lines are passed
    // over, such as the empty piece after the last line break.
    for (const QByteArray &line : manifest.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() == 2)
            QTest::newRow(fields[0].constData())
                << QDir(folder).filePath(QString::fromUtf8(fields[0])) << fields[1].toULongLong();
    }
}

void TestPlatform::peerImagesRead()
{
    QFETCH(QString, path);
    QFETCH(quint64, diskBytes);
    const image::FileInspection read = image::inspectFile(path);
    QVERIFY(read.inspection);
    QCOMPARE(read.inspection->diskBytes, diskBytes);
    QVERIFY(read.inspection->partitionTable);
}

int main(int argc, char *argv[])
{
    // Must come before qExec(), which would take the mode word for the name of a test function.
    if (argc == 3 && std::strcmp(argv[1], ChildMode) == 0)
        return writeAndWait(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestPlatform test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform.moc"
