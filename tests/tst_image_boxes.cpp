// SPDX-License-Identifier: GPL-3.0-or-later
// The two image commands of the "Datei" menu as a user meets them: an image
// that a peer tool made opened through the file dialog, its box, and
// "Übernehmen" filling the fields; an image made of the fields' geometry
// that the peer reads back; and the messages when a file or a field will not do.
#include "image/inspection.h"
#include "image_tools.h"
#include "ui/image_box/image_box.h"
#include "ui/image_box/image_files.h"
#include "ui/main_window/main_window.h"
#include "ui/mend_box/mend_box.h"
#include "window_fixture.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <unistd.h>

// Clicks "Abbrechen" of a progress dialog from the next round of events after
// the dialog appears.
class CancelOnShow : public QObject
{
public:
    bool shown = false;
    QString barText; // as the bar shows its percentage

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *progress = qobject_cast<QProgressDialog *>(watched);
        if (progress && event->type() == QEvent::Show && !shown) {
            shown = true;
            if (const auto *bar = progress->findChild<QProgressBar *>())
                barText = bar->text();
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

// Where a key typed into dialog goes: its focused control, else the dialog.
QWidget *focusOf(QDialog *dialog)
{
    return dialog->focusWidget() ? dialog->focusWidget() : dialog;
}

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
    void tabLeavesTheTable_data();
    void tabLeavesTheTable();
    void tabReachesEveryControl_data();
    void tabReachesEveryControl();
    void nothingCut_data();
    void nothingCut();
    void mendBoxNamesTheFields_data();
    void mendBoxNamesTheFields();
    void enterTakesTheChoice_data();
    void enterTakesTheChoice();
    void longPathWhole();
    void tableSizedToItsRows();
    void formatFollowsTheName_data();
    void formatFollowsTheName();
    void replacingIsAsked();
    void saveDialogReturnsToTheBox();
    void writeRunsOffTheWindowsThread();
    void sizeCheckedBeforeTheFooterQuestion();
    void cancelIsAnInformation();
    void imageBeingReadIsRefused();
    void writesTheGeometryIntoACopy();
    void convertsThroughTheBox();
    void wholeUnlessExactSizeAsked_data();
    void wholeUnlessExactSizeAsked();
    void emptyFieldsTakeTheImagesGeometry();
    void abbildBoxLeadsToTheCopy_data();
    void abbildBoxLeadsToTheCopy();
    void copyCancelledLeavesNothing();
    void leftoverIsOffered();
    void agreedThenWritten_data();
    void agreedThenWritten();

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
            // In the file's folder, its name put into the name field and
            // Enter, as a user accepts the dialog. (selectFile() leaves a
            // focused field empty.)
            const QFileInfo file(path);
            files->setDirectory(file.absolutePath());
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            // Pasted: typed key by key, the dialog's own completion of an
            // existing name may add to it ("old.img.img").
            name->setText(file.fileName());
            QCOMPARE(name->text(), file.fileName());
            // The completion list, where it has come up, goes first, as Esc does.
            if (QCompleter *completer = name->completer();
                completer && completer->popup()->isVisible())
                QTest::keyClick(completer->popup(), Qt::Key_Escape);
            QTest::keyClick(name, Qt::Key_Return);
            QVERIFY2(!files->isVisible(), qPrintable(name->text()));
        });
    }
    // The next save dialog is accepted with the name it proposes (kept in
    // proposed), and the message after the write is expected.
    void acceptSaveDialog(QString *proposed = nullptr)
    {
        m_dialogs->expectDialog([this, proposed](QDialog *dialog) {
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            if (proposed)
                *proposed = name->text();
            m_dialogs->expectMessageBox();
            QTest::keyClick(name, Qt::Key_Return);
        });
    }
    QStringList fields() const
    {
        QStringList texts;
        for (const char *name : {"E_Cyl", "E_Hea", "E_Sec", "E_Cap", "E_Cap_mb"})
            texts << child<QLineEdit>(name)->text();
        return texts;
    }
    // Opens path in the "Abbild" box and hands the box to inspect.
    void inBox(const QString &path, std::function<void(ImageBox *)> inspect)
    {
        pickFile(path, {}, [=](QDialog *dialog) {
            auto *box = qobject_cast<ImageBox *>(dialog);
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowActive(box));
            inspect(box);
        });
        child<QAction>("openImageAction")->trigger();
    }
    QString peerVhd(const QString &name = QStringLiteral("peer.vhd"))
    {
        const QString path = m_folder->filePath(name);
        if (!tools::qemuImg({QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"),
                             QStringLiteral("vpc"), QStringLiteral("-o"),
                             QStringLiteral("subformat=fixed"), path,
                             QStringLiteral("1000000000")}))
            return {};
        return path;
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
    QVERIFY(items.contains(QStringLiteral("Geometrie ins Abbild &schreiben...|F8")));
    QVERIFY(items.contains(QStringLiteral("Abbild &umwandeln...|F9")));
    QSet<QChar> letters; // each access letter once in the menu
    for (const QString &item : items) {
        const QChar letter = item.at(item.indexOf(QLatin1Char('&')) + 1).toLower();
        QVERIFY2(!letters.contains(letter), qPrintable(item));
        letters.insert(letter);
    }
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
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // "15 %"
    const image::WriteResult result = image_files::writeWithProgress(m_window.get(), request);
    QLocale::setDefault(QLocale::c());
    qApp->removeEventFilter(&cancel);

    QVERIFY(cancel.shown);
    QVERIFY2(cancel.barText.endsWith(QStringLiteral("\u00A0%")), qPrintable(cancel.barText));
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

void TestImageBoxes::tabLeavesTheTable_data()
{
    QTest::addColumn<bool>("backwards");
    QTest::newRow("Tab") << false;
    QTest::newRow("Shift+Tab") << true;
}

// Thirty Tabs reach the list and the buttons, in order, and never walk the cells.
void TestImageBoxes::tabLeavesTheTable()
{
    QFETCH(bool, backwards);
    const QString path = peerVhd();
    QVERIFY(!path.isEmpty());
    QStringList visited;
    inBox(path, [&](ImageBox *box) {
        auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
        table->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), table);
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                            backwards ? Qt::ShiftModifier : Qt::NoModifier);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(table->currentColumn(), -1);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    const QStringList order = backwards ? QStringList{QStringLiteral("closeButton"),
                                                      QStringLiteral("convertButton"),
                                                      QStringLiteral("writeGeometryButton"),
                                                      QStringLiteral("emulatorsButton"),
                                                      QStringLiteral("applyButton"),
                                                      QStringLiteral("geometries"),
                                                      QStringLiteral("table")}
                                        : QStringList{QStringLiteral("geometries"),
                                                      QStringLiteral("applyButton"),
                                                      QStringLiteral("emulatorsButton"),
                                                      QStringLiteral("writeGeometryButton"),
                                                      QStringLiteral("convertButton"),
                                                      QStringLiteral("closeButton"),
                                                      QStringLiteral("table")};
    QCOMPARE(visited.size(), 30);
    for (int i = 0; i < visited.size(); ++i)
        QCOMPARE(visited.at(i), order.at(i % order.size()));
}

