#pragma once
// Picture files of the image list: the picture test and the information
// text of the selected picture.

#include <QString>

class QFileInfo;

// Whether an item may be listed as a picture: it must exist, and its name
// must end with one of the picture suffixes (letter case ignored). Nothing
// else is examined, so a folder named "holiday.jpg" passes.
bool isPictureFile(const QString &path);
// The same test on what a folder listing already knows of the item.
bool isPictureFile(const QFileInfo &info);

// "4000x3000-2458 ko", a line break, then the file's name. The size is the
// file's length in bytes divided by 1000, rounded up.
QString pictureInfoText(int width, int height, qint64 fileBytes, const QString &fileName);
