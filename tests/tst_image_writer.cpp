// SPDX-License-Identifier: GPL-3.0-or-later
// Writing images of a geometry: qemu-img and the image reader read back the
// size and geometry written; a failure or a cancel leaves the old file and no
// half file.
#include "calc/numbers.h"
#include "image/inspection.h"
#include "image/reports/image_report.h"
#include "image/reports/report_text.h"
#include "image/reports/write_report.h"
#include "image/writing/image_writer.h"
#include "image_tools.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <optional>

#include <sys/resource.h>
#include <sys/stat.h>

using image::ImageFormat;
using image::WriteError;

Q_DECLARE_METATYPE(ImageFormat)

namespace {

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

calc::WholeGeometry geometry(std::uint32_t c, std::uint32_t h, std::uint32_t s)
{
    return {c, h, s};
}

// Lowers the process's file size limit for one test, and restores it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        struct rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_saved); }

private:
    struct rlimit m_saved = {};
};

// A small tmpfs over a folder for one test, where the system allows mounting.
class TmpfsMount
{
public:
    TmpfsMount(const QString &folder, const QString &options)
        : m_folder(folder)
    {
        m_mounted = tools::run(QStringLiteral("mount"),
                               {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                options, QStringLiteral("orbek-test"), folder})
                        .ok;
    }
    ~TmpfsMount()
    {
        if (m_mounted)
            tools::run(QStringLiteral("umount"), {m_folder});
    }
    bool mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace

class TestImageWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void written_data();
    void written();
    void writtenSentenceInGerman();
    void freshUniqueIds();
    void derivedGeometryNeedsConsent();
    void failures_data();
    void failures();
    void restrictedFileSystems_data();
    void restrictedFileSystems();
    void cancelLeavesOldFile();
    void filledWithProgress();
    void sizesAtTheEdges_data();
    void sizesAtTheEdges();
    void sparseIsSaid_data();
    void sparseIsSaid();
    void systemAnswersInGerman_data();
    void systemAnswersInGerman();

private:
    QString path(const QString &name) const { return m_folder + u'/' + name; }

    QTemporaryDir m_dir;
    QString m_folder;
};

void TestImageWriter::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QVERIFY(m_dir.isValid());
}

void TestImageWriter::init()
{
    m_folder = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction())
                              + QString::fromLatin1(QTest::currentDataTag()).replace(u'/', u'-'));
    QVERIFY(QDir().mkpath(m_folder));
}

void TestImageWriter::written_data()
{
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<calc::WholeGeometry>("geometry");
    QTest::addColumn<calc::WholeGeometry>("footer");

    const calc::WholeGeometry none;
    const auto classic = geometry(1024, 16, 63);
    QTest::newRow("raw 1024/16/63") << ImageFormat::Raw << classic << none;
    QTest::newRow("raw 1/1/1") << ImageFormat::Raw << geometry(1, 1, 1) << none;
    QTest::newRow("VHD fixed 1024/16/63") << ImageFormat::VhdFixed << classic << classic;
    QTest::newRow("VHD dynamic 1024/16/63") << ImageFormat::VhdDynamic << classic << classic;
    QTest::newRow("VHD dynamic 17/4/17, a part block")
        << ImageFormat::VhdDynamic << geometry(17, 4, 17) << geometry(17, 4, 17);
    QTest::newRow("VHD dynamic 65535/255/255, the largest footer geometry")
        << ImageFormat::VhdDynamic << geometry(65535, 255, 255) << geometry(65535, 255, 255);
    QTest::newRow("VHD fixed 70000/16/63, the footer geometry derived")
        << ImageFormat::VhdFixed << geometry(70000, 16, 63)
        << calc::vhdGeometry(70000ULL * 16 * 63);
}

