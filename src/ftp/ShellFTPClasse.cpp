#include "ftp/ShellFTPClasse.h"

#include "ftp/FtpArguments.h"
#include "ftp/PtyProcess.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTimer>

#include <optional>
#include <utility>

namespace {

const QString kEol = QStringLiteral("\n");
const QString kMask = QStringLiteral(" XXXXXXXX");

bool isWebFile(const QString &name)
{
    const QString suffix = name.section(QLatin1Char('.'), -1);
    return platform::textEquals(suffix, QStringLiteral("html"))
           || platform::textEquals(suffix, QStringLiteral("htm"))
           || platform::textEquals(suffix, QStringLiteral("css"));
}

// Signs in the client's output that the connection is gone or never was.
bool connectionLost(const QString &trace)
{
    static const QRegularExpression re(
        QStringLiteral("^(Not connected\\.|421 |ftp: Can't connect|ftp: Lost connection)"),
        QRegularExpression::MultilineOption);
    return re.match(trace).hasMatch();
}

} // namespace

ShellFTPClasse::ShellFTPClasse(QObject *parent) : QObject(parent)
{
    m_silence = new QTimer(this);
    m_silence->setSingleShot(true);
    connect(m_silence, &QTimer::timeout, this, [this] {
        if (!m_process)
            return;
        m_silent = true;
        m_process->terminate();
    });
    m_waitNote = new QTimer(this);
    m_waitNote->setSingleShot(true);
    connect(m_waitNote, &QTimer::timeout, this, [this] {
        if (!m_process)
            return;
        note(QStringLiteral("... Le serveur ne répond pas depuis %1 s : le programme attend sa "
                            "réponse (la session s'arrête après %2 s sans réponse).")
                 .arg(PDelaiAttenteMs / 1000.0, 0, 'g', 3)
                 .arg(PDelaiSilenceMs / 1000.0, 0, 'g', 3));
    });
}

ShellFTPClasse::~ShellFTPClasse()
{
    stop();
}

QString ShellFTPClasse::specialServer()
{
    return QStringLiteral("ftpperso.exemple.invalid");
}

