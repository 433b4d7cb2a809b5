#pragma once
// The last message of a transfer batch that did not bring every photo to the
// server, for both transfer windows: what stopped the batch (or how many
// photos did not arrive), then every photo that did not arrive, with why.
//
//   Le transfert des photos a échoué : <failure>
//   Photos non transférées :
//   a.jpg, b.jpg : <reason>
//   c.jpg : <other reason>
//
// Photos of the same reason share a line, in the order they came. Without
// any reason, the photos follow the heading on its line.

#include "platform/Text.h"

#include <QList>
#include <QString>

namespace BatchReport {

// A photo of the batch that did not reach the server, and why (empty: no
// reason known).
struct Missing {
    QString name;
    QString reason;
};

// The message. `failure`: what stopped the batch; empty when nothing did,
// and the count of `missing` among `photos` is said instead.
QString notSent(const platform::Dico &dico, const QString &failure, const QList<Missing> &missing,
                qsizetype photos);

} // namespace BatchReport
