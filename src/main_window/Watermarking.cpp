#include "main_window/Watermarking.h"

#include <QPainter>

// Until the watermark rendering is in place no mark is made, as before the
// watermark window's first Valider.
QImage makeWatermark(const platform::Dictionary *, const QImage &)
{
    return QImage();
}

qint32 watermarkX(const platform::Dictionary *, const QImage &)
{
    return 0;
}

qint32 watermarkY(const platform::Dictionary *, const QImage &)
{
    return 0;
}

void drawWatermark(QImage &picture, const QImage &mark, qint32 x, qint32 y)
{
    QPainter painter(&picture);
    painter.drawImage(x, y, mark);
}
