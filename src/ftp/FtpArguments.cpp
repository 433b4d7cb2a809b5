/*
 * Prepares single texts for a line of the command-line client: some functions test a text, others
 * return a rewritten copy. Quoting does not remove control characters, so callers must refuse
 * those with hasControlCharacter first.
 */
#include "ftp/FtpArguments.h"

namespace ftpargs {

namespace {
bool isControl(QChar c)
{
    // U+2028 and U+2029 break lines but are not in the control category, so they are named
    // separately.
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}
} // namespace

bool hasControlCharacter(const QString &text)
{
    for (QChar c : text) {
        if (isControl(c))
            return true;
    }
    return false;
}

QString quoted(const QString &text)
{
    QString inner = text;
    // A text a"b comes out as "a"\""b". Backslashes stay as they are, being literal inside quotes.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\\\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString argument(const QString &text)
{
    for (QChar c : text) {
        if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return quoted(text);
    }
    return text;
}

bool isSafeLocalName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name == QLatin1String("-"))
        return false;
    // Only a leading bar matters: "a|b" passes.
    if (name.startsWith(QLatin1Char('|')))
        return false;
    return !name.contains(QLatin1Char('/')) && !hasControlCharacter(name);
}

QString partialName(const QString &name)
{
    return name + QStringLiteral(".mirvane-part");
}

QString printable(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        // One character replaces one, so the length is kept.
        if (isControl(c))
            c = QLatin1Char('?');
    }
    return out;
}

} // namespace ftpargs
