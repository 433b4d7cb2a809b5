#include "imaging/BatchReport.h"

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
    // The reasons in the order they came, each with its photos.
    QStringList reasons;
    QList<QStringList> names;
    for (const Missing &m : missing) {
        qsizetype at = reasons.indexOf(m.reason);
        if (at < 0) {
            at = reasons.size();
            reasons << m.reason;
            names << QStringList();
        }
        names[at] << m.name;
    }
    const QString heading = text("KSendManquantes", QStringLiteral("Photos non transférées : "));
    if (reasons == QStringList(QString()))
        return out + QLatin1Char('\n') + heading + names.first().join(QStringLiteral(", "));
    out += QLatin1Char('\n') + heading.trimmed();
    for (qsizetype i = 0; i < reasons.size(); ++i) {
        out += QLatin1Char('\n') + names.at(i).join(QStringLiteral(", "));
        if (!reasons.at(i).isEmpty())
            out += QStringLiteral(" : ") + reasons.at(i);
    }
    return out;
}

} // namespace BatchReport
