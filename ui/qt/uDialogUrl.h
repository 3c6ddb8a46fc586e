#pragma once
// The name a confirmed file dialog hands over, as a URL: the dialog's own
// URL where it is the name the dialog chose (a portal's dialog hands over
// URLs, which keep a byte of a name that isn't UTF-8), else the chosen
// name's. Qt's own dialog may list another URL than the name typed.

#include <QUrl>

class QFileDialog;

QUrl ChosenUrl(const QFileDialog& Dialog);
