/*
 * Wraps pugixml handles with lookups by name that ignore ASCII case. GetAttrText and SetAttrValue
 * share FindAttribute, so a value is stored in the same attribute it is read from. A failed lookup
 * gives a null handle, on which further lookups find nothing, so calls can be chained without
 * checks.
 */
#include "sttool/app/XMLNode.h"

#include <cinttypes>
#include <cstdio>

bool XMLNameEquals(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    for (; *a != 0 && *b != 0; ++a, ++b)
        if (fold(static_cast<unsigned char>(*a)) != fold(static_cast<unsigned char>(*b))) return false;
    // Both names must end together: "Level" and "Level0" match for five characters, then differ
    // here.
    return *a == *b;
}

XMLNode XMLNode::FindChildElement(const char* name) const {
    for (pugi::xml_node child : mNode.children())
        if (child.type() == pugi::node_element && XMLNameEquals(child.name(), name)) return XMLNode(child);
    return XMLNode();
}

pugi::xml_attribute XMLNode::FindAttribute(const char* name) const {
    for (pugi::xml_attribute attribute : mNode.attributes())
        if (XMLNameEquals(attribute.name(), name)) return attribute;
    return pugi::xml_attribute();
}

const char* XMLNode::GetAttrText(const char* name) const {
    pugi::xml_attribute attribute = FindAttribute(name);
    return attribute ? attribute.value() : nullptr;
}

int XMLNode::SetAttrValue(const XMLNode& node, const char* name, int64_t value) {
    if (node.IsNull() || name == nullptr) return 1;
    // The longest value, -9223372036854775808, needs 20 characters and the terminator.
    char text[32];
    std::snprintf(text, sizeof(text), "%" PRId64, value);
    pugi::xml_attribute attribute = node.FindAttribute(name);
    // pugixml appends attributes to element and declaration nodes only.
    if (!attribute) attribute = pugi::xml_node(node.mNode).append_attribute(name);
    if (attribute) attribute.set_value(text);
    return 1;
}
