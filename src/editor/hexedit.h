#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "console/console.h"
#include "editor/bookmarks/bookmarks.h"
#include "editor/commands/command_table.h"
#include "editor/compare/compared_file.h"
#include "editor/compare/compared_page.h"
#include "editor/document/document.h"
#include "editor/search/hit_list.h"
#include "editor/search/number_query.h"
#include "editor/view/encoding.h"
#include "editor/view/page_view.h"
#include "util/linklist.h"

class Dialog;
enum class FieldsAnswer : uint16_t;

// How a printout ended.
enum class PrintResult : int32_t {
    printed = 0,
    not_opened = -1,
    write_failed = -4,
    // What could be read was printed; the rest of the range is missing.
    read_failed = -5,
    canceled = 27,
};

// The exit status of a run that did not get to edit: a bad command line, a file that
// could not be opened or used, no terminal.
constexpr int exit_failure = 1;

// The editor's whole state for one file.
class HexEdit final : public DocumentHost, public DocumentWatcher {
  public:
    HexEdit();
    ~HexEdit();
    HexEdit(const HexEdit&) = delete;
    HexEdit& operator=(const HexEdit&) = delete;

    // Program entry and command line (run.cpp)
    // Leaves the program's exit status in exit_status: 0 after an edit, exit_failure
    // when the command line, the terminal or the file could not be used.
    void Run(int argc, char** argv);
    // One turn of the main loop: the page follows the window and is drawn from the view
    // and the file, then one key is waited for and dispatched. Dispatch's result; go_on
    // also when the wait ended without a key.
    DispatchResult Turn();
    // The main loop's wait: true with the next key, false when the wait ended without one.
    bool NextKey(Key* key);
    int ParseArgs(int argc, char** argv, file_offset* start_offset, int* search_at_start);
    void PrintBanner();

    // Page display (view/display.cpp)
    int Start();
    void RestoreConsole();
    // After the window changed size: the page is laid out again as Start would, the
    // cursor's byte kept under the cursor (view/window.cpp). True when the window had changed.
    bool FollowWindow();
    // Reads the page's bytes at the page top, pending changes laid over them.
    void LoadPage();
    // The page, the cursor and the status row drawn into the console from the view and the
    // file; presented at the next wait for input.
    void Render();
    // Before a box: the page drawn without the cursor, then dimmed under the box.
    void DimPage();
    // After it: the page as it was, then drawn again from the state.
    void UndimPage();
    file_offset CursorOffset() const;
    static uint32_t Percent(file_offset a, file_offset b);

    // Cursor movement (view/movement.cpp)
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
    // A mouse key on the page: the wheel scrolls, a click moves the cursor into its pane,
    // a drag marks a block (view/mouse.cpp).
    void Mouse(const Key& key);
    // Alt+V and Alt+E: the next page layout, the next character pane encoding.
    void NextLayout();
    void NextEncoding();

    // Byte editing (edit/byte_entry.cpp)
    void TypeKey(Key key);
    void RecordChange(file_offset offset, uint8_t shown, uint8_t new_byte);
    void UndoChange(file_offset offset);
    void Backspace();
    void ReadOnlyAlert();

    // Command dispatch and exit (commands/)
    DispatchResult Dispatch(Key* key);
    int ConfirmExit();
    void* Alloc(int32_t size) override;
    [[noreturn]] void Abort(Dialog* dialog, const char* text) override;

    // Locations (boxes/goto_location.cpp)
    void Goto();
    int ParseLocation(char* text, file_offset* offset);
    void GotoOffset(file_offset offset);

    // The file, its changes, opening and saving (document/).
    Document& Doc() { return doc; }
    const Document& Doc() const { return doc; }
    // The progress box (boxes/progress.cpp)
    void OpenProgress(const char* title) override;
    void OpenProgressNoAbort(const char* title) override;
    bool ProgressShown() const override { return progress != nullptr; }
    void UpdateProgress(uint32_t percent) override;
    void CloseProgress() override;
    void Tell(const char* title, const char* line, const char* name = nullptr) override;

    // Opening and saving (run.cpp, files/confirm_save.cpp)
    // As the document opens it; refused is already told (no terminal).
    OpenResult OpenFile();
    int ConfirmSave();

