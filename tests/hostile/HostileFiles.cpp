/*
 * Builds PDF files with unusual or damaged structure for tests, mostly as raw bytes. It writes
 * objects, streams, cross-reference streams with 4- or 7-byte rows, chains linked by /Prev, object
 * streams and classic xref tables, and encodes stream data with Flate or a hand-written LZW
 * encoder. kPages and kPage supply objects 2 and 3 in every raw builder, and each byte offset is
 * read from the growing buffer just before its object is appended. PageTreeMaker instead builds
 * page trees in qpdf and writes them through QPDFWriter.
 */
#include "HostileFiles.h"

#include <QFile>
#include <algorithm>
#include <map>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFWriter.hh>
#include <string>

// /Length is the byte count of data as given, with one newline on each side of data inside stream
// and endstream.
QByteArray Stream(const QByteArray& dictionary, const QByteArray& data)
{
    return "<<" + dictionary + "/Length " + QByteArray::number(data.size()) + ">>stream\n" + data + "\nendstream";
}

// A single zlib stream of head, count copies of fill, then tail; the fill goes in 1 MiB slices so
// count can exceed what is held in memory, e.g. 2.5 MiB goes in as 1, 1 and 0.5 MiB.
QByteArray Deflated(const QByteArray& head, char fill, qint64 count, const QByteArray& tail)
{
    std::string out;
    Pl_String collect("deflated", nullptr, out);
    Pl_Flate deflate("deflate", &collect, Pl_Flate::a_deflate);
    auto put = [&](const QByteArray& bytes, qint64 size) {
        deflate.write(reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(size));
    };
    put(head, head.size());
    const QByteArray chunk(1 << 20, fill);
    for (qint64 left = count; left > 0; left -= chunk.size())
        put(chunk, std::min<qint64>(left, chunk.size()));
    put(tail, tail.size());
    deflate.finish();
    return QByteArray::fromStdString(out);
}

// Encodes data for /LZWDecode: code 256 clears and 257 ends, new entries start at 258, and widths
// run from 9 to 12 bits, packed most significant bit first.
QByteArray LzwEncoded(const QByteArray& data)
{
    QByteArray out;
    quint32 bits = 0;
    int pending = 0;
    int size = 9;
    int sent = 0; // codes since the last clear
    auto put = [&](int code) {
        bits = (bits << size) | quint32(code);
        pending += size;
        // Full bytes leave from the top of the pending bits and the mask drops them, so fewer than
        // 8 wait and bits never needs more than 19.
        for (; pending >= 8; pending -= 8)
            out += char(bits >> (pending - 8));
        bits &= (1U << pending) - 1;
    };
    // The width grows after the code whose next decoder entry, 257 plus codes sent, reaches 511,
    // 1023 or 2047, so the 254th code after a clear is the last one at 9 bits.
    auto send = [&](int code) {
        put(code);
        // The decoder adds an entry with every code but the first, and widens at 511, 1023 and 2047.
        if (++sent >= 2 && (258 + sent - 2 + 1 == 511 || 258 + sent - 2 + 1 == 1023 || 258 + sent - 2 + 1 == 2047))
            ++size;
    };
    // Maps each known byte string to its code; clear() refills it with the 256 single bytes.
    std::map<QByteArray, int> table;
    auto clear = [&] {
        table.clear();
        for (int i = 0; i < 256; ++i)
            table[QByteArray(1, char(i))] = i;
        size = 9;
        sent = 0;
    };
    // The stream opens with a clear code at 9 bits.
    put(256);
    clear();
    QByteArray word;
    // Greedy LZW: the word grows while word plus c is known; otherwise the word's code is sent and
    // word plus c becomes the next entry.
    for (char c : data) {
        if (table.count(word + c)) {
            word += c;
            continue;
        }
        send(table[word]);
        // After a clear the table holds 256 strings, so added entries are 258, 259 and so on,
        // skipping 256 and 257.
        const int entry = 258 + int(table.size()) - 256;
        table[word + c] = entry;
        word = QByteArray(1, c);
        // Once the decoder's next entry would be 4095, a clear code at the current width restarts
        // both sides at 9 bits, so codes stay within 12 bits.
        if (258 + sent - 1 >= 4095) {
            put(256);
            clear();
        }
    }
    // Empty data sends no code at all, only the clear and end codes.
    if (!word.isEmpty())
        send(table[word]);
    put(257);
    // Leftover bits are padded with zeros on the right to fill a last byte.
    if (pending > 0)
        out += char(bits << (8 - pending));
    return out;
}

