/*
 * Tests a host for forbidden characters; "a:80/x" reports the slash, not the colon.
 */
#include "sites/SiteChecks.h"

namespace SiteChecks {

QChar forbiddenHostCharacter(const QString &host)
{
    for (QChar c : {QChar(u'"'), QChar(u'/'), QChar(u'\\'), QChar(u':')})
        if (host.contains(c))
            return c;
    return QChar();
}

} // namespace SiteChecks
