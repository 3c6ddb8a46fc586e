/*
 * Starts the Qt program; the application object must precede any widget.
 */
#include "formMain.h"
#include "uApplication.h"
#include "uArtwork.h"

int main(int argc, char* argv[])
{
    TApplication App(argc, argv);
    App.setWindowIcon(ProgramIcon());
    TfrmMain frmMain;
    frmMain.show();
    return App.exec();
}
