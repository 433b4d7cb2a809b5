#pragma once
// The application's pictures, read from the resources folder on first use and
// kept for the run. A picture that cannot be read gives a null QImage, and the
// next call tries again.

#include <QHash>
#include <QImage>
#include <QString>

class PictureCache {
public:
    explicit PictureCache(QString folder) : m_folder(std::move(folder)) {}
    QImage picture(const QString &fileName);

private:
    QString m_folder;
    QHash<QString, QImage> m_loaded;
};

// The cache over platform::resourcesFolder().
PictureCache &applicationPictures();

QImage Hamster();
QImage imDocument();
QImage imgfolder();
QImage imgnone();
QImage imgplus();
QImage imLogoPiwi();
QImage imOuvDos();
QImage ImPicture();
QImage imMiniMoz();
QImage imMiniPDF();
QImage imHamster();
QImage imgreseau();