    // Blocks and inserting (files/)
    // The name box of the file commands, over name (41 bytes; the clipboard file's name by
    // default); the name on Enter, else null.
    char* AskFileName(const char* title, char* name = nullptr);
    void BlockCopy();
    void BlockCut();
    void BlockPaste();
    void InsertPrompt();
    bool InsertBytes(file_offset offset, file_offset count);
    // Alt+D and Alt+T (files/delete.cpp, files/insert_typed.cpp).
    void DeleteBytes();
    void InsertTyped();

    // Tools (search/, files/print.cpp, boxes/)
    // backward: towards the start of the file, from the byte before the cursor.
    void Search(int repeat, bool backward = false);
    // box: the shown box, which places the rows a small window shows of it.
    FieldsAnswer EditSearchString(int32_t top_row, int32_t left_column,
                                  const Dialog* box = nullptr);
    int FindString(file_offset* offset, FILE* stream);
    // Every hit of the search string in the file: listed in a box, coloured on the page until
    // Esc or the next edit (search/find_all.cpp).
    void FindAll();
    // Its two halves: every hit of the string from the file's start into the list (kept while
    // the string and the bytes are the same), and the list box, where Enter goes to the
    // chosen hit.
    void ScanAll();
    void HitsBox();
    const HitList& Hits() const { return hits; }
    bool HitsShown() const { return hits_shown; }
    void ClearHits();
    // Alt+N: a number of a type, found forwards; F4 and Shift+F4 repeat it
    // (search/find_number.cpp).
    void FindNumber();
    void SearchNumber(bool backward);
    bool NumberSearched() const { return number_active; }
    // As FindString, for the nearest match that starts before the offset
    // (search/find_backward.cpp).
    int FindStringBackward(file_offset* offset, FILE* stream);
    // Both searches, between blocks: the progress box, once the search has run past a second.
    void SearchProgress(time_t started, bool* boxed, uint32_t percent);
    // Both searches' end: the block freed, the box gone, a file that shrank under the search
    // measured again; returns result.
    int EndSearch(uint8_t* block, bool boxed, bool shrank, FILE* stream, int result);
    void Print();
    PrintResult PrintRange(const char* destination, file_offset from, file_offset to);
    int PrintLine(FILE* stream, file_offset offset, const uint8_t* bytes, int count);
    void PrintCanceled();
    void AsciiChart();
    int AsciiChartList(int32_t row, int32_t column, int32_t visible_rows);
    void AsciiChartDraw(int32_t first, int32_t selection, int32_t row, int32_t column,
                        int32_t visible_rows);
    DispatchResult Help();
    // The help box, or its second page of the keys beyond the first page's commands.
    DispatchResult ShowHelp(bool second_page);
    void About();

    // The block as text on the system clipboard, its checksums, a fill (tools/)
    void CopyAsText();
    void Checksums();
    void FillBlock();
    // True when the key belongs to a bracketed paste, which is then taken whole.
    bool TakePaste(const Key& key);

    // Undo and redo of byte changes (edit/undo_redo.cpp)
    void Undo();
    void Redo();
    // The bytes at the cursor read as numbers (boxes/inspector.cpp)
    void Inspector();
    // The box once: false when it closes, true when Enter asks to edit the chosen row.
    bool InspectorBox(const uint8_t* bytes, int have, int* selected, bool* big_column);
    void InspectorEdit(const char* label, const char* type, int count, bool big);
    // Replacing bytes by bytes of the same length (search/replace.cpp, search/replace_box.cpp)
    void Replace();
    FieldsAnswer EditReplaceStrings(int32_t top_row, int32_t left_column,
                                    const Dialog* box = nullptr);

    // Bookmarks that last from run to run (bookmarks/)
    void BookmarkHere();
    void ListBookmarks();
    const Bookmarks& Marks() const { return bookmarks; }
    void LengthChanged(file_offset at, file_offset removed, file_offset added) override;
    void Saved() override;
    void Discarded() override;

    // A second file compared with the edited one (compare/)
    // Alt+O: asks for a file to compare with, or ends the comparison.
    void CompareCommand();
    // Opens name as the compared file and splits the page; false when it is refused, which
    // is told in a box.
    bool StartComparison(const char* name);
    void EndComparison();
    // -c, before the file is opened: the named file is opened to be compared once the
    // page is up; false when it is refused, which is told as a file that cannot be edited is.
    bool CompareAtStart();
    // F6 and Shift+F6: the cursor to the next or the previous byte that differs.
    void NextDifference(bool backward);
    // The compared file; null while none is.
    ComparedFile* Compared() const { return compared.get(); }

