#pragma once
// What the patch window is handed from the main window: its pages, the DMX page's universe
// controls and the language application.

#include "rdm/TForm2.h"

class TForm1;

PatchWindowLinks LinkPatchWindow(TForm1& form);
