#pragma once
// One node of the settings document. Element and attribute names are found without regard to
// ASCII case (the first match in document order), as the settings file was always read.
#include <pugixml.hpp>

#include <cstdint>

class XMLNode {
public:
    XMLNode() = default;
    explicit XMLNode(pugi::xml_node node) : mNode(node) {}
    virtual ~XMLNode() = default;

    bool IsNull() const { return !mNode; }
    pugi::xml_node GetNode() const { return mNode; }

    // The first child element of that name, else a null node.
    XMLNode FindChildElement(const char* name) const;
    // The attribute's text, null when there is no such attribute (an empty one gives "").
    const char* GetAttrText(const char* name) const;
    // Stores the value as decimal text in the attribute of that name, appending it (spelled as
    // given) when missing. A null node or a node that takes no attributes is ignored; always 1.
    static int SetAttrValue(const XMLNode& node, const char* name, int64_t value);

private:
    pugi::xml_attribute FindAttribute(const char* name) const;

    pugi::xml_node mNode;
};

// ASCII case-insensitive equality of two names.
bool XMLNameEquals(const char* a, const char* b);
