#pragma once

#include <cstdint>
#include <cstdio>

#include "console/console.h"
#include "platform/files.h"
#include "util/linklist.h"

class Dialog;

// File offsets and sizes; the editor works with 32-bit files.
using file_offset = uint32_t;

// One pending change to a byte of the file, found in the change list by its offset.
#pragma pack(push, 1)
struct ChangeRecord {
    file_offset offset;
    uint8_t old_byte;
    uint8_t new_byte;
};
#pragma pack(pop)
static_assert(sizeof(ChangeRecord) == 6, "records are compared as bytes");

constexpr uint32_t chunk_size = 65000;

// The editor's whole state for one file.
class HexEdit {
  public:
    HexEdit();
    ~HexEdit();
    HexEdit(const HexEdit&) = delete;
    HexEdit& operator=(const HexEdit&) = delete;

    // Program entry and command line (run.cpp)
    void Run(int argc, char** argv);
    int ParseArgs(int argc, char** argv, file_offset* start_offset, int* search_at_start);
    void PrintBanner();

    // Page display (display.cpp)
    int Start();
    void RestoreConsole();
    void LoadPage();
    void ColourPage();
    void DrawPage();
    void DrawByte(int32_t position, uint8_t value, uint8_t attr_index);
    void DrawCursor();
    void EraseCursor();
    void DrawStatus();
    file_offset CursorOffset() const;
    static uint32_t Percent(uint32_t a, uint32_t b);

    // Cursor movement (movement.cpp)
    int MoveRight();
    int MoveLeft();
    void MoveUp();
    void MoveDown();
    void RowStart();
    void RowEnd();
    void PageUp();
    void PageDown();
    void PageTop();
    void PageEnd();
    void FileTop();
    void FileEnd();
    void TogglePane();

    // Byte editing (editing.cpp)
    void TypeKey(uint16_t key_code);
    void RecordChange(file_offset offset, uint8_t shown, uint8_t new_byte);
    void UndoChange(file_offset offset);
    void Backspace();
    void ReadOnlyAlert();

    // Command dispatch and exit (dispatch.cpp)
    int Dispatch(uint16_t* key_code);
    int ConfirmExit();
    void* Alloc(int32_t size);
    [[noreturn]] void Abort(Dialog* dialog, const char* text);

    // Locations (location.cpp)
    void Goto();
    int ParseLocation(char* text, file_offset* offset);
    void GotoOffset(file_offset offset);

    // Work files, chunked copies and the progress box (workfile.cpp, progress.cpp)
    const char* MakeWorkFile();
    void ApplyChanges(uint8_t* buffer, file_offset offset, uint32_t count);
    void OpenProgress(const char* title);
    void OpenProgressNoAbort(const char* title);
    void UpdateProgress(uint32_t percent);
    void CloseProgress();
    void SwitchToWorkFile(const char* name, const char* title);

    // Opening and saving (open.cpp, save.cpp)
    int OpenFile();
    int Save();
    int ConfirmSave();

    // Blocks and inserting (block.cpp, insert.cpp)
    char* AskFileName(const char* title);
    void BlockCopy();
    void BlockCut();
    void BlockPaste();
    void InsertPrompt();
    int InsertBytes(file_offset offset, uint32_t count);

    // Tools (search.cpp, print.cpp, ascii_chart.cpp, help.cpp)
    void Search(int repeat);
    int EditSearchString(int32_t top_row, int32_t left_column);
    int FindString(file_offset* offset, FILE* stream);
    void Print();
    int PrintRange(const char* destination, file_offset from, file_offset to);
    int PrintLine(FILE* stream, file_offset offset, const uint8_t* bytes, int count);
    void PrintCanceled();
    void AsciiChart();
    int AsciiChartList(int32_t row, int32_t column, int32_t visible_rows);
    void AsciiChartDraw(int32_t first, int32_t selection, int32_t row, int32_t column,
                        int32_t visible_rows);
    int Help();
    void About();

    // Colours (attributes.cpp)
    void ConfigureAttributes();
    int StoreConfig();

    // The editor's state for the run.
    uint8_t* attrs;
    int32_t marking = 0;
    file_offset block_start = 0;
    file_offset block_end = 0;
    uint8_t* page = nullptr;
    int32_t bytes_per_row = 0;
    int32_t page_rows = 0;
    int32_t page_count = 0;
    uint32_t page_size = 0;
    LinkList changes;
    int32_t config_changed = 0;
    LinkList info_lines;
    int32_t cursor_row = 0;
    int32_t cursor_col = 0;
    int32_t entry_mode = 0;
    Cell* screen = nullptr;
    int32_t screen_cols = 0;
    int32_t screen_rows = 0;
    char* config_path = nullptr;
    file_offset file_size = 0;
    file_offset top = 0;
    Cell* saved_screen = nullptr;
    int32_t saved_cursor_row = 0;
    int32_t saved_cursor_col = 0;
    uint16_t saved_cols = 0;
    uint16_t saved_rows = 0;
    uint8_t search_text[37] = {};
    int32_t ignore_case = 0;
    uint8_t search_len = 0;
    Dialog* progress = nullptr;
    char work_name[256] = {};
    FILE* file = nullptr;
    int32_t read_only = 0;
    char* file_name = nullptr;

    // Set once Start has taken the console over, so Abort knows to give it back.
    bool console_taken = false;
    // The user's file as it was opened or last saved: a save first checks that the name
    // still names it, at that size.
    platform::FileId disk_file;
    // Why the last file operation failed (an errno value); 0 when it was not a failure.
    int last_error = 0;

  private:
    bool HasUnsavedWork() const { return changes.Count() != 0 || work_name[0] != 0; }
    // Position the stream at the page top and read the page again.
    void ReloadPage();
    uint8_t Attr(int index) const { return attrs[index]; }
    Cell& ScreenCell(int row, int col) { return screen[row * screen_cols + col]; }

    // File operations (workfile.cpp, save.cpp, block.cpp, insert.cpp)
    // Creates a new work file and writes its name (sizeof work_name bytes) into name.
    FILE* OpenNewWorkFile(char* name);
    int FinishWorkFile(FILE* work);
    void AbandonWorkFile(const char* name, int result, const char* title,
                         const char* canceled_line);
    void Tell(const char* title, const char* line, const char* name = nullptr);
    // Deletes a work file that a copy did not finish.
    void DropNewWorkFile(const char* name);
    // What the user is told when the program ends with the work file kept.
    const char* WorkFileNote() const;
    // Keeps that note ready for a signal that ends the program.
    void NoteWorkFile();
    bool FileIsAsLeft() const;
    // Undoes a new file that could not be filled; returns OpenFile's 0 with errno set.
    int FailedCreation(int error, int reason);
    int SaveWorkFile();
    int SaveInPlace();
    int WriteChanges(const char* name);
    void KeepCursorInFile();
    int CopyBlockTo(FILE* clip);
    bool IsEditedFile(const char* name) const;
    char clip_name[41] = "Nibla32.clp";
    // While a new file is being filled: a failed save leaves nothing worth keeping.
    bool creating = false;
};

// Installed for SIGINT: Ctrl+C becomes the block-copy key code.
extern "C" void on_ctrl_c(int signal_number);
