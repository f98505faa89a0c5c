// SPDX-License-Identifier: GPL-3.0-or-later
// The two image commands of the "Datei" menu as a user meets them: an image
// that a peer tool made opened through the file dialog, its box, and
// "Übernehmen" filling the fields; an image made of the fields' geometry
// that the peer reads back; and the messages when a file or a field will not do.
#include "image_box.h"
#include "image_files.h"
#include "image_tools.h"
#include "inspection.h"
#include "main_window.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>
#include <optional>

// Clicks "Abbrechen" of a progress dialog from the next round of events after
// the dialog appears.
class CancelOnShow : public QObject
{
public:
    bool shown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *progress = qobject_cast<QProgressDialog *>(watched);
        if (progress && event->type() == QEvent::Show && !shown) {
            shown = true;
            QMetaObject::invokeMethod(
                progress,
                [progress] {
                    QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
                },
                Qt::QueuedConnection);
        }
        return false;
    }
};

class TestImageBoxes : public fixture::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_folder.emplace();
        openWindow();
    }
    void cleanup() { closeWindow(); }

    void menuItems();
    void takesTheChosenGeometry_data();
    void takesTheChosenGeometry();
    void closingChangesNothing();
    void largeSectorsAreNotTaken();
    void unreadableFileIsExplained();
    void createsWhatThePeerReads_data();
    void createsWhatThePeerReads();
    void cancelLeavesWhatWasThere();
    void refusesAGeometryItCannotWrite_data();
    void refusesAGeometryItCannotWrite();

private:
    // Chooses path in the next file dialog; then hands the next dialog to then.
    void pickFile(const QString &path, const QString &filter = {},
                  std::function<void(QDialog *)> then = {})
    {
        m_dialogs->expectDialog([=, this](QDialog *dialog) {
            auto *files = qobject_cast<QFileDialog *>(dialog);
            QVERIFY(files);
            if (!filter.isEmpty()) { // chosen in the list of types, as a user does
                auto *types = files->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                const int index = types->findText(filter);
                QVERIFY2(index >= 0, qPrintable(filter));
                types->setFocus();
                while (types->currentIndex() < index)
                    QTest::keyClick(types, Qt::Key_Down);
            }
            if (then)
                m_dialogs->expectDialog(then);
            // In the file's folder, its name typed into the name field and
            // Enter, as a user accepts the dialog. (selectFile() leaves a
            // focused field empty.)
            const QFileInfo file(path);
            files->setDirectory(file.absolutePath());
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            name->selectAll();
            QTest::keyClick(name, Qt::Key_Delete);
            QTest::keyClicks(name, file.fileName());
            QCOMPARE(name->text(), file.fileName());
            // The completion list, where it has come up, goes first, as Esc does.
            if (QCompleter *completer = name->completer();
                completer && completer->popup()->isVisible())
                QTest::keyClick(completer->popup(), Qt::Key_Escape);
            QTest::keyClick(name, Qt::Key_Return);
            QVERIFY2(!files->isVisible(), qPrintable(name->text()));
        });
    }
    QStringList fields() const
    {
        QStringList texts;
        for (const char *name : {"E_Cyl", "E_Hea", "E_Sec", "E_Cap", "E_Cap_mb"})
            texts << child<QLineEdit>(name)->text();
        return texts;
    }
    std::optional<QTemporaryDir> m_folder; // fresh for each test
};

void TestImageBoxes::menuItems()
{
    QStringList items;
    for (const QAction *action : child<QMenu>("M_Datei")->actions()) {
        if (!action->isSeparator())
            items << action->text() + QLatin1Char('|') + action->shortcut().toString();
    }
    QVERIFY(items.contains(QStringLiteral("Abbild ö&ffnen...|Ctrl+O")));
    QVERIFY(items.contains(QStringLiteral("Abbild an&legen...|Ctrl+N")));
}

void TestImageBoxes::takesTheChosenGeometry_data()
{
    QTest::addColumn<QStringList>("make"); // the peer tool's steps
    QTest::addColumn<QString>("source");   // the chosen geometry's label starts so
    QTest::addColumn<QStringList>("fields");

    // The row as listed goes into the fields and the capacity is calculated.
    QTest::newRow("VHD rounded up by qemu-img")
        << QStringList{QStringLiteral("vpc-fixed"), QStringLiteral("1000000000")}
        << QStringLiteral("VHD")
        << QStringList{QStringLiteral("1938"), QStringLiteral("16"), QStringLiteral("63"),
                       QStringLiteral("1000194048"), QStringLiteral("953.859375")};
    // 65535/16/255 is a marker: the VHD rule's geometry for the size is offered.
    QTest::newRow("VHD with qemu-img's size marker")
        << QStringList{QStringLiteral("vpc-marker"), QStringLiteral("1000000000")}
        << QStringLiteral("VHD")
        << QStringList{QStringLiteral("1937"), QStringLiteral("16"), QStringLiteral("63"),
                       QStringLiteral("999677952"), QStringLiteral("953.3671875")};
    // Heads and sectors from the table, the whole cylinders the 98 MiB hold.
    QTest::newRow("raw image partitioned for 255/63")
        << QStringList{QStringLiteral("fdisk"), QStringLiteral("255"), QStringLiteral("63")}
        << QStringLiteral("Partitionstabelle")
        << QStringList{QStringLiteral("12"), QStringLiteral("255"), QStringLiteral("63"),
                       QStringLiteral("98703360"), QStringLiteral("94.130859375")};
}

