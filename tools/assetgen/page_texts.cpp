/*
 * Holds the wording of the help and credits pages in Czech and English. Each function fills a
 * fresh struct and returns it by value, so there is no shared state and no order of calls to keep.
 * The generator passes the result to the page drawing, which bakes it into pictures, so a changed
 * text shows up after the pictures are generated again. The two languages are written out
 * separately and must be kept in step by hand; just the library list has a common helper.
 */
#include "page_texts.h"

HelpTexts CzechHelp() {
  HelpTexts t;
  t.PageName = "Nápověda";
  t.GoalHeading = "Cíl hry";
  // Commas separate paragraphs, while neighbouring literals without a comma join into one. This
  // list has two entries, however many lines it takes. A fragment that continues needs its
  // trailing space, or two words run together.
  t.Goal = {
      "Postavte konstrukci, po které se každý sud dokutálí do zářícího cílového čtverce. Sud, který dostane "
      "příliš prudký náraz nebo do cíle dorazí příliš rychle, se rozbije a zčervená.",
      "Vaším skóre je čas strávený stavbou; během simulace hodiny stojí. Jedenáct úrovní se hraje popořadě; "
      "po "
      "poslední můžete celkový čas odeslat do tabulky nejlepších výsledků.",
  };
  t.BuildingHeading = "Stavba";
  // Five paragraphs, in the same order as the English ones. The letter E in brackets repeats a key
  // from the table further down, so a changed key has to be corrected in both places.
  t.Building = {
      "Táhněte levým tlačítkem myši od kotvy (bílého kvádříku) nebo od spojky k bodu mřížky: vznikne trám. "
      "Kde "
      "trám končí ve volném bodě mřížky, objeví se nová spojka, od které můžete stavět dál.",
      "Červený trám položit nelze: je na svůj materiál příliš dlouhý, leží přes jiný trám na téže přímce, "
      "nebo "
      "vám chybí materiál či peníze.",
      "Pravým tlačítkem smažete zvýrazněný trám; jeho materiál se vrátí do zásoby.",
      "Boční dvojice (výchozí) stojí před vozovkou a za ní, sud se kutálí mezi nimi; vozovku drží od kotvy "
      "nahoře či dole. Dlouhé pole bez takové podpory se prohne nebo praskne, trojúhelníky nepomohou. Trámy "
      "mostovky (E) tvoří vozovku, jsou dvakrát pevnější a stojí dvojnásobek.",
      "Panel ukazuje zbývající zásobu každého materiálu (v závorce) a vaše peníze. Trám spotřebuje 3 "
      "jednotky "
      "zásoby na každou jednotku své délky.",
  };
  t.MaterialsHeading = "Materiály";
  t.MaterialColumns = {"Materiál", "Nejdelší trám", "Pevnost", "Cena za jednotku délky"};
  // Cells follow the order of MaterialColumns: name, longest beam, strength, price. They are plain
  // text, not computed from anything here, so new values must be typed into both languages; Czech
  // uses a decimal comma where English has a point.
  t.MaterialRows = {
      {{"Dřevo", "1,3", "15", "15,5 $"}, {"Železo", "1,5", "40", "25 $"}, {"Ocel", "2,1", "110", "50 $"}}};
  t.MaterialsNote = "Spojka stojí 5 $; trám mostovky stojí dvakrát víc než boční dvojice.";
  t.SimulationHeading = "Simulace";
  t.Simulation = {
      "S nebo Simulovat spustí simulaci; Zastavit (nebo znovu S) vrátí konstrukci i sudy na místo.",
      "Přetížené spoje praskají, panel je počítá jako poruchy. Zatížení (A) obarví trámy od zelené přes "
      "žlutou po červenou.",
  };
  // Low end first, then the high end, in the same direction as the green to red scale described
  // just above.
  t.StressEnds = {"bez zatížení", "na mezi pevnosti"};
  t.KeysHeading = "Klávesy v úrovni";
  // An entry is a list of key labels followed by one description. Where keys do different things,
  // the slashes follow their order: 1, 2, 3 are wood, iron, steel. Where they are alternatives, as
  // with Ctrl+Y and Ctrl+Shift+Z, one meaning serves both. Labels are free text, so mouse actions
  // fit too.
  t.Keys = {
      {{"1", "2", "3"}, "dřevo / železo / ocel"},
      {{"E"}, "mostovka zapnout / vypnout"},
      {{"Q", "W"}, "mřížka / jemné dělení mřížky"},
      {{"A"}, "zobrazit zatížení"},
      {{"S"}, "simulovat / zastavit"},
      {{"U"}, "odeslat vítězný návrh"},
      {{"P", "O", "M"}, "pauza / zpomalení / zvuk"},
      {{"Ctrl+Z"}, "vrátit poslední úpravu"},
      {{"Ctrl+Y", "Ctrl+Shift+Z"}, "znovu"},
      {{"F5"}, "snímek obrazovky (scshots)"},
      {{"Esc"}, "zpět do menu (po potvrzení)"},
      {{"←", "↑", "→", "↓"}, "posun pohledu"},
      {{"Num +", "Num −", "Kolečko"}, "přiblížit / oddálit"},
      {{"Prostřední tlačítko"}, "tažením posun pohledu"},
      {{"F2", "F3"}, "pohled na cíl / ze sudu (podržet)"},
      {{"F4", "+ myš"}, "volná kamera (podržet)"},
  };
  t.MenuHeading = "V menu";
  // These rows have the same shape as the level keys, but the slash here divides meanings by
  // place: the first row chooses an item in the menu and scrolls on a page.
  t.MenuKeys = {
      {{"↑", "↓", "Kolečko"}, "výběr položky / posun stránky"},
      {{"Enter", "Levé tlačítko"}, "spustit vybranou položku"},
      {{"Esc", "Pravé tlačítko"}, "zavřít stránku / skok na Konec"},
  };
  t.Footer = "Esc nebo pravé tlačítko myši – zpět do menu";
  return t;
}

