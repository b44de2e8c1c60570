#include "PageTree.h"

#include "EngineError.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kKids = "/Kids";

// A page has no /Kids, and libqpdf makes a described null object for every
// key it is asked for and lacks: asking first keeps a walk over a hundred
// thousand pages cheap.
bool IsNode(QPDFObjectHandle& object)
{
    return object.isDictionary() && object.hasKey(kKids) && object.getKey(kKids).isArray();
}

// One node on the path from the root: how far through its kids the walk is,
// the pages counted under it so far, and the kids cut from it.
//
// Nodes with the same /Kids array have the same pages, so the walks remember
// arrays, each by the indirect object that holds it: the array itself, or
// the node whose direct /Kids it is. Every loop and every sharing passes
// through such an object. A direct node's direct /Kids needs no name: the
// node hangs at one place, in an array that the walk enters once.
struct Step
{
    QPDFObjectHandle kids;
    QPDFObjGen holder;
    int next = 0;
    long long pages = 0;
    std::vector<int> cut;
};

Step StepInto(QPDFObjectHandle node)
{
    Step step;
    step.kids = node.getKey(kKids);
    step.holder = step.kids.isIndirect() ? step.kids.getObjGen() : node.getObjGen();
    return step;
}

// Builds the array anew once, however many entries go: erasing them one by
// one moves the rest each time.
void RemoveCutKids(Step& step)
{
    std::vector<QPDFObjectHandle> kept;
    kept.reserve(step.kids.getArrayNItems() - step.cut.size());
    auto cut = step.cut.begin();
    for (int at = 0; at < step.kids.getArrayNItems(); ++at) {
        if (cut != step.cut.end() && *cut == at)
            ++cut;
        else
            kept.push_back(step.kids.getArrayItem(at));
    }
    step.kids.setArrayFromVector(kept);
}

} // namespace

void CutPageTreeLoops(QPDF& pdf)
{
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!IsNode(root))
        return;
    std::set<QPDFObjGen> onPath;
    std::set<QPDFObjGen> entered;
    std::vector<Step> path{StepInto(root)};
    if (path.back().holder.isIndirect()) {
        onPath.insert(path.back().holder);
        entered.insert(path.back().holder);
    }
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next >= step.kids.getArrayNItems()) {
            if (!step.cut.empty())
                RemoveCutKids(step);
            onPath.erase(step.holder);
            path.pop_back();
            continue;
        }
        const int at = step.next++;
        QPDFObjectHandle kid = step.kids.getArrayItem(at);
        if (!IsNode(kid))
            continue;
        Step inner = StepInto(kid);
        if (!inner.holder.isIndirect()) {
            path.push_back(std::move(inner));
        } else if (onPath.count(inner.holder)) {
            step.cut.push_back(at);
        } else if (entered.insert(inner.holder).second) {
            onPath.insert(inner.holder);
            path.push_back(std::move(inner));
        }
    }
}

int CountPages(QPDF& pdf)
{
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!IsNode(root))
        return 0;
    long long limit = INT_MAX;
    if (QPDFObjectHandle claimed = root.getKey("/Count"); claimed.isInteger())
        limit = std::min(limit, claimed.getIntValue());
    const auto add = [limit](long long& pages, long long more) {
        pages += more;
        if (pages > limit)
            throw EngineError{ErrorCode::kDamaged};
    };
    std::map<QPDFObjGen, long long> counted;
    std::set<QPDFObjGen> onPath;
    std::vector<Step> path{StepInto(root)};
    if (path.back().holder.isIndirect())
        onPath.insert(path.back().holder);
    while (true) {
        Step& step = path.back();
        if (step.next < step.kids.getArrayNItems()) {
            QPDFObjectHandle kid = step.kids.getArrayItem(step.next++);
            if (!kid.isDictionary())
                continue;
            if (!IsNode(kid)) {
                add(step.pages, 1);
                continue;
            }
            Step inner = StepInto(kid);
            if (inner.holder.isIndirect()) {
                if (const auto found = counted.find(inner.holder); found != counted.end()) {
                    add(step.pages, found->second);
                    continue;
                }
                if (!onPath.insert(inner.holder).second)
                    throw EngineError{ErrorCode::kDamaged};
            }
            path.push_back(std::move(inner));
            continue;
        }
        const long long pages = step.pages;
        const QPDFObjGen holder = step.holder;
        path.pop_back();
        if (holder.isIndirect()) {
            counted[holder] = pages;
            onPath.erase(holder);
        }
        if (path.empty())
            return static_cast<int>(pages);
        add(path.back().pages, pages);
    }
}
