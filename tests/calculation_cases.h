// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The table of cases the geometry calculation is tested on: what the five
// fields hold before "Berechnen" and after, in which mode, unit and locale.
// The calculation's own test runs it through a recording view, the command
// line's through "orbek-prk calc".
#include "recording_view.h"

#include <QTest>

Q_DECLARE_METATYPE(fake::Texts)
Q_DECLARE_METATYPE(calc::Option)

namespace fake {

inline void addCalculationCases()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<calc::Option>("mode");
    QTest::addColumn<calc::Option>("unit");
    QTest::addColumn<fake::Texts>("before");
    QTest::addColumn<fake::Texts>("after");
    QTest::addColumn<QString>("colours");
    QTest::addColumn<QString>("message"); // first line, or empty for none

    const QString C = QStringLiteral("C");
    const QString De = QStringLiteral("de_DE");
    const auto none = QString();
    const auto msg = [](const char *text) { return QString::fromUtf8(text); };
    using calc::Option;
    const auto O_cyl = Option::O_cyl, O_Hea = Option::O_Hea, O_Sec = Option::O_Sec,
               O_cap = Option::O_cap, O_B = Option::O_B, O_MB = Option::O_MB;

    // Capacity mode.
    QTest::newRow("capacity: all empty at start")
        << C << O_cap << O_MB << texts("", "", "", "", "") << texts("", "", "", "", "") << "NNNRR"
        << msg("Fehler beim Cylinder-Wert!");
    QTest::newRow("capacity: 1024 x 16 x 63")
        << C << O_cap << O_MB << texts("1024", "16", "63", "old", "old")
        << texts("1024", "16", "63", "528482304", "504") << "NNNRR" << none;
    QTest::newRow("capacity: 1 x 1 x 1")
        << C << O_cap << O_B << texts("1", "1", "1", "", "")
        << texts("1", "1", "1", "512", "0.00048828125") << "NNNRR" << none;
    QTest::newRow("capacity: zero cylinders, no range check")
        << C << O_cap << O_MB << texts("0", "16", "63", "", "") << texts("0", "16", "63", "0", "0")
        << "NNNRR" << none;
    QTest::newRow("capacity: negative cylinders")
        << C << O_cap << O_MB << texts("-2", "16", "63", "", "")
        << texts("-2", "16", "63", "-1032192", "-0.984375") << "NNNRR" << none;
    QTest::newRow("capacity: sectors unreadable")
        << C << O_cap << O_MB << texts("1", "2", "x", "old", "old") << texts("1", "2", "x", "", "")
        << "NNNRR" << msg("Fehler beim Sectors-Wert!");
    QTest::newRow("capacity: product beyond a double leaves both empty")
        << C << O_cap << O_MB << texts("1e300", "1e300", "1", "old", "old")
        << texts("1e300", "1e300", "1", "", "") << "NNNRR" << none;
    QTest::newRow("capacity: inf is no number")
        << C << O_cap << O_MB << texts("1", "inf", "1", "", "") << texts("1", "inf", "1", "", "")
        << "NNNRR" << msg("Fehler beim Heads-Wert!");

