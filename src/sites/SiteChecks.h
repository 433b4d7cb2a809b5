#pragma once
// Checks of what the user types for a site.

#include <QChar>
#include <QString>

namespace SiteChecks {

// The first of the characters a host may not hold, tested in this order:
// double quote, slash, backslash, colon; a null QChar when it holds none.
// A host is a bare name or address: no scheme, no port, no path.
QChar forbiddenHostCharacter(const QString &host);

} // namespace SiteChecks