void TestImageBoxes::enterTakesTheChoice_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("in the table") << QStringLiteral("table");
    QTest::newRow("in the list") << QStringLiteral("geometries");
}

void TestImageBoxes::enterTakesTheChoice()
{
    QFETCH(QString, where);
    const QString path = peerVhd();
    QVERIFY(!path.isEmpty());
    bool applyIsDefault = false;
    inBox(path, [&](ImageBox *box) {
        applyIsDefault = box->findChild<QPushButton *>(QStringLiteral("applyButton"))->isDefault();
        auto *control = box->findChild<QWidget *>(where);
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Return);
    });
    QVERIFY(applyIsDefault);
    QCOMPARE(fields().mid(1, 2), (QStringList{QStringLiteral("16"), QStringLiteral("63")}));
    QVERIFY(child<QRadioButton>("O_cap")->isChecked());
}

void TestImageBoxes::longPathWhole()
{
    const QString folder = m_folder->filePath(QString(200, u'v'));
    QVERIFY(QDir().mkpath(folder));
    const QString path = peerVhd(QString(200, u'v') + QStringLiteral("/") + QString(40, u'w')
                                 + QStringLiteral(".vhd"));
    QVERIFY(!path.isEmpty());
    inBox(path, [&](ImageBox *box) {
        auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
        QCOMPARE(table->textElideMode(), Qt::ElideMiddle);
        const QList<QTableWidgetItem *> found = table->findItems(path, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.front()->toolTip(), path);
        QAccessibleInterface *cell
            = QAccessible::queryAccessibleInterface(table)->tableInterface()->cellAt(
                found.front()->row(), 1);
        QVERIFY(cell);
        QCOMPARE(cell->text(QAccessible::Name), path);
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

// No empty white area below the rows, and the box within the screen.
void TestImageBoxes::tableSizedToItsRows()
{
    const QString path = peerVhd();
    QVERIFY(!path.isEmpty());
    inBox(path, [&](ImageBox *box) {
        auto *table = box->findChild<QTableWidget *>(QStringLiteral("table"));
        const int row = table->verticalHeader()->defaultSectionSize();
        // Rows that do not fit the screen scroll in a box as high as it may be.
        const int tallest = box->screen()->availableGeometry().height() * 9 / 10;
        QTRY_VERIFY2(std::abs(table->viewport()->height() - table->verticalHeader()->length()) < row
                         || (table->viewport()->height() < table->verticalHeader()->length()
                             && box->height() >= tallest),
                     qPrintable(QStringLiteral("%1 rows in %2")
                                    .arg(table->verticalHeader()->length())
                                    .arg(table->viewport()->height())));
        QVERIFY(box->frameGeometry().height() <= box->screen()->availableGeometry().height());
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

void TestImageBoxes::formatFollowsTheName_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");     // a button of the question
    QTest::addColumn<QString>("peerFormat"); // empty: nothing written

    const QString raw = QStringLiteral("Rohes Abbild (*.img)");
    const QString vhd = QStringLiteral("VHD mit fester Größe (*.vhd)");
    QTest::newRow(".vhd typed, raw chosen: VHD taken")
        << raw << QStringLiteral("t1.vhd") << QStringLiteral("VHD mit fester Größe")
        << QStringLiteral("vpc");
    QTest::newRow(".vhd typed, raw chosen: raw kept")
        << raw << QStringLiteral("t1.vhd") << QStringLiteral("Rohabbild") << QStringLiteral("raw");
    QTest::newRow(".img typed, VHD chosen: raw taken")
        << vhd << QStringLiteral("t1.img") << QStringLiteral("Rohabbild") << QStringLiteral("raw");
    QTest::newRow(".vhd typed, raw chosen: cancelled")
        << raw << QStringLiteral("t1.vhd") << QStringLiteral("Abbrechen") << QString();
}

void TestImageBoxes::formatFollowsTheName()
{
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QFETCH(QString, peerFormat);
    typeGeometry("20", "16", "63");
    const QString path = m_folder->filePath(name);
    QString question;
    pickFile(path, filter, [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        question = box->text();
        if (!peerFormat.isEmpty())
            m_dialogs->expectMessageBox();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    child<QAction>("createImageAction")->trigger();
    QVERIFY2(question.contains(QStringLiteral("endet auf")), qPrintable(question));
    if (peerFormat.isEmpty()) {
        QVERIFY(QDir(m_folder->path()).isEmpty());
        return;
    }
    QTRY_VERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.icon, QMessageBox::Information);
    QCOMPARE(tools::qemuVirtualSize(path, peerFormat), 20 * 16 * 63 * 512);
    const image::FileInspection read = image::inspectFile(path);
    QCOMPARE(read.inspection->format == image::Format::Raw, peerFormat == QStringLiteral("raw"));
}

// The file dialog does not ask; the program does, with what it knows.
// "Nein" goes back to the file dialog, the name as typed.
void TestImageBoxes::replacingIsAsked()
{
    const QString path = m_folder->filePath(QStringLiteral("old.img"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old contents") == 12);
    old.close();
    const QString other = m_folder->filePath(QStringLiteral("other-name.img"));
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    typeGeometry("20", "16", "63");
    QString question;
    QString again;
    pickFile(path, QStringLiteral("Rohes Abbild (*.img)"), [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Question);
        question = box->text();
        m_dialogs->expectDialog([&](QDialog *files) {
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(qobject_cast<QFileDialog *>(files) && name);
            again = name->text();
            QTest::keyClick(name, Qt::Key_Escape);
        });
        QTest::keyClick(focusOf(box), Qt::Key_Return); // the default answer: Nein
    });
    child<QAction>("createImageAction")->trigger();
    QVERIFY2(question.contains(QStringLiteral("gibt es schon"))
                 && question.contains(QStringLiteral("einen weiteren Namen")),
             qPrintable(question));
    QCOMPARE(again, QStringLiteral("old.img"));
    QCOMPARE(tools::bytesAt(path, 0, 100), QByteArray("old contents"));
}

// F9: a cancelled save dialog goes back to the box, "Nein" to replacing a
// file back to the save dialog; the box's "Abbrechen" ends it all.
void TestImageBoxes::saveDialogReturnsToTheBox()
{
    const QString path = m_folder->filePath(QStringLiteral("disk.img"));
    QVERIFY(tools::makeSparse(path, 8 * 1024 * 1024));
    QVERIFY(tools::partition(path, 16, 63));
    const QString taken = m_folder->filePath(QStringLiteral("taken.img"));
    QVERIFY(tools::makeSparse(taken, 512));
    typeGeometry("20", "16", "63");
    QStringList seen;
    const auto escape = [&](QDialog *dialog) {
        seen << dialog->windowTitle();
        QTest::keyClick(focusOf(dialog), Qt::Key_Escape);
    };
    // box → save dialog (Esc) → box → save dialog (taken.img) → Nein → save dialog (Esc) → box
    // (Esc)
    pickFile(path, {}, [&](QDialog *box) {
        seen << box->windowTitle();
        m_dialogs->expectDialog([&](QDialog *files) {
            escape(files);
            m_dialogs->expectDialog([&](QDialog *boxAgain) {
                seen << QStringLiteral("the box again: ") + boxAgain->windowTitle();
                pickFile(taken, {}, [&](QDialog *question) {
                    seen << qobject_cast<QMessageBox *>(question)->text().section(u' ', 1, 3);
                    m_dialogs->expectDialog([&](QDialog *filesAgain) {
                        escape(filesAgain);
                        m_dialogs->expectDialog(escape);
                    });
                    QTest::keyClick(focusOf(question), Qt::Key_Return); // Nein
                });
                QTest::keyClick(boxAgain, Qt::Key_Return);
            });
        });
        QTest::keyClick(box, Qt::Key_Return); // "Schreiben..."
    });
    QTest::keyClick(m_window.get(), Qt::Key_F9);
    QCOMPARE(seen,
             (QStringList{QStringLiteral("Abbild umwandeln"), QStringLiteral("Abbild umwandeln"),
                          QStringLiteral("the box again: Abbild umwandeln"),
                          QStringLiteral("gibt es schon."), QStringLiteral("Abbild umwandeln"),
                          QStringLiteral("Abbild umwandeln")}));
    QCOMPARE(QFileInfo(taken).size(), 512);
}

// The write runs on a thread of its own: while it is held, the window goes
// on with its events; its progress and "Abbrechen" come through.
void TestImageBoxes::writeRunsOffTheWindowsThread()
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QThread *worker = nullptr;
    bool answered = true;
    bool eventsWhileHeld = false;
    QTimer::singleShot(0, m_window.get(), [&] {
        eventsWhileHeld = true; // delivered while the worker waits below
        release.set_value();
    });
    CancelOnShow cancel;
    qApp->installEventFilter(&cancel);
    image_files::runInBackground(m_window.get(), QStringLiteral("Abbild anlegen"),
                                 QStringLiteral("…"), [&](const image::WriteProgress &progress) {
                                     worker = QThread::currentThread();
                                     released.wait();
                                     for (std::uint64_t done = 0; answered; done += 1 << 20)
                                         answered = progress(done, 1ULL << 40);
                                 });
    qApp->removeEventFilter(&cancel);
    QVERIFY(eventsWhileHeld);
    QVERIFY(worker && worker != QThread::currentThread());
    QVERIFY(cancel.shown);
    QVERIFY(!answered);
}

void TestImageBoxes::sizeCheckedBeforeTheFooterQuestion()
{
    typeGeometry("200000", "255", "255");
    pickFile(m_folder->filePath(QStringLiteral("big")),
             QStringLiteral("VHD mit fester Größe (*.vhd)"));
    m_dialogs->expectMessageBox();
    child<QAction>("createImageAction")->trigger();
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.icon, QMessageBox::Critical);
    QVERIFY2(m_dialogs->seen.text.contains(QStringLiteral("höchstens 2040 GiB")),
             qPrintable(m_dialogs->seen.text));
    QVERIFY(QDir(m_folder->path()).isEmpty());
}

void TestImageBoxes::cancelIsAnInformation()
{
    image::WriteRequest request;
    request.path = m_folder->filePath(QStringLiteral("disk.img"));
    image::WriteResult result;
    result.error = image::WriteError::Cancelled;
    m_dialogs->expectMessageBox();
    image_files::reportWrite(m_window.get(), request, result);
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.icon, QMessageBox::Information);
    QVERIFY(m_dialogs->seen.text.contains(QStringLiteral("abgebrochen")));
}

void TestImageBoxes::imageBeingReadIsRefused()
{
    const QString path = peerVhd();
    QVERIFY(!path.isEmpty());
    const QByteArray before = tools::bytesAt(path, 1000000000, 512);
    inBox(path, [](ImageBox *box) { QTest::keyClick(box, Qt::Key_Escape); });
    typeGeometry("20", "16", "63");
    QString refusal;
    pickFile(path, QStringLiteral("VHD mit fester Größe (*.vhd)"), [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        refusal = box->text();
        // Back to the file dialog for another name; cancelled.
        m_dialogs->expectDialog([](QDialog *files) {
            QVERIFY(qobject_cast<QFileDialog *>(files));
            QTest::keyClick(focusOf(files), Qt::Key_Escape);
        });
        QTest::keyClick(focusOf(box), Qt::Key_Return);
    });
    child<QAction>("createImageAction")->trigger();
    QVERIFY2(refusal.contains(QStringLiteral("gerade gelesen")), qPrintable(refusal));
    QCOMPARE(tools::bytesAt(path, 1000000000, 512), before);
}

// What a writer killed with SIGKILL left under a temporary name (on a file
// system without unnamed files) is found and removed when the user agrees.
void TestImageBoxes::leftoverIsOffered()
{
    const QString folder = m_folder->path();
    QProcess killed;
    killed.start(
        QStringLiteral(IMAGE_WRITE_CHILD),
        {QStringLiteral("named"), folder + QStringLiteral("/disk.img"), QStringLiteral("wait")});
    while (!killed.canReadLine()) // until it has begun writing
        QVERIFY(killed.waitForReadyRead(-1));
    QCOMPARE(killed.readLine(), QByteArray("writing\n"));
    killed.kill();
    QVERIFY(killed.waitForFinished(-1));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    typeGeometry("20", "16", "63");
    QString question;
    pickFile(folder + QStringLiteral("/new.img"), QStringLiteral("Rohes Abbild (*.img)"),
             [&](QDialog *dialog) {
                 auto *box = qobject_cast<QMessageBox *>(dialog);
                 QVERIFY(box);
                 question = box->text();
                 m_dialogs->expectMessageBox(); // what was written
                 QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
             });
    child<QAction>("createImageAction")->trigger();
    QVERIFY2(question.contains(QStringLiteral("Reste")), qPrintable(question));
    QTRY_VERIFY(m_dialogs->seen.seen);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("new.img")});
}

void TestImageBoxes::agreedThenWritten_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("asked");
    QTest::newRow("a dangling link: the file it names is made")
        << QStringLiteral("dangling") << QStringLiteral("das es nicht gibt");
    QTest::newRow("a write-protected file, as root")
        << QStringLiteral("0444") << QStringLiteral("schreibgeschützt");
    QTest::newRow("a link to a file: that file is replaced")
        << QStringLiteral("link") << QStringLiteral("ersetzt wird");
}

// The question answered "Ja": the file behind the name gets the image.
void TestImageBoxes::agreedThenWritten()
{
    QFETCH(QString, setup);
    QFETCH(QString, asked);
    const QString folder = m_folder->path();
    const QString named = folder + QStringLiteral("/disk.img");
    const QString real = folder + QStringLiteral("/real.img");
    if (setup == QStringLiteral("0444")) {
        if (::geteuid() != 0)
            QSKIP("only root is asked about a write-protected file");
        QVERIFY(tools::makeSparse(named, 512));
        QVERIFY(
            QFile::setPermissions(named, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else {
        if (setup == QStringLiteral("link"))
            QVERIFY(tools::makeSparse(real, 512));
        QVERIFY(QFile::link(real, named));
    }
    typeGeometry("20", "16", "63");
    QString question;
    pickFile(named, QStringLiteral("Rohes Abbild (*.img)"), [&](QDialog *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        question = box->text();
        m_dialogs->expectMessageBox(); // what was written
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    child<QAction>("createImageAction")->trigger();
    QVERIFY2(question.contains(asked), qPrintable(question));
    QTRY_VERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.icon, QMessageBox::Information);
    const QString written = setup == QStringLiteral("0444") ? named : real;
    QCOMPARE(QFileInfo(written).size(), qint64(20 * 16 * 63 * 512));
    QCOMPARE(QFileInfo(named).isSymLink(), setup != QStringLiteral("0444"));
}

// F8 on an image made by fdisk and mkfs.fat for 16/63, with 255/63 in the
// fields: the box lists the planned rows, the save dialog proposes
// disk-255-63.img, and the message lists what changed; the original stays.
void TestImageBoxes::writesTheGeometryIntoACopy()
{
    const QString path = m_folder->filePath(QStringLiteral("disk.img"));
    QVERIFY(tools::makeSparse(path, 64 * 1024 * 1024));
    QVERIFY(tools::partition(path, 16, 63));
    QVERIFY(tools::makeFat(path, QStringLiteral("16/63"), 64512, 2048));
    const QByteArray original = tools::bytesAt(path, 0, 2048 * 512 + 512);
    typeGeometry("", "255", "63");
    QStringList rows;
    QString proposed;
    pickFile(path, {}, [&](QDialog *box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("Geometrie ins Abbild schreiben"));
        auto *table = box->findChild<QTableWidget *>(QStringLiteral("changes"));
        QCOMPARE(QAccessible::queryAccessibleInterface(table)->text(QAccessible::Name),
                 QStringLiteral("Geplante Änderungen"));
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text() + QLatin1Char('|') + table->item(row, 3)->text();
        acceptSaveDialog(&proposed);
        QTest::keyClick(box, Qt::Key_Return); // "Schreiben..." is the default button
    });
    QTest::keyClick(m_window.get(), Qt::Key_F8);

    QCOMPARE(rows, (QStringList{QStringLiteral("Partition 1: Anfang (C/H/S)|0/32/33"),
                                QStringLiteral("Partition 1: Ende (C/H/S)|8/40/32"),
                                QStringLiteral("Bootsektor von Partition 1: Köpfe|255")}));
    QCOMPARE(proposed, QStringLiteral("disk-255-63.img"));
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.icon, QMessageBox::Information);
    QVERIFY2(m_dialogs->seen.text.contains(QStringLiteral("Köpfe: 16 → 255")),
             qPrintable(m_dialogs->seen.text));
    const QString copy = m_folder->filePath(proposed);
    QCOMPARE(tools::bytesAt(copy, 2048 * 512 + 0x1A, 2), QByteArray("\xFF\x00", 2));
    QCOMPARE(tools::bytesAt(path, 0, 2048 * 512 + 512), original);
}

// F9 to a dynamic VHD padded to the fields' 987/16/63: the proposed name
// says so, and qemu-img reads exactly 509386752 bytes.
void TestImageBoxes::convertsThroughTheBox()
{
    const QString path = m_folder->filePath(QStringLiteral("short.img"));
    QVERIFY(tools::makeSparse(path, 508559360));
    QVERIFY(tools::partition(path, 16, 63));
    typeGeometry("987", "16", "63");
    QString proposed;
    QStringList notes;
    pickFile(path, {}, [&](QDialog *box) {
        QCOMPARE(box->windowTitle(), QStringLiteral("Abbild umwandeln"));
        auto *dynamic = box->findChild<QRadioButton *>(QStringLiteral("dynamicOption"));
        dynamic->click();
        QVERIFY(dynamic->isChecked());
        auto *note = box->findChild<QLabel *>(QStringLiteral("notes"));
        notes << note->text(); // without padding, QEMU reads 985 cylinders
        box->findChild<QRadioButton *>(QStringLiteral("fieldPadOption"))->click();
        notes << note->text();
        acceptSaveDialog(&proposed);
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("writeButton")),
                          Qt::LeftButton);
    });
    QTest::keyClick(m_window.get(), Qt::Key_F9);

    QCOMPARE(notes.size(), 2);
    QVERIFY2(notes[0].contains(QStringLiteral("QEMU")), qPrintable(notes[0]));
    QVERIFY(notes[1].isEmpty());
    QCOMPARE(proposed, QStringLiteral("short-987-16-63.vhd"));
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(tools::qemuVirtualSize(m_folder->filePath(proposed), QStringLiteral("vpc")),
             509386752);
    QCOMPARE(QFileInfo(path).size(), 508559360);
}

// F9 to a fixed VHD whose footer takes the image's 16/63 (985 whole
// cylinders of a 508,559,360-byte disk): padded to 986 by default, as the
// note says, so that QEMU reads all of it; "Genaue Größe behalten" keeps
// the size, and the note then says what QEMU misses. A footer of the fields'
// 990/16/63 gives more than the disk: padded to it, the bytes added said, or
// with the exact size QEMU would read the footer as the disk's last sector.
void TestImageBoxes::wholeUnlessExactSizeAsked_data()
{
    QTest::addColumn<QString>("cylinders"); // in the fields, for the footer; empty: the image's
    QTest::addColumn<bool>("exactSize");
    QTest::addColumn<QString>("says");
    QTest::addColumn<qint64>("qemuBytes");
    QTest::newRow("padded by default")
        << QString() << false << QStringLiteral("auf 986 ganze Zylinder")
        << qint64(986 * 16 * 63 * 512);
    QTest::newRow("exact size asked for")
        << QString() << true << QStringLiteral("Byte weniger") << qint64(985 * 16 * 63 * 512);
    QTest::newRow("a larger footer geometry: padded up to it")
        << QStringLiteral("990") << false
        << QStringLiteral("Byte Nullen auf diese 990 ganzen Zylinder")
        << qint64(990 * 16 * 63 * 512);
    QTest::newRow("a larger footer geometry, exact size asked for")
        << QStringLiteral("990") << true << QStringLiteral("liest die Fußzeile als Sektor")
        << qint64(990 * 16 * 63 * 512);
}

void TestImageBoxes::wholeUnlessExactSizeAsked()
{
    QFETCH(QString, cylinders);
    QFETCH(bool, exactSize);
    QFETCH(QString, says);
    QFETCH(qint64, qemuBytes);
    const QString path = m_folder->filePath(QStringLiteral("whole.img"));
    QVERIFY(tools::makeSparse(path, 508559360));
    QVERIFY(tools::partition(path, 16, 63));
    if (cylinders.isEmpty())
        typeGeometry("", "", "");
    else
        typeGeometry(cylinders.toLatin1().constData(), "16", "63");
    QString note;
    QString proposed;
    pickFile(path, {}, [&](QDialog *box) {
        box->findChild<QRadioButton *>(QStringLiteral("fixedOption"))->click();
        if (!cylinders.isEmpty())
            box->findChild<QRadioButton *>(QStringLiteral("fieldFooterOption"))->click();
        auto *exact = box->findChild<QCheckBox *>(QStringLiteral("exactSizeOption"));
        QVERIFY(exact && exact->isVisible() && exact->isEnabled() && !exact->isChecked());
        if (exactSize)
            QTest::mouseClick(exact, Qt::LeftButton, {}, QPoint(4, exact->height() / 2));
        QCOMPARE(exact->isChecked(), exactSize);
        note = box->findChild<QLabel *>(QStringLiteral("notes"))->text();
        acceptSaveDialog(&proposed);
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("writeButton")),
                          Qt::LeftButton);
    });
    QTest::keyClick(m_window.get(), Qt::Key_F9);
    QVERIFY2(note.contains(says), qPrintable(note));
    QVERIFY(m_dialogs->seen.seen);
    QVERIFY2(m_dialogs->seen.text.contains(says), qPrintable(m_dialogs->seen.text));
    QCOMPARE(tools::qemuVirtualSize(m_folder->filePath(proposed), QStringLiteral("vpc")),
             qemuBytes);
}

