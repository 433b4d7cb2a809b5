#pragma once
// A plain tree list for the site manager, with the operations the site
// manager uses: a tree of folder and site nodes under an invisible root,
// shown as rows in display order (children of an expanded folder right
// below it, indented). Double-clicking a folder row opens or closes it.

#include <QImage>
#include <QListWidget>
#include <QString>

#include <functional>
#include <memory>

class SiteNode;
using SiteNodePtr = std::shared_ptr<SiteNode>;

class SiteNode {
public:
    SiteNode(const QString &nodeName, bool isContainer) : name(nodeName), m_container(isContainer) {}
    static SiteNodePtr Create(const QString &name, bool isContainer)
    {
        return std::make_shared<SiteNode>(name, isContainer);
    }

    QString name;
    QString baseUrl;
    QString Mdp;
    qint32 TypeSite = 0;
    QString Identifiant;
    QString Commentaire;
    QString Directory;

    bool IsContainer() const { return m_container; }
    bool IsExpanded() const { return m_expanded; }
    void SetExpanded(bool on) { m_expanded = on && m_container; }
    qint32 CountChildren() const { return qint32(m_children.size()); }
    // Positions from 1; null outside.
    SiteNodePtr GetChild(qint32 position) const
    {
        return position >= 1 && position <= CountChildren() ? m_children.at(position - 1) : nullptr;
    }
    QList<SiteNodePtr> &children() { return m_children; }

private:
    bool m_container = false;
    bool m_expanded = false;
    QList<SiteNodePtr> m_children;
};

class SiteListStandIn : public QListWidget {
    Q_OBJECT
public:
    explicit SiteListStandIn(QWidget *parent = nullptr);

    SiteNodePtr GetRoot() const { return m_root; }
    SiteNodePtr GetNodeAtRow(int row) const;
    SiteNodePtr GetLastAddedNode() const { return m_lastAdded; }
    void SelectNode(const SiteNodePtr &node);

    void Append(const QString &name, bool isContainer);
    void AddChildToSelection(const QString &name, bool isContainer);
    void InsertAfterSelection(const QString &name, bool isContainer);
    void ExpandAll();
    void RemoveSelected();
    void SetExpanded(int row, bool open);
    bool Expanded(int row) const;

    int ListIndex() const;
    void SetListIndex(int row);
    int ListCount() const { return count(); }
    int LastIndex() const { return m_lastIndex; }
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString &text);
    QImage RowPicture(int row) const;
    void SetRowPicture(int row, const QImage &picture);
    void SetDefaultRowHeight(int height);
    // Starts editing the text of a row in place.
    void EditCell(int row, int column);

    std::function<void()> onSelectionChange;
    std::function<void(int)> onErrMsg;
    // A key typed while a cell is edited (Return "\r", Tab "\t"); the cell
    // already holds the typed text.
    std::function<bool(int, int, const QString &)> onCellKeyDown;
    // The edited cell lost the focus (not raised when Return or Tab ended it).
    std::function<void(int, int)> onCellLostFocus;

private:
    void rebuild();
    void editEnded(int row, bool byKey);
    SiteNodePtr parentOf(const SiteNodePtr &node) const;

    SiteNodePtr m_root;
    SiteNodePtr m_lastAdded;
    QList<SiteNodePtr> m_rowNodes;
    int m_lastIndex = -1;
    int m_rowHeight = 18;
    int m_editRow = -1;
    friend class SiteListDelegate;
};
