/*
 * Each operation posts one or more named methods through the shared GalleryCurl handle, which also
 * holds the reply that the parsing methods read back. That reply is the state everything depends
 * on: a request replaces it, EraseHeader cuts it in place, and only then is it parsed, so no other
 * request may come between an operation and its check. Transport errors travel up as a Result,
 * while an answer the gallery gives, even a refusal, counts as a completed exchange. SendImage
 * sits on top: it chains the sum lookup, the pieces of each file and the registration, and stops
 * at the first step that fails.
 */
#include "gallery/GalleryClient.h"

#include "gallery/GalleryReply.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace gallery {

namespace {

// request() compares its method with this same constant to recognise a login, so SendLogin must
// keep passing it.
const QString kLogin = QStringLiteral("pwg.session.login");
const QString kLogout = QStringLiteral("pwg.session.logout");
const QString kStatus = QStringLiteral("pwg.session.getStatus");

} // namespace

GalleryClient::GalleryClient(GalleryCurl &curl) : m_curl(curl) {}

QString GalleryClient::text(const char *key, const QString &frenchDefault) const
{
    return platform::translate(dico, QString::fromLatin1(key), frenchDefault);
}

void GalleryClient::show(const QString &text) const
{
    if (message)
        message(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

// Success means only that the transfer went through; the gallery's own verdict is still unread in
// the reply. The reply is also uncut here, so callers run EraseHeader or VerifSend before they
// parse it.
Result<> GalleryClient::request(const QString &method, const QList<FormField> &fields,
                                bool header)
{
    // Only a login starts a new cookie session; the other methods continue the one already open.
    if (method == kLogin)
        m_curl.newCookieSession();
    // The reply area empties first: during the request it shows nothing old.
    m_curl.clearReply();
    if (replyChanged)
        replyChanged();
    const Result<> result = m_curl.post(site.host, method, fields, header);
    // Runs after a failed transfer too, so the display follows whatever the reply now holds.
    if (replyChanged)
        replyChanged();
    return result;
}

// The cut text is stored back in the handle, so parsedReply() and replyText() both see it
// afterwards. The namespace qualifier is needed: inside the class the bare name would find this
// method instead of the free function.
void GalleryClient::EraseHeader()
{
    m_curl.setReply(gallery::EraseHeader(m_curl.reply()));
    if (replyChanged)
        replyChanged();
}

std::optional<platform::Dictionary> GalleryClient::parsedReply() const
{
    return parseReply(m_curl.reply());
}

// The cut comes first because parsedReply() parses the stored text as it stands.
bool GalleryClient::VerifSend()
{
    EraseHeader();
    const auto reply = parsedReply();
    return reply && statOk(*reply);
}

QString transportErrorText(const TransportError &error, const platform::Dico &dico)
{
    const auto text = [&dico](const char *key, const QString &french) {
        return platform::translate(dico, QString::fromLatin1(key), french);
    };
    const GalleryCurl::Words words = GalleryCurl::transportWords(error.code);
    // The code is filled into the suffix alone, since .arg binds before the +: code 52 gives "
    // (erreur 52)" after the words, and a percent sign in the words themselves is left untouched.
    return text(words.key, QString::fromUtf8(words.french))
           + text("KCurlCode", QStringLiteral(" (erreur %1)")).arg(error.code);
}

void GalleryClient::reportTransportError(const TransportError &error)
{
    show(text("KErrEchange", QStringLiteral("Échec de l'échange avec la galerie : "))
         + transportErrorText(error, dico) + QLatin1Char('.'));
}

// --- Session and categories -------------------------------------------------

Result<GalleryCurl::Security> GalleryClient::ProbeSecurity()
{
    // The probe does not pass through request(), so the clearing and both notifications are
    // repeated here.
    m_curl.clearReply();
    if (replyChanged)
        replyChanged();
    const Result<GalleryCurl::Security> result = m_curl.probe(site.host);
    if (replyChanged)
        replyChanged();
    return result;
}

// Unlike the other operations, the login shows its transport failure itself, so a caller that also
// reported the returned code would show two messages.
int GalleryClient::SendLogin()
{
    const Result<> result = request(kLogin, {{QStringLiteral("username"), site.user},
                                             {QStringLiteral("password"), site.password}});
    if (!result) {
        show(text("KErrConect", QStringLiteral("Connection Impossible, Vérifier vos paramètres")));
        return result.code();
    }
    if (VerifSend())
        return 0;
    show(text("KErrLoginConect", QStringLiteral("Erreur de Login , Vérifier vos paramètres")));
    return -1;
}

// The gallery's stat is not looked at: success here means that a reply came, and the cut text
// stays available to replyText().
Result<> GalleryClient::SendLogout()
{
    if (Result<> sent = request(kLogout); !sent)
        return sent;
    EraseHeader();
    return {};
}

Result<> GalleryClient::Status()
{
    if (Result<> sent = request(kStatus); !sent)
        return sent;
    EraseHeader();
    return {};
}

// There are three ends: a transport error, which nothing shows here; an empty optional, whose
// message has already been shown; or the parsed list.
Result<std::optional<platform::Dictionary>> GalleryClient::GetCategories()
{
    if (Result<> sent = request(QStringLiteral("pwg.categories.getAdminList")); !sent)
        return sent.error();
    EraseHeader();
    std::optional<platform::Dictionary> reply = parsedReply();
    if (reply && statOk(*reply))
        return reply;
    show(text("KErrGetCat", QStringLiteral("Erreur lecture Catégories sur le serveur")));
    return std::optional<platform::Dictionary>();
}

Result<> GalleryClient::SendCreatCat(const QString &name, const QString &parent)
{
    // Without a parent (nothing selected, or a gallery without categories)
    // the new category goes to the top level.
    QList<FormField> fields{{QStringLiteral("name"), name}};
    if (!parent.isEmpty())
        fields.append({QStringLiteral("parent"), parent});
    if (Result<> sent = request(QStringLiteral("pwg.categories.add"), fields); !sent)
        return sent;
    EraseHeader();
    const auto reply = parsedReply();
    if (reply && statOk(*reply)) {
        const auto result = memberObject(*reply, QStringLiteral("result"));
        // The gallery's own info text serves as the default for the message, and is empty when the
        // reply has no result object.
        const QString info = result ? memberText(*result, QStringLiteral("info")) : QString();
        show(text("KMsgAddCatVirt", info));
    } else {
        show(text("KErrAddCatVirt", QStringLiteral("Erreur de création de la catégorie virtuelle")));
    }
    return {};
}

bool GalleryClient::nameShown(const QStringList &rows, const QString &name)
{
    // Only the wanted name is trimmed; the rows are compared as they are shown. An empty list
    // gives false.
    const QString wanted = name.trimmed();
    bool found = false;
    for (const QString &row : rows) {
        if (platform::textEquals(row, wanted))
            found = true;
    }
    return found;
}

// --- Image upload -------------------------------------------------------------

std::optional<QString> GalleryClient::CalMD5File(const QString &path)
{
    // The whole file is held in memory while it is hashed.
    QByteArray content;
    if (!platform::readWholeFile(path, content))
        return std::nullopt;
    return QString::fromLatin1(
        QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex());
}

QString GalleryClient::FindListIDSelected(const QStringList &selectedIds)
{
    return selectedIds.join(QLatin1Char(';'));
}

// An empty string covers an unknown photo, a refusal and an unreadable reply alike; only a
// transport error comes back as an error. The gallery's result object is keyed by the sum itself,
// hence the lookup with originalSum.
Result<QString> GalleryClient::ServeurVerifFile(const QString &originalSum)
{
    if (Result<> sent = request(QStringLiteral("pwg.images.exist"),
                                {{QStringLiteral("md5sum_list"), originalSum}});
        !sent)
        return sent.error();
    EraseHeader();
    const auto reply = parsedReply();
    if (!reply || !statOk(*reply))
        return QString();
    // A result that is no object, or lacks the sum, means an unknown photo.
    const auto result = memberObject(*reply, QStringLiteral("result"));
    return result ? memberText(*result, originalSum) : QString();
}

// A refusal by the gallery still returns success. The cut reply is left in the handle, where
// SendImage reads its stat right after the call.
Result<> GalleryClient::ServeurSetImageInfo(const QString &imageId, const QString &categories)
{
    if (Result<> sent = request(QStringLiteral("pwg.images.setInfo"),
                                {{QStringLiteral("image_id"), imageId},
                                 {QStringLiteral("categories"), categories}});
        !sent)
        return sent;
    EraseHeader();
    return {};
}

Result<int> GalleryClient::SendChunkPart(const QByteArray &piece, const QString &originalSum,
                                         const QString &position, const QString &type)
{
    if (Result<> sent = request(QStringLiteral("pwg.images.addChunk"),
                                {{QStringLiteral("data"), piece},
                                 {QStringLiteral("original_sum"), originalSum},
                                 {QStringLiteral("type"), type},
                                 {QStringLiteral("position"), position}},
                                false);
        !sent)
        return sent.error();
    return VerifSend() ? 0 : -1;
}

Result<QString> GalleryClient::SendChunks(const QString &path, const QString &type,
                                          const QString &originalSum)
{
    // Base64 turns 3 bytes into 4 characters, so a piece of 200000 characters carries 150000
    // bytes. A file of 400000 bytes goes as 150000, 150000 and 100000 bytes, at positions 1, 2 and
    // 3.
    static_assert(kChunkSize % 4 == 0); // each piece a whole number of 3-byte groups
    QFile file;
    if (!platform::openRegularFile(path, file))
        return readError(path);
    // The pieces are read and encoded a few ahead, in the reader's thread,
    // while the gallery takes the one before: the requests do not wait for
    // the file.
    m_pieces.begin(file);
    // Declared after `file`, so destroyed before it: the reader is stopped on each return path
    // while the file it reads from still exists.
    struct Ended {
        PieceReader &pieces;
        ~Ended() { pieces.end(); } // before the file goes, however this returns
    } ended{m_pieces};
    for (int position = 1;; ++position) {
        const std::optional<QByteArray> piece = m_pieces.next();
        // A file that does not read whole stops here: the photo is not
        // registered with a part of it.
        if (!piece)
            return readError(path);
        // An empty piece marks the end of the file, whereas a missing one, handled above, marks a
        // failed read.
        if (piece->isEmpty())
            break;
        const Result<int> sent = SendChunkPart(*piece, originalSum, QString::number(position), type);
        if (!sent)
            return sent.error();
        // A refused piece leaves the file incomplete on the gallery: the
        // photo stops here.
        if (*sent != 0)
            return text("KErrTransmit", QStringLiteral("Erreur de transmission"));
        // Progress moves 2 steps per accepted piece and 5 more once the file is complete: a file
        // of three pieces advances it by 11.
        if (advanceProgress)
            advanceProgress(2);
    }
    if (advanceProgress)
        advanceProgress(5);
    return QString();
}

// Names the file without its folder, as the text ends up in a message to the user.
QString GalleryClient::readError(const QString &path) const
{
    return text("KErrLectFichier", QStringLiteral("Lecture du fichier impossible : "))
           + QFileInfo(path).fileName();
}

Result<ImageSent> GalleryClient::SendImage(const QString &highFile, const QString &webFile,
                                           const QString &thumbFile, const QString &categories,
                                           bool sendHighResolution)
{
    // The three sums are left empty, so each is computed from its file.
    return SendImage(PreparedPhoto{highFile, webFile, thumbFile, {}, {}, {}}, categories,
              sendHighResolution);
}

// A Result error means the transport failed; a refusal, including a file that cannot be read,
// comes back as a normal ImageSent with its reason. The full-size file's sum is needed first even
// when that file is not sent, because it identifies the photo in each later request.
Result<ImageSent> GalleryClient::SendImage(const PreparedPhoto &photo, const QString &categories,
                                           bool sendHighResolution)
{
    using Outcome = ImageSent::Outcome;
    const auto refused = [](const QString &reason) { return ImageSent{Outcome::Refused, reason}; };
    const QString &highFile = photo.high;
    const QString &webFile = photo.web;
    const QString &thumbFile = photo.thumb;
    auto sumOf = [](const QString &known, const QString &path) -> std::optional<QString> {
        if (!known.isEmpty())
            return known;
        return CalMD5File(path);
    };
    const auto originalSum = sumOf(photo.highSum, highFile);
    if (!originalSum)
        return refused(readError(highFile));
    const Result<QString> imageId = ServeurVerifFile(*originalSum);
    if (!imageId)
        return imageId.error();
    if (!imageId->isEmpty()) {
        if (Result<> filed = ServeurSetImageInfo(*imageId, categories); !filed)
            return filed.error();
        // Reads the reply that ServeurSetImageInfo has just left, already cut.
        const auto reply = parsedReply();
        if (!reply || !statOk(*reply))
            return refused(text("KErrSetImageInfo",
                                QStringLiteral("Erreur de mise à jour Informations image")));
        return ImageSent{Outcome::Filed, {}};
    }

    // A file that does not go whole stops this photo before its
    // registration: registering it without its files would leave a broken
    // image behind.
    const auto sendFile = [&](const QString &path, const char *type) {
        // Pieces of each type carry the full-size file's sum, not their own, which ties the files
        // to one photo.
        return SendChunks(path, QLatin1String(type), *originalSum);
    };
    const Result<QString> web = sendFile(webFile, "file");
    if (!web)
        return web.error();
    if (!web->isEmpty())
        return refused(*web);
    const auto fileSum = sumOf(photo.webSum, webFile);
    const Result<QString> thumb = sendFile(thumbFile, "thumb");
    if (!thumb)
        return thumb.error();
    if (!thumb->isEmpty())
        return refused(*thumb);
    const auto thumbnailSum = sumOf(photo.thumbSum, thumbFile);
    // Both sums are checked together, after the two files have gone but before the registration;
    // if both are missing, the web-size file is the one named.
    if (!fileSum || !thumbnailSum)
        return refused(readError(!fileSum ? webFile : thumbFile));
    if (sendHighResolution) {
        const Result<QString> high = sendFile(highFile, "high");
        if (!high)
            return high.error();
        if (!high->isEmpty())
            return refused(*high);
    }

    const QString name = QFileInfo(webFile).fileName();
    QList<FormField> fields{{QStringLiteral("original_sum"), *originalSum},
                            {QStringLiteral("file_sum"), *fileSum},
                            {QStringLiteral("thumbnail_sum"), *thumbnailSum}};
    // The full-size file is the one originalSum was taken from, so the same value serves as its
    // own sum.
    if (sendHighResolution)
        fields.append({QStringLiteral("high_sum"), *originalSum});
    fields.append({QStringLiteral("categories"), categories});
    fields.append({QStringLiteral("name"), name});
    // Newer galleries take the file type from this name's extension and
    // refuse the photo without it.
    fields.append({QStringLiteral("original_filename"), name});
    if (Result<> sent = request(QStringLiteral("pwg.images.add"), fields); !sent)
        return sent.error();
    EraseHeader();
    const auto reply = parsedReply();
    if (reply && statOk(*reply))
        return ImageSent{Outcome::Added, {}};
    // A reply that is no JSON object becomes an empty dictionary, so the refusal below can still
    // be built.
    const platform::Dictionary failure = reply.value_or(platform::Dictionary());
    const QString err = memberText(failure, QStringLiteral("err"));
    const QString gallerySays = memberText(failure, QStringLiteral("message"));
    QString detail = gallerySays;
    if (err == QLatin1String("500"))
        detail = text("KMsgFileExist", gallerySays);
    // With the French default, err "401" and message "Access denied" give "Erreur : 401  Access
    // denied".
    return refused(text("KMsgError", QStringLiteral("Erreur : ")) + err + QStringLiteral("  ")
                   + detail);
}

} // namespace gallery
