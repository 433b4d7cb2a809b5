#include "main_window/JpegExport.h"

#include "platform/Files.h"
#include "platform/Text.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cmath>

qint32 exportQuality(int sliderValue)
{
    return platform::toInt32(double(qint64(sliderValue) * 1024) / 100.0);
}

bool writeJpegFile(const QImage &picture, const QString &path, qint32 quality1024, QString *error)
{
    if (picture.isNull()) {
        if (error)
            *error = QStringLiteral("no picture");
        return false;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    const int quality = int(std::lround(std::clamp(quality1024, 0, 1024) * 100.0 / 1024.0));
    writer.setQuality(quality);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32))) {
        if (error)
            *error = writer.errorString();
        return false;
    }
    return platform::writeFileAtomically(path, bytes, platform::FileAccess::Default, error);
}