// Generation is always 0 and body is written verbatim.
QByteArray Object(int number, const QByteArray& body)
{
    return QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
}

// Rows for /W[1 2 1]: type, a 16-bit big-endian field and an 8-bit index, so values past 65535 or
// 255 keep only their low bytes; {1, 300, 0} gives 01 01 2C 00.
QByteArray XrefRows(const QList<std::array<int, 3>>& entries)
{
    QByteArray rows;
    for (const auto& [type, field, index] : entries)
        rows += char(type) + QByteArray(1, char(field >> 8)) + char(field & 0xFF) + char(index);
    return rows;
}

// Objects 1 to 3 come first, then chain cross-reference streams numbered 4 upward. Each stream
// lists every entry so far, its own included, passes its rows through encode for its filter keys
// and data, and names the previous stream with /Prev. startxref points at the last stream, or says
// -1 when chain is 0.
QByteArray XrefStreamFile(const XrefEncoding& encode, int chain)
{
    QByteArray pdf = "%PDF-1.5\n";
    // Entry 0 is free with generation 255, the most that one byte holds.
    QList<std::array<int, 3>> entries{{0, 0, 255}};
    int number = 1;
    for (const QByteArray& body : {kCatalog, kPages, kPage}) {
        entries.append({1, int(pdf.size()), 0});
        pdf += Object(number++, body);
    }
    qsizetype previous = -1;
    for (int i = 0; i < chain; ++i, ++number) {
        const qsizetype here = pdf.size();
        entries.append({1, int(here), 0});
        const auto [filter, data] = encode(XrefRows(entries));
        const QByteArray prev = previous < 0 ? QByteArray() : "/Prev " + QByteArray::number(previous);
        pdf += Object(number, Stream("/Type/XRef/Size " + QByteArray::number(number + 1) + "/Root 1 0 R/W[1 2 1]"
                                         + prev + filter,
                                     data));
        previous = here;
    }
    return pdf + "startxref\n" + QByteArray::number(previous) + "\n%%EOF\n";
}

// A 7-byte row for /W[1 4 2]: type, a 32-bit big-endian field and a 16-bit index.
QByteArray WideXrefRow(int type, qint64 field, int index)
{
    QByteArray row(7, '\0');
    row[0] = char(type);
    for (int i = 0; i < 4; ++i)
        row[1 + i] = char(field >> (8 * (3 - i)));
    row[5] = char(index >> 8);
    row[6] = char(index);
    return row;
}

// Each of chain streams, numbered 4 upward, holds rows for objects 0 to 3, one for itself and
// count identical rows from 100 + i·count, so links cover disjoint ranges: count 1000 and chain 3
// give 100–1099, 1100–2099 and 2100–3099.
QByteArray ManyXrefEntriesFile(int type, int count, int chain)
{
    QByteArray pdf = "%PDF-1.5\n";
    QByteArray own = WideXrefRow(0, 0, 65535);
    for (const QByteArray& body : {kCatalog, kPages, kPage}) {
        own += WideXrefRow(1, pdf.size(), 0);
        // own.size()/7 - 1 numbers the three objects 1, 2 and 3 as their rows are added.
        pdf += Object(int(own.size() / 7) - 1, body);
    }
    // Type 2 rows point into object stream 999999, which the file never holds; other types carry 0
    // in the field.
    const QByteArray entries = WideXrefRow(type, type == 2 ? 999999 : 0, 0).repeated(count);
    qsizetype previous = -1;
    for (int i = 0; i < chain; ++i) {
        const int number = 4 + i;
        const qsizetype here = pdf.size();
        const int first = 100 + i * count;
        QByteArray keys = "/Type/XRef/Size " + QByteArray::number(first + count) + "/Root 1 0 R/W[1 4 2]/Index[0 4 "
            + QByteArray::number(number) + " 1 " + QByteArray::number(first) + ' ' + QByteArray::number(count) + "]";
        if (previous >= 0)
            keys += "/Prev " + QByteArray::number(previous);
        pdf += Object(number, Stream(keys + "/Filter/FlateDecode", Deflated(own + WideXrefRow(1, here, 0) + entries)));
        previous = here;
    }
    return pdf + "startxref\n" + QByteArray::number(previous) + "\n%%EOF\n";
}

