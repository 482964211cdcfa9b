#include "workspace/MenuRules.h"

TMenuState ComputeMenuState(int editorWindows, bool readEnabled) {
    const bool any = editorWindows > 0;
    TMenuState s{};
    s.Save = s.SaveAs = s.Copy = s.Paste = s.ChgParam = s.OpParam = any;
    s.Cascade = s.Tile = s.Minimize = any;
    s.ToolSave = s.ToolEdit = any;
    s.Read = readEnabled;
    s.Write = readEnabled && any;
    // Printing without an editor window still reaches the alarm page; the
    // dialog says when there is no set to print.
    s.Print = true;
    return s;
}