HelpTexts EnglishHelp() {
  HelpTexts t;
  t.PageName = "Help";
  t.GoalHeading = "The goal";
  // The number of levels is spelled out in words here and again in the credits tagline, in both
  // languages, so adding a level means editing four texts.
  t.Goal = {
      "Build a structure that brings every barrel rolling into the glowing goal square. A barrel that is "
      "knocked "
      "too hard, or that arrives too fast, breaks and turns red.",
      "Your score is the time you spend building; the clock stops while the simulation runs. The eleven "
      "levels "
      "are played in order; after the last one you can send your total time to the high-score table.",
  };
  t.BuildingHeading = "Building";
  // The stock and price rules can be checked against the table below: a wooden side pair of length
  // 1.3 uses 3 * 1.3 = 3.9 units of stock and costs 1.3 * 15.5 = 20.15 $, and as a deck beam 40.30
  // $.
  t.Building = {
      "Drag with the left mouse button from an anchor (a white block) or a connector to a grid point to "
      "place a "
      "beam. Where a beam ends on a free grid point, a new connector appears to build on.",
      "A red beam cannot be placed: it is too long for its material, lies over another beam on the same "
      "line, or "
      "you are short of material or cash.",
      "A right click deletes the highlighted beam; its material goes back to the stock.",
      "Side pairs (the default) stand beside the road and hang or prop it from an anchor; a long span "
      "without them sags or breaks. Deck beams (E) make the road: twice as strong, twice the price.",
      "The panel shows the stock left of each material (in brackets) and your cash. A beam uses 3 units of "
      "stock "
      "for each unit of its length.",
  };
  t.MaterialsHeading = "Materials";
  t.MaterialColumns = {"Material", "Longest beam", "Strength", "Price per unit of length"};
  // Rows run wood, iron, steel, the order that keys 1, 2 and 3 have in the key table.
  t.MaterialRows = {
      {{"Wood", "1.3", "15", "15.5 $"}, {"Iron", "1.5", "40", "25 $"}, {"Steel", "2.1", "110", "50 $"}}};
  t.MaterialsNote = "A connector costs 5 $; a deck beam costs twice as much as a side pair.";
  t.SimulationHeading = "Simulation";
  // Reset is named here and again beside S in the key table; the Czech page does the same with its
  // own word, so renaming it touches both spots.
  t.Simulation = {
      "S or Simulate starts the simulation; Reset (or S again) puts the structure and the barrels back.",
      "Overloaded joints break and the panel counts them as defects. Stress (A) colours the beams by their "
      "load, from green through yellow to red.",
  };
  t.StressEnds = {"no load", "at its strength"};
  t.KeysHeading = "Keys in a level";
  // The arrows and the minus in the zoom row are not ASCII, so the source must stay UTF-8 and the
  // page's font needs glyphs for them.
  t.Keys = {
      {{"1", "2", "3"}, "wood / iron / steel"},
      {{"E"}, "deck beams on / off"},
      {{"Q", "W"}, "show the grid / fine grid"},
      {{"A"}, "show stress"},
      {{"S"}, "simulate / reset"},
      {{"U"}, "send the winning design"},
      {{"P", "O", "M"}, "pause / slow motion / sound"},
      {{"Ctrl+Z"}, "undo the last edit"},
      {{"Ctrl+Y", "Ctrl+Shift+Z"}, "redo"},
      {{"F5"}, "screenshot (in scshots)"},
      {{"Esc"}, "back to the menu (asks first)"},
      {{"←", "↑", "→", "↓"}, "move the view"},
      {{"Num +", "Num −", "Wheel"}, "zoom in / out"},
      {{"Middle button"}, "drag to move the view"},
      {{"F2", "F3"}, "goal / barrel camera (hold)"},
      {{"F4", "+ mouse"}, "free camera (hold)"},
  };
  t.MenuHeading = "In the menu";
  t.MenuKeys = {
      {{"↑", "↓", "Wheel"}, "choose an item / scroll a page"},
      {{"Enter", "Left button"}, "run the chosen item"},
      {{"Esc", "Right button"}, "close a page / jump to Quit"},
  };
  t.Footer = "Esc or the right mouse button – back to the menu";
  return t;
}

