#pragma once
// Trees and rows written as short texts, for the tree list tests.
//
// Tree: "A+(A1,A2),B(B1),D" - a name with parentheses is a folder (its
// children inside), "+" flags it expanded; other names are leaves.
// Rows: one word per row, "." per indent level, then the text, then "+" for
// an open folder row and ">" for a closed one: "A+ .A1 .A2 B> D".

#include "treelist/TreeList.h"

#include <QStringList>

namespace treetext {

template <typename N>
void parseChildren(const QString &text, qsizetype &pos, const std::shared_ptr<N> &parent)
{
    while (pos < text.size()) {
        QString name;
        while (pos < text.size() && !QStringLiteral("+(),").contains(text.at(pos)))
            name.append(text.at(pos++));
        bool open = false;
        if (pos < text.size() && text.at(pos) == u'+') {
            open = true;
            ++pos;
        }
        std::shared_ptr<N> node;
        if (pos < text.size() && text.at(pos) == u'(') {
            node = N::Create(name, true);
            ++pos;
            if (text.at(pos) != u')')
                parseChildren(text, pos, node);
            ++pos; // ')'
            node->SetExpanded(open);
        } else {
            node = N::Create(name, false);
        }
        parent->AppendChild(node);
        if (pos < text.size() && text.at(pos) == u',') {
            ++pos;
            continue;
        }
        return;
    }
}

template <typename N>
std::shared_ptr<N> tree(const QString &text)
{
    auto root = N::Create(QStringLiteral("root"), true);
    qsizetype pos = 0;
    if (!text.isEmpty())
        parseChildren(text, pos, root);
    return root;
}

// The first node named name anywhere below root (whatever the flags).
template <typename N>
std::shared_ptr<N> find(const std::shared_ptr<N> &root, const QString &name)
{
    for (qint32 i = 1; i <= root->CountChildren(); ++i) {
        const auto c = root->GetChild(i);
        if (c->name == name)
            return c;
        if (auto inside = find(c, name))
            return inside;
    }
    return nullptr;
}

inline QString rows(const treelist::RowList &list)
{
    QStringList out;
    for (int r = 0; r < list.ListCount(); ++r) {
        QString word(list.RowIndent(r), u'.');
        word += list.Cell(r, 0);
        if (list.IsFolderRow(r))
            word += list.Expanded(r) ? QStringLiteral("+") : QStringLiteral(">");
        out << word;
    }
    return out.join(u' ');
}

} // namespace treetext
