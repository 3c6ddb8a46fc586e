#pragma once
// Steps for a TModalScript that answer Qt's own dialogs as a user would:
// a name typed into the file dialog, a folder chosen in the folder dialog,
// or either cancelled. Each checks on the way that the list completing a
// typed name, once shown, is the dialog's own popup.

#include <QString>

#include "TModalScript.h"

TModalScript::TStep Cancel();
TModalScript::TStep ChooseFile(const QString& Path);
TModalScript::TStep ChooseFolder(const QString& Path);
