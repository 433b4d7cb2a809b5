/*
 * Reads pictures by file name from one folder and hands out the same loaded image on later calls.
 * Each named accessor goes through the shared cache, so a file is decoded once however many
 * callers ask for it.
 */
#include "app/Pictures.h"

#include "platform/Folders.h"

#include <QFileInfo>
#include <QImageReader>

QImage PictureCache::picture(const QString &fileName)
{
    // The key is the name exactly as given, letter case included. Returning the image by value is
    // cheap, since QImage shares its pixels until one copy is modified.
    const auto it = m_loaded.constFind(fileName);
    if (it != m_loaded.constEnd())
        return it.value();
    if (!QFileInfo(m_folder).isDir())
        return {};
    // The content decides the format, whatever the file's suffix says.
    QImageReader reader(m_folder + QLatin1Char('/') + fileName);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (!image.isNull())
        m_loaded.insert(fileName, image);
    return image;
}

PictureCache &applicationPictures()
{
    // The resources folder is asked for once, at the first call.
    static PictureCache cache(platform::resourcesFolder());
    return cache;
}

// The accessor's name need not follow the file's: imHamster reads "Hamster1.PICT", while Hamster
// reads "Hamster.PICT".
#define MV_PICTURE(accessor, file)                                                          \
    QImage accessor() { return applicationPictures().picture(QStringLiteral(file)); }

MV_PICTURE(Hamster, "Hamster.PICT")
MV_PICTURE(imDocument, "imDocument.PICT")
MV_PICTURE(imgfolder, "imgfolder.png")
MV_PICTURE(imgnone, "imgnone.jpg")
MV_PICTURE(imgplus, "imgplus.jpg")
MV_PICTURE(imLogoPiwi, "imLogoPiwi.jpg")
MV_PICTURE(imOuvDos, "imOuvDos.PICT")
MV_PICTURE(ImPicture, "ImPicture.jpg")
MV_PICTURE(imMiniMoz, "MiniMoz.pict")
MV_PICTURE(imMiniPDF, "MiniPDF.pict")
MV_PICTURE(imHamster, "Hamster1.PICT")
MV_PICTURE(imgreseau, "imgreseau.png")
