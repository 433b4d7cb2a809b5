#pragma once
// An ordered dictionary whose keys are compared without regard to letter case.
// Each key keeps the spelling it was first stored with.
//
// The entries keep their order in a list; beside it an index (open addressing
// over a hash of the case-folded key) finds a key's place, so that storing and
// looking up take constant time whatever the number of keys. Two keys are the
// same key exactly when QString::compare(..., Qt::CaseInsensitive) finds them
// equal; that comparison folds every code point on its own (simple case
// folding), and so does the hash.

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace platform {

class Dictionary {
public:
    bool hasKey(const QString &key) const { return indexOf(key, foldedHash(key)) >= 0; }
    // The stored value, or an invalid QVariant when the key is absent.
    QVariant value(const QString &key) const;
    QVariant value(const QString &key, const QVariant &fallback) const;
    // A new key goes at the end; a known one keeps its place and spelling.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    void clear();
    int count() const { return int(m_entries.size()); }
    // Keys in the order they were first stored, with their own spelling.
    QStringList keys() const;

    // A key with every code point case-folded, and the hash the index keeps
    // of it (computed without building the folded text).
    static QString fold(const QString &key);
    static size_t foldedHash(QStringView key);

private:
    qsizetype indexOf(const QString &key, size_t hash) const;
    void grow();
    void rebuildIndex(qsizetype size);
    void place(qsizetype entry);

    QList<QPair<QString, QVariant>> m_entries;
    QList<size_t> m_hashes; // foldedHash of each entry's key
    QList<qint32> m_slots;  // 0 empty, else the entry's place + 1
};

} // namespace platform