// F9 with empty fields: the footer takes the image's own geometry, and no
// "(0/0/0)" is offered.
void TestImageBoxes::emptyFieldsTakeTheImagesGeometry()
{
    const QString path = m_folder->filePath(QStringLiteral("empty-fields.img"));
    QVERIFY(tools::makeSparse(path, 508559360));
    QVERIFY(tools::partition(path, 16, 63));
    typeGeometry("", "", "");
    bool imageFooter = false;
    bool writable = false;
    QString padText;
    pickFile(path, {}, [&](QDialog *box) {
        box->findChild<QRadioButton *>(QStringLiteral("dynamicOption"))->click();
        imageFooter
            = box->findChild<QRadioButton *>(QStringLiteral("imageFooterOption"))->isChecked();
        writable = box->findChild<QPushButton *>(QStringLiteral("writeButton"))->isEnabled();
        padText = box->findChild<QRadioButton *>(QStringLiteral("fieldPadOption"))->text();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::keyClick(m_window.get(), Qt::Key_F9);
    QVERIFY(imageFooter);
    QVERIFY(writable);
    QVERIFY2(!padText.contains(QStringLiteral("0/0/0")), qPrintable(padText));
}

// The Abbild box's buttons open the mend box over it, on the image it shows,
// without a second file dialog; the Abbild box stays open afterwards, as it
// does for "Für Emulatoren...".
void TestImageBoxes::abbildBoxLeadsToTheCopy_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("Geometrie schreiben...") << QStringLiteral("writeGeometryButton")
                                            << QStringLiteral("Geometrie ins Abbild schreiben");
    QTest::newRow("Umwandeln...") << QStringLiteral("convertButton")
                                  << QStringLiteral("Abbild umwandeln");
}

void TestImageBoxes::abbildBoxLeadsToTheCopy()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    const QString path = m_folder->filePath(QStringLiteral("shown.img"));
    QVERIFY(tools::makeSparse(path, 64 * 1024 * 1024));
    QVERIFY(tools::partition(path, 16, 63));
    typeGeometry("", "255", "63");
    QString shownTitle;
    QString source;
    QWidget *over = nullptr;
    QWidget *abbild = nullptr;
    bool stayedOpen = false;
    pickFile(path, {}, [&](QDialog *box) {
        // The watch does not run again while its handler runs: the box over
        // this one is looked for here, until it is the modal one.
        QTimer nested;
        nested.callOnTimeout([&] {
            auto *mend = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!mend || mend == box)
                return;
            nested.stop();
            shownTitle = mend->windowTitle();
            source = mend->findChild<QLabel *>(QStringLiteral("source"))->text();
            over = mend->parentWidget();
            QTest::keyClick(mend, Qt::Key_Escape);
        });
        nested.start(10);
        abbild = box;
        QTest::mouseClick(box->findChild<QPushButton *>(button), Qt::LeftButton);
        stayedOpen = box->isVisible();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    child<QAction>("openImageAction")->trigger();
    QCOMPARE(shownTitle, title);
    QVERIFY2(source.contains(path), qPrintable(source));
    QVERIFY(over && over == abbild);
    QVERIFY(stayedOpen);
    QVERIFY(m_window->isVisible()); // one Esc for each box, none for the program
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("shown.img")});
}

