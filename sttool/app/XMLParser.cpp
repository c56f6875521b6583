#include "sttool/app/XMLParser.h"

#include <cstdio>

bool XMLParser::Parse(const void* data, size_t size) {
    // The default parse drops comments: a user's notes would vanish at the first save.
    if (mDocument.load_buffer(data, size, pugi::parse_default | pugi::parse_comments)) return true;
    // Not a part of a broken file: the caller starts a fresh document.
    mDocument.reset();
    return false;
}

bool XMLParser::IsDeeperThan(int depth) const {
    // The library walks the tree in a loop, so a deep document cannot exhaust the stack here.
    struct Walker : pugi::xml_tree_walker {
        explicit Walker(int limit) : limit(limit) {}
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element && xml_tree_walker::depth() >= limit) deeper = true;
            return !deeper;
        }
        int limit;
        bool deeper = false;
    } walker(depth);
    pugi::xml_node root = mDocument.root();
    root.traverse(walker);
    return walker.deeper;
}

XMLNode XMLParser::AppendElement(const char* name) { return XMLNode(mDocument.append_child(name)); }

bool XMLParser::SaveFile(const char* path) const {
    // As the library's save_file does, but close-on-exec.
    FILE* file = std::fopen(path, "wbe");
    if (file == nullptr) return false;
    pugi::xml_writer_file writer(file);
    mDocument.save(writer);
    const bool written = std::ferror(file) == 0;
    return std::fclose(file) == 0 && written;
}
