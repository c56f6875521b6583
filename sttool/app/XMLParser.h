#pragma once
// The settings document: one pugixml document, parsed with its comments so that a save keeps
// what the user wrote, and written back with the library's default output.
#include <pugixml.hpp>

#include <cstddef>

#include "sttool/app/XMLNode.h"

class XMLParser {
public:
    XMLParser() = default;
    virtual ~XMLParser() = default;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Replaces the document by the parsed bytes (encoding detected); false when they do not parse.
    bool Parse(const void* data, size_t size);
    // The document node, whose children are the top-level nodes.
    XMLNode GetDocument() const { return XMLNode(mDocument); }
    // An empty document.
    void Reset() { mDocument.reset(); }
    // True when elements nest more than depth levels (a top-level element is at level 1);
    // counted without recursion, and no further than needed.
    bool IsDeeperThan(int depth) const;
    // Appends a new top-level element.
    XMLNode AppendElement(const char* name);
    // Writes the whole document ("wb"); false when the file cannot be written.
    bool SaveFile(const char* path) const;

private:
    pugi::xml_document mDocument;
};
