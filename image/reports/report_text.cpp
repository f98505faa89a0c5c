// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/reports/report_text.h"

#include "image/platform/platform.h"

#include <cerrno>

namespace image {

QString systemErrorText(int error)
{
    switch (error) {
    case ENOSPC: return german("Auf dem Datenträger ist nicht genug Platz frei.");
#ifdef EDQUOT // not on Windows, where a full quota is ENOSPC
    case EDQUOT: return german("Das Speicherkontingent (Quota) dieses Benutzers ist erschöpft.");
#endif
    case EACCES: return german("Die Zugriffsrechte erlauben es diesem Benutzer nicht.");
    case EPERM: return german("Das Betriebssystem erlaubt diesem Benutzer diesen Vorgang nicht.");
    case EROFS: return german("Das Dateisystem ist nur zum Lesen eingehängt.");
    case EFBIG: return german("Die Datei wäre größer, als das Dateisystem zulässt.");
    case ENAMETOOLONG: return german("Der Name oder der Pfad ist für das Dateisystem zu lang.");
    case EISDIR: return german("Dort liegt ein Ordner.");
    case ENOENT: return german("Die Datei oder ein Ordner auf ihrem Pfad fehlt.");
    case ENOTDIR: return german("Ein Teil des Pfades ist kein Ordner.");
    case EIO: return german("Der Datenträger meldet einen Ein-/Ausgabefehler.");
    case ETXTBSY: return german("Die Datei wird gerade als Programm ausgeführt.");
    case ELOOP:
        return german("Symbolische Verweise zeigen im Kreis oder folgen zu oft aufeinander.");
    case EEXIST: return german("Dort wurde inzwischen eine andere Datei angelegt.");
    case ENODEV: return german("Dort liegt ein Gerät oder eine besondere Datei.");
    case EMFILE:
    case ENFILE: return german("Es sind zu viele Dateien zugleich geöffnet.");
    }
    const QString name = platform::errorName(error);
    if (name.isEmpty())
        return german("Das System meldet den Fehler %1.").arg(error);
    return german("Das System meldet den Fehler %1 (%2).").arg(name, QString::number(error));
}

} // namespace image