void TestImageWriter::written()
{
    QFETCH(ImageFormat, format);
    QFETCH(calc::WholeGeometry, geometry);
    QFETCH(calc::WholeGeometry, footer);

    const QString file = path(format == ImageFormat::Raw ? QStringLiteral("disk.img")
                                                         : QStringLiteral("disk.vhd"));
    const image::WriteRequest request{file, format, geometry, true};
    const image::WriteResult result = image::writeImage(request);
    QCOMPARE(result.error, WriteError::None);
    const std::uint64_t bytes = geometry.sectorCount() * 512;
    QCOMPARE(result.diskBytes, bytes);
    QCOMPARE(std::uint64_t(QFileInfo(file).size()), result.fileBytes);
    QVERIFY(result.sparse);
    QCOMPARE(folderEntries(m_folder), QStringList{QFileInfo(file).fileName()});

    const QString qemuFormat
        = format == ImageFormat::Raw ? QStringLiteral("raw") : QStringLiteral("vpc");
    // qemu goes by the footer's geometry, as Virtual PC does.
    const std::uint64_t footerBytes
        = format == ImageFormat::Raw ? bytes : footer.sectorCount() * 512;
    QCOMPARE(tools::qemuVirtualSize(file, qemuFormat), qint64(footerBytes));

    const image::Inspection inspection = *image::inspectFile(file).inspection;
    QCOMPARE(inspection.diskBytes, bytes);
    QStringList findings;
    for (const image::Finding &finding : inspection.findings)
        findings << image::findingSentence(finding, inspection);
    QCOMPARE(findings.size(), footerBytes == bytes ? 0 : 1);
    if (footerBytes != bytes)
        QCOMPARE(inspection.findings.front().kind, image::FindingKind::VhdGeometryBytes);
    if (format != ImageFormat::Raw) {
        QCOMPARE(result.footerGeometry, footer);
        QCOMPARE(inspection.vhdFooter->geometry, footer);
        QCOMPARE(inspection.vhdFooter->originalSize, bytes);
    }
    const QString sentence = image::writtenSentence(request, result);
    QVERIFY2(sentence.contains(file) && sentence.contains(image::geometryText(geometry)),
             qPrintable(sentence));
}

void TestImageWriter::writtenSentenceInGerman()
{
    const image::WriteRequest request{path(QStringLiteral("disk.vhd")), ImageFormat::VhdDynamic,
                                      geometry(1024, 16, 63)};
    const image::WriteResult result = image::writeImage(request);
    QCOMPARE(result.error, WriteError::None);
    QCOMPARE(
        image::writtenSentence(request, result, QLocale(QLocale::German, QLocale::Germany)),
        QStringLiteral("„%1“ wurde als dynamische VHD angelegt: eine Platte von 528.482.304 Byte, "
                       "Geometrie 1024/16/63; die Datei ist 3.072 Byte groß. Die Datei "
                       "belegt jetzt %2 Byte; den Rest belegt sie erst, wenn auf die Platte "
                       "geschrieben wird.")
            .arg(request.path, calc::wholeNumberToGroupedText(result.allocatedBytes)));
}

void TestImageWriter::freshUniqueIds()
{
    QByteArray ids[2];
    for (QByteArray &id : ids) {
        const QString file = path(QStringLiteral("id.vhd"));
        QCOMPARE(image::writeImage({file, ImageFormat::VhdFixed, geometry(20, 16, 63)}).error,
                 WriteError::None);
        id = tools::bytesAt(file, QFileInfo(file).size() - 512 + 68, 16);
    }
    QCOMPARE(ids[0].size(), 16);
    QVERIFY(ids[0] != ids[1]);
}

void TestImageWriter::derivedGeometryNeedsConsent()
{
    const auto large = geometry(70000, 16, 63);
    QVERIFY(!image::fitsVhdFooter(large));
    QCOMPARE(image::vhdFooterGeometry(large), calc::vhdGeometry(70000ULL * 16 * 63));

    const image::WriteRequest request{path(QStringLiteral("large.vhd")), ImageFormat::VhdDynamic,
                                      large};
    const image::WriteResult result = image::writeImage(request);
    QCOMPARE(result.error, WriteError::NeedsDerivedGeometry);
    QVERIFY(folderEntries(m_folder).isEmpty());
    QCOMPARE(image::writeErrorText(request, result),
             QStringLiteral("Die Geometrie 70000/16/63 passt nicht in die Fußzeile einer VHD "
                            "(höchstens 65535 Zylinder, 255 Köpfe und 255 Sektoren je Spur). Soll "
                            "die Fußzeile stattdessen die aus der Größe abgeleitete Geometrie "
                            "17294/16/255 tragen? Wer nach der Geometrie geht, sieht dann "
                            "36.126.474.240 statt 36.126.720.000 Byte."));
}

