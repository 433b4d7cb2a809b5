#pragma once
// The category list without its widget: the tree list of gallery categories
// and set(), which builds it from the parsed reply of pwg.categories.getAdminList.

#include "platform/Dictionary.h"
#include "treelist/TreeList.h"

namespace treelist {

class CategoryList : public TreeList<zovy_LBNode> {
public:
    // Throws the tree away and builds it from reply["result"]["categories"]:
    // one node per category (ref1 = its "id", name = its "name"), placed under
    // the nearest ancestor of its "uppercats" already in the tree, else at the
    // top level. A category whose id or uppercats are not decimal digits, or
    // without a name, is left out. Afterwards only the top-level categories
    // show, closed, and the first row is selected.
    void set(const platform::Dictionary &reply);
};

} // namespace treelist
