#pragma once
// The last message of a transfer batch that did not bring every photo to the
// server, for both transfer windows: what stopped the batch (or how many
// photos did not arrive), then every photo that did not arrive, with why.
//
//   Le transfert des photos a échoué : <failure>
//   Photos non transférées :
//   a.jpg, b.jpg : <reason>
//   c.jpg : <other reason>
//   et 470 autre(s)
//
// Photos of the same reason share a line, the reasons in the order they
// came. Without any reason, the photos follow the heading on its line. The
// first kShownNames photos are named, the rest counted on a line of their
// own, so that a batch of hundreds of failures still gives a box that fits
// the screen. Names and reasons are shown in printable form (control
// characters as "?").

#include "platform/Text.h"

#include <QList>
#include <QString>

namespace BatchReport {

// A photo of the batch that did not reach the server, and why (empty: no
// reason of its own, the failure says it for all).
struct Missing {
    QString name;
    QString reason;
};

// The most photos the message names.
inline constexpr qsizetype kShownNames = 30;

// The message. `failure`: what stopped the batch; empty when nothing did,
// and the count of `missing` among the batch's `photos` is said instead.
QString notSent(const platform::Dico &dico, const QString &failure, const QList<Missing> &missing,
                qsizetype photos);

} // namespace BatchReport