void TestImageBoxes::takesTheChosenGeometry()
{
    QFETCH(QStringList, make);
    QFETCH(QString, source);
    QFETCH(QStringList, fields);
    const QString path = m_folder->filePath(QStringLiteral("peer.img"));
    if (make.first().startsWith(QStringLiteral("vpc"))) {
        const QString options = make.first() == u"vpc-fixed" ? QStringLiteral("subformat=fixed")
                                                             : QStringLiteral("force_size=on");
        QVERIFY(tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"),
                                QStringLiteral("-f"), QStringLiteral("vpc"), QStringLiteral("-o"),
                                options, path, make.at(1)}));
    } else {
        QVERIFY(tools::makeSparse(path, 98 * 1024 * 1024));
        QVERIFY(tools::partition(path, make.at(1).toInt(), make.at(2).toInt()));
    }

    QStringList rows;
    bool sourceListed = false;
    pickFile(path, {}, [&](QDialog *dialog) {
        auto *box = qobject_cast<ImageBox *>(dialog);
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Abbild"));
        QVERIFY(box->isModal());
        auto *list = box->findChild<QListWidget *>(QStringLiteral("geometries"));
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().startsWith(source)) {
                list->setCurrentRow(i);
                sourceListed = true;
            }
        }
        auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
        QCOMPARE(QAccessible::queryAccessibleInterface(table)->text(QAccessible::Name),
                 QStringLiteral("Abbild"));
        QCOMPARE(QAccessible::queryAccessibleInterface(list)->text(QAccessible::Name),
                 QStringLiteral("Geometrie für die Felder"));
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text();
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("applyButton")),
                          Qt::LeftButton);
    });
    child<QAction>("openImageAction")->trigger();

    QVERIFY2(sourceListed, qPrintable(source));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(this->fields(), fields);
    QVERIFY(child<QRadioButton>("O_cap")->isChecked());
    QVERIFY(child<QRadioButton>("O_B")->isChecked());
    QCOMPARE(child<QLineEdit>("E_Cap")->palette().color(QPalette::Text), QColor(Qt::blue));
}

void TestImageBoxes::closingChangesNothing()
{
    const QString path = m_folder->filePath(QStringLiteral("plain.img"));
    QVERIFY(tools::makeSparse(path, 10 * 1024 * 1024));
    typeGeometry("1024", "16", "63");
    const QStringList before = fields();
    pickFile(path, {}, [](QDialog *box) { QTest::keyClick(box, Qt::Key_Escape); });
    child<QAction>("openImageAction")->trigger();
    QCOMPARE(fields(), before);
    QVERIFY(child<QRadioButton>("O_cap")->isChecked());
}

// A disk of 4096-byte sectors (a superfloppy of mkfs.fat -S 4096): its
// geometry is listed, but the fields count 512-byte sectors, so it cannot
// be taken, and a row of the box says why.
void TestImageBoxes::largeSectorsAreNotTaken()
{
    const QString path = m_folder->filePath(QStringLiteral("large-sectors.img"));
    QVERIFY(
        tools::run(QStringLiteral("mkfs.fat"),
                   {QStringLiteral("-S"), QStringLiteral("4096"), QStringLiteral("-g"),
                    QStringLiteral("64/32"), QStringLiteral("-C"), path, QStringLiteral("65536")})
            .ok);
    typeGeometry("1024", "16", "63");
    const QStringList before = fields();
    QStringList values;
    bool applyEnabled = true;
    int listed = 0;
    pickFile(path, {}, [&](QDialog *box) {
        auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
        for (int row = 0; row < table->rowCount(); ++row) {
            if (QTableWidgetItem *item = table->item(row, 1))
                values << item->text();
        }
        listed = box->findChild<QListWidget *>(QStringLiteral("geometries"))->count();
        applyEnabled = box->findChild<QPushButton *>(QStringLiteral("applyButton"))->isEnabled();
        QTest::keyClick(box, Qt::Key_Return);
    });
    child<QAction>("openImageAction")->trigger();

    QCOMPARE(listed, 1);
    QVERIFY(!applyEnabled);
    QVERIFY2(values.join(u'\n').contains(
                 QStringLiteral("Der Rechner zählt Sektoren zu 512 Byte, daher lässt sich keine "
                                "Geometrie übernehmen.")),
             qPrintable(values.join(u'\n')));
    QCOMPARE(fields(), before);
}

