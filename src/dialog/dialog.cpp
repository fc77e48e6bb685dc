#include "dialog/dialog.h"

Dialog::~Dialog() {}
int Dialog::Reset() {
    return 0;
}
int Dialog::SetTitle(const char*) {
    return 0;
}
int Dialog::AddLine(const char*) {
    return 0;
}
int Dialog::AddPaddedLine(const uint8_t*, uint16_t) {
    return 0;
}
int Dialog::AddButton(uint16_t, const char*, const char*) {
    return 0;
}
int Dialog::AddButtonAt(uint16_t, const char*, const char*, int32_t, int32_t) {
    return 0;
}
int Dialog::AddKeyAlias(uint16_t, uint16_t) {
    return 0;
}
void Dialog::Measure() {}
void Dialog::SetSize(uint16_t, uint16_t) {}
void Dialog::SetField(int32_t, int32_t, uint8_t, char*, const uint16_t*) {}
int Dialog::Show() {
    return 0;
}
void Dialog::Hide() {}
int Dialog::GetFrame(int32_t*, int32_t*, uint16_t*, uint16_t*) const {
    return -1;
}
int Dialog::Run(uint16_t*) {
    return 0;
}
void Dialog::FieldKey(uint16_t) {}
