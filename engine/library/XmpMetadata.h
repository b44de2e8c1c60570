// Keeps a document's XMP packet in step with the information dictionary:
// viewers that prefer XMP then show the values we set.
#pragma once

#include <qpdf/QPDF.hh>

#include <map>
#include <optional>
#include <string>

// values: information key (1 Author to 8 ModDate) to its new UTF-8 text.
// Fields of other keys and the rest of the packet stay as they are; a
// document without a readable packet, or with one that decodes to more than
// packetLimit bytes, is left alone.
void UpdateXmpMetadata(QPDF& pdf, const std::map<int, std::string>& values, size_t packetLimit);

// The packet's text with the fields replaced; nothing when it is not XML
// with an rdf:RDF element, or nests far deeper than any real packet.
std::optional<std::string> UpdatedXmpPacket(const std::string& packet, const std::map<int, std::string>& values);
