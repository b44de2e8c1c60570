/*
 * Builds test PDFs shaped like large but legal writer output. Each generator fills a Body with
 * object texts keyed by number and marks which go into one Flate object stream and which stay
 * plain. Written then lays out the file, adding the object stream and a cross-reference stream
 * whose rows have fields 1, 4 and 2 bytes wide. AddPageTree fixes the catalog, page tree and font
 * at numbers 1 to 3. AddAnnotatedPages places pages from kFirstPage, then their contents and
 * annotations, so generators put their own shared objects at the free numbers below kFirstPage.
 */
#include "LegalExtremes.h"

#include "HostileFiles.h"

#include <algorithm>
#include <functional>
#include <array>
#include <map>

namespace {

// Where the pages' numbers start, past the catalog, the page tree and what they share.
constexpr int kFirstPage = 10;

QByteArray Number(qint64 number)
{
    return QByteArray::number(number);
}

QByteArray Reference(int number)
{
    return Number(number) + " 0 R";
}

// A cross-reference entry: its type, field and index, written 1, 4 and 2 bytes wide.
using Entry = std::array<qint64, 3>;

// Type and index narrow to int for WideXrefRow, and the index must fit its 2-byte field.
QByteArray Row(const Entry& entry)
{
    return WideXrefRow(int(entry[0]), entry[1], int(entry[2]));
}

// Rows as the PNG predictor's Up filter writes them, as most writers do.
QByteArray UpFiltered(const QByteArray& rows, int width)
{
    QByteArray out;
    // Each row of width bytes gains one tag byte: 10 rows of 7 bytes reserve 80.
    out.reserve(rows.size() / width * (width + 1));
    // The row above the first counts as zeros, so the first row is written unchanged after its
    // tag.
    QByteArray above(width, '\0');
    // The size must be a whole number of rows; Written passes size times 7 bytes.
    for (qsizetype at = 0; at < rows.size(); at += width) {
        // Tag 2 selects the Up filter for this row.
        out += char(2);
        for (int i = 0; i < width; ++i)
            out += char(rows[at + i] - above[i]);
        // The raw row becomes the one above, because a decoder adds to rows it has already
        // decoded.
        above = rows.mid(at, width);
    }
    return out;
}

// A file's objects: those a writer puts in its object stream, and those it
// writes plain (streams among them).
struct Body
{
    // Objects that go into the single object stream, keyed by number; none of them may be a
    // stream.
    std::map<int, QByteArray> compressed;
    // Objects written at top level with their own offsets, streams among them.
    std::map<int, QByteArray> plain;
    QByteArray trailer; // keys beside /Size and /Root
};

QByteArray ContentStream(const QByteArray& text)
{
    return Stream("/Filter/FlateDecode", Deflated(text));
}

QByteArray PageText(int page)
{
    // Pages are counted from 1 in the text.
    return "BT /F1 24 Tf 72 720 Td (Page " + Number(page) + ") Tj ET";
}

// The plain objects, then every compressed one in one object stream, and a
// cross-reference stream of size entries, free where nothing is listed.
QByteArray Written(const Body& body, int size = 0, FreeEntries free = FreeEntries::Zero, bool predictor = true)
{
    // The second line's high bytes mark the file as binary.
    QByteArray pdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    // Every used number, the streams made below included, maps to its row; numbers absent here
    // become free rows.
    std::map<int, Entry> entries;
    for (const auto& [number, text] : body.plain) {
        // The offset is read before appending, so it points at the start of "n 0 obj".
        entries[number] = {1, pdf.size(), 0};
        pdf += Object(number, text);
    }
    // One past the highest number in either map. For XmpHistoryFile, plain {4, 20} and compressed
    // {1, 2, 3, 5, 10} give 21: the object stream is 21 and the cross-reference stream 22.
    int next = 1 + std::max(body.plain.empty() ? 0 : body.plain.rbegin()->first,
                            body.compressed.empty() ? 0 : body.compressed.rbegin()->first);
    if (!body.compressed.empty()) {
        const int stream = next++;
        QByteArray head;
        QByteArray objects;
        int index = 0;
        for (const auto& [number, text] : body.compressed) {
            // Offsets are relative to the first object, which starts at /First.
            head += Number(number) + ' ' + Number(objects.size()) + ' ';
            // The newline keeps one object's last token apart from the next object's first.
            objects += text + '\n';
            // A type 2 row holds the object stream's number and the position inside it; the map
            // iterates in ascending order, so indices follow the order of head.
            entries[number] = {2, stream, index++};
        }
        entries[stream] = {1, pdf.size(), 0};
        // /First is head's length, its trailing space included.
        pdf += Object(stream, Stream("/Type/ObjStm/N " + Number(index) + "/First " + Number(head.size())
                                         + "/Filter/FlateDecode",
                                     Deflated(head + objects)));
    }
    // The cross-reference stream lists itself as in use.
    const int xref = next;
    const qsizetype xrefOffset = pdf.size();
    entries[xref] = {1, xrefOffset, 0};
    // A size below xref + 1 is raised so the stream covers itself; a larger one adds free rows up
    // to it, e.g. 1000 rows for a size of 1000.
    size = std::max(size, xref + 1);
    // Free entries link to the next free number, as the standard's list does.
    QByteArray rows;
    // Seven bytes per row: 1 + 4 + 2.
    rows.reserve(qsizetype(size) * 7);
    for (int number = 0; number < size; ++number) {
        if (const auto found = entries.find(number); found != entries.end()) {
            rows += Row(found->second);
            continue;
        }
        // The next number that is not in use. For used 1, 2 and 3, number 0 links to 4.
        int nextFree = number + 1;
        while (entries.count(nextFree))
            ++nextFree;
        const bool linked = free == FreeEntries::Linked;
        // Object 0 heads the free list with generation 65535. When linked, each free row points to
        // the next free number, the last one points back to 0, and the generation is 1. With Zero,
        // every field is 0 except object 0's generation.
        rows += Row({0, linked && nextFree < size ? nextFree : 0, number == 0 ? 65535 : linked ? 1 : 0});
    }
    // /W must match Row's widths, and /Root assumes AddPageTree's catalog at 1. Predictor 12 with
    // /Columns 7 means each filtered row is a tag and 7 bytes, as UpFiltered(rows, 7) writes them.
    const QByteArray keys = "/Type/XRef/Size " + Number(size) + "/W[1 4 2]/Root 1 0 R" + body.trailer + "/Filter/FlateDecode"
        + (predictor ? QByteArray("/DecodeParms<</Predictor 12/Columns 7>>") : QByteArray());
    pdf += Object(xref, Stream(keys, Deflated(predictor ? UpFiltered(rows, 7) : rows)));
    // startxref points at the cross-reference stream object; no classic trailer follows.
    return pdf + "startxref\n" + Number(xrefOffset) + "\n%%EOF\n";
}

// The catalog, the page tree over pages numbered from kFirstPage, and a font.
void AddPageTree(Body& body, int pages, const QByteArray& catalogExtra = {})
{
    // The caller must create the pages at kFirstPage onward that these references name.
    QByteArray kids;
    for (int i = 0; i < pages; ++i)
        kids += Reference(kFirstPage + i) + ' ';
    body.compressed[1] = "<</Type/Catalog/Pages 2 0 R" + catalogExtra + ">>";
    body.compressed[2] = "<</Type/Pages/Kids[" + kids + "]/Count " + Number(pages) + ">>";
    // The font that PageObject's /F1 3 0 R names.
    body.compressed[3] = "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>";
}

QByteArray PageObject(int contents, const QByteArray& extra = {})
{
    return "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Resources<</Font<</F1 3 0 R>>>>/Contents "
        + Reference(contents) + extra + ">>";
}

// Pages numbered from kFirstPage, their contents after them and their
// annotations after those, perPage to a page, each made by annotation(page,
// index on the page). Gives the references of all the annotations.
QByteArray AddAnnotatedPages(Body& body, int pages, int perPage,
                             const std::function<QByteArray(int page, int index)>& annotation)
{
    // For 2 pages of 3 annotations: pages 10 and 11, contents 12 and 13, annotations 14 to 19.
    const int firstContents = kFirstPage + pages;
    const int firstAnnotation = firstContents + pages;
    QByteArray all;
    for (int page = 0; page < pages; ++page) {
        QByteArray references;
        for (int i = 0; i < perPage; ++i) {
            const int number = firstAnnotation + page * perPage + i;
            references += Reference(number) + ' ';
            body.compressed[number] = annotation(page, i);
        }
        all += references;
        // Contents are streams, so they stay plain.
        body.plain[firstContents + page] = ContentStream(PageText(page + 1));
        body.compressed[kFirstPage + page] = PageObject(firstContents + page, "/Annots[" + references + "]");
    }
    // References separated by spaces; CheckBoxFormFile uses them as /Fields.
    return all;
}

} // namespace

