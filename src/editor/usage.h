#pragma once

// Texts about the program itself, written to standard output before any terminal work.

// The program's own name as the usage line shows it: after the last path separator, cut
// at the first '.'. Points into program (or at a fixed name when there is none).
const char* program_name(const char* program, int* length);
// "usage: NAME <filename> ...", one line.
void print_usage_line(const char* program);
// The usage line, the switches, the keys in short and where the files go.
void print_help(const char* program);
// "nibla32 VERSION".
void print_version();
