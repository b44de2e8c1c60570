#include "PageTree.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <set>
#include <vector>

int SettlePageTree(QPDF& pdf)
{
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!root.isDictionary())
        return 0;
    std::set<QPDFObjGen> walked{root.getObjGen()};
    std::vector<QPDFObjectHandle> pending{root};
    int pages = 0;
    while (!pending.empty()) {
        QPDFObjectHandle kids = pending.back().getKey("/Kids");
        pending.pop_back();
        if (!kids.isArray())
            continue;
        // From the last kid down, so that removing one leaves the rest in place.
        for (int i = kids.getArrayNItems() - 1; i >= 0; --i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            if (!kid.isDictionary())
                continue;
            if (!kid.getKey("/Kids").isArray())
                ++pages;
            else if (kid.isIndirect() && !walked.insert(kid.getObjGen()).second)
                kids.eraseItem(i);
            else
                pending.push_back(kid);
        }
    }
    return pages;
}