// A copy of more than a few megabytes shows its progress; "Abbrechen" ends
// it with an information, and only the original is there.
void TestImageBoxes::copyCancelledLeavesNothing()
{
    const QString path = m_folder->filePath(QStringLiteral("full.img"));
    QVERIFY(tools::makeSparse(path, 64 * 1024 * 1024));
    QVERIFY(tools::patch(path, 0, QByteArray(48 * 1024 * 1024, 'x')));
    typeGeometry("130", "16", "63");
    pickFile(path, {}, [&](QDialog *box) {
        acceptSaveDialog();
        QTest::mouseClick(box->findChild<QPushButton *>(QStringLiteral("writeButton")),
                          Qt::LeftButton);
    });
    CancelOnShow cancel;
    qApp->installEventFilter(&cancel);
    QTest::keyClick(m_window.get(), Qt::Key_F9);
    qApp->removeEventFilter(&cancel);
    QVERIFY(cancel.shown);
    QVERIFY(m_dialogs->seen.seen);
    QCOMPARE(m_dialogs->seen.icon, QMessageBox::Information);
    QVERIFY2(m_dialogs->seen.text.contains(QStringLiteral("abgebrochen")),
             qPrintable(m_dialogs->seen.text));
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("full.img")});
}

void TestImageBoxes::tabReachesEveryControl_data()
{
    QTest::addColumn<bool>("converting");
    QTest::addColumn<QStringList>("order"); // from the first control
    QTest::newRow("Geometrie ins Abbild schreiben")
        << false
        << QStringList{QStringLiteral("changes"), QStringLiteral("writeButton"),
                       QStringLiteral("cancelButton")};
    QTest::newRow("Abbild umwandeln")
        << true
        << QStringList{QStringLiteral("rawOption"), QStringLiteral("noPadOption"),
                       QStringLiteral("changes"), QStringLiteral("writeButton"),
                       QStringLiteral("cancelButton")};
}

