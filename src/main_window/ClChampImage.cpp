#include "main_window/ClChampImage.h"

#include "imaging/PhotoFiles.h"
#include "platform/Text.h"

#include <algorithm>

ClChampImage::ClChampImage(QWidget *parent)
    : ImageWell(parent)
{
}

void ClChampImage::MOuvrir(const QImage &picture)
{
    PImage = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
    MDessine();
}

QSize ClChampImage::fittedSize(int fieldWidth, int fieldHeight, int width, int height)
{
    if (width < 1 || height < 1)
        return QSize(1, 1);
    const qint64 roomW = fieldWidth - 20;
    const qint64 roomH = fieldHeight - 20;
    qint64 w = roomW < width ? roomW : width;
    w = std::max<qint64>(w, 1);
    qint64 h = platform::toInt32(double(w * height) / double(width));
    if (roomH < h) {
        h = std::max<qint64>(roomH, 1);
        w = platform::toInt32(double(h * width) / double(height));
    }
    return QSize(int(std::max<qint64>(w, 1)), int(std::max<qint64>(h, 1)));
}

void ClChampImage::MDessine()
{
    if (PImage.isNull()) {
        setImage(QImage());
        return;
    }
    const QSize fitted = fittedSize(width(), height(), PImage.width(), PImage.height());
    QImage mini = fitted == PImage.size()
                      ? PImage
                      : PImage.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    setImage(mini.convertToFormat(QImage::Format_RGB32));
}

void ClChampImage::MOuvrirFichier(const QString &path)
{
    MOuvrir(path.isEmpty() ? QImage() : PhotoFiles::readPhoto(path));
}
