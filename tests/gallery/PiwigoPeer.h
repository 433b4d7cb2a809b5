#pragma once
// A real Piwigo gallery on loopback for the integration tests.
//
// start() unpacks the gallery's source archive into a temporary folder, starts
// a MariaDB server of its own (own data folder and socket, a free loopback
// port) and PHP's built-in web server with several workers on another free
// loopback port, and installs the gallery by posting its installation form.
// Every server runs in a process group of its own; stop() (and the
// destructor) ends each group, so nothing outlives the test, also when it
// fails half-way.
//
// The gallery's own tables can be read through the `mariadb` client on the
// server's socket, and its upload folder listed, so that a test can check
// what really arrived.

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace mvtest {

class PiwigoPeer {
public:
    PiwigoPeer();
    ~PiwigoPeer();
    PiwigoPeer(const PiwigoPeer &) = delete;
    PiwigoPeer &operator=(const PiwigoPeer &) = delete;

    // The gallery's source archive beside the project (../shared/peers), or
    // empty when it is not there.
    static QString archive();
    // What the peer needs and cannot find (the archive, a program); empty
    // when everything is there.
    static QString missing();

    // Unpacks, starts both servers and installs the gallery. False with the
    // reason in *error when any step fails (whatever was started is stopped).
    bool start(QString *error);
    void stop();
    bool running() const { return m_webPid > 0; }
    // The process groups of the running servers (each server leads its own).
    QList<qint64> processGroups() const;
    // Whether any process of a group is still alive.
    static bool groupAlive(qint64 group);

    // "127.0.0.1:port", as the client takes a host.
    QString host() const;
    QString adminName() const { return QStringLiteral("admin"); }
    QString adminPassword() const { return QStringLiteral("Secret-Pass-17"); }
    QString tablePrefix() const { return QStringLiteral("piwigo_"); }

    // Runs SQL statements on the gallery's database as the server's root
    // user. The rows of the last result, each split into its columns; false
    // with the client's message in *error when the client fails.
    bool sql(const QString &statements, QList<QStringList> *rows = nullptr,
             QString *error = nullptr) const;
    // The single value of a query ("SELECT COUNT(*) ..."), empty on failure.
    QString sqlValue(const QString &query) const;

    // The gallery's upload folder and the files below it (paths relative to
    // it, sorted), leaving out the folders the gallery keeps for its own work
    // ("buffer") and the index files it drops in every folder.
    QString uploadFolder() const;
    QStringList uploadedFiles() const;

private:
    bool startDatabase(QString *error);
    bool startWebServer(QString *error);
    bool install(QString *error);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_root; // the unpacked gallery
    QString m_socket;
    bool m_databaseMade = false;
    int m_dbPort = 0;
    int m_webPort = 0;
    qint64 m_dbPid = 0;
    qint64 m_webPid = 0;
};

} // namespace mvtest
