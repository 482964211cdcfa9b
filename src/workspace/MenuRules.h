#pragma once
// Which commands of the main window are enabled, from the number of editor
// windows and whether reading from an inverter is possible.
struct TMenuState {
    bool Save, SaveAs, Copy, Paste, ChgParam, OpParam, Cascade, Tile, Minimize;
    bool Read;   // menu item and tool button: as reading is possible
    bool Write;  // menu item and tool button
    bool ToolSave, ToolEdit;
    bool Print;  // menu item and tool button
};

TMenuState ComputeMenuState(int editorWindows, bool readEnabled);
