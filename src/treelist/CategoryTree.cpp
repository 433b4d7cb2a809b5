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

CategoryTree CategoryList::build(const platform::Dictionary &reply)
{
    const zovy_LBNodePtr root = zovy_LBNode::Create(QStringLiteral("root"), true);

    QVariantList categories;
    const QVariant result = reply.value(QStringLiteral("result"));
    if (JSON::isObject(result)) {
        const QVariant list = JSON::toObject(result).value(QStringLiteral("categories"));
        if (JSON::isArray(list))
            categories = list.toList();
    }

    // The tree is built directly: every category goes under the first node, in
    // display order of the wholly open tree, that holds the nearest of its
    // ancestors' ids. Most ids occur once, so the lookup is a table (keyed by
    // the nodes' own id texts, so that looking up an ancestor's id copies
    // nothing); an id that occurs more than once is looked up by walking the
    // tree.
    struct Known {
        zovy_LBNode *node;
        bool repeated;
    };
    QHash<QStringView, Known> byId;
    byId.reserve(categories.size());
    zovy_LBNodePtr last;
    for (const QVariant &item : std::as_const(categories)) {
        if (!JSON::isObject(item))
            continue;
        const platform::Dictionary category = JSON::toObject(item);
        QString id = idText(category.value(QStringLiteral("id")));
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
            const QStringView ancestor = QStringView(path).mid(start, end - start);
            const auto found = byId.constFind(ancestor);
            if (found != byId.constEnd())
                parent = found->repeated ? firstInDisplayOrder(*root, ancestor.toString())
                                         : found->node->shared_from_this();
            end = start - 1;
        }
        const zovy_LBNodePtr node = zovy_LBNode::Create(name.toString(), false);
        node->ref1 = std::move(id);
        if (parent) {
            parent->SetContainer(true);
            parent->AppendChild(node);
        } else {
            root->AppendChild(node); // no ancestor in the tree: top level
        }
        // The key is the node's own text, alive as long as the tree.
        const auto known = byId.find(QStringView(node->ref1));
        if (known == byId.end())
            byId.insert(QStringView(node->ref1), Known{node.get(), false});
        else
            known->repeated = true;
        last = node;
    }
    return {root, last};
}

CategoryList::CategoryList()
{
    m_releases.setMaxThreadCount(1);
}

CategoryList::~CategoryList()
{
    // Freeing touches nothing but the old nodes and rows: it ends, in the
    // time their number takes.
    m_releases.waitForDone();
}

void CategoryList::set(const platform::Dictionary &reply)
{
    set(build(reply));
}

void CategoryList::set(CategoryTree tree)
{
    if (!tree.root || !tree.root->IsContainer()) {
        tree.root = zovy_LBNode::Create(QStringLiteral("root"), true);
        tree.last = nullptr;
    }
    Shown old = showTopLevel(tree.root);
    m_lastAdded = std::move(tree.last);
    if (ListCount() > 0)
        SetListIndex(0);
    // Tens of thousands of nodes and rows take a while to free: the list's
    // own thread lets them go. Nodes still held elsewhere stay alive there.
    if (old.rows.size() + old.root->CountChildren() > kFreeHereAtMost)
        m_releases.start([old = std::move(old)]() mutable { old = {}; });
}

} // namespace treelist
