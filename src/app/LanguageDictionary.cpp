/*
 * Stores the texts of a language under case-folded keys, and separately finds, installs and names
 * the language files. File content is decoded from Base64 and passed to addText, so both ways of
 * adding share one line format and add to what is already held until clear is called. The
 * LanguageFiles functions keep no state: they build paths, copy shipped files that the data folder
 * lacks, and turn a language name into a locale.
 */
#include "app/LanguageDictionary.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString folded(const QString &key)
{
    return key.toCaseFolded();
}
} // namespace

void LanguageDictionary::addText(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\r'));
    for (QString line : lines) {
        // A file saved with CR LF line ends leaves a line feed at the start of
        // every line after the first: it is not part of the key.
        if (line.startsWith(QLatin1Char('\n')))
            line.remove(0, 1);
        // The text ends at a second semicolon and the rest is dropped: for "a;b;c", first is 1 and
        // second is 3, so the key is "a" and the text "b". A line without a semicolon becomes a
        // key with an empty text.
        const int first = line.indexOf(QLatin1Char(';'));
        QString key;
        QString value;
        if (first < 0) {
            key = line;
        } else {
            key = line.left(first);
            const int second = line.indexOf(QLatin1Char(';'), first + 1);
            value = second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1);
        }
        // An empty piece, such as the one after a final carriage return, is stored as well, under
        // the empty key, and adds to count().
        m_texts.insert(folded(key), value);
    }
}

void LanguageDictionary::addFileContent(const QByteArray &base64)
{
    // The decoder skips characters outside the Base64 alphabet, so line breaks within the content
    // do not matter.
    const QByteArray decoded = QByteArray::fromBase64(base64);
    addText(QString::fromUtf8(decoded));
}

bool LanguageDictionary::contains(const QString &key) const
{
    return m_texts.contains(folded(key));
}

QString LanguageDictionary::value(const QString &key, const QString &defaultText) const
{
    const auto it = m_texts.constFind(folded(key));
    // The default stands in only for a missing key; a key stored with an empty text gives that
    // empty text.
    return it == m_texts.constEnd() ? defaultText : it.value();
}

namespace LanguageFiles {

namespace {
QString fileName(const QString &language)
{
    return QStringLiteral("MirvaneMac_") + language + QStringLiteral(".lng");
}
} // namespace

QString dataFilePath(const QString &language)
{
    return platform::dataFolder() + QLatin1Char('/') + fileName(language);
}

QString shippedFilePath(const QString &language)
{
    return platform::resourcesFolder() + QLatin1Char('/') + fileName(language);
}

void installShipped()
{
    // The data folder is not created here; without it nothing is installed.
    if (!QFileInfo(platform::dataFolder()).isDir())
        return;
    const QStringList shipped = QDir(platform::resourcesFolder())
                                    .entryList({QStringLiteral("MirvaneMac_*.lng")}, QDir::Files);
    for (const QString &name : shipped) {
        const QString target = platform::dataFolder() + QLatin1Char('/') + name;
        // A file already present is kept whatever its content, so a differing shipped copy never
        // overwrites it.
        if (QFileInfo::exists(target))
            continue;
        QByteArray content;
        // A file that cannot be read is passed over, and the remaining ones are still copied.
        if (platform::readWholeFile(platform::resourcesFolder() + QLatin1Char('/') + name, content))
            platform::writeFileAtomically(target, content, platform::FileAccess::OwnerOnly);
    }
}

QLocale localeOfLanguage(const QString &language)
{
    const QString wanted = language.trimmed();
    if (wanted.isEmpty())
        return QLocale::c();
    for (int l = QLocale::AnyLanguage + 1; l <= QLocale::LastLanguage; ++l) {
        const auto lang = QLocale::Language(l);
        if (lang == QLocale::C)
            continue;
        const QLocale locale(lang);
        // For a language without data QLocale falls back to another locale, whose native name
        // would then be compared under the wrong language.
        if (locale.language() != lang)
            continue; // no locale data for it
        if (wanted.compare(QLocale::languageToString(lang), Qt::CaseInsensitive) == 0
            || wanted.compare(locale.nativeLanguageName(), Qt::CaseInsensitive) == 0)
            return locale;
    }
    return QLocale::c();
}

} // namespace LanguageFiles