// From the first control, Tab and Shift+Tab go through every group, the plan
// and both buttons, and back; the plan's cells are walked by arrows only.
void TestImageBoxes::tabReachesEveryControl()
{
    QFETCH(bool, converting);
    const QString path = m_folder->filePath(QStringLiteral("disk.img"));
    QVERIFY(tools::makeSparse(path, 64 * 1024 * 1024));
    QVERIFY(tools::partition(path, 16, 63));
    const auto opened = image::FileSource::open(path);
    QVERIFY(opened.source);
    MendBox box(converting ? MendBox::Task::Convert : MendBox::Task::WriteGeometry, path,
                *opened.source, {130, converting ? 16u : 255u, 63}, m_window.get());
    box.show();
    box.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &box);
    QFETCH(QStringList, order);
    fixture::child(box, qPrintable(order.first()))->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), fixture::child(box, qPrintable(order.first())));
    const QString faults = fixture::tabCycleFaults(&box);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    QStringList visited;
    QVERIFY(fixture::tabFaults(&box, false, &visited).isEmpty());
    QCOMPARE(visited, order);
}

void TestImageBoxes::nothingCut_data()
{
    QTest::addColumn<QString>("box");
    QTest::newRow("Abbild") << QStringLiteral("Abbild");
    QTest::newRow("Geometrie ins Abbild schreiben") << QStringLiteral("mend");
    QTest::newRow("Abbild umwandeln, dynamic VHD") << QStringLiteral("convert");
    QTest::newRow("Geometrie ins Abbild schreiben, refused with a remedy")
        << QStringLiteral("refused");
}