namespace {

// Both branches list the same eight libraries in the same order, with just the descriptions
// translated. A new library must go into both, or the two credits pages will differ.
std::vector<Library> Libraries(bool czech) {
  if (czech)
    return {{"ODE", "fyzika tuhých těles"},
            {"SDL2", "okno, vstup, obrázky; SDL2_mixer: zvuk"},
            {"OpenGL", "3D grafika"},
            {"FreeType", "vykreslování písma"},
            {"Dear ImGui", "úvodní okno a tabulka výsledků"},
            {"GoogleTest", "automatické testy"},
            {"GLM", "vektorová matematika"},
            {"libepoxy", "načítání funkcí OpenGL"}};
  return {{"ODE", "rigid-body physics"},
          {"SDL2", "window, input, pictures; SDL2_mixer: sound"},
          {"OpenGL", "3D graphics"},
          {"FreeType", "font rendering"},
          {"Dear ImGui", "launcher and high-score dialog"},
          {"GoogleTest", "automated tests"},
          {"GLM", "vector maths"},
          {"libepoxy", "OpenGL function loading"}};
}

}  // namespace

CreditsTexts CzechCredits() {
  CreditsTexts t;
  t.PageName = "Autoři";
  t.Tagline = "Fyzikální stavitelská hra: jedenáct úrovní, tři materiály a sudy, které musí dojet do cíle.";
  t.MadeByHeading = "Vytvořil";
  t.MadeBy = "tým Drumtopple";
  t.BuiltWithHeading = "Postaveno s pomocí";
  // The flag selects the Czech descriptions; the English page passes false.
  t.Libraries = Libraries(true);
  t.FontsHeading = "Písmo";
  t.Fonts = "DejaVu Sans z rodiny písem DejaVu";
  t.ThanksHeading = "Poděkování";
  t.Thanks = "Díky všem hráčům – a každému, kdo postavil o jeden trám víc, než bylo potřeba.";
  t.Footer = "Esc nebo pravé tlačítko myši – zpět do menu";
  return t;
}

CreditsTexts EnglishCredits() {
  CreditsTexts t;
  t.PageName = "Credits";
  t.Tagline =
      "A physics construction game: eleven levels, three materials and barrels that must reach the goal.";
  t.MadeByHeading = "Made by";
  t.MadeBy = "the Drumtopple team";
  t.BuiltWithHeading = "Built with";
  t.Libraries = Libraries(false);
  t.FontsHeading = "Fonts";
  t.Fonts = "DejaVu Sans from the DejaVu font family";
  t.ThanksHeading = "Thanks";
  t.Thanks = "Thanks to everyone who plays – and to everyone who built one beam more than they needed.";
  // Repeats the footer of the help page word for word, as the Czech pair does, so a change belongs
  // in both.
  t.Footer = "Esc or the right mouse button – back to the menu";
  return t;
}
