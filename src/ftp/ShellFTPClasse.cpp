#include "ftp/ShellFTPClasse.h"

#include "ftp/FtpArguments.h"
#include "ftp/PtyProcess.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRandomGenerator>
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
    m_promptGuess = new QTimer(this);
    m_promptGuess->setSingleShot(true);
    m_promptGuess->setInterval(500);
    connect(m_promptGuess, &QTimer::timeout, this, [this] { answerIfPrompted(true); });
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
    m_refused << platform::printable(text);
    return false;
}

namespace {

QString normalFolder(const QString &folder)
{
    QString f = folder;
    while (f.contains(QLatin1String("//")))
        f.replace(QLatin1String("//"), QLatin1String("/"));
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

FtpLine line(const QString &text, FtpLine::Role role, int record = -1)
{
    FtpLine l;
    l.text = text;
    l.role = role;
    l.record = record;
    return l;
}

} // namespace

bool ShellFTPClasse::mTraduitCommande(QList<FtpLine> &script, const CommandeFTPClasse &record,
                                      int index)
{
    using Role = FtpLine::Role;
    const QString &kind = record.PCommande;
    const QString &n = record.PNomFichier;
    const QString &m = record.PNouveauNomFichier;
    const QString d = MTraitRepertoire(PDossierActuelFTP);
    auto is = [&](const char *k) { return platform::textEquals(kind, QLatin1String(k)); };
    auto add = [&](const QString &text, Role role) { script << line(text, role, index); };
    using ftpargs::quoted;

    if (platform::hasControlCharacter(n))
        return refuse(n);
    if (platform::hasControlCharacter(m))
        return refuse(m);

    if (is("DELETE")) {
        add(QStringLiteral("delete ") + quoted(n), Role::Command);
    } else if (is("RMDIR")) {
        add(QStringLiteral("rmdir ") + quoted(n), Role::Command);
    } else if (is("mkdir")) {
        add(QStringLiteral("mkdir ") + quoted(n), Role::Command);
    } else if (is("rename")) {
        add(QStringLiteral("rename ") + quoted(n) + QLatin1Char(' ') + quoted(m), Role::Command);
    } else if (is("chmod")) {
        static const QRegularExpression mode(QStringLiteral("^[0-7]{1,4}$"));
        if (!mode.match(m).hasMatch())
            return refuse(m);
        add(QStringLiteral("site chmod ") + m + QLatin1Char(' ') + quoted(n), Role::Command);
    } else if (is("GET") || is("PUT")) {
        // The client writes or reads the file of that name in its local
        // folder: the name must stay one plain file name there, and no part
        // of the local path may end the line.
        if (!ftpargs::isSafeLocalName(n) || record.PFichier.isEmpty())
            return refuse(n);
        if (platform::hasControlCharacter(record.PFichier))
            return refuse(record.PFichier);
        const QString folder = QFileInfo(record.PFichier).absolutePath();
        if (is("PUT") && !m_cleaned.contains(m_folderKey)) {
            // The partial files that earlier uploads left in this folder.
            m_cleaned << m_folderKey;
            add(QStringLiteral("ls -l"), Role::Clean);
        }
        if (folder != PDernierLCD) {
            FtpLine lcd = line(QStringLiteral("lcd ") + quoted(folder), Role::Local, index);
            lcd.target = folder;
            script << lcd;
            PDernierLCD = folder;
        }
        if (platform::textEquals(PAdresseFTP, specialServer())) {
            const bool web = isWebFile(n);
            if (web && !PTopTranslate) {
                PTopTranslate = true;
                add(QStringLiteral("ascii"), Role::Local);
                add(QStringLiteral("site XLATE=WEB"), Role::Command);
            } else if (!web && PTopTranslate) {
                PTopTranslate = false;
                add(QStringLiteral("binary"), Role::Local);
            }
        }
        FtpLine transfer;
        transfer.record = index;
        transfer.name = n;
        if (is("GET")) {
            // Written beside the chosen file under a name of its own, and
            // given the chosen name once complete.
            const QFileInfo target(QFileInfo(record.PFichier).absoluteFilePath());
            const QString partial = QDir(folder).filePath(FtpConversation::freeLocalName(
                folder, ftpargs::partialName(target.fileName())));
            transfer.role = Role::Get;
            transfer.text = QStringLiteral("get ") + quoted(n) + QLatin1Char(' ') + quoted(partial);
            transfer.partial = partial;
            transfer.target = target.absoluteFilePath();
            if (target.fileName() != n)
                m_buildNotes << QStringLiteral("« %1 » est enregistré sous le nom « %2 » : un "
                                               "fichier « %1 » est déjà dans %3.")
                                    .arg(n, target.fileName(), folder);
        } else {
            // Sent under a name of its own: a session ended during the
            // transfer leaves no short file under the final name.
            transfer.role = Role::Put;
            transfer.target = QFileInfo(record.PFichier).absoluteFilePath();
            transfer.partial = ftpargs::partialName(n);
            transfer.text = QStringLiteral("put ") + quoted(n) + QLatin1Char(' ') + quoted(transfer.partial);
        }
        script << transfer;
    } else if (is("OuvDossier") || is("cd")) {
        // "cd" always names the folder inside the current one; "OuvDossier"
        // leaves out what is empty.
        QString target;
        if (is("cd") || (!d.isEmpty() && !n.isEmpty()))
            target = QLatin1Char('/') + d + QLatin1Char('/') + n;
        else if (!d.isEmpty())
            target = QLatin1Char('/') + d;
        else
            target = QLatin1Char('/') + n;
        FtpLine cd = line(QStringLiteral("cd ") + quoted(target), Role::Cd, index);
        cd.name = target;
        script << cd;
        m_folderKey = normalFolder(target);
    } else {
        add(QStringLiteral("MESSAGE - Commande inconnue"), Role::Command);
    }
    return true;
}

QStringList ShellFTPClasse::mConstruireScript()
{
    QStringList texts;
    for (const FtpLine &l : buildSession().lines)
        texts << l.text;
    return texts;
}

ShellFTPClasse::Session ShellFTPClasse::buildSession()
{
    using Role = FtpLine::Role;
    Session session;
    QList<FtpLine> &script = session.lines;
    m_refused.clear();
    m_lastLines.clear();
    const QList<CommandeFTPClasse> queue = PCommandeAPasser;
    PCommandeAPasser.clear();
    session.records = queue;
    if (PAdresseFTP.isEmpty())
        return session;

    // A connection value that could end a line would let the site's
    // settings add commands of their own: no session then.
    bool safe = true;
    for (const QString *v : {&PAdresseFTP, &PUserFTP, &PPasswordFTP, &PDossierActuelFTP}) {
        if (platform::hasControlCharacter(*v)) {
            m_refused << (v == &PPasswordFTP ? QStringLiteral("XXXXXXXX") : platform::printable(*v));
            safe = false;
        }
    }
    if (!safe)
        return session;

    PDernierLCD.clear();
    PTopTranslate = false;
    m_cleaned.clear();
    QString open = QStringLiteral("open ") + ftpargs::argument(PAdresseFTP);
    if (PPortFTP > 0)
        open += QLatin1Char(' ') + QString::number(PPortFTP);
    // "-e": plain line input without command-line editing, so that each
    // reply follows the client's prompt.
    script << line(QStringLiteral("ftp -a -n -e"), Role::Plain) << line(open, Role::Open);
    if (PPasswordFTP.isEmpty()) {
        // The client's login asks for an empty password on its terminal and
        // throws away the lines waiting there: the login is sent to the
        // server as it stands, and binary transfers set as the client's own
        // login sets them.
        script << line(QStringLiteral("quote USER ") + ftpargs::argument(PUserFTP), Role::Plain)
               << line(QStringLiteral("quote PASS"), Role::Login)
               << line(QStringLiteral("binary"), Role::Plain);
    } else {
        script << line(QStringLiteral("user ") + ftpargs::argument(PUserFTP) + QLatin1Char(' ')
                           + ftpargs::argument(PPasswordFTP),
                       Role::Login);
    }
    script << line(QStringLiteral("progress on"), Role::Plain)
           << line(QStringLiteral("verbose on"), Role::Plain)
           << line(QStringLiteral("epsv off"), Role::Plain)
           // The client sets its data connections' socket buffers to the
           // system's starting size (16 KiB to send), and a size set by hand
           // is never grown again: each transfer then goes at the pace of the
           // two ends taking turns over a few kilobytes (10 to 30 MiB/s on
           // loopback, a full-size photo in most of a second). It asks for
           // what the system grows them to at most; the system gives what its
           // own limit allows.
           << line(QStringLiteral("xferbuf 4m"), Role::Plain)
           // Local names are taken as written, never as patterns: a remote
           // name must not pick another local file.
           << line(QStringLiteral("glob off"), Role::Plain);
    const QString d = MTraitRepertoire(PDossierActuelFTP);
    if (!PDossierActuelFTP.isEmpty()) {
        const QString folder = QLatin1Char('/') + d;
        FtpLine cd = line(QStringLiteral("cd ") + ftpargs::quoted(folder), Role::Folder);
        cd.name = PDossierActuelFTP;
        script << cd;
        m_folderKey = normalFolder(folder);
    } else {
        // Where the server places the user after the login.
        m_folderKey = QStringLiteral("~");
    }
    m_buildNotes.clear();
    for (int i = 0; i < queue.size(); ++i) {
        const qsizetype refusedBefore = m_refused.size();
        if (!mTraduitCommande(script, queue.at(i), i)) {
            session.refusedRecords << i;
            session.refusedTexts << m_refused.mid(refusedBefore);
        }
    }
    session.notes = m_buildNotes;
    m_buildNotes.clear();
    script << line(QStringLiteral("ls -l"), Role::Listing) << line(QStringLiteral("pwd"), Role::Pwd)
           << line(QStringLiteral("bye"), Role::Bye);
    m_lastLines = script;
    return session;
}

void ShellFTPClasse::mTraiterCommandesFTP()
{
    Session session = buildSession();
    // The batch mark goes to this one session only.
    session.batch = std::exchange(PTransfertStart, false);
    const QStringList refused = m_refused;
    if (session.lines.size() < 2) {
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

namespace {
const QString kHead = QStringLiteral("Trace du transfert FTP :\n========================\n");
const QString kTail = QStringLiteral("=== Traitement terminé ===");
const QString kPrompt = QStringLiteral("ftp> ");
} // namespace

bool ShellFTPClasse::launch(const Session &session)
{
    const QList<FtpLine> &script = session.lines;
    if (script.size() < 2 || PAdresseFTP.isEmpty())
        return false;
    m_running = true;
    m_current = session;
    m_conversation = FtpConversation(script.mid(1), session.records, dico);
    m_answer.clear();
    m_anyOutput = false;
    m_lostSeen = false;
    m_trace = kHead;
    m_shown.clear();
    for (const QString &n : session.notes)
        m_shown += n + kEol;
    m_decoder.resetState();
    m_pendingCR = false;
    m_sessionPassword = PPasswordFTP;
    m_passwordMask = ftpargs::argument(PPasswordFTP);
    // Drawn anew for each session: no server can know it, so no listed name
    // or reply holds it.
    m_sessionPrompt = QStringLiteral("ftp-%1> ")
                          .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    m_ownPrompt = false;
    emit traceChanged(m_trace);
    publish(false);

    delete m_process;
    m_process = new PtyProcess(this);
    connect(m_process, &PtyProcess::readyRead, this, &ShellFTPClasse::MReceptionResult);
    connect(m_process, &PtyProcess::finished, this, &ShellFTPClasse::onFinished);

    QStringList words = script.first().text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    words.removeFirst(); // the program: PProgramme
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FTPPROMPT"), m_sessionPrompt);
    if (!m_process->start(PProgramme, words, environment)) {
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
    // The first line goes once the client shows its prompt; each next one
    // once it has answered the one before.
    return true;
}

void ShellFTPClasse::answerIfPrompted(bool promptAnywhere)
{
    // A client that takes the session's prompt shows it from its first
    // prompt on, before any server has spoken; from then on only that
    // prompt ends an answer, wherever it is.
    if (!m_ownPrompt && m_process && m_answer.endsWith(m_sessionPrompt))
        m_ownPrompt = true;
    const QString &prompt = m_ownPrompt ? m_sessionPrompt : kPrompt;
    if (!m_process || !m_answer.endsWith(prompt)) {
        m_promptGuess->stop();
        return;
    }
    const qsizetype at = m_answer.size() - prompt.size();
    if (!m_ownPrompt && !promptAnywhere && at > 0 && m_answer.at(at - 1) != QLatin1Char('\n')) {
        // Probably the prompt after an answer that did not end its line; a
        // name that holds "ftp> " would be followed by more output soon.
        m_promptGuess->start();
        return;
    }
    m_promptGuess->stop();
    const QString answer = m_answer.left(at);
    m_answer.clear();
    m_lostSeen = m_lostSeen || connectionLost(answer);
    m_conversation.answer(answer);
    writeNext();
}

void ShellFTPClasse::writeNext()
{
    FtpLine next;
    if (!m_conversation.next(next)) {
        // Every line is answered, yet the client waits for more.
        m_process->writeLine(QByteArrayLiteral("bye"));
        return;
    }
    m_process->writeLine(next.text.toUtf8());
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
    // The session's prompt shows as the usual one. A tail that may be the
    // start of the password (a blank, then its first characters) or of the
    // session's prompt waits until the next output shows whether it is.
    if (!m_sessionPrompt.isEmpty())
        m_shown.replace(m_sessionPrompt, kPrompt);
    const QString &fresh = m_shown;
    qsizetype hold = 0;
    auto holdStartOf = [&](const QString &whole) {
        for (qsizetype k = qMin(whole.size() - 1, fresh.size()); k > hold; --k) {
            if (fresh.endsWith(QStringView(whole).left(k))) {
                hold = k;
                break;
            }
        }
    };
    if (!all && !m_sessionPassword.isEmpty()) {
        holdStartOf(QLatin1Char(' ') + m_passwordMask);
        holdStartOf(QLatin1Char(' ') + m_sessionPassword);
    }
    if (!all && !m_sessionPrompt.isEmpty())
        holdStartOf(m_sessionPrompt);
    const qsizetype ready = fresh.size() - hold;
    if (ready <= 0)
        return;
    const QString text = masked(fresh.left(ready));
    m_shown.remove(0, ready);
    m_trace += text;
    emit traceAppended(text);
}

void ShellFTPClasse::MReceptionResult()
{
    if (!m_process)
        return;
    const QByteArray bytes = m_process->readAll();
    if (bytes.isEmpty())
        return;
    if (!m_anyOutput) {
        // The list is emptied when the session's output begins.
        m_anyOutput = true;
        emit listCleared();
    }
    if (m_silence->isActive()) {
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
    if (text.isEmpty())
        return;
    appendOutput(text);
    m_answer += text;
    answerIfPrompted(false);
}

void ShellFTPClasse::onFinished()
{
    m_silence->stop();
    m_waitNote->stop();
    m_promptGuess->stop();
    MReceptionResult();
    if (m_pendingCR) {
        m_pendingCR = false;
        m_answer += kEol;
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
    const QString rest = std::exchange(m_answer, QString());
    const bool started = std::exchange(m_running, false);
    const bool startFailed = std::exchange(m_startFailed, false);
    const QString startError = std::exchange(m_startError, QString());
    const bool silent = std::exchange(m_silent, false);

    m_conversation.end(rest);
    FtpSessionReport report = m_conversation.report();
    m_conversation = FtpConversation();

    publish(true);
    m_trace += kTail;
    emit traceAppended(kTail);

    std::optional<Problem> problem;
    if (startFailed)
        problem = Problem::ClientMissing;
    else if (started && silent)
        problem = Problem::NoAnswer;
    else if (started && (m_lostSeen || connectionLost(rest)))
        problem = Problem::ConnectionLost;
    else if (started && !clean)
        problem = Problem::ClientStopped;
    m_lostSeen = false;
    const bool ok = started && !problem;

    report.batch = ended.batch;
    report.refusedRecords = ended.refusedRecords;
    report.refusedTexts = ended.refusedTexts;
    for (int r : ended.refusedRecords) {
        if (r >= 0 && r < report.recordOk.size())
            report.recordOk[r] = false;
    }
    const bool sent = ok && report.refusals.isEmpty() && report.refusedRecords.isEmpty();

    // The window's folder is where the server is.
    if (report.pathKnown
        && normalFolder(QLatin1Char('/') + MTraitRepertoire(PDossierActuelFTP))
               != normalFolder(QLatin1Char('/') + report.path))
        PDossierActuelFTP = report.path.isEmpty() ? QString() : QLatin1Char('/') + report.path;
    m_pathRows = FtpListing::pathRows(report.path);
    const QStringList pathRows = m_pathRows;

    emit listingReady(report.rows);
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

QStringList ShellFTPClasse::stop()
{
    m_waiting.clear();
    if (m_process) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->deleteLater();
        m_process = nullptr;
    }
    // A download's partial file goes once the client cannot write it.
    const QStringList lost = m_conversation.abandon();
    m_conversation = FtpConversation();
    m_running = false;
    m_current = Session();
    m_silence->stop();
    m_waitNote->stop();
    m_promptGuess->stop();
    return lost;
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
