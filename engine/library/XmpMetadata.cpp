/*
 * Brings the XMP packet of a PDF's /Metadata stream in line with new information values.
 * UpdateXmpMetadata decodes the stream under a byte limit. UpdatedXmpPacket then parses it with
 * pugixml and finds the first rdf:RDF in document order. For each field in kFields whose key the
 * map holds, it rewrites, removes or adds the matching property among that element's
 * rdf:Description children, then writes the tree back raw. Elements and attributes are matched by
 * the namespace URI their prefix is bound to, never by the prefix text alone.
 */
#include "XmpMetadata.h"

#include "OutputLimit.h"
#include "StreamDecoders.h"

#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <pugixml.hpp>

#include <regex>
#include <sstream>

namespace {

// Properties are matched against these URIs; a packet may bind them to any prefix.
constexpr const char* kRdf = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* kPdf = "http://ns.adobe.com/pdf/1.3/";
constexpr const char* kXmp = "http://ns.adobe.com/xap/1.0/";

// Simple and Date become text content, Date after conversion from PDF date form; Alternative
// becomes rdf:Alt and Sequence rdf:Seq, each holding one rdf:li.
enum class Shape { Simple, Alternative, Sequence, Date };

struct Field
{
    // The key looked up in the values map.
    int key;
    const char* ns;
    // Used only when a new binding must be declared, and lengthened there if the packet already
    // binds it to another URI.
    const char* prefix;
    const char* name;
    Shape shape;
};

// Applied in this order; keys in the values map other than 1 to 8 are ignored.
constexpr Field kFields[] = {
    {1, kDc, "dc", "creator", Shape::Sequence},    {2, kDc, "dc", "title", Shape::Alternative},
    {3, kDc, "dc", "description", Shape::Alternative}, {4, kPdf, "pdf", "Keywords", Shape::Simple},
    {5, kXmp, "xmp", "CreatorTool", Shape::Simple}, {6, kPdf, "pdf", "Producer", Shape::Simple},
    {7, kXmp, "xmp", "CreateDate", Shape::Date},    {8, kXmp, "xmp", "ModifyDate", Shape::Date},
};

// Text before the first colon, or empty when there is none: "rdf:li" gives "rdf", "about" gives
// "".
std::string PrefixOf(const char* qualified)
{
    const std::string name(qualified);
    const size_t colon = name.find(':');
    return colon == std::string::npos ? std::string() : name.substr(0, colon);
}

// Text after the first colon, or the whole name: "rdf:li" and "li" both give "li".
std::string LocalName(const char* qualified)
{
    const std::string name(qualified);
    const size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

// The namespace a prefix is bound to where node stands.
std::string NamespaceOf(pugi::xml_node node, const std::string& prefix)
{
    // An empty prefix asks for the default namespace, which a plain xmlns attribute declares.
    const std::string attribute = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
    // The nearest declaration on the way to the root wins, as XML scoping has it; an unbound
    // prefix gives an empty URI.
    for (; node; node = node.parent()) {
        if (pugi::xml_attribute bound = node.attribute(attribute.c_str()))
            return bound.value();
    }
    return {};
}

// True for an element with this local name whose prefix resolves to ns, so "dc:title" and
// "d:title" with d bound to the dc URI both match.
bool ElementIs(pugi::xml_node node, const char* ns, const char* name)
{
    return node.type() == pugi::node_element && LocalName(node.name()) == name
        && NamespaceOf(node, PrefixOf(node.name())) == ns;
}

bool AttributeIs(pugi::xml_node owner, pugi::xml_attribute attribute, const char* ns, const char* name)
{
    const std::string prefix = PrefixOf(attribute.name());
    // An unprefixed attribute never matches, since it carries no namespace even where the element
    // has a default one.
    return !prefix.empty() && LocalName(attribute.name()) == name && NamespaceOf(owner, prefix) == ns;
}

// Real packets nest a dozen levels. The lookups here recurse and walk up to
// the root for every namespace, so a packet nested far deeper is left alone.
bool NestsTooDeep(pugi::xml_document& document)
{
    // depth() counts levels below the traversal start; returning false ends the walk at the first
    // node deeper than 256, so tooDeep stays true only then.
    struct DepthWalker final : pugi::xml_tree_walker
    {
        bool tooDeep = false;
        bool for_each(pugi::xml_node&) override
        {
            tooDeep = depth() > 256;
            return !tooDeep;
        }
    } walker;
    document.traverse(walker);
    return walker.tooDeep;
}

// Depth first in document order, giving the first match; the document node is not an element, so
// the search really starts among its children.
pugi::xml_node FindElement(pugi::xml_node root, const char* ns, const char* name)
{
    if (ElementIs(root, ns, name))
        return root;
    for (pugi::xml_node child : root.children()) {
        if (pugi::xml_node found = FindElement(child, ns, name))
            return found;
    }
    return {};
}

// New rdf elements reuse the prefix of the packet's own rdf:RDF so they land in the same
// namespace; with an unprefixed rdf:RDF the plain local name is used.
std::string RdfName(pugi::xml_node rdf, const char* local)
{
    const std::string prefix = PrefixOf(rdf.name());
    return prefix.empty() ? local : prefix + ":" + local;
}

// "D:YYYYMMDDHHmmSSOHH'mm'" with its optional parts, as an XMP date.
std::optional<std::string> XmpDate(const std::string& pdfDate)
{
    // Anything longer than 40 bytes is refused before the regex runs.
    if (pdfDate.size() > 40)
        return std::nullopt;
    // Groups 1 to 6 are year, month, day, hour, minute and second, 7 the zone letter or sign, 8
    // and 9 the zone hours and minutes; each two-digit part needs all before it.
    static const std::regex form(
        "(?:D:)?(\\d{4})(\\d{2})?(\\d{2})?(\\d{2})?(\\d{2})?(\\d{2})?(?:([Zz+-])(?:(\\d{2})'?(?:(\\d{2})'?)?)?)?");
    std::smatch m;
    if (!std::regex_match(pdfDate, m, form))
        return std::nullopt;
    // Traced: "D:20240131235959+01'00'" gives "2024-01-31T23:59:59+01:00", "D:20240101" gives
    // "2024-01-01", "D:2024" gives "2024".
    std::string date = m[1].str();
    if (m[2].matched)
        date += "-" + m[2].str();
    if (m[3].matched)
        date += "-" + m[3].str();
    // Without an hour the result stops at the date and any zone is dropped: "D:2024Z" gives
    // "2024".
    if (!m[4].matched)
        return date;
    // A missing minute becomes 00: "D:2024013123" gives "2024-01-31T23:00".
    date += "T" + m[4].str() + ":" + (m[5].matched ? m[5].str() : "00");
    if (m[6].matched)
        date += ":" + m[6].str();
    if (m[7].matched) {
        const std::string sign = m[7].str();
        // Z, z or a sign without hours all become "Z"; a zone of "-05'" becomes "-05:00".
        if (sign == "Z" || sign == "z" || !m[8].matched)
            date += "Z";
        else
            date += sign + m[8].str() + ":" + (m[9].matched ? m[9].str() : "00");
    }
    return date;
}

// XML cannot carry most control characters; a text with them loses them.
std::string XmlText(const std::string& text)
{
    // Keeps bytes from 0x20 up plus tab, LF and CR; bytes from 0x80 pass untouched, so UTF-8
    // sequences survive.
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            clean += c;
    }
    return clean;
}

void SetValue(pugi::xml_node property, pugi::xml_node rdf, Shape shape, const std::string& value)
{
    // Old children and attributes go first, so a value held in other containers or attributes
    // leaves nothing behind.
    while (property.first_child())
        property.remove_child(property.first_child());
    while (property.first_attribute())
        property.remove_attribute(property.first_attribute());
    if (shape == Shape::Simple || shape == Shape::Date) {
        property.append_child(pugi::node_pcdata).set_value(value.c_str());
        return;
    }
    // Sequence and Alternative put the whole text into a single rdf:li; Alternative marks it
    // x-default.
    pugi::xml_node container =
        property.append_child(RdfName(rdf, shape == Shape::Sequence ? "Seq" : "Alt").c_str());
    pugi::xml_node item = container.append_child(RdfName(rdf, "li").c_str());
    if (shape == Shape::Alternative)
        item.append_attribute("xml:lang") = "x-default";
    item.append_child(pugi::node_pcdata).set_value(value.c_str());
}

// Where a new property goes: a description that already binds the field's
// namespace, else the first description with the binding added.
pugi::xml_node DescriptionFor(pugi::xml_node rdf, const Field& field, std::string& prefix)
{
    // First choice is a description that itself declares the field's URI, whose prefix is then
    // reused; declarations on ancestors are not looked at in this pass.
    for (pugi::xml_node description : rdf.children()) {
        if (!ElementIs(description, kRdf, "Description"))
            continue;
        for (pugi::xml_attribute attribute : description.attributes()) {
            const std::string name = attribute.name();
            if (name.rfind("xmlns:", 0) == 0 && std::string(attribute.value()) == field.ns) {
                prefix = name.substr(6);
                return description;
            }
        }
    }
    // Otherwise the first rdf:Description, or a new one with an empty rdf:about when the RDF
    // element has none.
    pugi::xml_node first;
    for (pugi::xml_node description : rdf.children()) {
        if (ElementIs(description, kRdf, "Description")) {
            first = description;
            break;
        }
    }
    if (!first) {
        first = rdf.append_child(RdfName(rdf, "Description").c_str());
        first.append_attribute(RdfName(rdf, "about").c_str()) = "";
    }
    // The field's prefix grows by "x" while it is bound to another URI there: "dc" taken by
    // another URI becomes "dcx", then "dcxx".
    prefix = field.prefix;
    while (!NamespaceOf(first, prefix).empty() && NamespaceOf(first, prefix) != field.ns)
        prefix += "x";
    // The binding is added only when the prefix is still free; one inherited from an ancestor is
    // used as it stands.
    if (NamespaceOf(first, prefix).empty())
        first.append_attribute(("xmlns:" + prefix).c_str()) = field.ns;
    return first;
}

void UpdateField(pugi::xml_node rdf, const Field& field, const std::string& text)
{
    // An empty date, or one XmpDate cannot read, leaves no value, which removes every matching
    // property; other fields keep their text without control characters, even when it is empty.
    std::optional<std::string> value = XmlText(text);
    if (field.shape == Shape::Date)
        value = text.empty() ? std::nullopt : XmpDate(text);
    // Once there is a value, found turns true at the first matching property, so any later
    // duplicate in any description is removed.
    bool found = false;
    for (pugi::xml_node description : rdf.children()) {
        if (!ElementIs(description, kRdf, "Description"))
            continue;
        // Properties may also be written as attributes of a description; a first Simple or Date
        // one takes the new value in place, and other matches are removed.
        for (pugi::xml_attribute attribute = description.first_attribute(); attribute;) {
            // The current attribute may be removed below, so the next one is taken first; the
            // child loop does the same.
            pugi::xml_attribute next = attribute.next_attribute();
            if (AttributeIs(description, attribute, field.ns, field.name)) {
                if (value && !found && (field.shape == Shape::Simple || field.shape == Shape::Date))
                    attribute.set_value(value->c_str());
                else
                    description.remove_attribute(attribute);
                found = found || value.has_value();
            }
            attribute = next;
        }
        for (pugi::xml_node property = description.first_child(); property;) {
            pugi::xml_node next = property.next_sibling();
            if (ElementIs(property, field.ns, field.name)) {
                if (value && !found)
                    SetValue(property, rdf, field.shape, *value);
                else
                    description.remove_child(property);
                found = found || value.has_value();
            }
            property = next;
        }
    }
    // Nothing is added when a property was already updated, when the value means removal, or when
    // it is empty, so an empty text only blanks an existing property.
    if (found || !value || value->empty())
        return;
    std::string prefix;
    pugi::xml_node description = DescriptionFor(rdf, field, prefix);
    // With no existing property, the field goes into the description that DescriptionFor picks,
    // under the prefix it settled on.
    SetValue(description.append_child((prefix + ":" + field.name).c_str()), rdf, field.shape, *value);
}

// The packet, when its filters decode it to at most limit bytes. Lossy
// filters never carry XML. The decode has an allowance of its own: a packet
// stopped at its limit is one left alone, not a file that is damaged.
std::optional<std::string> DecodedPacket(QPDFObjectHandle metadata, size_t limit)
{
    std::string packet;
    Pl_String collect("xmp packet", nullptr, packet);
    size_t left = limit;
    bool stopped = false;
    OutputLimit bounded(&collect, left, stopped);
    // Hexadecimal or base-85 data on the way may take twice the packet.
    DecodeBudget allowance{4 * limit, 2 * limit};
    const DecodeScope scope(allowance);
    bool decoded = false;
    // qpdf_dl_specialized applies generalized and specialized filters but not lossy ones, with
    // warnings suppressed; a false decoded flag means the filters were not applied, so the bytes
    // would still be encoded and are refused.
    if (!metadata.pipeStreamData(&bounded, &decoded, 0, qpdf_dl_specialized, true) || !decoded)
        return std::nullopt;
    return packet;
}

// A single zlib stream for the whole text; finish flushes the last compressed bytes into deflated.
std::string Deflated(const std::string& data)
{
    std::string deflated;
    Pl_String collect("deflated xmp packet", nullptr, deflated);
    Pl_Flate deflate("xmp deflate", &collect, Pl_Flate::a_deflate);
    deflate.writeString(data);
    deflate.finish();
    return deflated;
}

} // namespace

