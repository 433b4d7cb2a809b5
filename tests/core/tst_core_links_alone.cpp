// Linked against the core library alone (see CMakeLists.txt): it reads a
// gallery reply and prepares a small picture, as the transfers do, and exits
// with 0 when both give what they should.

#include "gallery/GalleryReply.h"
#include "imaging/PhotoPreparation.h"

#include <QCoreApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);

    const auto reply = gallery::parseReply(gallery::EraseHeader(
        QStringLiteral("HTTP/1.1 200 OK\r\n\r\n{\"stat\":\"ok\",\"result\":{\"id\":7}}")));
    if (!reply || !gallery::statOk(*reply)) {
        std::fprintf(stderr, "the reply was not read\n");
        return 1;
    }

    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ImageOptions options;
    options.size = 32;
    options.frame = true;
    options.frameSize = 4;
    PhotoPreparation::Settings settings = PhotoPreparation::settingsFor(
        PhotoPreparation::Use::GalleryBatch, options, 0xFFFFFF, std::nullopt, std::nullopt);
    settings.fullSizeCopy.wanted = false; // no files: the bytes stay in the result
    const PhotoPreparation::Result prepared =
        PhotoPreparation::prepare({QString(), picture}, settings);
    // 24 x 18 inside a frame of 4 on each side.
    if (!prepared.prepared() || prepared.picture.size() != QSize(32, 26)
        || prepared.photo.jpeg.isEmpty() || prepared.photo.md5.size() != 32
        || prepared.fullSize.jpeg.isEmpty() || prepared.thumbnail.isNull()) {
        std::fprintf(stderr, "the picture was not prepared: %s\n", qPrintable(prepared.error));
        return 1;
    }
    return 0;
}
