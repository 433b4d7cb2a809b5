/*
 * Tells pictures by name suffix alone once the item is known to exist, and builds the information
 * text of the selected one.
 */
#include "main_window/PictureFile.h"

#include "platform/Text.h"

#include <QFileInfo>

bool isPictureFile(const QString &path)
{
    return !path.isEmpty() && isPictureFile(QFileInfo(path));
}

bool isPictureFile(const QFileInfo &info)
{
    if (info.filePath().isEmpty())
        return false;
    // exists() follows a link, so a link whose target is gone reports false; the second test lets
    // it through.
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString name = info.fileName();
    const QString tail4 = name.right(4);
    const QString tail5 = name.right(5);
    for (const char *suffix : {".JPG", ".JPE", ".GIF", ".PNG", ".TIF", ".BMP", ".PCT", ".PIC",
                               ".PSD", ".JP2"})
        if (platform::textEquals(tail4, QLatin1String(suffix)))
            return true;
    for (const char *suffix : {".JPEG", ".JFIF", ".TIFF", ".PICT"})
        if (platform::textEquals(tail5, QLatin1String(suffix)))
            return true;
    return false;
}

QString pictureInfoText(int width, int height, qint64 fileBytes, const QString &fileName)
{
    // Rounds up with whole numbers: 2457001 bytes give 2458 ko, 1000 give 1, and 0 give 0.
    const qint64 ko = (fileBytes + 999) / 1000;
    return QStringLiteral("%1x%2-%3 ko\n%4").arg(width).arg(height).arg(ko).arg(fileName);
}
