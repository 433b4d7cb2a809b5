#pragma once
// Named file types, gathered in the picture set and the catch-all set. Windows
// and dialogs name the types they accept by a set text such as "jpeg;png;".

#include <QList>
#include <QString>

struct FileType {
    QString name;
    QString extensions; // ".jpg;.jpeg", each with its dot; empty for none
    QString macType;    // four-character codes; kept, not used for matching here
    QString macCreator;

    QString toString() const { return name; }
    // True when the file's name carries one of the type's extensions
    // (".*" admits any file or folder).
    bool matches(const QString &path) const;
};

// Builds every type and registers it under its name (once, at start-up).
void _InitFileTypes();

namespace TypeIMAGE {
void _Initialize();
QString All(); // "jpeg;png;gif;PDF;PICT;PSD;"
const FileType &Jpeg();
} // namespace TypeIMAGE

namespace Tous {
void _Initialize();
QString All(); // "Tous;Tous2;"
} // namespace Tous

namespace FileTypes {
// The registered type of that name, or null.
const FileType *lookup(const QString &name);
// The types a set text names, in order; the empty piece after the last ";"
// names none.
QList<const FileType *> resolve(const QString &setText);
// Drop acceptance: whether a file or folder passes the set.
bool accepts(const QString &setText, const QString &path);
// A name filter for Qt's file dialogs offering the set's files.
QString nameFilter(const QString &setText);
} // namespace FileTypes
