// SPDX-License-Identifier: GPL-3.0-or-later
// "Für Emulatoren" as a user meets it: F7 on the fields' geometry, the image
// opened last at the top and its format followed by every row, the chosen
// row's lines copied by "Kopieren" and Ctrl+C, a field that will not do
// explained, and the box left by Tab, Esc and "Schließen".
#include "calc/emulators.h"
#include "calc/emulators_report.h"
#include "image/inspection.h"
#include "image/reports/emulator_image_report.h"
#include "image_tools.h"
#include "ui/emulator_box/emulator_box.h"
#include "ui/image_box/image_box.h"
#include "window_fixture.h"

#include <QScreen>

#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

constexpr calc::WholeGeometry SeventeenHeads{987, 17, 63};

int rowOf(calc::Emulator emulator)
{
    const auto &all = calc::AllEmulators;
    return int(std::find(all.begin(), all.end(), emulator) - all.begin());
}

} // namespace

class TestEmulatorBox : public fixture::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { openWindow(); }
    void cleanup() { closeWindow(); }

    void menuItem();
    void opensForTheFieldsGeometry();
    void unusableFieldIsExplained_data();
    void unusableFieldIsExplained();
    void followsTheImagesFormat_data();
    void followsTheImagesFormat();
    void namesTheImageOpenedLast();
    void offeredForAWrittenImage();
    void offeredInTheImageBox();
    void copiesTheChosenRow();
    void checksInTheEmulators();
    void keyboardAlone();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void nothingCut_data();
    void nothingCut();
    void verdictsUnderTheLinesWhenNarrow_data();
    void verdictsUnderTheLinesWhenNarrow();
    void namedForScreenReaders();

private:
    // Opens the box with F7 and hands it to inspect while it is shown.
    void withBox(const std::function<void(EmulatorBox *)> &inspect)
    {
        bool seen = false;
        m_dialogs->expectDialog([&](QDialog *dialog) {
            auto *box = qobject_cast<EmulatorBox *>(dialog);
            QVERIFY2(box, qPrintable(dialog->windowTitle()));
            seen = true;
            QVERIFY(QTest::qWaitForWindowActive(box));
            inspect(box);
            if (box->isVisible())
                box->reject();
        });
        activateMain();
        QTest::keyClick(m_window.get(), Qt::Key_F7);
        QTRY_VERIFY(seen);
    }
    // Without a window manager no window becomes active again by itself
    // when a dialog closes.
    void activateMain()
    {
        m_window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), m_window.get());
    }
    // The name typed in the test's folder and Enter, as a user does (selectFile
    // leaves a focused name field alone; a typed folder opens as it is typed).
    void typeFileName(QFileDialog *files, const QString &fileName)
    {
        files->setDirectory(m_folder.path());
        auto *name = files->findChild<QLineEdit *>(u"fileNameEdit"_s);
        QVERIFY(name);
        name->setFocus();
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(name, fileName);
        QTest::keyClick(name, Qt::Key_Return);
    }
    static QString cell(const EmulatorBox *box, calc::Emulator emulator, int column)
    {
        // As a screen reader reads it: the lines without the marks that guide their wrapping.
        const QTableWidgetItem *item
            = fixture::child<QTableWidget>(*box, "table")->item(rowOf(emulator), column);
        const QVariant read = item->data(Qt::AccessibleTextRole);
        return read.isValid() ? read.toString() : item->text();
    }
    QTemporaryDir m_folder;
};

void TestEmulatorBox::menuItem()
{
    QStringList items;
    for (const QAction *action : child<QMenu>("M_Datei")->actions())
        items << action->text() + u'|' + action->shortcut().toString();
    QVERIFY(items.contains(u"Für E&mulatoren...|F7"_s));
    // No two items of the menu share an access key.
    QSet<QChar> keys;
    for (const QString &item : std::as_const(items)) {
        const qsizetype at = item.indexOf(u'&');
        if (at >= 0) {
            const QChar key = item.at(at + 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(item));
            keys.insert(key);
        }
    }
}

