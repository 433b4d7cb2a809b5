#pragma once
// An ordered dictionary whose keys are compared without regard to letter case.
// Each key keeps the spelling it was first stored with.

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace platform {

class Dictionary {
public:
    bool hasKey(const QString &key) const { return indexOf(key) >= 0; }
    // The stored value, or an invalid QVariant when the key is absent.
    QVariant value(const QString &key) const
    {
        const int i = indexOf(key);
        return i < 0 ? QVariant() : m_entries.at(i).second;
    }
    QVariant value(const QString &key, const QVariant &fallback) const
    {
        const int i = indexOf(key);
        return i < 0 ? fallback : m_entries.at(i).second;
    }
    void setValue(const QString &key, const QVariant &value)
    {
        const int i = indexOf(key);
        if (i < 0)
            m_entries.append({key, value});
        else
            m_entries[i].second = value;
    }
    void remove(const QString &key)
    {
        const int i = indexOf(key);
        if (i >= 0)
            m_entries.removeAt(i);
    }
    void clear() { m_entries.clear(); }
    int count() const { return int(m_entries.size()); }
    // Keys in the order they were first stored, with their own spelling.
    QStringList keys() const
    {
        QStringList out;
        for (const auto &e : m_entries)
            out << e.first;
        return out;
    }

private:
    int indexOf(const QString &key) const
    {
        for (int i = 0; i < m_entries.size(); ++i)
            if (m_entries.at(i).first.compare(key, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QList<QPair<QString, QVariant>> m_entries;
};

} // namespace platform
