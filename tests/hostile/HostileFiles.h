// Small crafted PDF files that cost a careless reader seconds, hours or
// gigabytes, made alike for the engine's tests and for bench_hostile:
// cross-reference and object streams with absurd decode parameters or that
// inflate a thousandfold, an XMP packet of white space, and page trees that
// repeat a node, or loop and share through direct objects.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <qpdf/QPDF.hh>
#include <utility>
#include <vector>

inline const QByteArray kCatalog = "<</Type/Catalog/Pages 2 0 R>>";
inline const QByteArray kPages = "<</Type/Pages/Kids[3 0 R]/Count 1>>";
inline const QByteArray kPage = "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>";
// The catalog as object 1 of an object stream.
inline const QByteArray kCatalogInStream = "1 0 " + kCatalog;
// A decode parameter that no int holds.
inline const QByteArray kHuge = "1353255926290448384";

// A stream object's body: the dictionary's keys, /Length added.
QByteArray Stream(const QByteArray& dictionary, const QByteArray& data);
QByteArray Object(int number, const QByteArray& body);

// Data deflated the way a producer would, head, then count bytes of fill, then tail, without holding them all.
QByteArray Deflated(const QByteArray& head, char fill = 0, qint64 count = 0, const QByteArray& tail = {});

// PDF's LZW with early change: 9 to 12 bit codes, a clear code first and
// whenever the decoder's table would be full.
QByteArray LzwEncoded(const QByteArray& data);

// Cross-reference stream entries of fields 1, 2 and 1 bytes wide.
QByteArray XrefRows(const QList<std::array<int, 3>>& entries);
// One entry of fields 1, 4 and 2 bytes wide, room for a file of any size.
QByteArray WideXrefRow(int type, qint64 field, int index);

// The filter keys of a cross-reference stream and its encoded data, made from its plain rows.
using XrefEncoding = std::function<std::pair<QByteArray, QByteArray>(const QByteArray& rows)>;

// Cross-reference rows with a predictor's row bytes and the given parameters.
XrefEncoding Predicted(const QByteArray& filter, const QByteArray& parameters, bool png);

// A page in plain objects 1 to 3, read through a chain of cross-reference streams.
QByteArray XrefStreamFile(const XrefEncoding& encode, int chain = 1);

// A page in plain objects, read through a chain of cross-reference streams
// (fields 1, 4 and 2 bytes wide) that each list count more entries of one
// type under numbers of their own: free (0), in use at offset 0 (1), or in
// use in an object stream that is not there (2).
QByteArray ManyXrefEntriesFile(int type, int count, int chain = 1);

// A cross-reference stream of free entries that is also an object stream:
// read as one, its entries' bytes hold object 5, an array of count times
// eight empty arrays, which the trailer names as /Encrypt, so libqpdf reads
// the stream again while it opens the file.
QByteArray XrefStreamReadAgainFile(int count);

// The catalog lists count objects, each alone in an object stream of the
// given filter keys and data, which hold object 10.
QByteArray ObjectStreamsFile(int count, const QByteArray& filterKeys, const QByteArray& data);

// The catalog inside object stream 4, pages and page plain; xrefSelf puts
// the stream's own entry into the stream itself.
QByteArray ObjectStreamFile(const QByteArray& streamKeys, const QByteArray& data, bool xrefSelf = false);

// One page through a cross-reference table, with the given catalog; object 4 is fourth.
QByteArray ClassicFile(const QByteArray& catalog, const QByteArray& fourth);

// The XMP packet of two Flate layers that decode to a title inside that many spaces.
QByteArray XmpInWhiteSpaceFile(qint64 spaces);

// A page tree made with libqpdf. The pages show "Page 1", "Page 2" and so on
// in the order they are made, so that a page lost or repeated shows in the
// text a reader gets.
class PageTreeMaker final
{
public:
    PageTreeMaker();

    QPDFObjectHandle Page();
    // A /Pages node that lists the kids, in this order, and becomes their parent.
    QPDFObjectHandle Node(const std::vector<QPDFObjectHandle>& kids, long long count);
    // An indirect array of kids, for nodes to share as their /Kids.
    QPDFObjectHandle Kids(const std::vector<QPDFObjectHandle>& kids);
    // A /Pages node with the given /Kids, which it does not make its kids' parent.
    QPDFObjectHandle NodeOver(QPDFObjectHandle kids, long long count);
    // The same as a direct object, which lives where it is put.
    static QPDFObjectHandle DirectNodeOver(QPDFObjectHandle kids, long long count);
    // Object streams keep a file of many repeated references small.
    void Write(const QString& path, QPDFObjectHandle root, bool objectStreams = false);

private:
    QPDF m_pdf;
    QPDFObjectHandle m_font;
    int m_pages = 0;
};

// The root lists its page and then itself, that many times.
void RootListedAfterItsPage(const QString& path, int repeats);

// The root's /Kids is an indirect array that holds a direct /Pages node over
// that same array, and then page 1.
void LoopThroughDirectNode(const QString& path);

// Each level is an indirect /Kids array that holds two direct /Pages nodes
// over the level below; the lowest holds page 1: 2^levels paths lead to it.
void DirectNodesSharingKids(const QString& path, int levels);
