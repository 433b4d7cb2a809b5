#pragma once
// A synchronous HTTP GET that keeps serving the event loop while it waits.

#include <QByteArray>
#include <QString>

namespace platform {

// Fetches an address and returns the body of the answer, whatever its status.
// The wait ends when nothing more has arrived for idleTimeoutSeconds; what
// had arrived by then is returned (empty when nothing came, or when the host
// cannot be reached). Only plain HTTP is spoken and redirections are not
// followed.
QByteArray httpGet(const QString &url, int idleTimeoutSeconds);

} // namespace platform