// Object 4 is reached twice: as the previous cross-reference section, read as 17-byte rows for
// objects 100 on, and through the last section as the object stream holding object 5, which the
// trailer names as /Encrypt.
QByteArray XrefStreamReadAgainFile(int count)
{
    // Entries of fields 1, 8 and 8 bytes: the type byte is 0, a free entry,
    // and white space to the object stream's reader.
    auto free = [](const QByteArray& text) { return '\0' + text.leftJustified(16, ' '); };
    // Read as an object stream, the header "5 0" puts object 5 at offset 0 past /First 17, where
    // NULs and spaces separate "[", count runs of eight "[]" and "]", giving one array of 8·count
    // empty arrays; read as rows, each 17 bytes is a free entry.
    const QByteArray entries = free("5 0") + free("[") + free("[][][][][][][][]").repeated(count) + free("]");
    QByteArray pdf = "%PDF-1.5\n";
    QList<std::array<int, 3>> own{{0, 0, 255}};
    for (const QByteArray& body : {kCatalog, kPages, kPage}) {
        own.append({1, int(pdf.size()), 0});
        pdf += Object(int(own.size()) - 1, body);
    }
    const qsizetype stream = pdf.size();
    // Three fixed rows plus count, which the /Index range must match.
    const int rows = int(entries.size() / 17);
    pdf += Object(4, Stream("/Type/XRef/Size 7/W[1 8 8]/Index[100 " + QByteArray::number(rows)
                                + "]/N 1/First 17/Filter/FlateDecode",
                            Deflated(entries)));
    own.append({1, int(stream), 0});
    // Object 5 is index 0 of object stream 4.
    own.append({2, 4, 0});
    const qsizetype xref = pdf.size();
    own.append({1, int(xref), 0});
    // The final section in 4-byte rows lists objects 0 to 3, object 4 at its offset, object 5 in
    // stream 4, and object 6 itself.
    pdf += Object(6, Stream("/Type/XRef/Size 7/Root 1 0 R/Encrypt 5 0 R/ID[<00><00>]/W[1 2 1]/Prev "
                                + QByteArray::number(stream),
                            XrefRows(own)));
    return pdf + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// The catalog's /Extra names objects 10 upward; each one is index 0 of its own object stream, the
// streams being numbered from 10 + count with the same keys and data. Count 2 gives objects 10 and
// 11 in streams 12 and 13, and the cross-reference stream as object 14 with /Size 15.
QByteArray ObjectStreamsFile(int count, const QByteArray& filterKeys, const QByteArray& data)
{
    QByteArray pdf = "%PDF-1.5\n";
    QList<std::array<int, 3>> entries{{0, 0, 255}};
    QByteArray kids;
    for (int i = 0; i < count; ++i)
        kids += QByteArray::number(10 + i) + " 0 R ";
    for (const QByteArray& body : {"<</Type/Catalog/Pages 2 0 R/Extra[" + kids + "]>>", kPages, kPage}) {
        entries.append({1, int(pdf.size()), 0});
        pdf += Object(int(entries.size()) - 1, body);
    }
    // Rows up to 9 are free with generation 0, so object numbers match row positions.
    while (entries.size() < 10)
        entries.append({0, 0, 0});
    const int firstStream = 10 + count;
    for (int i = 0; i < count; ++i)
        entries.append({2, firstStream + i, 0});
    for (int i = 0; i < count; ++i) {
        entries.append({1, int(pdf.size()), 0});
        pdf += Object(firstStream + i, Stream("/Type/ObjStm/N 1/First 5" + filterKeys, data));
    }
    const qsizetype xref = pdf.size();
    const int xrefNumber = firstStream + count;
    entries.append({1, int(xref), 0});
    pdf += Object(xrefNumber, Stream("/Type/XRef/Size " + QByteArray::number(xrefNumber + 1) + "/Root 1 0 R/W[1 2 1]",
                                     XrefRows(entries)));
    return pdf + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// Object 1 is never written: its row places it at index 0 of object stream 4, so the catalog has
// to come from data. With xrefSelf, stream 4 is itself listed as index 1 of stream 4 instead of at
// its offset.
QByteArray ObjectStreamFile(const QByteArray& streamKeys, const QByteArray& data, bool xrefSelf)
{
    QByteArray pdf = "%PDF-1.5\n";
    const int pages = int(pdf.size());
    pdf += Object(2, kPages);
    const int page = int(pdf.size());
    pdf += Object(3, kPage);
    const int objectStream = int(pdf.size());
    pdf += Object(4, Stream("/Type/ObjStm/First 4" + streamKeys, data));
    const int xref = int(pdf.size());
    const std::array<int, 3> streamEntry = xrefSelf ? std::array<int, 3>{2, 4, 1} : std::array<int, 3>{1, objectStream, 0};
    const QByteArray rows = XrefRows({{0, 0, 255}, {2, 4, 0}, {1, pages, 0}, {1, page, 0}, streamEntry, {1, xref, 0}});
    pdf += Object(5, Stream("/Type/XRef/Size 6/Root 1 0 R/W[1 2 1]", rows));
    return pdf + "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// A classic table with free entry 0, then objects 1 to 4; each 20-byte row holds a ten-digit
// offset, a five-digit generation, the type, and a space before the newline.
QByteArray ClassicFile(const QByteArray& catalog, const QByteArray& fourth)
{
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    int number = 1;
    for (const QByteArray& body : {catalog, kPages, kPage, fourth}) {
        offsets << pdf.size();
        pdf += Object(number++, body);
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    return pdf + "trailer\n<</Size 5/Root 1 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// An XrefEncoding for XrefStreamFile: each 4-byte row gets a leading zero byte when png holds, the
// data is LZW-encoded for "/LZWDecode" and deflated for any other filter, and filter and
// parameters go into the keys as given.
XrefEncoding Predicted(const QByteArray& filter, const QByteArray& parameters, bool png)
{
    return [=](const QByteArray& rows) {
        QByteArray data;
        for (qsizetype i = 0; i < rows.size(); i += 4)
            data += (png ? QByteArray(1, '\0') : QByteArray()) + rows.mid(i, 4);
        const QByteArray encoded = filter == "/LZWDecode" ? LzwEncoded(data) : Deflated(data);
        return std::pair{"/Filter" + filter + "/DecodeParms<<" + parameters + ">>", encoded};
    };
}

// The packet's XML puts spaces blanks between the xmpmeta opening and rdf:RDF and carries dc:title
// "Old"; deflated twice under two FlateDecode filters, it stays small when stored while its
// decoded size grows with spaces.
QByteArray XmpInWhiteSpaceFile(qint64 spaces)
{
    const QByteArray head = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">";
    const QByteArray tail =
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Old</rdf:li>"
        "</rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const QByteArray packet = Deflated(Deflated(head, ' ', spaces, tail));
    return ClassicFile("<</Type/Catalog/Pages 2 0 R/Metadata 4 0 R>>",
                       Stream("/Type/Metadata/Subtype/XML/Filter[/FlateDecode/FlateDecode]", packet));
}

// An empty qpdf document with one indirect Helvetica font that every page shares.
PageTreeMaker::PageTreeMaker()
{
    m_pdf.emptyPDF();
    m_font = m_pdf.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
}

// Each call makes a newly numbered page, "Page 1", "Page 2" and so on, with its own content
// stream; its /Parent is left for Node to set.
QPDFObjectHandle PageTreeMaker::Page()
{
    const std::string text = "BT /F1 24 Tf 72 720 Td (Page " + std::to_string(++m_pages) + ") Tj ET";
    QPDFObjectHandle page = m_pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << /Font << >> >> >>"));
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", m_font);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&m_pdf, text));
    return page;
}

// An indirect /Pages node over a direct kids array, with each kid's /Parent set to it; count is
// taken as given, never computed.
QPDFObjectHandle PageTreeMaker::Node(const std::vector<QPDFObjectHandle>& kids, long long count)
{
    QPDFObjectHandle node = NodeOver(QPDFObjectHandle::newArray(kids), count);
    for (QPDFObjectHandle kid : kids)
        kid.replaceKey("/Parent", node);
    return node;
}

// Indirect, so several nodes can share one array.
QPDFObjectHandle PageTreeMaker::Kids(const std::vector<QPDFObjectHandle>& kids)
{
    return m_pdf.makeIndirectObject(QPDFObjectHandle::newArray(kids));
}

QPDFObjectHandle PageTreeMaker::NodeOver(QPDFObjectHandle kids, long long count)
{
    return m_pdf.makeIndirectObject(DirectNodeOver(kids, count));
}

// A direct node: it has no object number of its own and sets no /Parent on its kids.
QPDFObjectHandle PageTreeMaker::DirectNodeOver(QPDFObjectHandle kids, long long count)
{
    QPDFObjectHandle node = QPDFObjectHandle::parse("<< /Type /Pages >>");
    node.replaceKey("/Kids", kids);
    node.replaceKey("/Count", QPDFObjectHandle::newInteger(count));
    return node;
}

// Installs root as the catalog's /Pages and writes the file; the static ID makes the output
// identical across runs, and objectStreams lets the writer pack objects into object streams.
void PageTreeMaker::Write(const QString& path, QPDFObjectHandle root, bool objectStreams)
{
    m_pdf.getRoot().replaceKey("/Pages", root);
    QPDFWriter writer(m_pdf, QFile::encodeName(path).constData());
    writer.setStaticID(true);
    if (objectStreams)
        writer.setObjectStreamMode(qpdf_o_generate);
    writer.write();
}

// The root's kids array lists its page and then the root itself repeats times, so the tree
// contains itself.
void RootListedAfterItsPage(const QString& path, int repeats)
{
    PageTreeMaker maker;
    QPDFObjectHandle root = maker.Node({maker.Page()}, 1);
    QPDFObjectHandle kids = root.getKey("/Kids");
    for (int repeat = 0; repeat < repeats; ++repeat)
        kids.appendItem(root);
    maker.Write(path, root, true);
}

// The shared kids array holds a direct node over that same array, then a page, and the top node
// sits over the array too, so descent loops through a node with no object number.
void LoopThroughDirectNode(const QString& path)
{
    PageTreeMaker maker;
    QPDFObjectHandle kids = maker.Kids({});
    kids.appendItem(PageTreeMaker::DirectNodeOver(kids, 1));
    kids.appendItem(maker.Page());
    maker.Write(path, maker.NodeOver(kids, 1));
}

// Each level wraps two direct nodes over the same lower array in a new array and doubles count, so
// with 3 levels the single page is reached by 8 paths and /Count says 8.
void DirectNodesSharingKids(const QString& path, int levels)
{
    PageTreeMaker maker;
    QPDFObjectHandle kids = maker.Kids({maker.Page()});
    long long count = 1;
    for (int level = 1; level <= levels; ++level) {
        kids = maker.Kids({PageTreeMaker::DirectNodeOver(kids, count), PageTreeMaker::DirectNodeOver(kids, count)});
        count *= 2;
    }
    maker.Write(path, maker.NodeOver(kids, count), true);
}
