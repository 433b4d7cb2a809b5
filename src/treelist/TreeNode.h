#pragma once
// Nodes of the tree list boxes and the node array.
//
// A node is a folder (container) or a leaf, with a name, an expanded flag and
// an ordered list of children. Nodes know no parent: the parent is found by
// searching down from an ancestor (ParentOf). They are shared (std::shared_ptr)
// and compared by identity. Positions of children and array elements count
// from 1. Refused requests change nothing and answer null or false.
//
// vy_LBNode carries a site account, zovy_LBNode a gallery category id (ref1).
// Always create nodes with Create(), so that ParentOf can answer the node
// itself when it is the parent.

#include <QList>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace treelist {

template <typename Derived>
class Node : public std::enable_shared_from_this<Derived> {
public:
    using Ptr = std::shared_ptr<Derived>;

    QString name;

    static Ptr Create(const QString &name, bool isContainer)
    {
        return std::make_shared<Derived>(name, isContainer);
    }

    Node(const QString &nodeName, bool isContainer) : name(nodeName), m_container(isContainer) {}
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Drops the subtree without one nested destructor call per level.
    ~Node()
    {
        std::vector<Ptr> pending(m_children.begin(), m_children.end());
        m_children.clear();
        while (!pending.empty()) {
            Ptr p = std::move(pending.back());
            pending.pop_back();
            if (p.use_count() == 1) {
                for (auto &c : p->m_children)
                    pending.push_back(std::move(c));
                p->m_children.clear();
            }
        }
    }

    qint32 CountChildren() const { return qint32(m_children.size()); }

    Ptr GetChild(qint32 position) const
    {
        if (position < 1 || position > CountChildren())
            return nullptr;
        return m_children.at(position - 1);
    }

    void AppendChild(const Ptr &node)
    {
        if (node && m_container)
            m_children.append(node);
    }

    void RemoveNode(qint32 position)
    {
        if (position >= 1 && position <= CountChildren())
            m_children.removeAt(position - 1);
    }

    // Removes every occurrence of node from this node's subtree; the removed
    // node keeps its own children.
    void RemoveNode(const Ptr &node)
    {
        if (!node)
            return;
        std::vector<Derived *> pending{self()};
        while (!pending.empty()) {
            Derived *p = pending.back();
            pending.pop_back();
            p->m_children.removeIf([&](const Ptr &c) { return c == node; });
            for (const auto &c : std::as_const(p->m_children))
                pending.push_back(c.get());
        }
    }

    QString GetName() const { return name; }

    // Null child: the first child; a direct child: the one after it; else null.
    Ptr GetNextChild(const Ptr &child) const
    {
        if (!child)
            return m_children.isEmpty() ? nullptr : m_children.first();
        const qsizetype i = m_children.indexOf(child);
        if (i < 0 || i + 1 >= m_children.size())
            return nullptr;
        return m_children.at(i + 1);
    }

    // True when node lies anywhere below this node (never this node itself).
    bool ContainsNode(const Ptr &node) const { return node && findParent(node.get()) != nullptr; }

    bool IsExpanded() const { return m_expanded; }

    void SetExpanded(bool expanded)
    {
        if (m_container)
            m_expanded = expanded;
    }

    void SetContainer(bool isContainer)
    {
        m_container = isContainer;
        if (!isContainer) {
            m_children.clear();
            m_expanded = false;
        }
    }

    // The node below (or equal to) this one whose children hold node.
    Ptr ParentOf(const Ptr &node) const
    {
        if (!node)
            return nullptr;
        const Derived *p = findParent(node.get());
        return p ? std::const_pointer_cast<Derived>(p->weak_from_this().lock()) : nullptr;
    }

    void InsertChildAfter(const Ptr &reference, const Ptr &node)
    {
        const qsizetype i = insertableIndex(reference, node);
        if (i >= 0)
            m_children.insert(i + 1, node);
    }

