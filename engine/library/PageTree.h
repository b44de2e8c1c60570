// The page tree as a reader walks it, without recursion, so that any depth
// and any loop is safe.
#pragma once

#include <qpdf/QPDF.hh>

// Walks the page tree from the catalog's /Pages and removes every /Kids entry
// that leads to a node already met: a loop is cut where it closes, and a node
// listed twice is walked once. Gives the number of pages that the walk reached.
int SettlePageTree(QPDF& pdf);
