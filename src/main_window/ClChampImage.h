#pragma once
// The large preview field of the main window: keeps a full-size copy of the
// picture it is given and shows a copy fitted into its own size less a
// 20-pixel margin each way, proportions kept, never enlarged.

#include "platform/ImageWell.h"

#include <QSize>

class ClChampImage : public ImageWell {
    Q_OBJECT
public:
    explicit ClChampImage(QWidget *parent = nullptr);

    // Keeps a copy of the picture (a null picture clears the field), then draws.
    void MOuvrir(const QImage &picture);
    // Keeps a prepared RGB32 picture and shows its fitted copy made for the
    // field's present size (as MOuvrir would make it), without redoing it.
    void MOuvrirPrepared(const QImage &picture, const QImage &fitted);
    // Recomputes the fitted copy for the field's present size and shows it.
    void MDessine();
    // The kept full-size picture (null when there is none).
    const QImage &MRecupImage() const { return PImage; }
    // Opens a file as a picture (null when it cannot be read) and shows it.
    void MOuvrirFichier(const QString &path);

    // The fitted size of a W x H picture in a field of CW x CH: within
    // (CW - 20) x (CH - 20), never larger than the picture and never below
    // one pixel on either side.
    static QSize fittedSize(int fieldWidth, int fieldHeight, int width, int height);

    // The picture shown (the fitted copy).
    const QImage &PImageMini() const { return image(); }

private:
    QImage PImage;
};
