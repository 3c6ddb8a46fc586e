#pragma once
// The main window: one command-link button that starts a run, and the log
// below it.

#include <windows.h>

#include "uAnnouncement.h"
#include "uBrowseForFolderDialog.h"
#include "uClickFlow.h"
#include "uDropTarget.h"
#include "uFileOpenDialog.h"
#include "uImageList.h"
#include "uOpenDialog.h"
#include "uWinHandles.h"

class TfrmMain : private TClickFlow {
public:
    // Creates the window, hidden, centred on the screen's work area.
    explicit TfrmMain(HINSTANCE Instance);
    ~TfrmMain() override;
    TfrmMain(const TfrmMain&) = delete;
    TfrmMain& operator=(const TfrmMain&) = delete;

    void Show(int CmdShow);

    HWND Handle = nullptr;
    // The components, in tab order.
    HWND memoLog = nullptr;
    HWND btnChooseSource = nullptr;
    // Out of sight, no tab stop: how the last run ended, as screen readers
    // say it.
    HWND lblLastLine = nullptr;
    TImageList ImageListLarge{32, 32};
    TOpenDialog OpenDialogFile;
    TFileOpenDialog FileOpenDialogFolder;
    TBrowseForFolderDialog dlgBrowseForFolder;

    void btnChooseSourceClick();

    // What takes files dropped on the window.
    IDropTarget* DropTarget() const { return FDropTarget.Get(); }

    // The window's DPI as last applied.
    UINT CurrentDpi() const { return FDpi; }
    HFONT Font() const { return FFont.Get(); }

private:
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) noexcept;
    LRESULT HandleMessage(UINT Message, WPARAM WParam, LPARAM LParam);

    void CreateControls();
    // Font, images and icons for Dpi, then the layout.
    void ApplyDpi(UINT Dpi);
    void Layout();
    // The window's size at its DPI, in the middle of the screen.
    void SizeAndCentre();
    int Scaled(int Value) const;

protected:
    // Appends Text as a new last line of the log.
    void Log(const String& Text) override;

private:
    void AppendToLog(const String& Text);
    // Writes the lines held back during a run into the log.
    void FlushLog() noexcept;
    void RunExtraction() override;
    bool ExecuteOpenDialogFile(String& Path) override;
    bool ExecuteFileOpenDialogFolder(String& Path) override;
    bool ExecuteBrowseForFolder(String& Path) override;
    void ShowError(const String& Text) override;

    HINSTANCE FInstance;
    UINT FDpi = USER_DEFAULT_SCREEN_DPI;
    TFontHandle FFont;
    TImageListHandle FButtonImages;
    TIconHandle FBigIcon;
    TIconHandle FSmallIcon;
    HWND FFocus = nullptr; // the control to give the focus back to
    TComPtr<TDropTarget> FDropTarget;
    String FDroppedFile;   // taken by the drop, run once the drop is over
    // During a run the log's lines wait here and go into the edit control
    // in one piece when it ends.
    bool FHoldLog = false;
    String FHeldLines;
    size_t FHeldCount = 0;
    // The log's last line, which screen readers say when a run ends.
    String FLastLine;
    TAnnouncement FAnnouncement;
};
