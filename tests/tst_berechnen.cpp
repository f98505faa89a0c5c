// SPDX-License-Identifier: GPL-3.0-or-later
// The geometry calculation on a table of cases, through a recording view.
#include "calc/berechnen.h"
#include "calculation_cases.h"
#include "recording_view.h"

#include <QLocale>
#include <QScopeGuard>
#include <QTest>

#include <map>

using calc::Field;
using calc::Option;
using calc::TextColour;
using fake::Fields;
using fake::RecordingView;
using fake::Texts;
using fake::texts;

class TestBerechnen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calculation_data();
    void calculation();
};

void TestBerechnen::calculation_data()
{
    fake::addCalculationCases();
}

void TestBerechnen::calculation()
{
    QFETCH(QString, locale);
    QFETCH(Option, mode);
    QFETCH(Option, unit);
    QFETCH(Texts, before);
    QFETCH(Texts, after);
    QFETCH(QString, colours);
    QFETCH(QString, message);

    const auto restoreLocale
        = qScopeGuard([previous = QLocale()] { QLocale::setDefault(previous); });
    QLocale::setDefault(QLocale(locale));
    RecordingView view(before, mode, unit);
    calc::Berechnen(view);

    for (std::size_t i = 0; i < Fields.size(); ++i)
        QCOMPARE(view.texts()[i], after[i]);
    QCOMPARE(view.colours(), colours);
    if (message.isEmpty()) {
        QCOMPARE(view.messages.size(), 0u);
    } else {
        QCOMPARE(view.messages.size(), 1u);
        QCOMPARE(view.messages[0].text, message + QStringLiteral("\nBerechnung abgebrochen!"));
        QCOMPARE(view.messages[0].style, 16);
        QCOMPARE(view.messages[0].title, QStringLiteral("ORBEK-PRK"));
    }
}

QTEST_APPLESS_MAIN(TestBerechnen)
#include "tst_berechnen.moc"
