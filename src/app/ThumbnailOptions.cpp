/*
 * Checks typed option texts without altering them and reports the first kind of problem found; an
 * empty text passes both checks.
 */
#include "app/ThumbnailOptions.h"

namespace thumbnails {

namespace {

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        const auto category = c.category();
        // The Unicode line and paragraph separators have categories of their own, so testing for
        // control characters alone would let them through.
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

} // namespace

Problem prefixProblem(const QString &prefix)
{
    if (hasControlCharacter(prefix))
        return Problem::ControlCharacter;
    // Two dots are refused anywhere, so "a..b" fails while "a.b" passes.
    if (prefix.contains(QLatin1Char('/')) || prefix.contains(QLatin1Char('\\'))
        || prefix.contains(QLatin1String("..")))
        return Problem::PathCharacter;
    return Problem::None;
}

Problem folderProblem(const QString &folder)
{
    return hasControlCharacter(folder) ? Problem::ControlCharacter : Problem::None;
}

} // namespace thumbnails
