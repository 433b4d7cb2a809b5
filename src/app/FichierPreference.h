#pragma once
// The preference store: key and value entries kept in file order, read once
// at start-up from "MIrvaneMac.Pref" and rewritten whole on request.

#include <QString>
#include <QStringList>

class PreferenceStore {
public:
    QStringList PrefClef;   // keys
    QStringList PrefValeur; // values in their stored (escaped) form

    // Appends the entries of a preference file's text behind those present.
    void addFileText(const QString &text);
    // The file's text: one "[-key-] value" line per entry with a key.
    QString fileText() const;

    // The value of the first entry with this key, unescaped, or the default.
    QString itemRead(const QString &key, const QString &defaultValue) const;
    // Sets every entry with this key, or appends one.
    void itemWrite(const QString &key, const QString &value);

    void clear();
};

namespace FichierPreference {

PreferenceStore &store();
// "MIrvaneMac.Pref" in the data folder.
QString filePath();

// Reads the file into the store (once per run, at start-up).
void PrefLecture();
// Rewrites the file from the store. Without a data folder nothing is written
// and that is no failure. False, with *error set, when the write failed; the
// old file is then kept whole.
bool PrefEcriture(QString *error = nullptr);

QString PrefItemLecture(const QString &key, const QString &defaultValue);
void PrefItemEcriture(const QString &key, const QString &value);

QString MBool2Text(bool value);
QString MInteger2Text(qint32 value);

} // namespace FichierPreference
