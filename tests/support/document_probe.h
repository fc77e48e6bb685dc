#pragma once

#include <cstdio>

#include "editor/document/document.h"

// Reaches into a document for the states no user action makes: a stream swapped for a
// broken one, a size the file does not have, a file opened read-only by force.
struct DocumentProbe {
    static void SetStream(Document& doc, FILE* stream) { doc.file = stream; }
    static void SetSize(Document& doc, file_offset size) { doc.size = size; }
    static void SetReadOnly(Document& doc, bool read_only) { doc.read_only = read_only; }
};