// No cell or header cut and nothing to scroll sideways; the plan's rows
// all in sight.
void TestImageBoxes::nothingCut()
{
    if (!fixture::onLayoutScreen())
        QSKIP("laid out for a screen of 1280 × 1024 pixels; this one is smaller");
    QFETCH(QString, box);
    const QString path = m_folder->filePath(QStringLiteral("disk.img"));
    QVERIFY(tools::makeSparse(path, 64 * 1024 * 1024));
    QVERIFY(tools::partition(path, 16, 63));
    // Refused: the boot sector names 0 hidden sectors, the partition starts at 2048.
    const bool refused = box == QStringLiteral("refused");
    QVERIFY(tools::makeFat(path, QStringLiteral("16/63"), 64512, 2048, refused ? 0 : -1));
    QString faults = QStringLiteral("not shown");
    if (box == QStringLiteral("Abbild")) {
        inBox(path, [&](ImageBox *shown) {
            QTRY_VERIFY_WITH_TIMEOUT((faults = fixture::layoutFaults(shown)).isEmpty(), 2000);
            QTest::keyClick(shown, Qt::Key_Escape);
        });
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        return;
    }
    const auto opened = image::FileSource::open(path);
    QVERIFY(opened.source);
    const bool converting = box == QStringLiteral("convert");
    MendBox shown(converting ? MendBox::Task::Convert : MendBox::Task::WriteGeometry, path,
                  *opened.source, {130, 255, 63}, m_window.get());
    shown.show();
    shown.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &shown);
    if (converting)
        shown.findChild<QRadioButton *>(QStringLiteral("dynamicOption"))->click();
    QTRY_VERIFY_WITH_TIMEOUT((faults = fixture::layoutFaults(&shown)).isEmpty(), 2000);
    QVERIFY2(faults.isEmpty(), qPrintable(faults));
    const auto *changes = shown.findChild<QTableWidget *>(QStringLiteral("changes"));
    const QString outOfSight = fixture::rowsOutOfSight(&shown, changes);
    QVERIFY2(outOfSight.isEmpty(), qPrintable(outOfSight));
}

