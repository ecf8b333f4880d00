#pragma once

#include <pugixml.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace erp::soap {

/// A response parsed and checked: well-formed, no DOCTYPE, one root, a SOAP 1.1 envelope.
struct ParsedEnvelope
{
    /// The message as UTF-8; the document's texts point into it.
    std::string text;
    std::unique_ptr<pugi::xml_document> document;
    pugi::xml_node body;
};

/// Parses a message; throws `SoapMessageError` (Malformed with its offset, Doctype, NoEnvelope,
/// BadCharacter with the element's path). The encoding is the XML declaration's, else the
/// `contentType` header's charset, else UTF-8; text not valid in it, and characters XML 1.0
/// forbids (raw or as references), are refused.
ParsedEnvelope parseEnvelope(std::string_view text, std::string_view contentType = {});

/// Throws `SoapFault` when the body holds a SOAP Fault.
void throwIfFault(pugi::xml_node body);

} // namespace erp::soap
