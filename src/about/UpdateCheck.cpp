/*
 * Asks a configured server whether a newer version exists, and reports the verdict through a
 * callback. A check starts by reading the host preference, then builds the URL and fetches it
 * asynchronously. The reply's line ends are unified before it is parsed, because the test of its
 * first line splits on CR alone. Only a complete reply that names this program gets its version
 * compared. The idle timeout is shared by all checks and read as each one starts.
 */
#include "about/UpdateCheck.h"

#include "app/FichierPreference.h"
#include "platform/HttpGet.h"

#include <QMetaObject>
#include <QRegularExpression>

namespace UpdateCheck {

namespace {
const QString kPath = QStringLiteral("/Veltrason/Telecharg/mirvaneversion.txt");
int g_idleTimeoutSeconds = 15;
} // namespace

QString host()
{
    // Trimming makes a preference of blanks count as unset, so start() answers NoServer.
    return FichierPreference::PrefItemLecture(QStringLiteral("PPUpdateHost"), QString()).trimmed();
}

void setIdleTimeoutSeconds(int seconds)
{
    // Zero and negative values become 1 second.
    g_idleTimeoutSeconds = qMax(1, seconds);
}

QString versionFileUrl(const QString &hostName)
{
    return QStringLiteral("http://") + hostName + kPath;
}

QString normalizeLineEnds(QString text)
{
    // CR LF must go first: replacing LF first would turn one CR LF into two CRs and add an empty
    // line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return text;
}

double leadingNumber(const QString &text)
{
    // Only the first point counts: "1.2.3" gives 1.2, and "2.10" gives 2.1, which is below 2.9.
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
    // The running version is the second word: in "Prog 2.4 beta" the blanks are at 4 and 8, so
    // mid(5, 3) gives "2.4".
    if (blank >= 0) {
        const int next = longVersion.indexOf(QLatin1Char(' '), blank + 1);
        running = next < 0 ? longVersion.mid(blank + 1) : longVersion.mid(blank + 1, next - blank - 1);
    }
    return leadingNumber(version) >= leadingNumber(running);
}

bool namesProgram(const QString &reply, const QString &longVersion)
{
    const QString firstLine = reply.section(QLatin1Char('\r'), 0, 0);
    const QString name = firstLine.section(QLatin1Char(';'), 0, 0);
    const QString program = longVersion.section(QLatin1Char(' '), 0, 0);
    // section() returns the whole text when the separator is absent, so the ";" test rejects a
    // line holding just the name.
    return firstLine.contains(QLatin1Char(';')) && !program.isEmpty()
           && name.compare(program, Qt::CaseInsensitive) == 0;
}

void start(QObject *context, const QString &longVersion,
           std::function<void(UpdateAnswer answer, const QString &reply)> done)
{
    const QString server = host();
    if (server.isEmpty()) {
        QMetaObject::invokeMethod(
            context,
            [done = std::move(done)] {
                if (done)
                    done(UpdateAnswer::NoServer, QString());
            },
            Qt::QueuedConnection);
        return;
    }
    // The request belongs to the context: it goes, and is cancelled, with it.
    auto *get = new platform::HttpGet(context);
    QObject::connect(get, &platform::HttpGet::finished, context,
                     [get, longVersion, done = std::move(done)](const QByteArray &body,
                                                                platform::HttpGet::Result result) {
                         // Deletion is deferred because the object is still emitting the signal
                         // that runs this lambda.
                         get->deleteLater();
                         QString reply = normalizeLineEnds(QString::fromUtf8(body));
                         UpdateAnswer answer = UpdateAnswer::NotMade;
                         if (result == platform::HttpGet::Result::Complete && namesProgram(reply, longVersion))
                             answer = announcesNewer(reply, longVersion) ? UpdateAnswer::Newer
                                                                         : UpdateAnswer::Latest;
                         else
                             reply.clear();
                         if (done)
                             done(answer, reply);
                     });
    get->start(versionFileUrl(server), g_idleTimeoutSeconds, kMaxReplyBytes);
}

} // namespace UpdateCheck
