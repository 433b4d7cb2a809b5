/*
 * Cuts the JSON object out of a raw reply and reads single members from it.
 */
#include "gallery/GalleryReply.h"

#include "platform/Json.h"
#include "platform/Text.h"

namespace gallery {

QString EraseHeader(const QString &reply)
{
    const qsizetype brace = reply.indexOf(QLatin1Char('{'));
    // For "Date: x" followed by {"stat":"ok"} the result is {"stat":"ok"}; a reply that starts
    // with the brace comes back whole.
    return brace < 0 ? reply : reply.mid(brace);
}

std::optional<platform::Dictionary> parseReply(const QString &text)
{
    try {
        return JSON::parse(text);
    } catch (const JSON::UnsupportedFormat &) {
        // Only the parser's format error means "no object"; another exception goes on to the
        // caller.
        return std::nullopt;
    }
}

bool statOk(const platform::Dictionary &reply)
{
    return platform::textEquals(memberText(reply, QStringLiteral("stat")), QStringLiteral("ok"));
}

QString memberText(const platform::Dictionary &object, const QString &key)
{
    return JSON::toText(object.value(key));
}

std::optional<platform::Dictionary> memberObject(const platform::Dictionary &object,
                                                 const QString &key)
{
    const QVariant value = object.value(key);
    if (!JSON::isObject(value))
        return std::nullopt;
    return JSON::toObject(value);
}

} // namespace gallery
