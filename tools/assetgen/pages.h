#pragma once
// The full-screen help (1024 x 1400) and credits (1024 x 1250) pages: set with DejaVu on a dark blueprint
// background, a title header, glass panels with gold headings, key caps and small drawings of the game.
#include "canvas.h"
#include "page_texts.h"
#include "typeface.h"

Canvas DrawHelpPage(const HelpTexts& texts, Typeface& regular, Typeface& bold);
Canvas DrawCreditsPage(const CreditsTexts& texts, Typeface& regular, Typeface& bold);