QByteArray LinksFile(int pages, int linksPerPage)
{
    // Repeated and cut to exactly 400 bytes, so every link carries the same long string.
    QByteArray address = "https://www.example.com/";
    while (address.size() < 400)
        address += "catalogue/section/item?id=12345&ref=abcdef&";
    address.truncate(400);
    Body body;
    AddPageTree(body, pages);
    AddAnnotatedPages(body, pages, linksPerPage, [&](int, int i) {
        // y cycles through 40 to 739, so any number of links stays on the page.
        const int y = 40 + i % 700;
        return "<</Type/Annot/Subtype/Link/Rect[72 " + Number(y) + " 540 " + Number(y + 12)
            + "]/Border[0 0 0]/F 4/A<</Type/Action/S/URI/URI(" + address + ")>>>>";
    });
    return Written(body);
}

QByteArray TemplatePagesFile(int pages)
{
    Body body;
    AddPageTree(body, pages);
    // The single content stream that every page's /Contents 4 0 R shares.
    body.plain[4] = ContentStream("BT /F1 24 Tf 72 720 Td (Template page) Tj ET");
    for (int page = 0; page < pages; ++page) {
        body.compressed[kFirstPage + page] =
            "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/CropBox[0 0 612 792]/BleedBox[0 0 612 792]"
            "/TrimBox[0 0 612 792]/Rotate 0/Resources<</Font<</F1 3 0 R/F2 3 0 R/F3 3 0 R>>"
            "/ProcSet[/PDF/Text/ImageB/ImageC/ImageI]/ColorSpace<</CS0/DeviceRGB/CS1/DeviceGray/CS2/DeviceCMYK>>"
            "/ExtGState<</GS1<</Type/ExtGState/SA false/OP false/op false/OPM 1/SM 0.02>>"
            "/GS2<</Type/ExtGState/CA 1/ca 1/BM/Normal/AIS false>>>>>>/Contents 4 0 R"
            "/Group<</S/Transparency/CS/DeviceRGB/I true/K false>>/Tabs/S/StructParents 0>>";
    }
    return Written(body);
}

