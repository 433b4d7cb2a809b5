#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

bool openRegularFile(const QString &path, QFile &file, QString *error)
{
    const auto fail = [error](const QString &cause) {
        if (error)
            *error = cause;
        return false;
    };
#ifdef Q_OS_UNIX
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int cause = errno;
        if (cause == ENOENT || cause == ENOTDIR)
            return fail(QStringLiteral("fichier introuvable"));
        if (cause == EACCES || cause == EPERM)
            return fail(QStringLiteral("lecture refusée"));
        return fail(QString::fromLocal8Bit(std::strerror(cause)));
    }
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("ce n'est pas un fichier ordinaire"));
    }
    // A regular file's reads never wait for a writer: blocking reads again.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
#else
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("ce n'est pas un fichier ordinaire"));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    return true;
#endif
}

FileStamp fileStamp(const QFile &file)
{
    FileStamp stamp;
#ifdef Q_OS_UNIX
    struct stat status;
    if (file.handle() < 0 || ::fstat(file.handle(), &status) != 0)
        return stamp;
    stamp.size = qint64(status.st_size);
    stamp.changedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#else
    stamp.size = file.size();
    stamp.changedNs = file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000;
#endif
    return stamp;
}

bool readWholeFile(const QString &path, QByteArray &content)
{
    QFile file;
    if (!openRegularFile(path, file))
        return false;
    content = file.readAll();
    return file.error() == QFileDevice::NoError;
}

namespace {

// Hands every write on to the file at once and fails any write the file does
// not take whole: the system may take only some of a write (a disk filling
// up, a size limit), and a plain QFileDevice reports that as a shorter count
// that some writers (Qt's JPEG writer) never compare.
class WholeWrites final : public QIODevice {
public:
    explicit WholeWrites(QSaveFile &file) : m_file(file)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    bool failed() const { return m_failed; }
    QString failure() const { return m_failure; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        if (m_failed)
            return -1;
        const qint64 n = m_file.write(data, len);
        if (n != len) {
            m_failed = true;
            m_failure = m_file.error() != QFileDevice::NoError
                            ? m_file.errorString()
                            : QStringLiteral("écriture incomplète (disque plein ?)");
            setErrorString(m_failure);
            return -1;
        }
        return n;
    }

private:
    QSaveFile &m_file;
    bool m_failed = false;
    QString m_failure;
};

} // namespace

bool writeFileAtomically(const QString &path,
                         const std::function<bool(QIODevice &, QString &)> &write,
                         FileAccess access, QString *error)
{
    // A device, a pipe or a folder in the way is never replaced by a file.
    const QFileInfo target(path);
    if ((target.exists() || target.isSymLink()) && !target.isFile()) {
        if (error)
            *error = QStringLiteral("ce n'est pas un fichier ordinaire");
        return false;
    }
    QSaveFile file(path);
    auto fail = [&](const QString &why) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("écriture impossible") : why;
        file.cancelWriting();
        return false;
    };
    // Unbuffered: each write reaches the system, and its failure is seen,
    // before commit(); a buffered file would write its last bytes only in
    // commit(), whose close drops their error and renames the short file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (access == FileAccess::OwnerOnly)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    WholeWrites out(file);
    QString why;
    const bool written = write(out, why);
    if (out.failed())
        return fail(out.failure());
    if (!written)
        return fail(why);
    if (!file.flush() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
#ifdef Q_OS_UNIX
    // Every byte on the disk before the new file takes the old one's place
    // (commit() syncs too, but ignores the outcome).
    if (::fsync(file.handle()) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &content, FileAccess access,
                         QString *error)
{
    const auto whole = [&](QIODevice &out, QString &) {
        return out.write(content) == content.size();
    };
    return writeFileAtomically(path, whole, access, error);
}

// An item that is gone already (another thread removed it first) counts as
// removed.
static bool gone(const QFileInfo &info)
{
    const QFileInfo now(info.absoluteFilePath());
    return !now.exists() && !now.isSymLink();
}

static bool removeEntry(const QFileInfo &info, const std::atomic<bool> *stop)
{
    if (info.isSymLink() || !info.isDir())
        return QFile::remove(info.absoluteFilePath()) || gone(info);
    if (!emptyFolder(info.absoluteFilePath(), stop))
        return false;
    return QDir().rmdir(info.absoluteFilePath()) || gone(info);
}

bool emptyFolder(const QString &path, const std::atomic<bool> *stop)
{
    QDir dir(path);
    if (!dir.exists())
        return true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if ((stop && stop->load()) || !removeEntry(entry, stop))
            return false;
    }
    return true;
}

} // namespace platform
