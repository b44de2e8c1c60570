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

// One node on the path from the root: how far through its kids the walk
// is, and the pages counted under it so far. The walks remember indirect
// nodes only: a direct node is part of its parent's /Kids and cannot be met
// twice.
struct Step
{
    QPDFObjectHandle node;
    QPDFObjectHandle kids;
    int next = 0;
    long long pages = 0;
};

Step StepInto(QPDFObjectHandle node)
{
    return {node, node.getKey(kKids)};
}

} // namespace

void CutPageTreeLoops(QPDF& pdf)
{
    QPDFObjectHandle root = pdf.getRoot().getKey("/Pages");
    if (!IsNode(root))
        return;
    std::set<QPDFObjGen> onPath;
    std::set<QPDFObjGen> walked;
    std::vector<Step> path{StepInto(root)};
    if (root.isIndirect())
        onPath.insert(root.getObjGen());
    while (!path.empty()) {
        Step& step = path.back();
        if (step.next >= step.kids.getArrayNItems()) {
            if (step.node.isIndirect()) {
                onPath.erase(step.node.getObjGen());
                walked.insert(step.node.getObjGen());
            }
            path.pop_back();
            continue;
        }
        QPDFObjectHandle kid = step.kids.getArrayItem(step.next);
        if (!IsNode(kid)) {
            ++step.next;
        } else if (!kid.isIndirect()) {
            ++step.next;
            path.push_back(StepInto(kid));
        } else if (onPath.count(kid.getObjGen())) {
            step.kids.eraseItem(step.next);
        } else {
            ++step.next;
            if (!walked.count(kid.getObjGen())) {
                onPath.insert(kid.getObjGen());
                path.push_back(StepInto(kid));
            }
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
    if (root.isIndirect())
        onPath.insert(root.getObjGen());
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
            if (kid.isIndirect()) {
                if (const auto found = counted.find(kid.getObjGen()); found != counted.end()) {
                    add(step.pages, found->second);
                    continue;
                }
                if (!onPath.insert(kid.getObjGen()).second)
                    throw EngineError{ErrorCode::kDamaged};
            }
            path.push_back(StepInto(kid));
            continue;
        }
        const Step done = path.back();
        path.pop_back();
        if (done.node.isIndirect()) {
            counted[done.node.getObjGen()] = done.pages;
            onPath.erase(done.node.getObjGen());
        }
        if (path.empty())
            return static_cast<int>(done.pages);
        add(path.back().pages, done.pages);
    }
}
