/*
 * Keeps one process-wide table of named file types and answers questions about sets of them, a set
 * being a text of names joined by semicolons. The _Initialize functions fill the table through
 * registerType. accepts and nameFilter then turn a set text into types by way of resolve, which
 * asks lookup for each name. Matching looks at the file's name alone, never at its content. Until
 * the table is filled lookup finds nothing; Jpeg is the exception that fills the picture set
 * itself.
 */
#include "app/FileTypes.h"

#include "platform/Text.h"

#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <memory>

namespace {

QHash<QString, std::shared_ptr<FileType>> &registry()
{
    // Built on the first call, so the table does not depend on the order in which static objects
    // of different source files are set up.
    static QHash<QString, std::shared_ptr<FileType>> types;
    return types;
}

void registerType(const QString &name, const QString &extensions, const QString &macType,
                  const QString &macCreator)
{
    auto type = std::make_shared<FileType>(FileType{name, extensions, macType, macCreator});
    // The table holds the owning pointer. Registering an equal name again replaces the entry and
    // frees the earlier object, so pointers got from lookup hold only until then.
    registry().insert(name.toCaseFolded(), type);
}

} // namespace

bool FileType::matches(const QString &path) const
{
    // Only the last part of the path counts. A path ending in "/" leaves an empty name, which just
    // ".*" admits.
    const QString fileName = QFileInfo(path).fileName();
    const QStringList exts = extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &ext : exts) {
        if (ext == QLatin1String(".*"))
            return true;
        // The name must be longer than the extension: "a.PNG" (5 against 4) is a png, a file
        // called just ".png" is not.
        if (fileName.size() > ext.size() && fileName.endsWith(ext, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void _InitFileTypes()
{
    TypeIMAGE::_Initialize();
    Tous::_Initialize();
}

namespace TypeIMAGE {

void _Initialize()
{
    registerType(QStringLiteral("jpeg"), QStringLiteral(".jfif;.jpe;.jpeg;.jpg"),
                 QStringLiteral("JPEG"), QStringLiteral("????"));
    registerType(QStringLiteral("png"), QStringLiteral(".png"), QStringLiteral("PNGf"),
                 QStringLiteral("????"));
    registerType(QStringLiteral("gif"), QStringLiteral(".gif"), QStringLiteral("GIFf"),
                 QStringLiteral("????"));
    registerType(QStringLiteral("PDF"), QStringLiteral(".pdf"), QStringLiteral("PDF"),
                 QStringLiteral("????"));
    registerType(QStringLiteral("PICT"), QString(), QStringLiteral("PICT"), QStringLiteral("????"));
    registerType(QStringLiteral("PSD"), QStringLiteral(".psd"), QStringLiteral("8BPS"),
                 QStringLiteral("????"));
}

QString All()
{
    return QStringLiteral("jpeg;png;gif;PDF;PICT;PSD;");
}

const FileType &Jpeg()
{
    // After _Initialize the name is certainly registered, so the dereference below never meets
    // null.
    if (!FileTypes::lookup(QStringLiteral("jpeg")))
        _Initialize();
    return *FileTypes::lookup(QStringLiteral("jpeg"));
}

} // namespace TypeIMAGE

namespace Tous {

void _Initialize()
{
    registerType(QStringLiteral("Tous"), QStringLiteral(".*"), QStringLiteral("????"),
                 QStringLiteral("????"));
    // With no extensions this type matches no path and adds no pattern; what the set admits comes
    // from "Tous".
    registerType(QStringLiteral("Tous2"), QString(), QString(), QString());
}

QString All()
{
    return QStringLiteral("Tous;Tous2;");
}

} // namespace Tous

namespace FileTypes {

const FileType *lookup(const QString &name)
{
    const auto it = registry().constFind(name.toCaseFolded());
    return it == registry().constEnd() ? nullptr : it.value().get();
}

QList<const FileType *> resolve(const QString &setText)
{
    QList<const FileType *> out;
    const QStringList names = setText.split(QLatin1Char(';'));
    for (const QString &name : names) {
        // Names are looked up untrimmed and unknown ones are dropped silently: "jpeg; gif" yields
        // jpeg alone, because " gif" is not registered.
        if (name.isEmpty())
            continue;
        if (const FileType *type = lookup(name))
            out << type;
    }
    return out;
}

bool accepts(const QString &setText, const QString &path)
{
    const auto types = resolve(setText);
    for (const FileType *type : types)
        if (type->matches(path))
            return true;
    return false;
}

QString nameFilter(const QString &setText)
{
    QStringList patterns;
    bool any = false;
    const auto types = resolve(setText);
    for (const FileType *type : types) {
        const QStringList exts = type->extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString &ext : exts) {
            if (ext == QLatin1String(".*")) {
                any = true;
                continue;
            }
            // Both letter cases are listed for dialogs that compare patterns exactly: ".png" gives
            // "*.png *.PNG".
            patterns << QLatin1Char('*') + ext.toLower();
            patterns << QLatin1Char('*') + ext.toUpper();
        }
    }
    // A single ".*" overrides the patterns of every other type. A set without extensions, such as
    // "PICT;", also offers all files, as an empty pattern list would show none.
    if (any || patterns.isEmpty())
        return QStringLiteral("* (*)");
    return QStringLiteral("Images (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

} // namespace FileTypes
