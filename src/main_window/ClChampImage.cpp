/*
 * Keeps the full-size picture beside the fitted copy that the base class paints: a new picture is
 * stored first, then fitted by PreviewRenderer's static helpers and handed to setImage().
 */
#include "main_window/ClChampImage.h"

#include "imaging/PhotoFiles.h"
#include "main_window/PreviewRenderer.h"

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
    return PreviewRenderer::fittedSize(fieldWidth, fieldHeight, width, height);
}

void ClChampImage::MDessine()
{
    setImage(PreviewRenderer::fittedPicture(PImage, size()));
}

// The caller answers for both pictures: neither is converted or refitted here.
void ClChampImage::MOuvrirPrepared(const QImage &picture, const QImage &fitted)
{
    PImage = picture;
    setImage(fitted);
}

void ClChampImage::MOuvrirFichier(const QString &path)
{
    MOuvrir(path.isEmpty() ? QImage() : PhotoFiles::readPhoto(path));
}