QString ShellFTPClasse::MTraitRepertoire(const QString &folder)
{
    QString f = folder;
    if (f.startsWith(QLatin1Char('/')))
        f.remove(0, 1);
    if (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

bool ShellFTPClasse::refuse(const QString &text)
{
    m_refused << ftpargs::printable(text);
    return false;
}

bool ShellFTPClasse::mTraduitCommande(QStringList &script, const CommandeFTPClasse &record)
{
    const QString &kind = record.PCommande;
    const QString &n = record.PNomFichier;
    const QString &m = record.PNouveauNomFichier;
    const QString d = MTraitRepertoire(PDossierActuelFTP);
    auto is = [&](const char *k) { return platform::textEquals(kind, QLatin1String(k)); };
    using ftpargs::quoted;

    if (ftpargs::hasControlCharacter(n))
        return refuse(n);
    if (ftpargs::hasControlCharacter(m))
        return refuse(m);

    if (is("DELETE")) {
        script << QStringLiteral("delete ") + quoted(n);
    } else if (is("RMDIR")) {
        script << QStringLiteral("rmdir ") + quoted(n);
    } else if (is("mkdir")) {
        script << QStringLiteral("mkdir ") + quoted(n);
    } else if (is("rename")) {
        script << QStringLiteral("rename ") + quoted(n) + QLatin1Char(' ') + quoted(m);
    } else if (is("chmod")) {
        static const QRegularExpression mode(QStringLiteral("^[0-7]{1,4}$"));
        if (!mode.match(m).hasMatch())
            return refuse(m);
        script << QStringLiteral("site chmod ") + m + QLatin1Char(' ') + quoted(n);
    } else if (is("GET") || is("PUT")) {
        // The client writes or reads the file of that name in its local
        // folder: the name must stay one plain file name there, and no part
        // of the local path may end the line.
        if (!ftpargs::isSafeLocalName(n) || record.PFichier.isEmpty())
            return refuse(n);
        if (ftpargs::hasControlCharacter(record.PFichier))
            return refuse(record.PFichier);
        const QString folder = QFileInfo(record.PFichier).absolutePath();
        QStringList lines;
        if (folder != PDernierLCD) {
            lines << QStringLiteral("lcd ") + quoted(folder);
            PDernierLCD = folder;
        }
        if (platform::textEquals(PAdresseFTP, specialServer())) {
            const bool web = isWebFile(n);
            if (web && !PTopTranslate) {
                PTopTranslate = true;
                lines << QStringLiteral("ascii") << QStringLiteral("site XLATE=WEB");
            } else if (!web && PTopTranslate) {
                PTopTranslate = false;
                lines << QStringLiteral("binary");
            }
        }
        if (is("GET")) {
            // The client writes exactly the file chosen for it, wherever its
            // local folder is.
            const QString target = QFileInfo(record.PFichier).absoluteFilePath();
            lines << QStringLiteral("get ") + quoted(n) + QLatin1Char(' ') + quoted(target);
            if (QFileInfo(target).fileName() != n)
                m_buildNotes << QStringLiteral("« %1 » est enregistré sous le nom « %2 » : un "
                                               "fichier « %1 » est déjà dans %3.")
                                    .arg(n, QFileInfo(target).fileName(), folder);
        } else {
            // Sent under a name of its own, then renamed: a session ended
            // during the transfer leaves no short file under the final name.
            const QString partial = ftpargs::partialName(n);
            lines << QStringLiteral("put ") + quoted(n) + QLatin1Char(' ') + quoted(partial)
                  << QStringLiteral("rename ") + quoted(partial) + QLatin1Char(' ') + quoted(n);
        }
        script << lines;
    } else if (is("OuvDossier")) {
        if (!d.isEmpty() && !n.isEmpty())
            script << QStringLiteral("cd ") + quoted(QLatin1Char('/') + d + QLatin1Char('/') + n);
        else if (!d.isEmpty())
            script << QStringLiteral("cd ") + quoted(QLatin1Char('/') + d);
        else
            script << QStringLiteral("cd ") + quoted(QLatin1Char('/') + n);
    } else if (is("cd")) {
        script << QStringLiteral("cd ") + quoted(QLatin1Char('/') + d + QLatin1Char('/') + n);
    } else {
        script << QStringLiteral("MESSAGE - Commande inconnue");
    }
    return true;
}

QStringList ShellFTPClasse::mConstruireScript()
{
    return buildSession().script;
}

ShellFTPClasse::Session ShellFTPClasse::buildSession()
{
    Session session;
    QStringList &script = session.script;
    QList<int> &owners = session.owners;
    m_refused.clear();
    const QList<CommandeFTPClasse> queue = PCommandeAPasser;
    PCommandeAPasser.clear();
    session.records = queue;
    if (PAdresseFTP.isEmpty())
        return session;

    // A connection value that could end a line would let the site's
    // settings add commands of their own: no session then.
    bool safe = true;
    for (const QString *v : {&PAdresseFTP, &PUserFTP, &PPasswordFTP, &PDossierActuelFTP}) {
        if (ftpargs::hasControlCharacter(*v)) {
            m_refused << (v == &PPasswordFTP ? QStringLiteral("XXXXXXXX") : ftpargs::printable(*v));
            safe = false;
        }
    }
    if (!safe)
        return session;

    PDernierLCD.clear();
    PTopTranslate = false;
    QString open = QStringLiteral("open ") + ftpargs::argument(PAdresseFTP);
    if (PPortFTP > 0)
        open += QLatin1Char(' ') + QString::number(PPortFTP);
    // "-e": plain line input without command-line editing, so that each
    // reply follows the client's prompt (the path report is read so).
    script << QStringLiteral("ftp -a -n -e") << open;
    owners << NotChecked << OpenLine;
    if (PPasswordFTP.isEmpty()) {
        // The client's login asks for an empty password on its terminal and
        // throws away the lines waiting there: the login is sent to the
        // server as it stands, and binary transfers set as the client's own
        // login sets them.
        script << QStringLiteral("quote USER ") + ftpargs::argument(PUserFTP)
               << QStringLiteral("quote PASS") << QStringLiteral("binary");
        owners << NotChecked << LoginLine << NotChecked;
    } else {
        script << QStringLiteral("user ") + ftpargs::argument(PUserFTP) + QLatin1Char(' ')
                      + ftpargs::argument(PPasswordFTP);
        owners << LoginLine;
    }
    script << QStringLiteral("progress on") << QStringLiteral("verbose on")
           << QStringLiteral("epsv off")
           // Local names are taken as written, never as patterns: a remote
           // name must not pick another local file.
           << QStringLiteral("glob off");
    owners << NotChecked << NotChecked << NotChecked << NotChecked;
    if (!PDossierActuelFTP.isEmpty()) {
        script << QStringLiteral("cd ")
                      + ftpargs::quoted(QLatin1Char('/') + MTraitRepertoire(PDossierActuelFTP));
        owners << NotChecked;
    }
    m_buildNotes.clear();
    for (int i = 0; i < queue.size(); ++i) {
        const qsizetype refusedBefore = m_refused.size();
        if (!mTraduitCommande(script, queue.at(i))) {
            session.refusedRecords << i;
            session.refusedTexts << m_refused.mid(refusedBefore);
        }
        while (owners.size() < script.size())
            owners << i;
    }
    session.notes = m_buildNotes;
    m_buildNotes.clear();
    script << QStringLiteral("ls -l") << QStringLiteral("pwd") << QStringLiteral("bye");
    owners << NotChecked << NotChecked << NotChecked;
    m_lastOwners = owners;
    return session;
}

namespace {

// A line of an answer that says that the command was not carried out.
bool isFailureLine(const QString &line)
{
    static const QRegularExpression re(
        QStringLiteral("^([45][0-9][0-9]([ -]|$)|ftp: |Not connected\\.|Login failed\\.|\\?)"));
    return re.match(line).hasMatch();
}

bool isPositiveLine(const QString &line)
{
    static const QRegularExpression re(QStringLiteral("^2[0-9][0-9]([ -]|$)"));
    return re.match(line).hasMatch();
}

// Client commands that the client carries out itself, with no reply of the
// server to wait for.
bool isLocalCommand(const QString &line)
{
    return line.startsWith(QLatin1String("lcd ")) || line == QLatin1String("ascii")
           || line == QLatin1String("binary");
}

// The login line as it may be shown: the user, never the password.
QString shownCommand(const QString &line, int owner)
{
    if (owner == ShellFTPClasse::LoginLine && line.startsWith(QLatin1String("user ")))
        return line.section(QLatin1Char(' '), 0, 1);
    return line;
}

} // namespace

FtpSessionReport ShellFTPClasse::checkReplies(const QString &output, const QStringList &script,
                                              const QList<int> &owners,
                                              const QList<CommandeFTPClasse> &records)
{
    FtpSessionReport report;
    report.records = records;
    for (qsizetype i = 0; i < records.size(); ++i)
        report.recordOk << true;

    // The client prints its prompt before it reads each line: the answer to
    // line j of the script (j from 1) follows the j-th prompt.
    QString text = output;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A line that printed nothing leaves two prompts side by side.
    static const QRegularExpression prompt(QStringLiteral("(?:^|(?<=\n)|(?<=ftp> ))ftp> "));
    QStringList answers;
    qsizetype from = -1;
    QRegularExpressionMatchIterator it = prompt.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (from >= 0)
            answers << text.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
    }
    if (from >= 0)
        answers << text.mid(from);

    QList<bool> lineOk(script.size(), true);
    QList<QString> why(script.size());
    for (int j = 1; j < script.size() && j < owners.size(); ++j) {
        const int owner = owners.at(j);
        if (owner == NotChecked)
            continue;
        if (j - 1 >= answers.size()) {
            lineOk[j] = false;
            why[j] = QStringLiteral("pas de réponse (la session s'est terminée avant)");
            continue;
        }
        const QStringList lines = answers.at(j - 1).split(QLatin1Char('\n'));
        QString failure;
        bool positive = false, greeted = false, accepted = false;
        for (const QString &l : lines) {
            if (failure.isEmpty() && isFailureLine(l))
                failure = l.trimmed();
            positive = positive || isPositiveLine(l);
            greeted = greeted || l.startsWith(QLatin1String("220"));
            accepted = accepted || l.startsWith(QLatin1String("230"));
        }
        bool ok = failure.isEmpty();
        if (owner == OpenLine)
            ok = ok && greeted;
        else if (owner == LoginLine)
            ok = ok && accepted;
        else if (!isLocalCommand(script.at(j)))
            ok = ok && positive;
        if (owner == OpenLine)
            report.connected = ok;
        if (owner == LoginLine)
            report.loggedIn = ok;
        lineOk[j] = ok;
        if (!ok)
            why[j] = failure.isEmpty() ? QStringLiteral("pas de réponse du serveur") : failure;
    }
    for (int j = 1; j < script.size() && j < owners.size(); ++j) {
        const int owner = owners.at(j);
        if (owner == NotChecked || lineOk.at(j))
            continue;
        // A folder that cannot be made because it is there already is no
        // failure: the next line enters it.
        if (owner >= 0 && script.at(j).startsWith(QLatin1String("mkdir ")) && j + 1 < script.size()
            && owners.at(j + 1) == owner + 1 && script.at(j + 1).startsWith(QLatin1String("cd "))
            && lineOk.at(j + 1) && j + 1 - 1 < answers.size())
            continue;
        if (owner >= 0 && owner < report.recordOk.size())
            report.recordOk[owner] = false;
        report.refusals << FtpRefusal{owner, shownCommand(script.at(j), owner), why.at(j)};
    }
    return report;
}

void ShellFTPClasse::mTraiterCommandesFTP()
{
    Session session = buildSession();
    // The batch mark goes to this one session only.
    session.batch = std::exchange(PTransfertStart, false);
    const QStringList refused = m_refused;
    if (session.script.size() < 2) {
        // No session: a batch waiting for one ends here, with nothing sent.
        if (!refused.isEmpty())
            emit recordsRefused(refused);
        if (session.batch)
            emit batchFinished(false);
        return;
    }
    const bool batch = session.batch;
    if (m_running) {
        // The running client ends first; this session follows it.
        m_waiting << session;
    } else {
        launch(session);
    }
    if (!refused.isEmpty() && !batch)
        emit recordsRefused(refused);
}

bool ShellFTPClasse::isRunning() const
{
    return m_running;
}

bool ShellFTPClasse::launch(const Session &session)
{
    const QStringList &script = session.script;
    if (script.size() < 2 || PAdresseFTP.isEmpty())
        return false;
    m_running = true;
    m_current = session;
    m_trace.clear();
    m_output.clear();
    m_shown.clear();
    for (const QString &n : session.notes)
        m_shown += n + kEol;
    m_decoder.resetState();
    m_pendingCR = false;
    m_sessionPassword = PPasswordFTP;
    m_passwordMask = ftpargs::argument(PPasswordFTP);
    emit traceChanged(m_trace);
    publish(false);

    delete m_process;
    m_process = new PtyProcess(this);
    connect(m_process, &PtyProcess::readyRead, this, &ShellFTPClasse::MReceptionResult);
    connect(m_process, &PtyProcess::finished, this, &ShellFTPClasse::onFinished);

    QStringList words = script.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.removeFirst(); // the program: PProgramme
    if (!m_process->start(PProgramme, words)) {
        m_startError = m_process->errorString();
        appendOutput(QStringLiteral("Le client ftp (%1) n'a pas pu être lancé : %2")
                         .arg(PProgramme, m_startError)
                     + kEol);
        m_startFailed = true;
        onFinished();
        return false;
    }
    m_silent = false;
    m_silence->start(PDelaiSilenceMs);
    m_waitNote->start(PDelaiAttenteMs);
    // The whole script goes into this client's terminal queue at once, with
    // nothing run in between: the client takes the lines as it reads them,
    // and what it has not read when it ends goes with its terminal, never
    // into the next session's client.
    PtyProcess *client = m_process;
    for (int i = 1; i < script.size(); ++i)
        client->writeLine(script.at(i).toUtf8());
    return true;
}

void ShellFTPClasse::note(const QString &text)
{
    const QString &last = m_shown.isEmpty() ? m_trace : m_shown;
    if (!last.isEmpty() && !last.endsWith(kEol))
        m_shown += kEol;
    m_shown += text + kEol;
    publish(false);
}

void ShellFTPClasse::appendOutput(const QString &text)
{
    m_output += text;
    m_shown += text;
    publish(false);
}

QString ShellFTPClasse::masked(const QString &text) const
{
    if (m_sessionPassword.isEmpty())
        return text;
    QString out = text;
    if (m_passwordMask != m_sessionPassword)
        out.replace(QLatin1Char(' ') + m_passwordMask, kMask);
    out.replace(QLatin1Char(' ') + m_sessionPassword, kMask);
    return out;
}

void ShellFTPClasse::publish(bool all)
{
    const QString &fresh = m_shown;
    // A tail that may be the start of the password (a blank, then its first
    // characters) waits until the next output shows whether it is.
    qsizetype hold = 0;
    if (!all && !m_sessionPassword.isEmpty()) {
        for (const QString &secret : {m_passwordMask, m_sessionPassword}) {
            const QString whole = QLatin1Char(' ') + secret;
            for (qsizetype k = qMin(whole.size() - 1, fresh.size()); k > hold; --k) {
                if (fresh.endsWith(QStringView(whole).left(k))) {
                    hold = k;
                    break;
                }
            }
        }
    }
    const qsizetype ready = fresh.size() - hold;
    if (ready <= 0)
        return;
    const QString text = masked(fresh.left(ready));
    m_shown.remove(0, ready);
    m_trace += text;
    if (!all)
        emit traceAppended(text);
}

void ShellFTPClasse::MReceptionResult()
{
    emit listCleared();
    if (!m_process)
        return;
    const QByteArray bytes = m_process->readAll();
    if (!bytes.isEmpty() && m_silence->isActive()) {
        m_silence->start(PDelaiSilenceMs);
        m_waitNote->start(PDelaiAttenteMs);
    }
    QString text = m_decoder.decode(bytes);
    if (m_pendingCR) {
        text.prepend(QLatin1Char('\r'));
        m_pendingCR = false;
    }
    if (text.endsWith(QLatin1Char('\r'))) {
        // Its line feed may come with the next output.
        text.chop(1);
        m_pendingCR = true;
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    text.replace(QLatin1Char('\r'), kEol);
    if (!text.isEmpty())
        appendOutput(text);
}

void ShellFTPClasse::onFinished()
{
    m_silence->stop();
    m_waitNote->stop();
    MReceptionResult();
    if (m_pendingCR) {
        m_pendingCR = false;
        m_output += kEol;
        m_shown += kEol;
    }
    const bool clean = m_process && m_process->endedCleanly();
    if (m_process) {
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
    }

    // The ended session is taken out, and all that its end says is worked
    // out, before the first signal.
    const Session ended = std::exchange(m_current, Session());
    const QString output = std::exchange(m_output, QString());
    const bool started = std::exchange(m_running, false);
    const bool startFailed = std::exchange(m_startFailed, false);
    const QString startError = std::exchange(m_startError, QString());
    const bool silent = std::exchange(m_silent, false);

    publish(true);
    const QString head = QStringLiteral("Trace du transfert FTP :") + kEol
                         + QStringLiteral("========================") + kEol;
    const QString tail = QStringLiteral("=== Traitement terminé ===");
    m_trace = head + m_trace + tail;
    const QString trace = m_trace;
    // The parsers read the output as it came: a name that holds the
    // password's text is listed as it is.
    const QString framed = head + output + tail;

    QString listError;
    const QList<FtpListEntry> rows = FtpListing::MAfficheListe(framed, &listError);
    QString pathError;
    const QString path = FtpListing::MRegExRechChemin(framed, &pathError);
    m_pathRows = FtpListing::pathRows(path);
    const QStringList pathRows = m_pathRows;

    std::optional<Problem> problem;
    if (startFailed)
        problem = Problem::ClientMissing;
    else if (started && silent)
        problem = Problem::NoAnswer;
    else if (started && connectionLost(output))
        problem = Problem::ConnectionLost;
    else if (started && !clean)
        problem = Problem::ClientStopped;
    const bool ok = started && !problem;

    FtpSessionReport report = checkReplies(output, ended.script, ended.owners, ended.records);
    report.batch = ended.batch;
    report.refusedRecords = ended.refusedRecords;
    report.refusedTexts = ended.refusedTexts;
    for (int r : ended.refusedRecords) {
        if (r >= 0 && r < report.recordOk.size())
            report.recordOk[r] = false;
    }
    const bool sent = ok && report.refusals.isEmpty() && report.refusedRecords.isEmpty();

    emit traceChanged(trace);
    if (!listError.isEmpty())
        emit parserError(listError);
    emit listingReady(rows);
    if (!pathError.isEmpty())
        emit parserError(pathError);
    PBlocage = true;
    emit pathRowsReady(pathRows);
    PBlocage = false;
    emit mAccesEffectue();
    if (problem)
        emit sessionProblem(*problem, *problem == Problem::ClientMissing ? startError : QString(),
                            ended.batch);
    emit sessionChecked(report);
    if (ended.batch)
        emit batchFinished(sent);
    emit Completed();
    startNext();
}

void ShellFTPClasse::startNext()
{
    if (m_running || m_waiting.isEmpty())
        return;
    launch(m_waiting.takeFirst());
}

void ShellFTPClasse::stop()
{
    m_waiting.clear();
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->deleteLater();
        m_process = nullptr;
    }
    m_running = false;
    m_current = Session();
    m_silence->stop();
    m_waitNote->stop();
}

void ShellFTPClasse::mNavigDansChemin(int selected)
{
    if (PBlocage)
        return;
    const int n = int(m_pathRows.size());
    if (selected < 0 || selected >= n)
        return;
    // Row 0 is the current folder itself: its whole path, not the root.
    QStringList parts;
    for (int k = n - 2; k >= selected; --k)
        parts << m_pathRows.at(k);
    QString path = parts.join(QLatin1Char('/'));
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    if (path == QLatin1String("/"))
        path.clear();
    PDossierActuelFTP = path;
    mTraiterCommandesFTP();
}

QString ShellFTPClasse::parentFolder(const QString &folder)
{
    if (folder.isEmpty())
        return folder;
    const QString last = folder.section(QLatin1Char('/'), -1);
    return folder.left(qMax(0, int(folder.size() - last.size() - 1)));
}

QString ShellFTPClasse::childFolder(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}