void TestImageBoxes::mendBoxNamesTheFields_data()
{
    QTest::addColumn<bool>("converting");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("used");        // part of the line on the fields' values
    QTest::addColumn<QString>("note");        // part of the notes, or empty for none
    QTest::addColumn<QString>("preselected"); // the footer's option, converting
    const QString aVhdOf = QStringLiteral("1000000000 Byte");
    QTest::newRow("F8, a stale Cylinders value for the footer")
        << false << QStringList{u"70000"_qs, u"16"_qs, u"63"_qs}
        << QStringLiteral("Zylinder 70000, Köpfe 16 und Sektoren je Spur 63 aus den Feldern")
        << QStringLiteral("Abhilfe: im Hauptfenster das Feld „Cylinders“ leeren") << QString();
    QTest::newRow("F8, Cylinders empty: the footer's from the size")
        << false << QStringList{QString(), u"16"_qs, u"63"_qs}
        << QStringLiteral("Köpfe 16 und Sektoren je Spur 63 aus den Feldern; das Feld "
                          "„Cylinders“ ist leer")
        << QString() << QString();
    QTest::newRow("F9, the fields of another disk: the image's own")
        << true << QStringList{u"1024"_qs, u"16"_qs, u"63"_qs}
        << QStringLiteral("Die Werte der Felder werden nicht gebraucht.") << QString()
        << QStringLiteral("imageFooterOption");
    QTest::newRow("F9, the fields of this disk")
        << true << QStringList{u"1938"_qs, u"16"_qs, u"63"_qs}
        << QStringLiteral("Aus den Feldern: Zylinder 1938, Köpfe 16 und Sektoren je Spur 63, für "
                          "die Fußzeile.")
        << QString() << QStringLiteral("fieldFooterOption");
}

