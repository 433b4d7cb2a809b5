#pragma once
// A small Piwigo-like gallery for the tests, on 127.0.0.1 only, in a thread
// of its own (tests may call the client's blocking operations). It speaks just
// enough of the web API: login with a session cookie, logout, status,
// getAdminList, categories.add, images.exist, addChunk, images.add and
// setInfo. Every request is recorded with its form fields and its cookie.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QWaitCondition>

class TestGalleryServer : public QThread {
public:
    struct Request {
        QString method;
        QList<QPair<QString, QString>> fields; // after "method", in order
        QString cookie;                         // the Cookie header as sent
        qint64 arrivedNs = 0; // when its whole body had come (steady clock, ns)
        bool hasField(const QString &name) const;
        QString field(const QString &name) const;
        QStringList fieldNames() const;
    };
    struct Category {
        int id;
        QString name;
        QString uppercats;
    };
    struct Image {
        int id;
        QString name;
        QString categories;
        QByteArray file, thumb, high; // contents rebuilt from the pieces
    };

    // The server's TLS identity: PEM files of its certificate and its key.
    struct Tls {
        QString certificateFile;
        QString keyFile;
    };
    // Plain HTTP, or HTTPS with the given identity.
    explicit TestGalleryServer(const Tls &tls = {});
    ~TestGalleryServer() override;

    // Test certificates made with the openssl tool in `folder`: a test CA
    // (ca.pem), a server identity it signed for 127.0.0.1 (good.pem/.key),
    // one it signed for another name (wrong.pem, key good.key), one that
    // expired yesterday (expired.pem, key good.key) and a
    // self-signed one for 127.0.0.1 that no CA vouches for (rogue.pem/.key).
    // Empty when the tool failed.
    static QString makeTestCertificates(const QString &folder);
    quint16 port() const { return m_port; }

    // "127.0.0.1:port", what the program takes as the site's host.
    QString host() const;
    // A port on 127.0.0.1 that nothing listens on.
    static quint16 closedPort();

    // Everything below is guarded by the server's lock.
    QList<Request> requests() const;
    // Blocks the calling thread (its events wait) until a request of that
    // method has been recorded; false when the time ran out first.
    bool waitForMethod(const QString &method, int timeoutMs);
    QStringList methods() const;
    void clearRequests();
    // The requests recorded so far, cleared in the same step.
    QList<Request> takeRequests();

    void addCategory(int id, const QString &name, const QString &uppercats);
    QList<Category> categories() const;
    // A photo the gallery already holds, by the MD5 sum of its original.
    void addKnownImage(const QString &md5, int id);
    QList<Image> images() const;
    // Pieces received for a sum and type ("file", "thumb", "high"), as sent.
    QStringList pieces(const QString &sum, const QString &type) const;

    // Failures to play.
    void setRefuse(const QString &method, bool refuse); // stat "fail"
    void setAddFailure(int err, const QString &message); // images.add refusal
    void setExtraHeader(const QByteArray &line);         // one more header line
    void setRawReply(const QByteArray &body);            // replaces every body
    // From the `after`+1-th request of that method on (counted from now),
    // the connection is closed without a reply, as by a gallery that stops
    // in the middle (libcurl: empty reply). The requests are recorded.
    void setHangUp(const QString &method, int after);
    // While on, replies are kept back (the requests are recorded); off sends
    // those kept.
    void setHold(bool hold);
    // Sends the replies kept back so far; later ones are still kept.
    void sendHeld();

    QString user = QStringLiteral("alice");
    QString password = QStringLiteral("s3cret");

protected:
    void run() override;

private:
    QByteArray answer(const Request &request, QByteArray *setCookie);
    // Whether the connection is closed instead of answering (setHangUp).
    bool hangsUp(const Request &request);

    mutable QMutex m_lock;
    QWaitCondition m_recorded; // a request was recorded
    QSemaphore m_ready;
    Tls m_tls;
    quint16 m_port = 0;
    QList<Request> m_requests;
    QList<Category> m_categories;
    QMap<QString, int> m_known;
    QList<Image> m_images;
    QMap<QString, QMap<int, QString>> m_pieces; // sum + "/" + type -> position -> data
    QStringList m_sessions;
    QStringList m_refused;
    int m_addErr = 0;
    QString m_addMessage;
    QByteArray m_extraHeader;
    QByteArray m_rawReply;
    QString m_hangUpMethod;
    int m_hangUpAfter = 0; // requests of that method still answered
    bool m_hold = false;
    QObject *m_context = nullptr; // the listening server, in the server's thread
    QList<QPair<QPointer<QTcpSocket>, QByteArray>> m_held; // server's thread only
    int m_nextId = 100;
};