void TestEmulatorBox::opensForTheFieldsGeometry()
{
    typeGeometry("987", "17", "63");
    withBox([](EmulatorBox *box) {
        QCOMPARE(box->windowTitle(), u"Für Emulatoren"_s);
        auto *table = fixture::child<QTableWidget>(*box, "table");
        QCOMPARE(table->rowCount(), int(calc::AllEmulators.size()));
        QCOMPARE(fixture::child<QLineEdit>(*box, "pathField")->text(),
                 image::placeholderImagePath(SeventeenHeads));
        QVERIFY(fixture::child<QLabel>(*box, "geometry")->text().contains(u"987/17/63"_s));
        const QString qemu = cell(box, calc::Emulator::Qemu, 1);
        QVERIFY2(qemu.contains(u"cyls=1048,heads=16,secs=63,lcyls=988,lheads=17,lsecs=63"_s),
                 qPrintable(qemu));
        QVERIFY(cell(box, calc::Emulator::Qemu, 2).contains(u"heads must be between 1 and 16"_s));
        QVERIFY(cell(box, calc::Emulator::DosBox, 1).contains(u"-size 512,63,17,987"_s));
        QVERIFY(cell(box, calc::Emulator::Box86Mfm, 2).contains(u"987/15/26"_s));
    });
}

void TestEmulatorBox::unusableFieldIsExplained_data()
{
    QTest::addColumn<QString>("cylinders");
    QTest::addColumn<QString>("heads");
    QTest::addColumn<QString>("caption");
    QTest::newRow("cylinders empty") << QString() << u"16"_s << u"Cylinders"_s;
    QTest::newRow("heads fractional") << u"1024"_s << u"1.5"_s << u"Heads"_s;
    QTest::newRow("heads zero") << u"1024"_s << u"0"_s << u"Heads"_s;
}

void TestEmulatorBox::unusableFieldIsExplained()
{
    QFETCH(QString, cylinders);
    QFETCH(QString, heads);
    QFETCH(QString, caption);
    typeGeometry(cylinders.toUtf8().constData(), heads.toUtf8().constData(), "63");
    m_dialogs->expectMessageBox();
    QTest::keyClick(m_window.get(), Qt::Key_F7);
    QTRY_VERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.text,
             calc::unusableFieldText(m_window->fieldCaption(
                 caption == u"Heads"_s ? calc::Field::E_Hea : calc::Field::E_Cyl)));
    QVERIFY(m_dialogs->seen.text.contains(caption));
}

void TestEmulatorBox::followsTheImagesFormat_data()
{
    QTest::addColumn<QString>("qemuImgFormat");
    QTest::addColumn<QString>("qemuLine");
    QTest::addColumn<QString>("formatText");
    QTest::addColumn<QString>("dosBoxVerdict");
    QTest::addColumn<QString>("dosBoxMounts"); // a raw copy beside the image, not there yet
    QTest::newRow("raw") << u"raw"_s << u"format=raw"_s << u"Format: rohes Abbild"_s
                         << u"DOSBox 0.74 nimmt die Geometrie so, wie sie steht."_s
                         << u"peer.raw"_s;
    QTest::newRow("VHD") << u"vpc"_s << u"format=vpc"_s << u"Format: VHD"_s
                         << u"DOSBox 0.74 liest kein Abbild im Format VHD"_s << u"peer-raw.img"_s;
    QTest::newRow("qcow2") << u"qcow2"_s << u"format=qcow2"_s << u"Format: qcow2"_s
                           << u"DOSBox 0.74 liest kein Abbild im Format qcow2"_s
                           << u"peer-raw.img"_s;
}

// The path typed into the field: the format is read from the file and followed.
void TestEmulatorBox::followsTheImagesFormat()
{
    QFETCH(QString, qemuImgFormat);
    QFETCH(QString, qemuLine);
    QFETCH(QString, formatText);
    QFETCH(QString, dosBoxVerdict);
    QFETCH(QString, dosBoxMounts);
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    const QString path = m_folder.filePath(u"peer."_s + qemuImgFormat);
    QVERIFY(tools::qemuImg({u"create"_s, u"-q"_s, u"-f"_s, qemuImgFormat, path, u"504M"_s}));
    typeGeometry("1024", "16", "63");
    withBox([&](EmulatorBox *box) {
        auto *field = fixture::child<QLineEdit>(*box, "pathField");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, path);
        QVERIFY(cell(box, calc::Emulator::Qemu, 1).contains(qemuLine));
        QVERIFY(cell(box, calc::Emulator::Qemu, 1).contains(u"file="_s + path));
        const QString format = fixture::child<QLabel>(*box, "format")->text();
        QVERIFY2(format.startsWith(formatText), qPrintable(format));
        QVERIFY2(cell(box, calc::Emulator::DosBox, 2).startsWith(dosBoxVerdict),
                 qPrintable(cell(box, calc::Emulator::DosBox, 2)));
        const QString mount = u"imgmount 2 "_s + m_folder.filePath(dosBoxMounts) + u' ';
        QVERIFY2(cell(box, calc::Emulator::DosBox, 1).contains(mount),
                 qPrintable(cell(box, calc::Emulator::DosBox, 1)));
    });
}

