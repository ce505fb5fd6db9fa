#include "platform/xml_reader.h"

#include <expat.h>

#include <climits>
#include <memory>

namespace sorvane {

namespace {

struct ExpatState {
    XmlHandler* handler = nullptr;
    XML_Parser parser = nullptr;
    std::string refused;
};

void stopExpat(ExpatState& s, const char* why) {
    if (s.refused.empty()) s.refused = why;
    XML_StopParser(s.parser, XML_FALSE);
}

void XMLCALL expatStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto& s = *static_cast<ExpatState*>(data);
    XmlAttributes a;
    for (const XML_Char** p = atts; p && *p; p += 2) a.items.emplace_back(p[0], p[1]);
    s.handler->start(name, a);
}

void XMLCALL expatEnd(void* data, const XML_Char* name) { static_cast<ExpatState*>(data)->handler->end(name); }

void XMLCALL expatText(void* data, const XML_Char* text, int length) {
    if (length > 0) static_cast<ExpatState*>(data)->handler->text(std::string_view(text, size_t(length)));
}

void XMLCALL expatDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int hasInternalSubset) {
    if (hasInternalSubset) stopExpat(*static_cast<ExpatState*>(data), "document type declarations are not read");
}

void XMLCALL expatEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    stopExpat(*static_cast<ExpatState*>(data), "entity declarations are not read");
}

int XMLCALL expatExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
    return XML_STATUS_ERROR;  // never fetched
}

}  // namespace

Status<XmlError> XmlReader::parse(std::string_view bytes, XmlHandler& handler) {
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, decltype(&XML_ParserFree)> parser(XML_ParserCreate(nullptr),
                                                                                         &XML_ParserFree);
    if (!parser) return fail(XmlError{"out of memory", 0});
    ExpatState s;
    s.handler = &handler;
    s.parser = parser.get();
    XML_SetUserData(parser.get(), &s);
    XML_SetElementHandler(parser.get(), expatStart, expatEnd);
    XML_SetCharacterDataHandler(parser.get(), expatText);
    XML_SetStartDoctypeDeclHandler(parser.get(), expatDoctype);
    XML_SetEntityDeclHandler(parser.get(), expatEntity);
    XML_SetExternalEntityRefHandler(parser.get(), expatExternalEntity);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    // Fed in pieces: expat takes an int length.
    constexpr size_t piece = size_t(1) << 24;
    size_t at = 0;
    do {
        const size_t n = std::min(piece, bytes.size() - at);
        const bool last = at + n == bytes.size();
        if (XML_Parse(parser.get(), bytes.data() + at, int(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            XmlError e;
            e.line = int64_t(XML_GetCurrentLineNumber(parser.get()));
            e.message = !s.refused.empty() ? s.refused : XML_ErrorString(XML_GetErrorCode(parser.get()));
            return fail(std::move(e));
        }
        at += n;
    } while (at < bytes.size());
    return Ok{};
}

}  // namespace sorvane
