#pragma once
// The photos of a transfer batch that did not reach the server, each with
// why, as the batch's last message names them (both transfer windows).

#include <QList>
#include <QString>

struct PhotoNotSent {
    QString name;   // the photo's file name
    QString reason; // why it did not arrive; empty when the message says it once for all
};

namespace PhotosNotSent {

// The photos as one text: "a.jpg (reason), b.jpg, ..." with names and
// reasons in printable form (control characters as "?"). Past `shown`
// photos the rest are counted with `more`, a text holding "%1" (such as
// "et %1 autre(s)").
QString list(const QList<PhotoNotSent> &photos, const QString &more, int shown = 30);

} // namespace PhotosNotSent
