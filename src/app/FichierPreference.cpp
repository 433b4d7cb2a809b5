/*
 * Keeps preferences in two parallel lists, where the same index links a key to its value, so both
 * must grow and shrink together. File text is parsed into the lists, items are read and changed
 * there, and the whole file is generated from them again. Values stay escaped in the lists;
 * itemWrite escapes and itemRead unescapes.
 */
#include "app/FichierPreference.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString kLineBreak = QStringLiteral("<SautDeLigne />");
const QString kSeparator = QStringLiteral("-] ");
} // namespace

// Entries are appended without a check for duplicates; as itemRead takes the first match, an entry
// already present wins over one added here.
void PreferenceStore::addFileText(const QString &text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineEnd);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (i == lines.size() - 1 && line.isEmpty())
            break; // the empty remainder after the final line end
        // In "[-PPRedTail-] 128" the separator is at 11, so the key is the 9 characters from 2 and
        // the value starts at 14. The first separator counts: a value may contain one, a key may
        // not.
        const int at = line.indexOf(kSeparator);
        if (at < 0)
            continue;
        // The key starts at the third character; a separator inside the
        // first two characters leaves an empty key.
        const QString key = at > 2 ? line.mid(2, at - 2) : QString();
        PrefClef << key;
        PrefValeur << line.mid(at + kSeparator.size());
    }
}

QString PreferenceStore::fileText() const
{
    QString out;
    for (int i = 0; i < PrefClef.size(); ++i) {
        // Entries with an empty key stay in the lists but are left out of the file.
        if (PrefClef.at(i).isEmpty())
            continue;
        out += QStringLiteral("[-") + PrefClef.at(i) + kSeparator + PrefValeur.at(i)
               + QLatin1Char('\n');
    }
    return out;
}

QString PreferenceStore::itemRead(const QString &key, const QString &defaultValue) const
{
    for (int i = 0; i < PrefClef.size(); ++i) {
        if (platform::textEquals(PrefClef.at(i), key)) {
            QString value = PrefValeur.at(i);
            // Each stored line break comes back as "\r", whichever line end the value was written
            // with.
            return value.replace(kLineBreak, QStringLiteral("\r"));
        }
    }
    return defaultValue;
}

void PreferenceStore::itemWrite(const QString &key, const QString &value)
{
    // Both line-end characters are escaped, so a value never splits a line.
    QString stored = value;
    // The pair is replaced first, so that it yields one marker instead of two.
    stored.replace(QStringLiteral("\r\n"), kLineBreak);
    stored.replace(QLatin1Char('\r'), kLineBreak);
    stored.replace(QLatin1Char('\n'), kLineBreak);
    bool found = false;
    for (int i = 0; i < PrefClef.size(); ++i) {
        if (platform::textEquals(PrefClef.at(i), key)) {
            // The loop goes on after a match, so duplicates of a key all get the new value.
            PrefValeur[i] = stored;
            found = true;
        }
    }
    if (!found) {
        PrefClef << key;
        PrefValeur << stored;
    }
}

void PreferenceStore::clear()
{
    PrefClef.clear();
    PrefValeur.clear();
}

namespace FichierPreference {

PreferenceStore &store()
{
    static PreferenceStore instance;
    return instance;
}

QString filePath()
{
    return platform::dataFolder() + QStringLiteral("/MIrvaneMac.Pref");
}

void PrefLecture()
{
    // A missing folder or unreadable file leaves the store as it is, and lookups then fall back on
    // their defaults.
    if (!QFileInfo(platform::dataFolder()).isDir())
        return;
    QByteArray content;
    if (!platform::readWholeFile(filePath(), content))
        return;
    store().addFileText(QString::fromUtf8(content));
}

WriteResult PrefEcriture(QString *error)
{
    // Returns before the write, so *error is left untouched in this case.
    if (!QFileInfo(platform::dataFolder()).isDir())
        return WriteResult::NoDataFolder;
    return platform::writeFileAtomically(filePath(), store().fileText().toUtf8(),
                                         platform::FileAccess::OwnerOnly, error)
               ? WriteResult::Written
               : WriteResult::Failed;
}

QString PrefItemLecture(const QString &key, const QString &defaultValue)
{
    return store().itemRead(key, defaultValue);
}

void PrefItemEcriture(const QString &key, const QString &value)
{
    store().itemWrite(key, value);
}

QString MBool2Text(bool value)
{
    return platform::boolText(value);
}

QString MInteger2Text(qint32 value)
{
    return QString::number(value);
}

} // namespace FichierPreference