void TestImageWriter::failures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<calc::WholeGeometry>("geometry");
    QTest::addColumn<qint64>("fileSizeLimit");
    QTest::addColumn<WriteError>("error");

    const auto small = geometry(10, 16, 63);
    QTest::newRow("a directory") << QStringLiteral("folder") << ImageFormat::Raw << small
                                 << qint64(0) << WriteError::IsDirectory;
    QTest::newRow("in a missing folder") << QStringLiteral("missing/disk.img") << ImageFormat::Raw
                                         << small << qint64(0) << WriteError::FolderMissing;
    QTest::newRow("a device") << QStringLiteral("/dev/null") << ImageFormat::VhdFixed << small
                              << qint64(0) << WriteError::IsDevice;
    QTest::newRow("zero heads") << QStringLiteral("disk.img") << ImageFormat::Raw
                                << geometry(10, 0, 63) << qint64(0) << WriteError::GeometryInvalid;
    QTest::newRow("a VHD above 2040 GiB")
        << QStringLiteral("disk.vhd") << ImageFormat::VhdDynamic << geometry(300000, 255, 63)
        << qint64(0) << WriteError::VhdTooLarge;
    QTest::newRow("above the file size limit")
        << QStringLiteral("disk.img") << ImageFormat::Raw << small << qint64(1 << 20)
        << WriteError::FileSizeLimit;
    QTest::newRow("above what 64 bits count")
        << QStringLiteral("disk.img") << ImageFormat::Raw << geometry(0xFFFFFFFF, 0xFFFF, 0xFFFF)
        << qint64(0) << WriteError::FileSystemLimit;
}

void TestImageWriter::failures()
{
    QFETCH(QString, name);
    QFETCH(ImageFormat, format);
    QFETCH(calc::WholeGeometry, geometry);
    QFETCH(qint64, fileSizeLimit);
    QFETCH(WriteError, error);

    QVERIFY(QDir(m_folder).mkpath(QStringLiteral("folder")));
    const QStringList before = folderEntries(m_folder);
    const QString file = name.startsWith(u'/') ? name : path(name);

    image::WriteResult result;
    if (fileSizeLimit > 0) {
        const FileSizeLimit limit{rlim_t(fileSizeLimit)};
        result = image::writeImage({file, format, geometry, true});
    } else {
        result = image::writeImage({file, format, geometry, true});
    }
    QCOMPARE(result.error, error);
    QCOMPARE(folderEntries(m_folder), before);
    const QString text = image::writeErrorText({file, format, geometry}, result);
    QVERIFY2(!text.isEmpty(), qPrintable(text));
}

void TestImageWriter::restrictedFileSystems_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<WriteError>("error");

    QTest::newRow("read-only") << QStringLiteral("ro,size=1m") << false
                               << WriteError::ReadOnlyFileSystem;
    QTest::newRow("full") << QStringLiteral("size=1m") << true << WriteError::NoSpace;
}

void TestImageWriter::restrictedFileSystems()
{
    QFETCH(QString, options);
    QFETCH(bool, fill);
    QFETCH(WriteError, error);

    const QString folder = path(QStringLiteral("mounted"));
    QVERIFY(QDir().mkpath(folder));
    const TmpfsMount mount(folder, options);
    if (!mount.mounted())
        QSKIP("no tmpfs to be mounted here");
    image::WriteRequest request{folder + QStringLiteral("/disk.img"), ImageFormat::Raw,
                                geometry(4, 16, 63)};
    request.fill = fill;
    const image::WriteResult result = image::writeImage(request);
    QCOMPARE(result.error, error);
    QCOMPARE(folderEntries(folder), QStringList());
    QVERIFY(!image::writeErrorText(request, result).isEmpty());
}

void TestImageWriter::cancelLeavesOldFile()
{
    const QString file = path(QStringLiteral("disk.img"));
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("the old image");
    old.close();

    int calls = 0;
    image::WriteRequest request{file, ImageFormat::Raw, geometry(1024, 16, 63)};
    request.fill = true;
    const image::WriteResult result = image::writeImage(request, [&calls](auto, auto) {
        ++calls;
        return false;
    });
    QCOMPARE(result.error, WriteError::Cancelled);
    QCOMPARE(calls, 1);
    QCOMPARE(folderEntries(m_folder), QStringList{QStringLiteral("disk.img")});
    QCOMPARE(tools::bytesAt(file, 0, 100), QByteArray("the old image"));
}

