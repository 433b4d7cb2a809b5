#pragma once
// Opening a web or "mailto:" address with the application the system assigns
// to it. Tests install an opener that records instead.

#include <QUrl>

#include <functional>

namespace platform {

void openAddress(const QUrl &address);
// Installs an opener (an empty function restores the system's).
void setAddressOpener(std::function<void(const QUrl &)> opener);

} // namespace platform