void TestImageBoxes::unreadableFileIsExplained()
{
    const QString path = m_folder->filePath(QStringLiteral("empty.img"));
    QVERIFY(tools::makeSparse(path, 0));
    pickFile(path);
    m_dialogs->expectMessageBox();
    child<QAction>("openImageAction")->trigger();
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.title, QStringLiteral("ORBEK-PRK"));
    QCOMPARE(m_dialogs->seen.icon, QMessageBox::Critical);
    QVERIFY2(m_dialogs->seen.text.contains(path), qPrintable(m_dialogs->seen.text));
    QVERIFY(fields().join(QString()).isEmpty());
}

void TestImageBoxes::createsWhatThePeerReads_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("peerFormat");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("raw") << QStringLiteral("Rohes Abbild (*.img)") << QStringLiteral("raw")
                         << QStringLiteral(".img");
    QTest::newRow("VHD fixed") << QStringLiteral("VHD mit fester Größe (*.vhd)")
                               << QStringLiteral("vpc") << QStringLiteral(".vhd");
    QTest::newRow("VHD dynamic") << QStringLiteral("VHD, dynamisch wachsend (*.vhd)")
                                 << QStringLiteral("vpc") << QStringLiteral(".vhd");
}

void TestImageBoxes::createsWhatThePeerReads()
{
    QFETCH(QString, filter);
    QFETCH(QString, peerFormat);
    QFETCH(QString, suffix);
    typeGeometry("20", "16", "63");
    const QString base = m_folder->filePath(QString::fromLatin1(QTest::currentDataTag()));
    pickFile(base, filter);
    m_dialogs->expectMessageBox(); // what was written
    child<QAction>("createImageAction")->trigger();
    QVERIFY(m_dialogs->seen.seen);

    const QString path = base + suffix;
    QVERIFY2(m_dialogs->seen.text.contains(path), qPrintable(m_dialogs->seen.text));
    QCOMPARE(m_dialogs->seen.icon, QMessageBox::Information);
    QCOMPARE(tools::qemuVirtualSize(path, peerFormat), 20 * 16 * 63 * 512);
    const image::FileInspection read = image::inspectFile(path);
    QVERIFY(read.inspection);
    QCOMPARE(read.inspection->diskBytes, std::uint64_t(20 * 16 * 63 * 512));
    if (peerFormat == QStringLiteral("vpc")) {
        QVERIFY(read.inspection->vhdFooter);
        QCOMPARE(read.inspection->vhdFooter->geometry, (calc::WholeGeometry{20, 16, 63}));
    }
}

// Zeros that must be written (as on vfat, which this machine cannot mount)
// show a progress dialog; "Abbrechen" leaves the old file and no half image.
void TestImageBoxes::cancelLeavesWhatWasThere()
{
    const QString path = m_folder->filePath(QStringLiteral("old.img"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old contents") == 12);
    old.close();

    image::WriteRequest request;
    request.path = path;
    request.geometry = {400, 16, 63}; // 206 MB
    request.fill = true;
    // Abbrechen is clicked as soon as the progress dialog shows, whatever
    // the speed of the write.
    CancelOnShow cancel;
    qApp->installEventFilter(&cancel);
    const image::WriteResult result = image_files::writeWithProgress(m_window.get(), request);
    qApp->removeEventFilter(&cancel);

    QVERIFY(cancel.shown);
    QCOMPARE(result.error, image::WriteError::Cancelled);
    QCOMPARE(tools::bytesAt(path, 0, 100), QByteArray("old contents"));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{QStringLiteral("old.img")});
}

void TestImageBoxes::refusesAGeometryItCannotWrite_data()
{
    QTest::addColumn<QString>("cylinders");
    QTest::addColumn<QString>("heads");
    QTest::addColumn<QString>("named");
    QTest::newRow("fractional cylinders") << "20.5"
                                          << "16"
                                          << "„Cylinders“";
    QTest::newRow("zero heads") << "20"
                                << "0"
                                << "„Heads“";
    QTest::newRow("not a number") << "zwanzig"
                                  << "16"
                                  << "„Cylinders“";
}

void TestImageBoxes::refusesAGeometryItCannotWrite()
{
    QFETCH(QString, cylinders);
    QFETCH(QString, heads);
    QFETCH(QString, named);
    typeGeometry(cylinders.toUtf8().constData(), heads.toUtf8().constData(), "63");
    m_dialogs->expectMessageBox();
    child<QAction>("createImageAction")->trigger();
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.title, QStringLiteral("ORBEK-PRK"));
    QVERIFY2(m_dialogs->seen.text.contains(named), qPrintable(m_dialogs->seen.text));
    // No file dialog came: the watch would have reported it.
    QVERIFY(QDir(m_folder->path()).isEmpty());
}

ORBEK_WINDOW_TEST_MAIN(TestImageBoxes)
#include "tst_image_boxes.moc"
