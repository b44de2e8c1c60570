// The page tree as readers walk it, without recursion, so that any depth is
// safe. A node is a dictionary with a /Kids array; any other dictionary among
// the kids is a page. A node may be listed more than once, by one parent or
// by several: readers show its pages at each place, and so do we. Nodes may
// be direct objects and may share one /Kids array; each walk takes every
// /Kids array once, so its time follows the tree's size, not its paths.
#pragma once

#include <qpdf/QPDF.hh>

// Removes every /Kids entry that leads back to a node on the path from the
// catalog's /Pages to it, or to a node over the same /Kids array, where a
// loop closes. A node reached again by another path stays where it is listed.
void CutPageTreeLoops(QPDF& pdf);

// The pages a reader reaches from the catalog's /Pages, a shared node's pages
// at each place that lists it; each node is counted once. Throws EngineError
// 409 when the tree still loops, or when its pages pass what the root's
// /Count says or what an int holds.
int CountPages(QPDF& pdf);