void TestImageWriter::filledWithProgress()
{
    const QString file = path(QStringLiteral("disk.vhd"));
    QVERIFY(tools::makeSparse(file, 7));
    QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    std::vector<std::uint64_t> done;
    std::uint64_t total = 0;
    image::WriteRequest request{file, ImageFormat::VhdFixed, geometry(8, 16, 63)};
    request.fill = true;
    const image::WriteResult result = image::writeImage(request, [&](auto now, auto all) {
        done.push_back(now);
        total = all;
        return true;
    });
    QCOMPARE(result.error, WriteError::None);
    QVERIFY(!result.sparse);
    QCOMPARE(total, result.diskBytes);
    QVERIFY(done.size() > 1);
    QVERIFY(std::is_sorted(done.begin(), done.end()));
    QCOMPARE(done.back(), total);
    QCOMPARE(QFileInfo(file).size(), qint64(result.diskBytes + 512));
    QCOMPARE(tools::bytesAt(file, 0, qint64(result.diskBytes)),
             QByteArray(qsizetype(result.diskBytes), '\0'));
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, mode_t(0640));
    QCOMPARE(tools::qemuVirtualSize(file, QStringLiteral("vpc")), qint64(result.diskBytes));
}

void TestImageWriter::sizesAtTheEdges_data()
{
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<calc::WholeGeometry>("geometry");
    QTest::addColumn<qint64>("fileSizeLimit");
    QTest::addColumn<WriteError>("error");
    QTest::addColumn<QString>("said");

    QTest::newRow("2^63 + 2^41 bytes: the exact figure, the limit 2^63 - 1")
        << ImageFormat::Raw << geometry(4294967295, 4194305, 1) << qint64(0)
        << WriteError::FileSystemLimit
        << QStringLiteral("wäre mit 9.223.374.233.730.547.200 Byte größer, als eine Datei werden "
                          "kann (höchstens 9.223.372.036.854.775.807 Byte)");
    QTest::newRow("beyond 64 bits, exact")
        << ImageFormat::Raw << geometry(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF) << qint64(0)
        << WriteError::FileSystemLimit
        << QStringLiteral("wäre mit 40.564.819.178.969.141.957.273.701.056.000 Byte");
    QTest::newRow("a VHD too large is refused before the footer question")
        << ImageFormat::VhdFixed << geometry(200000, 255, 255) << qint64(0)
        << WriteError::VhdTooLarge << QStringLiteral("höchstens 2040 GiB");
    QTest::newRow("the file size limit, with its verb")
        << ImageFormat::Raw << geometry(1024, 16, 63) << qint64(1 << 20)
        << WriteError::FileSizeLimit
        << QStringLiteral("wäre mit 528.482.304 Byte größer als die Dateigrößengrenze");
}

void TestImageWriter::sizesAtTheEdges()
{
    QFETCH(ImageFormat, format);
    QFETCH(calc::WholeGeometry, geometry);
    QFETCH(qint64, fileSizeLimit);
    QFETCH(WriteError, error);
    QFETCH(QString, said);
    const image::WriteRequest request{path(QStringLiteral("disk")), format, geometry};
    std::optional<FileSizeLimit> limit;
    if (fileSizeLimit > 0)
        limit.emplace(rlim_t(fileSizeLimit));
    const image::WriteResult checked = image::checkImage(request);
    QCOMPARE(checked.error, error);
    const QString text = image::writeErrorText(request, checked);
    QVERIFY2(text.contains(said), qPrintable(text));
    QCOMPARE(image::writeImage(request).error, error);
    QVERIFY(folderEntries(m_folder).isEmpty());
}