// "Im Emulator prüfen": the GUI stays live while the emulators run, and
// each checked row gets what its guest was told beside its verdict.
void TestEmulatorBox::checksInTheEmulators()
{
    SKIP_WITHOUT_LINUX_PEER("the emulators");
    const QString path = m_folder.filePath(u"check.img"_s);
    QVERIFY(tools::makeSparse(path, 1000LL * 16 * 63 * 512));
    typeGeometry("1000", "16", "63");
    withBox([&](EmulatorBox *box) {
        auto *field = fixture::child<QLineEdit>(*box, "pathField");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, path);
        auto *check = fixture::child<QPushButton>(*box, "checkButton");
        QVERIFY(check->isEnabled());
        QTest::mouseClick(check, Qt::LeftButton);
        QVERIFY(!check->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(check->isEnabled(), 180000);
        QVERIFY2(cell(box, calc::Emulator::Qemu, 2)
                     .contains(u"Geprüft: QEMU 7.2: DOS sieht 1000/16/63"_s),
                 qPrintable(cell(box, calc::Emulator::Qemu, 2)));
        QVERIFY(cell(box, calc::Emulator::Bochs, 2).contains(u"Geprüft: Bochs 2.7"_s));
        QVERIFY(cell(box, calc::Emulator::DosBox, 2).contains(u"Geprüft: DOSBox 0.74"_s));
    });
}

void TestEmulatorBox::namesTheImageOpenedLast()
{
    const QString path = m_folder.filePath(u"opened.img"_s);
    QVERIFY(tools::makeSparse(path, 1024 * 16 * 63 * 512));
    m_dialogs->expectDialog([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        m_dialogs->expectDialog([](QDialog *imageBox) { imageBox->reject(); });
        typeFileName(files, u"opened.img"_s);
    });
    child<QAction>("openImageAction")->trigger();
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    typeGeometry("1000", "16", "63");
    withBox([&](EmulatorBox *box) {
        QCOMPARE(fixture::child<QLineEdit>(*box, "pathField")->text(), path);
        // 24 cylinders of 16 x 63 sectors more in the image than in the geometry
        QVERIFY2(cell(box, calc::Emulator::Qemu, 2).contains(u"12386304 Byte größer"_s),
                 qPrintable(cell(box, calc::Emulator::Qemu, 2)));
    });
}

// "Abbild anlegen": the message after it offers the emulators' lines for
// the written image, and F7 names it afterwards.
void TestEmulatorBox::offeredForAWrittenImage()
{
    const QString path = m_folder.filePath(u"neu.img"_s);
    typeGeometry("615", "4", "17");
    QString shownPath;
    QString shownFormat;
    m_dialogs->expectDialog([&](QDialog *dialog) {
        auto *files = qobject_cast<QFileDialog *>(dialog);
        QVERIFY(files);
        m_dialogs->expectDialog([&](QDialog *message) {
            QPushButton *emulators = nullptr;
            for (QPushButton *button : message->findChildren<QPushButton *>()) {
                if (button->text() == u"Für E&mulatoren..."_s)
                    emulators = button;
            }
            QVERIFY(emulators);
            m_dialogs->expectDialog([&](QDialog *box) {
                shownPath = fixture::child<QLineEdit>(*box, "pathField")->text();
                shownFormat = fixture::child<QLabel>(*box, "format")->text();
                box->reject();
            });
            emulators->click();
        });
        typeFileName(files, u"neu.img"_s);
    });
    child<QAction>("createImageAction")->trigger();
    QTRY_VERIFY(!shownPath.isEmpty());
    QCOMPARE(shownPath, path);
    QCOMPARE(shownFormat, u"Format: rohes Abbild, Platte 21411840 Byte."_s);
    withBox([&](EmulatorBox *box) {
        QCOMPARE(fixture::child<QLineEdit>(*box, "pathField")->text(), path);
    });
}