QByteArray CheckBoxFormFile(int pages, int boxesPerPage)
{
    Body body;
    // The font the on appearance draws with.
    body.compressed[4] = "<</Type/Font/Subtype/Type1/BaseFont/ZapfDingbats>>";
    body.plain[5] = Stream("/Type/XObject/Subtype/Form/BBox[0 0 12 12]/Resources<</Font<</ZaDb 4 0 R>>>>",
                           "q BT 0 g /ZaDb 10 Tf 1 2 Td (4) Tj ET Q");
    // The off appearance is an empty form.
    body.plain[6] = Stream("/Type/XObject/Subtype/Form/BBox[0 0 12 12]", "");
    // The fields are made first because the catalog made by AddPageTree below must list them.
    const QByteArray fields = AddAnnotatedPages(body, pages, boxesPerPage, [](int page, int i) {
        // Ten boxes to a row, 55 apart, and rows 60 apart: box 23 sits at x = 36 + 3 × 55 = 201, y
        // = 700 − 2 × 60 = 580.
        const int x = 36 + i % 10 * 55;
        const int y = 700 - i / 10 * 60;
        return "<</Type/Annot/Subtype/Widget/FT/Btn/T(box" + Number(i) + ")/Rect[" + Number(x) + ' ' + Number(y) + ' '
            + Number(x + 12) + ' ' + Number(y + 12) + "]/F 4/P " + Reference(kFirstPage + page)
            + "/MK<</CA(4)/BC[0 0 0]/BG[1 1 1]>>/AP<</N<</Yes 5 0 R/Off 6 0 R>>/D<</Yes 5 0 R/Off 6 0 R>>>>"
              "/AS/Off/V/Off/DA(/ZaDb 0 Tf 0 g)/Ff 0/H/P/TU(Tick this box if the statement on its left applies to you"
              " or to anyone named in part two of this form; leave it empty otherwise.)>>";
    });
    AddPageTree(body, pages, "/AcroForm<</Fields[" + fields + "]/DA(/Helv 0 Tf 0 g)>>");
    return Written(body);
}