void TestImageWriter::sparseIsSaid_data()
{
    QTest::addColumn<QString>("options"); // of a tmpfs; empty: the test's folder
    QTest::addColumn<ImageFormat>("format");
    QTest::addColumn<bool>("fill");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("unsaid");

    const QString taken = QStringLiteral("den Rest belegt sie erst, wenn auf die Platte "
                                         "geschrieben wird");
    const QString warning = QStringLiteral("Achtung: Auf dem Dateisystem sind nur");
    QTest::newRow("raw on a 2 MiB tmpfs: warned")
        << QStringLiteral("size=2m") << ImageFormat::Raw << false
        << QStringList{QStringLiteral("Die Datei belegt jetzt 0 Byte"), taken, warning}
        << QStringList();
    QTest::newRow("fixed VHD on a 2 MiB tmpfs: warned")
        << QStringLiteral("size=2m") << ImageFormat::VhdFixed << false
        << QStringList{taken, warning} << QStringList();
    QTest::newRow("raw with room enough: no warning")
        << QStringLiteral("size=64m") << ImageFormat::Raw << false << QStringList{taken}
        << QStringList{warning};
    QTest::newRow("zeros written: nothing to say")
        << QStringLiteral("size=64m") << ImageFormat::Raw << true << QStringList()
        << QStringList{taken, warning};
}

void TestImageWriter::sparseIsSaid()
{
    QFETCH(QString, options);
    QFETCH(ImageFormat, format);
    QFETCH(bool, fill);
    QFETCH(QStringList, said);
    QFETCH(QStringList, unsaid);
    const QString folder = path(QStringLiteral("mounted"));
    QVERIFY(QDir().mkpath(folder));
    const TmpfsMount mount(folder, options);
    if (!mount.mounted())
        QSKIP("no tmpfs to be mounted here");
    // 8.5 GB on 2 MiB; 41 MB filled on 64 MiB.
    image::WriteRequest request{folder + QStringLiteral("/disk.img"), format,
                                fill ? geometry(80, 16, 63) : geometry(16383, 16, 63)};
    if (options == QStringLiteral("size=64m") && !fill)
        request.geometry = geometry(100, 16, 63);
    request.fill = fill;
    const image::WriteResult result = image::writeImage(request);
    QCOMPARE(result.error, WriteError::None);
    QCOMPARE(result.sparse, !fill);
    const QString text = image::writtenSentence(request, result);
    for (const QString &part : said)
        QVERIFY2(text.contains(part), qPrintable(text));
    for (const QString &part : unsaid)
        QVERIFY2(!text.contains(part), qPrintable(text));
}

void TestImageWriter::systemAnswersInGerman_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("said");
    QTest::newRow("ENOSPC") << ENOSPC << QStringLiteral("nicht genug Platz");
    QTest::newRow("EACCES") << EACCES << QStringLiteral("Zugriffsrechte");
    QTest::newRow("EPERM") << EPERM << QStringLiteral("erlaubt");
    QTest::newRow("EROFS") << EROFS << QStringLiteral("nur zum Lesen");
    QTest::newRow("EFBIG") << EFBIG << QStringLiteral("wäre größer");
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << QStringLiteral("zu lang");
    QTest::newRow("EISDIR") << EISDIR << QStringLiteral("Ordner");
    QTest::newRow("ENOENT") << ENOENT << QStringLiteral("fehlt");
    QTest::newRow("ENOTDIR") << ENOTDIR << QStringLiteral("kein Ordner");
    QTest::newRow("EIO") << EIO << QStringLiteral("Ein-/Ausgabefehler");
    QTest::newRow("EDQUOT") << EDQUOT << QStringLiteral("Speicherkontingent");
    QTest::newRow("ETXTBSY") << ETXTBSY << QStringLiteral("als Programm ausgeführt");
    QTest::newRow("ELOOP") << ELOOP << QStringLiteral("Verweise");
    QTest::newRow("another: its name and number") << EXDEV << QStringLiteral("EXDEV (18)");
}

void TestImageWriter::systemAnswersInGerman()
{
    QFETCH(int, error);
    QFETCH(QString, said);
    const QString text = image::systemErrorText(error);
    QVERIFY2(text.contains(said), qPrintable(text));
    QVERIFY2(!text.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(text));
    image::WriteResult result;
    result.error = WriteError::Failed;
    result.systemError = error;
    image::WriteRequest request;
    request.path = path(QStringLiteral("disk.img"));
    QVERIFY(image::writeErrorText(request, result).contains(text));
}

QTEST_GUILESS_MAIN(TestImageWriter)
#include "tst_image_writer.moc"
