#pragma once
// The text watermark of the preview and the transfers: the mark built from
// the watermark settings (none until the watermark window's first Valider)
// and the place of its top-left corner on a prepared picture.

#include "platform/Dictionary.h"

#include <QImage>

// The mark, or a null picture when there are no settings or no room.
QImage makeWatermark(const platform::Dictionary *settings, const QImage &selected);
qint32 watermarkX(const platform::Dictionary *settings, const QImage &target);
qint32 watermarkY(const platform::Dictionary *settings, const QImage &target);
// Draws the mark on the picture with its top-left corner at (x, y); only the
// text's pixels are painted.
void drawWatermark(QImage &picture, const QImage &mark, qint32 x, qint32 y);
