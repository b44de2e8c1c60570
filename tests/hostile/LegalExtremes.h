// Files that real writers make and that sit at the engine's decode bounds,
// for its tests and bench_hostile: every object in one object stream that
// decodes to tens of times the file (some writers put every compressible
// object in one), cross-reference streams that are mostly free entries (a
// writer that keeps high object numbers), an XMP packet of an editing
// history many times the file. Pages show "Page 1", "Page 2" and so on,
// unless they are made from one template.
#pragma once

#include <QByteArray>

// Pages with that many link annotations each, every link to the same long address.
QByteArray LinksFile(int pages, int linksPerPage);
// Pages made from one template: page dictionaries with their resources
// inline, all over one content stream that shows "Template page".
QByteArray TemplatePagesFile(int pages);
// A form of check boxes, each a widget with its appearances.
QByteArray CheckBoxFormFile(int pages, int boxesPerPage);
// A tagged file: a structure element for each line of each page.
QByteArray StructureTreeFile(int pages, int linesPerPage);

enum class FreeEntries { Zero, Linked };
// Ten pages in plain objects, read through one cross-reference stream
// of fields 1, 4 and 2 bytes wide that lists size objects, every one it
// does not use as free: all zeros, or linked in a list with generation 1,
// as an editor that deleted them leaves them. With a PNG predictor, or plain.
QByteArray SparseXrefFile(int size, bool predictor, FreeEntries entries = FreeEntries::Zero);

// One page whose compressed XMP packet records that many editing events,
// with the title "Old title"; its information dictionary says the same.
QByteArray XmpHistoryFile(int events);