    // Cylinders mode.
    QTest::newRow("cylinders: 1 MB, 2 heads, 4 sectors")
        << C << O_cyl << O_MB << texts("old", "2", "4", "5", "1")
        << texts("256", "2", "4", "1048576", "1") << "RNNRN" << none;
    QTest::newRow("cylinders: unrounded quotient")
        << C << O_cyl << O_MB << texts("", "16", "63", "", "1")
        << texts("2.0317460317460316", "16", "63", "1048576", "1") << "RNNRN" << none;
    QTest::newRow("cylinders: bytes give megabytes")
        << C << O_cyl << O_B << texts("", "16", "63", "1048576", "")
        << texts("2.0317460317460316", "16", "63", "1048576", "1") << "RNNNR" << none;
    QTest::newRow("cylinders: megabytes empty, bytes not used")
        << C << O_cyl << O_MB << texts("old", "16", "63", "1048576", "")
        << texts("", "16", "63", "1048576", "") << "RNNNN" << msg("Fehler beim Capacity-Wert!");
    QTest::newRow("cylinders: heads 0 after the conversion")
        << C << O_cyl << O_B << texts("old", "0", "63", "1048576", "")
        << texts("", "0", "63", "1048576", "1") << "RNNNR"
        << msg("Heads-Wert darf nicht kleiner als 1 sein!");
    QTest::newRow("cylinders: heads 0.5 below one")
        << C << O_cyl << O_B << texts("", "0.5", "63", "1048576", "")
        << texts("", "0.5", "63", "1048576", "1") << "RNNNR"
        << msg("Heads-Wert darf nicht kleiner als 1 sein!");
    QTest::newRow("cylinders: heads 1 passes")
        << C << O_cyl << O_B << texts("", "1", "63", "1048576", "")
        << texts("32.507936507936506", "1", "63", "1048576", "1") << "RNNNR" << none;
    QTest::newRow("cylinders: heads and sectors unreadable")
        << C << O_cyl << O_B << texts("", "a", "b", "1", "") << texts("", "a", "b", "1", "")
        << "RNNNN" << msg("Fehler beim Heads-Wert!");
    QTest::newRow("cylinders: sectors below one")
        << C << O_cyl << O_B << texts("", "2", "-1", "1", "")
        << texts("", "2", "-1", "1", "0.00000095367431640625") << "RNNNR"
        << msg("Sectors-Wert darf nicht kleiner als 1 sein!");
    QTest::newRow("cylinders: divisor beyond a double, nothing said")
        << C << O_cyl << O_B << texts("old", "1e300", "1e300", "1e10", "")
        << texts("", "1e300", "1e300", "1e10", "9536.7431640625") << "RNNNR" << none;
    QTest::newRow("cylinders: megabytes whose bytes overflow")
        << C << O_cyl << O_MB << texts("", "1", "1", "7", "1e303")
        << texts("", "1", "1", "7", "1e303") << "RNNNN" << msg("Fehler beim Capacity-Wert!");

    // Heads and sectors modes.
    QTest::newRow("heads: cylinders unreadable before sectors 0")
        << C << O_Hea << O_B << texts("?", "old", "0", "1", "") << texts("?", "", "0", "1", "")
        << "NRNNN" << msg("Fehler beim Cylinder-Wert!");
    QTest::newRow("heads: 1024 cylinders, 63 sectors, 504 MB")
        << C << O_Hea << O_MB << texts("1024", "", "63", "", "504")
        << texts("1024", "16", "63", "528482304", "504") << "NRNRN" << none;
    QTest::newRow("sectors: cylinders 0 and heads 0")
        << C << O_Sec << O_B << texts("0", "0", "old", "1048576", "")
        << texts("0", "0", "", "1048576", "1") << "NNRNR"
        << msg("Cylinders-Wert darf nicht kleiner als 1 sein!");
    QTest::newRow("sectors: 1024 cylinders, 16 heads, 504 MB")
        << C << O_Sec << O_MB << texts("1024", "16", "", "", "504")
        << texts("1024", "16", "63", "528482304", "504") << "NNRRN" << none;

    // The locale's decimal separator.
    QTest::newRow("C: 1,5 is no number")
        << C << O_cap << O_MB << texts("1,5", "2", "1", "", "") << texts("1,5", "2", "1", "", "")
        << "NNNRR" << msg("Fehler beim Cylinder-Wert!");
    QTest::newRow("de_DE: 1,5 cylinders")
        << De << O_cap << O_MB << texts("1,5", "2", "1", "", "")
        << texts("1,5", "2", "1", "1536", "0,00146484375") << "NNNRR" << none;
    QTest::newRow("de_DE: heads 0,5 below one")
        << De << O_cyl << O_B << texts("", "0,5", "63", "1.048.576", "")
        << texts("", "0,5", "63", "1.048.576", "1") << "RNNNR"
        << msg("Heads-Wert darf nicht kleiner als 1 sein!");
    QTest::newRow("de_DE: quotient with a comma")
        << De << O_cyl << O_MB << texts("", "16", "63", "", "1")
        << texts("2,0317460317460316", "16", "63", "1048576", "1") << "RNNRN" << none;
    QTest::newRow("de_DE: 0.125 is no grouped 125")
        << De << O_cap << O_MB << texts("0.125", "16", "63", "old", "old")
        << texts("0.125", "16", "63", "", "") << "NNNRR" << msg("Fehler beim Cylinder-Wert!");
    QTest::newRow("de_DE: 1.5 is no number")
        << De << O_cyl << O_MB << texts("", "16", "63", "", "1.5")
        << texts("", "16", "63", "", "1.5") << "RNNNN" << msg("Fehler beim Capacity-Wert!");
}

} // namespace fake
