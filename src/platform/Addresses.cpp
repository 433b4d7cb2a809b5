/*
 * Hands an address to the installed opener, or to the desktop's own handler while none is
 * installed.
 */
#include "platform/Addresses.h"

#include <QDesktopServices>

namespace platform {

namespace {
std::function<void(const QUrl &)> &opener()
{
    // Built on first use, and empty until an opener is set.
    static std::function<void(const QUrl &)> current;
    return current;
}
} // namespace

void openAddress(const QUrl &address)
{
    if (opener())
        opener()(address);
    else
        QDesktopServices::openUrl(address);
}

void setAddressOpener(std::function<void(const QUrl &)> newOpener)
{
    opener() = std::move(newOpener);
}

} // namespace platform