    // Colours (boxes/attributes.cpp)
    void ConfigureAttributes();
    int StoreConfig();
    // Whether an F5 left the colours changed during the run.
    bool ColoursChanged() const { return config_changed != 0; }
    // Where the colours are stored: set from the command line, or to a copy of path.
    const char* ConfigPath() const { return config_path; }
    void SetConfigPath(const char* path);
    // The layout and the encoding, as the settings file keeps them (view/view_settings.cpp).
    void ReadViewSettings();
    int StoreViewSettings();
    bool ViewSettingsChanged() const { return settings_changed; }
    // The file name as the status bar and the boxes show it (glyph_text).
    std::string ShownName() const;
    // The lines of the About box and of a printout's header.
    std::vector<std::string> InfoLines();

    // The search string and its case rule, as the search box, -s and -i leave them
    // (search/search.cpp).
    std::span<const uint8_t> SearchBytes() const { return {search_text, search_len}; }
    // Keeps the first 36 bytes.
    void SetSearchBytes(std::span<const uint8_t> bytes);
    // The digits of each byte that `?` leaves open (0xF0, 0x0F, 0xFF), none for a string set
    // above; bytes and open digits of one length.
    std::span<const uint8_t> SearchOpen() const { return {search_open, search_len}; }
    void SetSearchMask(std::span<const uint8_t> bytes, std::span<const uint8_t> open);
    bool SearchMasked() const;
    bool IgnoresCase() const { return ignore_case != 0; }
    void SetIgnoreCase(bool ignore) { ignore_case = ignore ? 1 : 0; }

    // The editor's state for the run.
    // What the page shows: geometry, page top, cursor, pane, block, the page's bytes.
    PageView view;
    Cell* saved_screen = nullptr;
    int32_t saved_cursor_row = 0;
    int32_t saved_cursor_col = 0;
    uint16_t saved_cols = 0;
    uint16_t saved_rows = 0;
    Dialog* progress = nullptr;

