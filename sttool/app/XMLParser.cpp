#include "sttool/app/XMLParser.h"

#include <cstdio>

bool XMLParser::Parse(const void* data, size_t size) {
    // The default parse drops comments: a user's notes would vanish at the first save.
    if (mDocument.load_buffer(data, size, pugi::parse_default | pugi::parse_comments)) return true;
    // Not a part of a broken file: the caller starts a fresh document.
    mDocument.reset();
    return false;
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
