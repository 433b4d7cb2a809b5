#include "treelist/CategoryTree.h"

#include "platform/Json.h"

#include <QHash>

#include <vector>

namespace treelist {

namespace {

bool allDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// An id as decimal text: a non-negative JSON integer or a text of digits;
// empty for anything else (the ids are later joined into upload requests).
QString idText(const QVariant &value)
{
    if (JSON::isInteger(value))
        return value.toLongLong() >= 0 ? QString::number(value.toLongLong()) : QString();
    if (value.metaType().id() == QMetaType::QString && allDigits(value.toString()))
        return value.toString();
    return {};
}

// "uppercats" as text: ids joined by ","; empty when it is anything else
// (no text, an empty field, a character that is neither a digit nor ",").
QString ancestorPath(const QVariant &value)
{
    if (JSON::isInteger(value))
        return idText(value);
    if (value.metaType().id() != QMetaType::QString)
        return {};
    const QString path = value.toString();
    if (path.isEmpty() || path.startsWith(u',') || path.endsWith(u','))
        return {};
    // One pass without branches (a long path is read whole): any character
    // other than a digit or ",", or two "," in a row, refuses the path.
    bool refused = false;
    const char16_t *c = reinterpret_cast<const char16_t *>(path.utf16());
    const char16_t *end = c + path.size();
    for (++c; c != end; ++c) {
        const bool comma = *c == u',';
        refused |= ((char16_t(*c - u'0') > 9) & !comma) | (comma & (c[-1] == u','));
    }
    refused |= char16_t(path.front().unicode() - u'0') > 9;
    return refused ? QString() : path;
}

// The first node in display order (whole tree open) whose id is id.
zovy_LBNodePtr firstInDisplayOrder(const zovy_LBNode &root, const QString &id)
{
    std::vector<const zovy_LBNode *> pending{&root};
    while (!pending.empty()) {
        const zovy_LBNode *p = pending.back();
        pending.pop_back();
        const auto &children = p->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.push_back(it->get());
        if (p != &root && p->ref1 == id)
            return std::const_pointer_cast<zovy_LBNode>(p->weak_from_this().lock());
    }
    return nullptr;
}

} // namespace

void CategoryList::set(const platform::Dictionary &reply)
{
    RemoveAllNodes();
    const zovy_LBNodePtr root = GetRoot();

    QVariantList categories;
    const QVariant result = reply.value(QStringLiteral("result"));
    if (JSON::isObject(result)) {
        const QVariant list = JSON::toObject(result).value(QStringLiteral("categories"));
        if (JSON::isArray(list))
            categories = list.toList();
    }

    // The tree is built directly: every category goes under the first node, in
    // display order of the wholly open tree, that holds the nearest of its
    // ancestors' ids. Most ids occur once, so the lookup is a table; an id that
    // occurs more than once is looked up by walking the tree.
    QHash<QString, QList<zovy_LBNodePtr>> byId;
    zovy_LBNodePtr last;
    for (const QVariant &item : std::as_const(categories)) {
        if (!JSON::isObject(item))
            continue;
        const platform::Dictionary category = JSON::toObject(item);
        const QString id = idText(category.value(QStringLiteral("id")));
        const QVariant name = category.value(QStringLiteral("name"));
        const QString path = ancestorPath(category.value(QStringLiteral("uppercats")));
        if (id.isEmpty() || path.isEmpty() || name.metaType().id() != QMetaType::QString)
            continue;

        // The ancestors, nearest first: the fields before the last one, from
        // the right (a long path is not split for nothing).
        zovy_LBNodePtr parent;
        qsizetype end = path.lastIndexOf(u',');
        while (end > 0 && !parent) {
            const qsizetype start = path.lastIndexOf(u',', end - 1) + 1;
            const QString ancestor = path.mid(start, end - start);
            const auto found = byId.constFind(ancestor);
            if (found != byId.constEnd())
                parent = found->size() == 1 ? found->first() : firstInDisplayOrder(*root, ancestor);
            end = start - 1;
        }
        const zovy_LBNodePtr node = zovy_LBNode::Create(name.toString(), false);
        node->ref1 = id;
        if (parent) {
            parent->SetContainer(true);
            parent->AppendChild(node);
        } else {
            root->AppendChild(node); // no ancestor in the tree: top level
        }
        byId[id].append(node);
        last = node;
    }

    showTopLevel(root);
    m_lastAdded = last;
    if (ListCount() > 0)
        SetListIndex(0);
}

} // namespace treelist
