/*
 * Joins photo names and their optional reasons into one line of text, first replacing control
 * characters such as line breaks, which would split it.
 */
#include "imaging/PhotosNotSent.h"

#include <QStringList>

namespace PhotosNotSent {

namespace {
QString printable(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    }
    return out;
}
} // namespace

QString list(const QList<PhotoNotSent> &photos, const QString &more, int shown)
{
    QStringList items;
    for (qsizetype i = 0; i < photos.size() && i < shown; ++i) {
        const PhotoNotSent &p = photos.at(i);
        QString item = printable(p.name);
        if (!p.reason.isEmpty())
            item += QStringLiteral(" (") + printable(p.reason) + QLatin1Char(')');
        items << item;
    }
    QString text = items.join(QStringLiteral(", "));
    // With 32 photos and `shown` 30, the loop stops after index 29 and `more` gets 2.
    if (photos.size() > shown)
        text += QLatin1Char(' ') + more.arg(photos.size() - shown);
    return text;
}

} // namespace PhotosNotSent
