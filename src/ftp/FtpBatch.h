#pragma once
// The batch upload of the FTP window, without the window: the name of each
// prepared photo in the working folder, the preparation of one photo with
// its thumbnail, and the commands that send them.

#include "ftp/CommandeFTPClasse.h"
#include "imaging/ImageOptions.h"
#include "imaging/ModulePrepPhoto.h"
#include "platform/Dictionary.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace FtpBatch {

// The main window's preparation options and the thumbnail settings, as read
// when the batch starts.
struct Options {
    ImageOptions image;
    QString redPrefix = QStringLiteral("TN-");
    QString redTail = QStringLiteral("128");
    QString redBtRadio = QStringLiteral("1");
    QString redDossier = QStringLiteral("thumbnail");
    // The watermark's settings and the main window's selected picture.
    const platform::Dictionary *watermarkSettings = nullptr;
    QImage selectedPicture;
};

// Whether a text may become part of a file name in the working folder and on
// the server: no "/", "\\", ".." and no control character or line break, so
// that it names one file (or folder) inside its folder. The empty text passes.
bool isPlainNamePart(const QString &text);

// The first of the new name (when it is used), the thumbnail prefix and the
// thumbnail folder that fails isPlainNamePart; empty when all pass.
QString firstBadName(const Options &options);

// The base of a file name: the name less a suffix of 1 to 6 characters
// after a ".", cut to 23 characters; "Image" when nothing is left.
QString baseName(const QString &name);

// The path in `folder` that the photo is written to: base + "." + ext when
// numbering is off and that is free, else the first free base + 001..999.
// Empty when all 999 are taken.
QString MTraitNouveauNom(const QString &name, const QString &folder, const QString &ext,
                         bool numbered);

// Where the thumbnail of `photoPath` is written: the prefix + the photo's
// name beside it, or, with an empty prefix, the photo's name in a folder of
// its own so that the photo stays. Empty when the thumbnail is not sent at
// all (no prefix and no thumbnail folder: it would replace the photo).
QString thumbnailPath(const QString &photoPath, const Options &options);

// The folder of the thumbnails that have no prefix, inside the working folder.
QString unprefixedThumbnailFolder(const QString &workingFolder);

enum class Message { NoFileToSend, SaveFailed };

// Every setting the preparation of one picture needs, as values: made on the
// GUI thread when the batch starts, then read by any worker at the same time.
struct Preparation {
    ImageOptions image;
    ModulePrepPhoto::FrameSettings frame;
    std::optional<platform::Dictionary> watermarkSettings;
    QImage watermark; // the mark, made once for the whole batch; null: none
    qint32 thumbnailSize = 128;
    QString thumbnailMode = QStringLiteral("1");
};
Preparation preparationFor(const Options &options);

// A photo's prepared picture and its thumbnail; a null photo when the source
// cannot be read as a picture.
struct PreparedPicture {
    QImage photo;
    QImage thumbnail;
};

// Prepares one source file's pictures: resize and frame, watermark,
// rotation, thumbnail. Reads nothing shared and shows nothing: it may run in
// a worker thread.
PreparedPicture preparePicture(const QString &sourcePath, const Preparation &preparation);

// The rest of one photo, on the GUI thread and in the batch's order: its
// free name in `workingFolder`, the two files written, the commands queued.
// Messages are reported as they arise. A null photo is skipped silently.
void storePhoto(const QString &sourcePath, const PreparedPicture &picture,
                const QString &workingFolder, const Options &options,
                QList<CommandeFTPClasse> &queue, const std::function<void(Message)> &report);

// Prepares one source file into `workingFolder` and appends its commands to
// `queue`. Messages are reported as they arise (the caller shows them and
// returns when the user has closed them). An unreadable source is skipped
// without a message.
void MTraitFichier(const QString &sourcePath, const QString &workingFolder,
                   const Options &options, QList<CommandeFTPClasse> &queue,
                   const std::function<void(Message)> &report);

} // namespace FtpBatch
