#pragma once
// The Piwigo web-API client of the HTTP transfer window: session, category
// list and creation, and the upload of one prepared photo (existence check by
// MD5 sum, Base64 pieces, registration). It sends through one GalleryCurl
// handle and tells the user about failures through `message`, which the
// window supplies.
//
// Every operation blocks until its replies are in, so the window calls them
// on its worker thread (GalleryWorker) and the callbacks below are then called
// on that thread; a test or a tool may call them from any one thread. The
// pieces of the file being sent are read and encoded in a thread of the
// client's own (PieceReader), started with the client.
//
// A transport error (the transfer itself failed) of any request but the login
// stops the current operation there and comes back as its Result; whoever
// started it (a button of the window, the batch) reports it with
// reportTransportError and leaves the window usable.

#include "gallery/GalleryCurl.h"
#include "gallery/PieceReader.h"
#include "platform/Dictionary.h"
#include "platform/Text.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace gallery {

// The site the window talks to: host as stored, user, password (in clear,
// memory only: sent in the login form, never shown or traced).
struct GallerySite {
    QString host;
    QString user;
    QString password;
};

// The three files of a prepared photo, in the order the upload takes them,
// with the MD5 sums computed while they were written (empty: not known, the
// upload reads the file for it).
struct PreparedPhoto {
    QString high;  // the full-size copy, whose sum identifies the photo
    QString web;   // the web-size file: its name is the photo's name
    QString thumb; // the thumbnail
    QString highSum, webSum, thumbSum;
};

// How the upload of one prepared photo ended, when no transport error
// stopped it.
struct ImageSent {
    enum class Outcome {
        Added,   // sent and registered
        Filed,   // the gallery had it already: filed in the categories
        Refused, // not in the gallery (or not filed): `reason` says why
    };
    Outcome outcome = Outcome::Refused;
    QString reason;
};

// What happened to the connection, in words, with libcurl's code: "la
// galerie a fermé la connexion sans répondre (erreur 52)".
QString transportErrorText(const TransportError &error, const platform::Dico &dico);

// Size of one Base64 piece sent by pwg.images.addChunk.
constexpr qsizetype kChunkSize = 200000;

class GalleryClient {
public:
    explicit GalleryClient(GalleryCurl &curl);

    GallerySite site;

    // Translated text of a key, with its French default (App::Dico).
    platform::Dico dico;
    // Shows one modal message (and returns once it is closed). Without it the
    // message goes to qWarning: the client itself never shows a window.
    std::function<void(const QString &text)> message;
    // Moves the progress bar on by a number of steps and redraws it.
    std::function<void(int steps)> advanceProgress;
    // Runs after every request, once the reply text has its final form.
    std::function<void()> replyChanged;

    GalleryCurl &curl() { return m_curl; }
    QString replyText() const { return m_curl.reply(); }

    // The frame: sends one method; the transfer's error, if any, comes back.
    Result<> request(const QString &method, const QList<FormField> &fields = {},
                     bool header = true);
    // Cuts the reply before its first "{".
    void EraseHeader();
    // EraseHeader, then whether the reply is a JSON object whose stat is
    // "ok". A reply that is no JSON object counts as a refusal.
    bool VerifSend();
    // The reply (already cut) parsed; none when it is no JSON object.
    std::optional<platform::Dictionary> parsedReply() const;

    // What happened to the connection (transportErrorText), in a message.
    void reportTransportError(const TransportError &error);

    // Session and categories.
    // How the host answers, found without sending anything secret (see
    // GalleryCurl::probe); nothing is shown.
    Result<GalleryCurl::Security> ProbeSecurity();
    // 0 session opened, -1 refused, else the transfer's error code.
    int SendLogin();
    Result<> SendLogout();
    Result<> Status();
    // The parsed reply when the gallery gave its list; none when it refused
    // (the message shown). The reply is read and parsed here, on the
    // caller's thread.
    Result<std::optional<platform::Dictionary>> GetCategories();
    // A reply came, accepted or not (its message shown). An empty parent
    // sends no "parent" field: a top-level category.
    Result<> SendCreatCat(const QString &name, const QString &parent);
    // Whether `name`, trimmed, equals one of the shown rows (case ignored).
    static bool nameShown(const QStringList &rows, const QString &name);

    // Image upload. These show nothing: what went wrong comes back, and the
    // batch reports it with the photo, once for the whole batch.
    // The MD5 sum of a file's content in 32 lower-case hex digits; none when
    // the file cannot be read.
    static std::optional<QString> CalMD5File(const QString &path);
    // The selected categories' ids joined by ";".
    static QString FindListIDSelected(const QStringList &selectedIds);
    // The gallery's id of the photo with that sum; empty when it is unknown
    // (or the gallery refused to say: the photo is then sent as a new one).
    Result<QString> ServeurVerifFile(const QString &originalSum);
    Result<> ServeurSetImageInfo(const QString &imageId, const QString &categories);
    // 0 when the gallery took the piece, -1 when it did not.
    Result<int> SendChunkPart(const QByteArray &piece, const QString &originalSum,
                              const QString &position, const QString &type);
    // Sends a file in pieces (PieceReader: read and encoded ahead while the
    // gallery takes each one). Empty when every piece was taken; else why the
    // file did not go (it could not be read whole, or the gallery refused a
    // piece: nothing more of it is sent).
    Result<QString> SendChunks(const QString &path, const QString &type,
                               const QString &originalSum);
    // Files one prepared photo in the categories: setInfo for a photo the
    // gallery knows, else its files in pieces and the registration.
    Result<ImageSent> SendImage(const QString &highFile, const QString &webFile,
                                const QString &thumbFile, const QString &categories,
                                bool sendHighResolution);
    // The same with the sums the photo's files came with (a sum left empty is
    // computed from its file).
    Result<ImageSent> SendImage(const PreparedPhoto &photo, const QString &categories,
                                bool sendHighResolution);

private:
    QString text(const char *key, const QString &frenchDefault) const;
    void show(const QString &text) const;
    QString readError(const QString &path) const;

    GalleryCurl &m_curl;
    PieceReader m_pieces{kChunkSize};
};

} // namespace gallery