    // The clock of the boxes that show once a search or a replace has run past a second.
    std::time_t (*clock)() = [] { return std::time(nullptr); };
    // The clock a long copy looks for keys by, every few hundredths of a second.
    uint64_t (*milliseconds)() = [] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    };
    uint64_t Milliseconds() override { return milliseconds(); }

    // The search maps the file in windows of this many bytes; 0 reads it in blocks instead.
    uint64_t search_window = uint64_t{64} << 20;

    // The page's layout (Alt+V) and the character pane's encoding (Alt+E).
    Layout layout = Layout::plain;
    Encoding encoding = Encoding::cp437;
    // -m: the terminal keeps the mouse for its own selection.
    bool mouse_off = false;

    // Set once Start has taken the console over, so Abort knows to give it back.
    bool console_taken = false;
    // The program's exit status after Run; 1 when the terminal cannot be edited on.
    int exit_status = 0;

  private:
    friend struct CommandHandlers;
    // The colours, the search terms and the info lines: through the operations above.
    uint8_t* attrs;
    int32_t config_changed = 0;
    char* config_path = nullptr;
    LinkList info_lines;
    uint8_t search_text[37] = {};
    int32_t ignore_case = 0;
    uint8_t search_len = 0;
    uint8_t search_open[37] = {};
    // The replacement for the search string's bytes, kept for the run as the string is.
    uint8_t replace_text[37] = {};
    uint8_t replace_len = 0;
    // An Alt+V or Alt+E during the run: the settings file is written at the end.
    bool settings_changed = false;
    // The settings file's "mouse=off", kept when the file is written again.
    bool mouse_setting_off = false;
    // Where a drag started, while the left button is held on the page.
    bool dragging = false;
    file_offset drag_start = 0;
    // The file, its changes, opening and saving.
    Document doc{*this};

    // The matcher's mask of the search string: the bits that must match.
    void SearchMask(uint8_t* mask) const;
    // A masked string without one fixed byte is told and refused.
    bool RefuseOpenString();
    bool NextHit(file_offset from, file_offset* hit);
    // The search box alone: its answer, the string as it left it.
    FieldsAnswer AskSearchString();
    void TellNotFound();
    int ScanString(file_offset* offset, FILE* stream, HitList* hits);
    // The visible hits in their colour, over the page Render drew.
    void MarkHits();
    // What an edit changes: while it stays, the hits are the file's.
    std::vector<uint64_t> EditMark() const;
    HitList hits;
    bool hits_shown = false;
    bool hits_stopped = false;
    std::vector<uint64_t> hits_mark;
    // The string and case rule the hits are of.
    std::vector<uint8_t> hits_string;
    // Whether a match of the string there is the number (its value, its alignment).
    bool NumberAt(file_offset at);
    NumberQuery number;
    // Set while the search string is the number's: F4 looks for the number.
    bool number_active = false;
    bool number_aligned = false;
    char number_text[31] = {};
    uint8_t Replacement(size_t k, uint8_t shown) const;
    void ReplaceAt(file_offset offset);
    void ReplaceAll(file_offset offset);
    uint16_t AskReplace();
    // Applies a step taken from the history, backwards for undo.
    void ReplayStep(const std::vector<UndoHistory::Edit>& step, bool undo);
    void ReplayLength(bool undo);
    // The byte shown at offset: its pending change, the page, or else the fallback given.
    uint8_t ShownByte(file_offset offset, uint8_t fallback);
    bool HasUnsavedWork() const { return doc.HasUnsavedWork(); }
    // Gives the terminal back and says there is none to edit on; returns -1.
    int NoTerminal();
    // Position the stream at the page top and read the page again.
    void ReloadPage();
    // The view shaped for a grid of cols x rows of which the window shows shown_cols x
    // shown_rows, with a page buffer of its size.
    void ShapePage(int cols, int rows, int shown_cols, int shown_rows);
    // The page shaped again so, the cursor's byte kept on its row where it can be; the
    // page is read anew.
    void Reshape(int cols, int rows, int shown_cols, int shown_rows);
    // The page's rows from its bytes, the pending changes, the block and (with_cursor) the
    // cursor's highlight.
    void DrawPageCells(bool with_cursor);
    // The status row: the offset fields and flags, the file name after them, "F1=Help".
    void DrawStatusRow();
    // The console fitted to a grid of cols x rows, the window showing shown_cols x
    // shown_rows of it, and the page reshaped.
    void LayOut(int cols, int rows, int shown_cols, int shown_rows);
    // Columns of the dump's offset.
    int DumpWidth() const {
        return doc.Size() <= UINT32_MAX ? 8 : std::max(8, digit_count(doc.Size(), 16));
    }
    uint8_t Attr(int index) const { return attrs[index]; }

    // After the file was found shorter than the editor knew: its size, page and cursor.
    void MeasureFileAgain();
    char clip_name[41] = "Nibla32.clp";
    // A bracketed paste's keys, typed when its end marker arrives (tools/paste.cpp).
    bool pasting = false;
    std::vector<uint16_t> pasted;
    void TypePasted();
    // The fill box's pattern, kept for the run (tools/).
    char fill_text[41] = {};
    void PutOnClipboard(const std::string& text);
    void FillInPlace(file_offset start, uint64_t length, const std::vector<uint8_t>& pattern);

    // Read at the start; stored when they change and after a save.
    // told: a file changed since they were stored is told of.
    void LoadBookmarks(bool told = true);
    void StoreBookmarks();
    Bookmarks bookmarks;
    std::unique_ptr<ComparedFile> compared;
    // While a comparison is open: the split of the page and the lower half's bytes
    // (compare/compared_page.cpp).
    ComparedPage compared_page;
    // -c: the file to compare with once the page is up; "" opens the box for its name.
    const char* compare_at_start = nullptr;
    // The compared bytes for the page top, read with the page.
    void LoadCompared();
    // The edited file's byte, as shown, at index pos from the page top, where it has one.
    bool EditedAt(size_t pos, uint8_t* byte) const;
    // Whether the two files differ at index pos from the page top.
    bool DiffersAt(size_t pos) const;
    // The name row and the lower half, under the upper half that DrawPageCells drew.
    void DrawComparedHalf();
    std::string bookmark_store;
    bool bookmarks_on_disk = false;
    bool bookmark_store_told = false;
};

// The attribute a bookmarked byte is drawn in, from the one it would have.
uint8_t bookmark_attr(uint8_t attr);

// The byte's two hex digits into the first two cells' characters (view/display.cpp).
void put_hex(Cell* cells, uint8_t value);

// Called for Ctrl+C (on the thread the system chooses): it becomes the block-copy key code.
void on_ctrl_c();
