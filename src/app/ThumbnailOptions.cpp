/*
 * Finds the first reason to refuse a thumbnail prefix or folder name: a prefix with both a line
 * break and a slash reports ControlCharacter, and a folder may hold slashes.
 */
#include "app/ThumbnailOptions.h"

#include "platform/Text.h"

namespace thumbnails {

Problem prefixProblem(const QString &prefix)
{
    if (platform::hasControlCharacter(prefix))
        return Problem::ControlCharacter;
    if (prefix.contains(QLatin1Char('/')) || prefix.contains(QLatin1Char('\\'))
        || prefix.contains(QLatin1String("..")))
        return Problem::PathCharacter;
    return Problem::None;
}

Problem folderProblem(const QString &folder)
{
    return platform::hasControlCharacter(folder) ? Problem::ControlCharacter : Problem::None;
}

} // namespace thumbnails
