#pragma once
// The batch upload of the FTP window, without the window: the name of each
// prepared photo in the working folder, its files written there, and the
// commands that send them.

#include "ftp/CommandeFTPClasse.h"
#include "imaging/ImageOptions.h"
#include "imaging/PhotoPreparation.h"

#include <QList>
#include <QString>

#include <optional>

namespace FtpBatch {

// What the batch takes of the main window's options and of the thumbnail
// settings for the names and the commands: the new name, the full-size
// switch, the thumbnail prefix and folder. The preparation itself gets a
// PhotoPreparation::Settings value.
struct Options {
    ImageOptions image;
    QString redPrefix = QStringLiteral("TN-");
    QString redDossier = QStringLiteral("thumbnail");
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

// Why a photo of the batch was left out before anything was sent.
struct LeftOut {
    enum class Why {
        Unreadable, // the photo could not be read or prepared
        NotStored,  // its files could not be written into the working folder
        NoFreeName, // every numbered name is taken in the working folder
    };
    Why why = Why::Unreadable;
    QString detail; // the reader's or the writer's own words; may be empty
};

// The settings a worker prepares each photo with: the batch's, the photo and
// the thumbnail written as `stage` + "photo.jpg" and "thumb.jpg" (the worker
// waits for the disk, not the thread that chooses the names), or kept as
// bytes in the result without a stage; their names are chosen later, in the
// batch's order. The full-size file is the untouched source.
PhotoPreparation::Settings workerSettings(PhotoPreparation::Settings batch,
                                          const QString &stage = {});

// The rest of one photo, on the GUI thread and in the batch's order: its
// free name in `workingFolder`, the two files moved there from the job's
// folder (or written from the prepared bytes), the commands queued. A photo that could not be prepared, or whose
// photo or thumbnail file could not be written whole, is left out (nothing
// of it stays in the folder, nothing is queued) and the reason returned; a
// source that could not be prepared uses up no name.
std::optional<LeftOut> storePhoto(const QString &sourcePath, const PhotoPreparation::Result &prepared,
                                  const QString &workingFolder, const Options &options,
                                  QList<CommandeFTPClasse> &queue);

} // namespace FtpBatch
