/*
 * Turns names into arguments for the client's command lines, quoting only those with blanks,
 * quotes or backslashes, and tests names for local use.
 */
#include "ftp/FtpArguments.h"

#include "platform/Text.h"

namespace ftpargs {

QString quoted(const QString &text)
{
    QString inner = text;
    // The quote is closed, escaped and reopened: a"b becomes a"\""b here and "a"\""b" with the
    // outer pair.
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
    if (name.startsWith(QLatin1Char('|')))
        return false;
    return !name.contains(QLatin1Char('/')) && !platform::hasControlCharacter(name);
}

QString partialName(const QString &name)
{
    return name + QStringLiteral(".mirvane-part");
}

} // namespace ftpargs
