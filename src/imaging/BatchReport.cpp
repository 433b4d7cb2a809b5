/*
 * Builds one translated text from a batch's failure and its missing photos. Printable reasons and
 * photo names go into two parallel lists, with a hash giving each reason its index in both, so
 * grouping takes one pass and the output walks both lists by index.
 */
#include "imaging/BatchReport.h"

#include <QHash>
#include <QStringList>

namespace BatchReport {

QString notSent(const platform::Dico &dico, const QString &failure, const QList<Missing> &missing,
                qsizetype photos)
{
    const auto text = [&dico](const char *key, const QString &french) {
        return platform::translate(dico, QString::fromLatin1(key), french);
    };
    QString head = failure;
    if (head.isEmpty())
        head = text("KSendNombre", QStringLiteral("%1 photo(s) sur %2 non transférée(s)."))
                   .arg(missing.size())
                   .arg(photos);
    QString out = text("KSendEchec", QStringLiteral("Le transfert des photos a échoué : ")) + head;
    if (missing.isEmpty())
        return out;
    // The first photos, each reason in the order it came with its photos.
    const qsizetype shown = qMin(missing.size(), kShownNames);
    QStringList reasons;
    QList<QStringList> names;
    QHash<QString, qsizetype> reasonAt;
    for (qsizetype i = 0; i < shown; ++i) {
        const QString reason = platform::printable(missing.at(i).reason);
        // Compared in printable form, so reasons that would look the same share a line. A new
        // reason's index is the list size before it is appended: reasons A, B, A give 0, 1, 0.
        auto at = reasonAt.constFind(reason);
        if (at == reasonAt.cend()) {
            at = reasonAt.insert(reason, reasons.size());
            reasons << reason;
            names << QStringList();
        }
        names[*at] << platform::printable(missing.at(i).name);
    }
    const QString heading = text("KSendManquantes", QStringLiteral("Photos non transférées : "));
    // True only when every named photo has an empty reason; an empty reason among others gets its
    // own line below, without " : ".
    if (reasons == QStringList(QString())) {
        out += QLatin1Char('\n') + heading + names.first().join(QStringLiteral(", "));
    } else {
        out += QLatin1Char('\n') + heading.trimmed();
        for (qsizetype i = 0; i < reasons.size(); ++i) {
            out += QLatin1Char('\n') + names.at(i).join(QStringLiteral(", "));
            if (!reasons.at(i).isEmpty())
                out += QStringLiteral(" : ") + reasons.at(i);
        }
    }
    // With 500 missing, 30 are named and 470 counted here.
    if (missing.size() > shown)
        out += QLatin1Char('\n')
               + text("KSendManquantesAutres", QStringLiteral("et %1 autre(s)"))
                     .arg(missing.size() - shown);
    return out;
}

} // namespace BatchReport
