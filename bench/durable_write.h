#pragma once
// The floor of a durable save: libxml2 writing a tree to a temporary file
// beside `path`, which is synced and renamed over `path`.

#include <string>

#include <libxml/tree.h>

namespace quill::bench {

void writeDurably(xmlDocPtr doc, const std::string& path);

}  // namespace quill::bench
