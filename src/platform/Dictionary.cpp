/*
 * Keeps entries in insertion order in a list and finds them through an open-addressing table of
 * entry numbers. Lookup, storing and removal all hash the folded key and search with indexOf; a
 * new key is appended to the entry and hash lists and then entered in the table, which doubles
 * once more than half full. Entries and hashes run in parallel and the table refers to both by
 * place, so a removal rebuilds it.
 */
#include "platform/Dictionary.h"

namespace platform {

namespace {

// Calls f with every code point of the key, case-folded.
template <typename F>
inline void forEachFolded(QStringView key, F &&f)
{
    const QChar *p = key.data();
    const qsizetype n = key.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // ASCII letters are folded by arithmetic, 'A' (65) to 'a' (97), which spares the Unicode
        // table lookup.
        if (c < 0x80) {
            f(char32_t(c >= 'A' && c <= 'Z' ? c + 32 : c));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
            f(QChar::toCaseFolded(QChar::surrogateToUcs4(c, p[i + 1].unicode())));
            ++i;
        } else {
            f(QChar::toCaseFolded(char32_t(c)));
        }
    }
}

} // namespace

QString Dictionary::fold(const QString &key)
{
    QString out;
    out.reserve(key.size());
    forEachFolded(key, [&out](char32_t c) {
        if (QChar::requiresSurrogates(c)) {
            out.append(QChar(QChar::highSurrogate(c)));
            out.append(QChar(QChar::lowSurrogate(c)));
        } else {
            out.append(QChar(char16_t(c)));
        }
    });
    return out;
}

size_t Dictionary::foldedHash(QStringView key)
{
    // 64-bit FNV-1a over the folded code points, then a final mix so that
    // the low bits (the slot) depend on every character.
    quint64 h = 0xcbf29ce484222325ull;
    forEachFolded(key, [&h](char32_t c) {
        h ^= c;
        h *= 0x100000001b3ull;
    });
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return size_t(h);
}

// Probes from slot hash & mask onwards, wrapping at the end, until the key or an empty slot turns
// up. The mask needs a power-of-two size, and the loop ends for an absent key only because the
// table is never full.
qsizetype Dictionary::indexOf(const QString &key, size_t hash) const
{
    if (m_slots.isEmpty())
        return -1;
    const qsizetype mask = m_slots.size() - 1;
    for (qsizetype s = qsizetype(hash) & mask;; s = (s + 1) & mask) {
        const qint32 slot = m_slots.at(s);
        if (slot == 0)
            return -1;
        const qsizetype e = slot - 1;
        // The stored hash rejects most other keys cheaply; the text comparison still decides,
        // since different keys can share a hash.
        if (m_hashes.at(e) == hash && m_entries.at(e).first.compare(key, Qt::CaseInsensitive) == 0)
            return e;
    }
}

QVariant Dictionary::value(const QString &key) const
{
    const qsizetype i = indexOf(key, foldedHash(key));
    return i < 0 ? QVariant() : m_entries.at(i).second;
}

QVariant Dictionary::value(const QString &key, const QVariant &fallback) const
{
    const qsizetype i = indexOf(key, foldedHash(key));
    return i < 0 ? fallback : m_entries.at(i).second;
}

void Dictionary::setValue(const QString &key, const QVariant &value)
{
    const size_t hash = foldedHash(key);
    const qsizetype i = indexOf(key, hash);
    if (i >= 0) {
        m_entries[i].second = value;
        return;
    }
    // Both lists are extended before the table is touched, because grow() and place() read the new
    // entry's hash.
    m_entries.append({key, value});
    m_hashes.append(hash);
    // At most half of the slots in use keeps the probes short.
    if (m_entries.size() * 2 > m_slots.size())
        grow();
    else
        place(m_entries.size() - 1);
}

// The first entry takes the table from 0 to 16 slots, the ninth (18 > 16) to 32. The rebuild also
// places the entry just appended.
void Dictionary::grow()
{
    rebuildIndex(qMax<qsizetype>(16, m_slots.size() * 2));
}

void Dictionary::rebuildIndex(qsizetype size)
{
    // The size passed in has to be a nonzero power of two: doubling keeps it one, while 0 would
    // loop forever.
    while (size < m_entries.size() * 2)
        size *= 2;
    m_slots.fill(0, size);
    for (qsizetype e = 0; e < m_entries.size(); ++e)
        place(e);
}

void Dictionary::place(qsizetype entry)
{
    const qsizetype mask = m_slots.size() - 1;
    qsizetype s = qsizetype(m_hashes.at(entry)) & mask;
    while (m_slots.at(s) != 0)
        s = (s + 1) & mask;
    // Stored plus one, as 0 marks an empty slot: entry 0 becomes 1.
    m_slots[s] = qint32(entry + 1);
}

void Dictionary::remove(const QString &key)
{
    const qsizetype i = indexOf(key, foldedHash(key));
    if (i < 0)
        return;
    // Emptying just the one slot would not do: it could cut the probe path to other keys. Removal
    // therefore takes time proportional to the table, which keeps its size until the last entry
    // goes.
    m_entries.removeAt(i);
    m_hashes.removeAt(i);
    // The later entries moved up by one: the index is made again.
    if (m_entries.isEmpty())
        m_slots.clear();
    else
        rebuildIndex(m_slots.size());
}

void Dictionary::clear()
{
    m_entries.clear();
    m_hashes.clear();
    m_slots.clear();
}

QStringList Dictionary::keys() const
{
    QStringList out;
    out.reserve(m_entries.size());
    for (const auto &e : m_entries)
        out << e.first;
    return out;
}

} // namespace platform