    void InsertChildBefore(const Ptr &reference, const Ptr &node)
    {
        const qsizetype i = insertableIndex(reference, node);
        if (i >= 0)
            m_children.insert(i, node);
    }

    void InsertFirstChild(const Ptr &node)
    {
        if (node && m_container)
            m_children.prepend(node);
    }

    bool IsContainer() const { return m_container; }

    // Read-only view of the children, for walks that need no copies.
    const QList<Ptr> &children() const { return m_children; }

private:
    Derived *self() { return static_cast<Derived *>(this); }
    const Derived *self() const { return static_cast<const Derived *>(this); }

    // Depth first, children in order: the first node whose children hold target.
    const Derived *findParent(const Derived *target) const
    {
        std::vector<const Derived *> pending{self()};
        while (!pending.empty()) {
            const Derived *p = pending.back();
            pending.pop_back();
            for (const auto &c : p->m_children)
                if (c.get() == target)
                    return p;
            for (auto it = p->m_children.crbegin(); it != p->m_children.crend(); ++it)
                pending.push_back(it->get());
        }
        return nullptr;
    }

    qsizetype insertableIndex(const Ptr &reference, const Ptr &node) const
    {
        if (!m_container || !reference || !node)
            return -1;
        return m_children.indexOf(reference);
    }

    QList<Ptr> m_children;
    bool m_expanded = false;
    bool m_container = false;
};

// An ordered list of node references, positions from 1. Null is accepted.
template <typename NodeT>
class NodeArray {
public:
    using Ptr = std::shared_ptr<NodeT>;

    void Append(const Ptr &node) { m_nodes.append(node); }

    // The last element, removed; null on an empty array.
    Ptr Pop() { return m_nodes.isEmpty() ? nullptr : m_nodes.takeLast(); }

    void Clear() { m_nodes.clear(); }

    void Insert(qint32 position, const Ptr &node)
    {
        if (position >= 1 && position <= Count())
            m_nodes.insert(position - 1, node);
    }

    void Remove(qint32 position)
    {
        if (position >= 1 && position <= Count())
            m_nodes.removeAt(position - 1);
    }

    void Remove(const Ptr &node)
    {
        const qsizetype i = m_nodes.indexOf(node);
        if (i >= 0)
            m_nodes.removeAt(i);
    }

    qint32 Count() const { return qint32(m_nodes.size()); }

    bool Contains(const Ptr &node) const { return node && m_nodes.contains(node); }

    bool ContainsParentOf(const Ptr &node) const
    {
        if (!node)
            return false;
        for (const auto &e : m_nodes)
            if (e && e->ContainsNode(node))
                return true;
        return false;
    }

    void SetExpandedAll(bool expanded)
    {
        for (const auto &e : m_nodes)
            if (e)
                e->SetExpanded(expanded);
    }

    Ptr Item(qint32 position) const
    {
        if (position < 1 || position > Count())
            return nullptr;
        return m_nodes.at(position - 1);
    }

private:
    QList<Ptr> m_nodes;
};

} // namespace treelist

// A site or a folder of sites in the site list.
class vy_LBNode : public treelist::Node<vy_LBNode> {
public:
    using Node::Node;
    QString baseUrl;     // bare host name
    QString Mdp;         // password as typed (scrambled only in the account file)
    qint32 TypeSite = 0; // 0 gallery over HTTP, 1 FTP server
    QString Identifiant;
    QString Commentaire;
    QString Directory;
};

// A gallery category; ref1 is its id as decimal text.
class zovy_LBNode : public treelist::Node<zovy_LBNode> {
public:
    using Node::Node;
    QString ref1;
};

using vy_LBNodePtr = std::shared_ptr<vy_LBNode>;
using zovy_LBNodePtr = std::shared_ptr<zovy_LBNode>;
using vy_LBNodeArray = treelist::NodeArray<vy_LBNode>;
using zovy_LBNodeArray = treelist::NodeArray<zovy_LBNode>;
