// Resource numbers shared by the resource script and the window's code.
#pragma once

// The button's three images, drawn by make_icons: the folder with its arrow,
// the same in grey, the same a little brighter.
#define IDI_BUTTON_NORMAL 101
#define IDI_BUTTON_GREY 102
#define IDI_BUTTON_BRIGHT 103
