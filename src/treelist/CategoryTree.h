#pragma once
// The category list without its widget: the tree list of gallery categories
// and set(), which builds it from the parsed reply of pwg.categories.getAdminList.

#include "platform/Dictionary.h"
#include "treelist/TreeList.h"

#include <QThreadPool>

namespace treelist {

// The categories of a reply as a tree, not yet shown: the nodes under root,
// all closed; last is the category read last. Built by
// CategoryList::build, on any thread (it touches nothing shared).
struct CategoryTree {
    zovy_LBNodePtr root;
    zovy_LBNodePtr last;
};

class CategoryList : public TreeList<zovy_LBNode> {
public:
    CategoryList();
    // Waits for a tree still being freed: nothing of the list outlives it.
    ~CategoryList();

    // The tree set(reply) shows, made apart from any list: a worker thread
    // can build it and hand it to set(tree).
    static CategoryTree build(const platform::Dictionary &reply);
    // Shows a tree made by build in place of the whole tree, in one step:
    // only the top-level rows are made.
    void set(CategoryTree tree);

    // Throws the tree away and builds it from reply["result"]["categories"]:
    // one node per category (ref1 = its "id", name = its "name"), placed under
    // the nearest ancestor of its "uppercats" already in the tree, else at the
    // top level. A category whose id or uppercats are not decimal digits, or
    // without a name, is left out. Afterwards only the top-level categories
    // show, closed, and the first row is selected.
    void set(const platform::Dictionary &reply);

private:
    // Trees and rows up to this size are freed on the spot.
    static constexpr qsizetype kFreeHereAtMost = 1000;
    // Where larger ones are freed: one thread, the list's own.
    QThreadPool m_releases;
};

} // namespace treelist