QByteArray StructureTreeFile(int pages, int linesPerPage)
{
    Body body;
    const int firstContents = kFirstPage + pages;
    const int firstElement = firstContents + pages;
    QByteArray elements;
    for (int page = 0; page < pages; ++page) {
        // Marked content 0 holds the page title and has no structure element.
        QByteArray text = "/P <</MCID 0>> BDC " + PageText(page + 1) + " EMC\n";
        // Lines start at 1, so the first number of each page's block of elements stays free.
        for (int line = 1; line < linesPerPage; ++line) {
            const int element = firstElement + page * linesPerPage + line;
            elements += Reference(element) + ' ';
            // Each element's /K is the marked-content id of its line on page /Pg, under the
            // document element 8.
            body.compressed[element] = "<</Type/StructElem/S/P/P 8 0 R/Pg " + Reference(kFirstPage + page) + "/K "
                + Number(line) + "/Lang(en-GB)>>";
            // Lines go down 11 points each from 700.
            text += "/P <</MCID " + Number(line) + ">> BDC BT /F1 9 Tf 72 " + Number(700 - line * 11)
                + " Td (a line of body text) Tj ET EMC\n";
        }
        body.plain[firstContents + page] = ContentStream(text);
        body.compressed[kFirstPage + page] = PageObject(firstContents + page, "/StructParents " + Number(page));
    }
    // /ParentTreeNextKey is one past the highest /StructParents, which is pages − 1.
    body.compressed[7] = "<</Type/StructTreeRoot/K 8 0 R/ParentTreeNextKey " + Number(pages) + ">>";
    body.compressed[8] = "<</Type/StructElem/S/Document/P 7 0 R/K[" + elements + "]>>";
    AddPageTree(body, pages, "/StructTreeRoot 7 0 R/MarkInfo<</Marked true>>");
    return Written(body);
}

QByteArray SparseXrefFile(int size, bool predictor, FreeEntries entries)
{
    Body body;
    AddPageTree(body, 10);
    for (int page = 0; page < 10; ++page) {
        // Contents take 20 to 29, past the ten pages at 10 to 19.
        body.plain[20 + page] = ContentStream(PageText(page + 1));
        body.plain[kFirstPage + page] = PageObject(20 + page);
    }
    // Moves every compressed object into plain (no numbers clash), so the file has no object
    // stream.
    body.plain.merge(body.compressed);
    return Written(body, size, entries, predictor);
}

QByteArray XmpHistoryFile(int events)
{
    QByteArray history;
    for (int i = 0; i < events; ++i) {
        // Instance ids differ as real ones do; the rest repeats.
        const QByteArray id = QByteArray::number(quint64(i + 1) * 0x9E3779B97F4A7C15ULL, 16).rightJustified(16, '0');
        // The timestamp's day and minute cycle with i.
        history += "<rdf:li rdf:parseType=\"Resource\"><stEvt:action>saved</stEvt:action><stEvt:instanceID>xmp.iid:"
            + id + "</stEvt:instanceID><stEvt:when>2024-03-" + Number(10 + i % 18) + "T09:" + Number(10 + i % 50)
            + ":00+01:00</stEvt:when><stEvt:softwareAgent>Adobe InDesign 18.2 (Windows)</stEvt:softwareAgent>"
              "<stEvt:changed>/</stEvt:changed></rdf:li>\n";
    }
    const QByteArray packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
        "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
        "xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\"><dc:title><rdf:Alt>"
        "<rdf:li xml:lang=\"x-default\">Old title</rdf:li></rdf:Alt></dc:title><xmpMM:History><rdf:Seq>\n"
        + history + "</rdf:Seq></xmpMM:History></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    Body body;
    // The catalog points at the packet as object 4.
    AddPageTree(body, 1, "/Metadata 4 0 R");
    body.compressed[5] = "<</Title(Old title)/Producer(Adobe PDF Library 17.0)>>";
    body.plain[4] = Stream("/Type/Metadata/Subtype/XML/Filter/FlateDecode", Deflated(packet));
    // Goes into the cross-reference stream's dictionary, which serves as the trailer.
    body.trailer = "/Info 5 0 R";
    body.plain[20] = ContentStream(PageText(1));
    body.compressed[kFirstPage] = PageObject(20);
    return Written(body);
}