// The box says which field values it uses and where they come from, and
// names the field or option that resolves a refusal; fields that do not
// fit the image leave the image's own geometry chosen.
void TestImageBoxes::mendBoxNamesTheFields()
{
    QFETCH(bool, converting);
    QFETCH(QStringList, fields);
    const QString path = peerVhd();
    QVERIFY(!path.isEmpty());
    const auto opened = image::FileSource::open(path);
    QVERIFY(opened.source);
    MendBox box(converting ? MendBox::Task::Convert : MendBox::Task::WriteGeometry, path,
                *opened.source, {fields[0].toUInt(), fields[1].toUInt(), fields[2].toUInt()},
                m_window.get());
    if (converting)
        box.findChild<QRadioButton *>(QStringLiteral("fixedOption"))->click();
    QFETCH(QString, used);
    const QString shown = box.findChild<QLabel *>(QStringLiteral("fieldsUsed"))->text();
    QVERIFY2(shown.contains(used), qPrintable(shown));
    QFETCH(QString, note);
    const QString notes = box.findChild<QLabel *>(QStringLiteral("notes"))->text();
    QVERIFY2(note.isEmpty() ? !notes.contains(QStringLiteral("Abhilfe")) : notes.contains(note),
             qPrintable(notes));
    QFETCH(QString, preselected);
    if (!preselected.isEmpty())
        QVERIFY(box.findChild<QRadioButton *>(preselected)->isChecked());
}

ORBEK_WINDOW_TEST_MAIN(TestImageBoxes)
#include "tst_image_boxes.moc"
