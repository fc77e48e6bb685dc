/*
 * The progress calls have empty bodies, so they change nothing.
 */
#include "editor/hexedit.h"

void HexEdit::OpenProgress(const char*) {}
void HexEdit::OpenProgressNoAbort(const char*) {}
void HexEdit::UpdateProgress(uint32_t) {}
void HexEdit::CloseProgress() {}