// parse_full keeps the xpacket processing instructions, comments and declarations, and
// parse_ws_pcdata keeps whitespace-only text such as the packet's padding, so these are written
// back too.
std::optional<std::string> UpdatedXmpPacket(const std::string& packet, const std::map<int, std::string>& values)
{
    pugi::xml_document document;
    const unsigned options = pugi::parse_full | pugi::parse_ws_pcdata;
    if (!document.load_buffer(packet.data(), packet.size(), options) || NestsTooDeep(document))
        return std::nullopt;
    pugi::xml_node rdf = FindElement(document, kRdf, "RDF");
    if (!rdf)
        return std::nullopt;
    for (const Field& field : kFields) {
        const auto value = values.find(field.key);
        if (value != values.end())
            UpdateField(rdf, field, value->second);
    }
    std::ostringstream out;
    // format_raw adds no indentation, and format_no_declaration puts no XML declaration in front.
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out.str();
}

// Only the catalog's /Metadata stream is touched; when it is not a stream, or its packet cannot be
// decoded within the limit or parsed, the document stays as it was.
void UpdateXmpMetadata(QPDF& pdf, const std::map<int, std::string>& values, size_t packetLimit)
{
    try {
        QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
        if (!metadata.isStream())
            return;
        const std::optional<std::string> packet = DecodedPacket(metadata, packetLimit);
        const std::optional<std::string> updated = packet ? UpdatedXmpPacket(*packet, values) : std::nullopt;
        if (!updated)
            return;
        // A packet stored compressed stays compressed, so the copy keeps the
        // size of its input; one stored plain stays readable to tools that
        // look for packets in the file's bytes, as PDF/A asks.
        if (metadata.getDict().getKey("/Filter").isNull())
            metadata.replaceStreamData(*updated, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        else
            metadata.replaceStreamData(Deflated(*updated), QPDFObjectHandle::newName("/FlateDecode"),
                                       QPDFObjectHandle::newNull());
    } catch (const std::exception&) {
        // A packet we cannot read stays as it is; the information dictionary still carries the values.
    }
}
