/*
 * Gives the chart's methods empty bodies; the list method answers 0.
 */
#include "editor/hexedit.h"

void HexEdit::AsciiChart() {}
int HexEdit::AsciiChartList(int32_t, int32_t, int32_t) {
    return 0;
}
void HexEdit::AsciiChartDraw(int32_t, int32_t, int32_t, int32_t, int32_t) {}
