/*
 * Collects the fourteen text items reported for one opened document: the path as given, the input
 * size, the /Info strings, the PDF version, the page count and the encryption details. Each item
 * is a UTF-16 string, and an item the document lacks stays empty. EncryptionDescription turns the
 * revision number into a short name.
 */
#include "DocumentAnalysis.h"

#include "PageTree.h"
#include "TextCodec.h"

#include <qpdf/QPDFObjectHandle.hh>

namespace {

std::u16string InfoText(QPDFObjectHandle info, const char* key)
{
    // A missing /Info dictionary, or a key that is not a string, gives an empty item.
    if (!info.isDictionary())
        return {};
    QPDFObjectHandle value = info.getKey(key);
    return value.isString() ? Utf8ToUtf16(PdfTextToUtf8(value.getStringValue())) : std::u16string();
}

std::u16string Text(const std::string& ascii)
{
    return Utf8ToUtf16(ascii);
}

} // namespace

std::string EncryptionDescription(QPDF& pdf)
{
    int R = 0;
    int P = 0;
    int V = 0;
    QPDF::encryption_method_e streamMethod = QPDF::e_none;
    QPDF::encryption_method_e stringMethod = QPDF::e_none;
    QPDF::encryption_method_e fileMethod = QPDF::e_none;
    if (!pdf.isEncrypted(R, P, V, streamMethod, stringMethod, fileMethod))
        return "None";
    switch (R) {
    case 2:
        return "40-bit RC4";
    case 3:
        return "128-bit RC4";
    case 4:
        // Revision 4 can use either RC4 or AES. It is named AES when streams or strings use it.
        return streamMethod == QPDF::e_aes || stringMethod == QPDF::e_aes ? "128-bit AES" : "128-bit RC4 (R4)";
    case 5:
        return "256-bit AES (R5)";
    case 6:
        return "256-bit AES (R6)";
    default:
        return "Standard security handler R" + std::to_string(R);
    }
}

AnalysisItems AnalyseDocument(PdfDocument& document, const std::u16string& pathAsGiven)
{
    QPDF& pdf = *document.pdf;
    AnalysisItems items;
    // Every read of the document happens inside ReadDocument, which throws EngineError 409 when
    // the structure cannot be read.
    ReadDocument(document, [&] {
        QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
        items[0] = pathAsGiven;
        items[1] = Text(std::to_string(document.input->Identity().size));
        items[2] = InfoText(info, "/Author");
        items[3] = InfoText(info, "/Title");
        items[4] = InfoText(info, "/Subject");
        items[5] = InfoText(info, "/Keywords");
        items[6] = InfoText(info, "/Creator");
        items[7] = InfoText(info, "/Producer");
        items[8] = Text(pdf.getPDFVersion());
        // Loops in the page tree are cut before the pages are counted; SaveToFile does the same in
        // the same order.
        CutPageTreeLoops(pdf);
        items[9] = Text(std::to_string(CountPages(pdf)));
        items[10] = InfoText(info, "/CreationDate");
        items[11] = InfoText(info, "/ModDate");
        int R = 0;
        int P = 0;
        if (pdf.isEncrypted(R, P))
            items[12] = Text("R" + std::to_string(R) + " P" + std::to_string(P));
        items[13] = Text(EncryptionDescription(pdf));
    });
    return items;
}
