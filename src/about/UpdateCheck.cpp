#include "about/UpdateCheck.h"

#include "app/FichierPreference.h"
#include "platform/HttpGet.h"

#include <QRegularExpression>

namespace UpdateCheck {

namespace {
const QString kDefaultHost = QStringLiteral("maj.example.org");
const QString kPath = QStringLiteral("/Veltrason/Telecharg/mirvaneversion.txt");
constexpr int kIdleTimeoutSeconds = 15;
} // namespace

QString host()
{
    const QString stored = FichierPreference::PrefItemLecture(QStringLiteral("PPUpdateHost"), QString());
    return stored.trimmed().isEmpty() ? kDefaultHost : stored.trimmed();
}

QString versionFileUrl(const QString &hostName)
{
    return QStringLiteral("http://") + hostName + kPath;
}

QString normalizeLineEnds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

double leadingNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[0-9]+(\\.[0-9]*)?"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
}

bool announcesNewer(const QString &reply, const QString &longVersion)
{
    const int first = reply.indexOf(QLatin1Char(';'));
    const QString name = first < 0 ? reply : reply.left(first);
    QString version;
    if (first >= 0) {
        const int second = reply.indexOf(QLatin1Char(';'), first + 1);
        version = second < 0 ? reply.mid(first + 1) : reply.mid(first + 1, second - first - 1);
    }
    if (name + QLatin1Char(' ') + version == longVersion)
        return false;

    QString running;
    const int blank = longVersion.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        const int next = longVersion.indexOf(QLatin1Char(' '), blank + 1);
        running = next < 0 ? longVersion.mid(blank + 1) : longVersion.mid(blank + 1, next - blank - 1);
    }
    return leadingNumber(version) >= leadingNumber(running);
}

void start(QObject *context, const QString &longVersion,
           std::function<void(bool newer, const QString &reply)> done)
{
    // The request belongs to the context: it goes, and is cancelled, with it.
    auto *get = new platform::HttpGet(context);
    QObject::connect(get, &platform::HttpGet::finished, context,
                     [get, longVersion, done = std::move(done)](const QByteArray &body, bool tooLarge) {
                         get->deleteLater();
                         const QString reply = normalizeLineEnds(QString::fromUtf8(body));
                         const bool newer = !tooLarge && announcesNewer(reply, longVersion);
                         if (done)
                             done(newer, reply);
                     });
    get->start(versionFileUrl(host()), kIdleTimeoutSeconds, kMaxReplyBytes);
}

} // namespace UpdateCheck
