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
enum class WriteResult {
    Written,
    NoDataFolder, // nothing written: there is no data folder to write into
    Failed,       // the write failed; the old file is kept whole
};
// Rewrites the file from the store. Anything but Written is a failure; on
// Failed *error says why.
WriteResult PrefEcriture(QString *error = nullptr);

QString PrefItemLecture(const QString &key, const QString &defaultValue);
void PrefItemEcriture(const QString &key, const QString &value);

QString MBool2Text(bool value);
QString MInteger2Text(qint32 value);

} // namespace FichierPreference