// The "Abbild" box: its button carries the image's path and the chosen geometry.
void TestEmulatorBox::offeredInTheImageBox()
{
    const QString path = m_folder.filePath(u"peer.vhd"_s);
    SKIP_WITHOUT_LINUX_PEER("qemu-img");
    QVERIFY(tools::qemuImg({u"create"_s, u"-q"_s, u"-f"_s, u"vpc"_s, path, u"504M"_s}));
    const image::FileInspection read = image::inspectFile(path);
    QVERIFY(read.inspection);
    ImageBox imageBox(path, *read.inspection, m_window.get());
    QString shownGeometry;
    QString qemuLines;
    m_dialogs->expectDialog([&](QDialog *dialog) {
        auto *box = qobject_cast<EmulatorBox *>(dialog);
        QVERIFY(box);
        shownGeometry = fixture::child<QLabel>(*box, "geometry")->text();
        qemuLines = cell(box, calc::Emulator::Qemu, 1);
        box->reject();
    });
    imageBox.open();
    fixture::child<QPushButton>(imageBox, "emulatorsButton")->click(); // returns when closed
    imageBox.reject();
    // qemu-img's footer geometry for 504 MiB
    QVERIFY2(shownGeometry.contains(u"1024/16/63"_s), qPrintable(shownGeometry));
    QVERIFY2(qemuLines.contains(u"file=%1,if=none,id=hd0,format=vpc"_s.arg(path)),
             qPrintable(qemuLines));
}

void TestEmulatorBox::copiesTheChosenRow()
{
    typeGeometry("615", "4", "17");
    const calc::EmulatorImage image{image::placeholderImagePath({615, 4, 17})};
    withBox([&](EmulatorBox *box) {
        auto *table = fixture::child<QTableWidget>(*box, "table");
        table->setFocus();
        QTest::keyClick(table, Qt::Key_Home);
        for (int i = 0; i < rowOf(calc::Emulator::DosBox); ++i)
            QTest::keyClick(table, Qt::Key_Down);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 calc::emulatorLines(calc::Emulator::DosBox, {615, 4, 17}, image).join(u'\n'));
        QTest::keyClick(table, Qt::Key_Down);
        QGuiApplication::clipboard()->clear();
        fixture::clickAsUser(fixture::child<QPushButton>(*box, "copyButton"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 calc::emulatorLines(calc::Emulator::DosBoxX, {615, 4, 17}, image).join(u'\n'));
    });
}

void TestEmulatorBox::keyboardAlone()
{
    typeGeometry("1024", "16", "63");
    withBox([](EmulatorBox *box) {
        auto *table = fixture::child<QTableWidget>(*box, "table");
        QTRY_COMPARE(QApplication::focusWidget(), table);
        QTest::keyClick(table, Qt::Key_Tab); // leaves the table
        QCOMPARE(QApplication::focusWidget(), fixture::child<QWidget>(*box, "copyButton"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(!box->isVisible());
    });
    withBox([](EmulatorBox *box) {
        fixture::clickAsUser(fixture::child<QPushButton>(*box, "closeButton"));
        QTRY_VERIFY(!box->isVisible());
    });
}

void TestEmulatorBox::namedForScreenReaders()
{
    typeGeometry("1024", "16", "63");
    withBox([](EmulatorBox *box) {
        for (const char *name : {"pathField", "table"}) {
            QAccessibleInterface *accessible
                = QAccessible::queryAccessibleInterface(fixture::child(*box, name));
            QVERIFY(accessible);
            QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), name);
        }
        QCOMPARE(fixture::child<QLabel>(*box, "pathLabel")->buddy(),
                 fixture::child<QWidget>(*box, "pathField"));
    });
}

void TestEmulatorBox::tabReachesEveryControl_data()
{
    QTest::addColumn<QString>("start");
    QTest::newRow("from the path") << u"pathField"_s;
    QTest::newRow("from the table, where the box opens") << u"table"_s;
}

