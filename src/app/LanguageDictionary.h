#pragma once
// The texts of one language: key to text, keys compared without regard to case.

#include <QByteArray>
#include <QHash>
#include <QLocale>
#include <QString>

class LanguageDictionary {
public:
    // Adds the lines of a dictionary text ("key;text" lines cut at carriage
    // returns); a later line replaces the text of an equal key.
    void addText(const QString &text);
    // Decodes a language file's content (Base64 of UTF-8 text) and adds it.
    void addFileContent(const QByteArray &base64);

    bool contains(const QString &key) const;
    QString value(const QString &key, const QString &defaultText) const;
    int count() const { return int(m_texts.size()); }
    void clear() { m_texts.clear(); }

private:
    QHash<QString, QString> m_texts; // folded key -> text
};

namespace LanguageFiles {
// "MirvaneMac_" + language + ".lng" in the data folder.
QString dataFilePath(const QString &language);
// The copy shipped with the program in the resources folder.
QString shippedFilePath(const QString &language);
// Copies the shipped language files into the data folder where it lacks them.
void installShipped();
// The locale of a language named as the language files name it, in English
// ("French") or in the language itself ("Deutsch"), letter case ignored; the
// C locale when the name is no known language.
QLocale localeOfLanguage(const QString &language);
} // namespace LanguageFiles