// Tab and Shift+Tab go through every control and back, past the table in one step.
void TestEmulatorBox::tabReachesEveryControl()
{
    QFETCH(QString, start);
    typeGeometry("1024", "16", "63");
    QString faults;
    QStringList order;
    withBox([&](EmulatorBox *box) {
        box->findChild<QWidget *>(start)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(QApplication::focusWidget(), box->findChild<QWidget *>(start));
        faults = fixture::tabCycleFaults(box);
        fixture::child(*box, "pathField")->setFocus(Qt::TabFocusReason);
        fixture::tabFaults(box, false, &order);
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    QCOMPARE(order, (QStringList{u"pathField"_s, u"browseButton"_s, u"table"_s, u"copyButton"_s,
                                 u"closeButton"_s}));
}

void TestEmulatorBox::nothingCut_data()
{
    QTest::addColumn<QStringList>("geometry");
    QTest::newRow("1024/16/63") << QStringList{u"1024"_s, u"16"_s, u"63"_s};
    QTest::newRow("65535/16/255, beyond most") << QStringList{u"65535"_s, u"16"_s, u"255"_s};
    QTest::newRow("615/4/17") << QStringList{u"615"_s, u"4"_s, u"17"_s};
}

// No cell cut, nothing to scroll sideways, rows no taller than their text,
// at the width the box opens with.
void TestEmulatorBox::nothingCut()
{
    if (!fixture::onLayoutScreen())
        QSKIP("laid out for a screen of 1280 × 1024 pixels; this one is smaller");
    QFETCH(QStringList, geometry);
    typeGeometry(qPrintable(geometry[0]), qPrintable(geometry[1]), qPrintable(geometry[2]));
    QString faults = u"not shown"_s;
    withBox([&](EmulatorBox *box) {
        const auto *table = fixture::child<QTableWidget>(*box, "table");
        QTRY_VERIFY_WITH_TIMEOUT((faults = fixture::layoutFaults(box)).isEmpty(), 2000);
        // No option torn from its dash at the end of a line.
        for (int row = 0; row < table->rowCount(); ++row)
            QVERIFY(!table->item(row, 1)->text().contains(QRegularExpression(u"(^| )-+ "_s)));
        const QAbstractItemView *view = table;
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(
                table->rowHeight(row),
                std::max(view->sizeHintForRow(row), table->verticalHeader()->sectionSizeHint(row)));
        QVERIFY(box->frameGeometry().width() <= box->screen()->availableGeometry().width());
        const QString outOfSight = fixture::rowsOutOfSight(box, table);
        QVERIFY2(outOfSight.isEmpty(), qPrintable(outOfSight));
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
}

void TestEmulatorBox::verdictsUnderTheLinesWhenNarrow_data()
{
    QTest::addColumn<int>("width"); // of the box
    QTest::addColumn<bool>("under");
    QTest::newRow("wide: a column of verdicts") << 1100 << false;
    QTest::newRow("narrow: each verdict under its lines") << 560 << true;
}

// Where the box is too narrow for a column of verdicts, each stands under its
// lines; nothing scrolls sideways, and a screen reader reads both.
void TestEmulatorBox::verdictsUnderTheLinesWhenNarrow()
{
    QFETCH(int, width);
    QFETCH(bool, under);
    typeGeometry("1024", "16", "63");
    withBox([&](EmulatorBox *box) {
        box->resize(width, box->height());
        auto *table = fixture::child<QTableWidget>(*box, "table");
        QTRY_COMPARE(table->isColumnHidden(2), under);
        const QString verdict = table->item(0, 2)->text();
        const QString read = table->item(0, 1)->data(Qt::AccessibleTextRole).toString();
        QCOMPARE(read.endsWith(verdict), under);
        QVERIFY(read.startsWith(cell(box, calc::Emulator::Qemu, 1).section(u'\n', 0, 0)));
        const QAbstractItemView *view = table;
        QTRY_VERIFY(!table->horizontalScrollBar()->isVisible());
        for (int row = 0; row < table->rowCount(); ++row)
            QTRY_VERIFY(table->rowHeight(row) >= view->sizeHintForRow(row));
    });
}

ORBEK_WINDOW_TEST_MAIN(TestEmulatorBox)
#include "tst_emulator_box.moc"
