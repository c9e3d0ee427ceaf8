/*
 * Builds a TForm1 and compares what construction leaves behind with the design. Two Row tables
 * describe the object trees of GLScene1 and GLScene2, and CheckScene holds a table against a tree
 * with the help of IsKind and CountObjects. Later tests cover settings the tables have no column
 * for, the launcher controls, the materials and the event handlers. The last test opens or looks
 * up the named data files, so it needs the built game folder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/os/game_paths.h"
#include "shell/form1.h"

namespace {

// The cast goes by the object's real class, so a derived class also counts as its base kind. A
// kind not listed here gives false, which makes a misspelt table row fail.
bool IsKind(const TGLBaseSceneObject* o, const std::string& kind) {
  if (kind == "dummy") return dynamic_cast<const TGLDummyCube*>(o);
  if (kind == "camera") return dynamic_cast<const TGLCamera*>(o);
  if (kind == "light") return dynamic_cast<const TGLLightSource*>(o);
  if (kind == "sky") return dynamic_cast<const TGLEarthSkyDome*>(o);
  if (kind == "grid") return dynamic_cast<const TGLXYZGrid*>(o);
  if (kind == "form") return dynamic_cast<const TGLForm*>(o);
  if (kind == "button") return dynamic_cast<const TGLButton*>(o);
  if (kind == "label") return dynamic_cast<const TGLLabel*>(o);
  if (kind == "checkbox") return dynamic_cast<const TGLCheckBox*>(o);
  if (kind == "sphere") return dynamic_cast<const TGLSphere*>(o);
  if (kind == "hudtext") return dynamic_cast<const TGLHUDText*>(o);
  if (kind == "sprite") return dynamic_cast<const TGLHUDSprite*>(o);
  if (kind == "menu") return dynamic_cast<const TGLGameMenu*>(o);
  return false;
}

// One expected object. CheckScene finds it by name, so the order of rows carries no meaning, while
// their number must equal the number of objects in the tree.
struct Row {
  const char* name;
  const char* kind;
  const char* parent;  // "" = the scene's root
  TGLCoordinates position;
  // Compared just for objects that cast to TGLBaseControl or TGLHUDSprite. A size written in
  // another row would go unchecked, and a control whose row leaves it out is expected to be 0 by
  // 0.
  float width = 0, height = 0;  // pixels, for GUI controls and sprites
};

// A parent need not be a top-level object: GLButton1 hangs under GLForm1, which hangs under GUI.
// Adding or removing an object in this scene needs the same change here, or the count in
// CheckScene fails.
const std::vector<Row> kLevelScene = {
    {"GLEarthSkyDome1", "sky", "", {0, 0, 0}},
    {"GLDummyCube1", "dummy", "", {0, 0, 0}},
    {"GLCamera1", "camera", "GLDummyCube1", {0, 0, 5}},
    {"GLLightSource1", "light", "GLCamera1", {0, 0, 0}},
    {"world", "dummy", "", {0, 0, 0}},
    {"userworld", "dummy", "", {0, 0, 0}},
    {"grid", "grid", "", {0, 0, 0}},
    {"GUI", "dummy", "", {0, 0, 0}},
    {"GLForm1", "form", "GUI", {0, 0, 0}, 128, 296},
    {"GLButton1", "button", "GLForm1", {25, 35, 0}, 80, 25},
    {"GLLabel1", "label", "GLForm1", {12, 64, 0}, 50, 14},
    {"GLCheckBox1", "checkbox", "GLForm1", {12, 80, 0}, 14, 14},
    {"GLCheckBox2", "checkbox", "GLForm1", {12, 96, 0}, 14, 14},
    {"GLCheckBox3", "checkbox", "GLForm1", {12, 112, 0}, 14, 14},
    {"GLLabel2", "label", "GLForm1", {32, 62, 0}, 50, 50},
    {"GLLabel3", "label", "GLForm1", {32, 78, 0}, 50, 50},
    {"GLLabel4", "label", "GLForm1", {32, 94, 0}, 50, 50},
    {"GLCheckBox4", "checkbox", "GLForm1", {12, 128, 0}, 14, 14},
    {"GLLabel5", "label", "GLForm1", {32, 128, 0}, 50, 14},
    {"GLCheckBox5", "checkbox", "GLForm1", {12, 150, 0}, 14, 14},
    {"GLLabel6", "label", "GLForm1", {32, 150, 0}, 50, 14},
    {"GLCheckBox6", "checkbox", "GLForm1", {12, 166, 0}, 14, 14},
    {"GLLabel8", "label", "GLForm1", {32, 166, 0}, 50, 14},
    {"GLCheckBox7", "checkbox", "GLForm1", {12, 182, 0}, 14, 14},
    {"GLLabel10", "label", "GLForm1", {32, 182, 0}, 50, 14},
    {"GLLabel7", "label", "GLForm1", {12, 208, 0}, 50, 14},
    {"GLLabel9", "label", "GLForm1", {12, 220, 0}, 50, 14},
    {"GLLabel13", "label", "GLForm1", {12, 234, 0}, 50, 14},
    {"GLButton2", "button", "GLForm1", {16, 262, 0}, 93, 21},
    {"GLForm2", "form", "GUI", {0, 0, 0}, 350, 100},
    {"GLLabel11", "label", "GLForm2", {200, 14, 0}, 50, 50},
    {"GLLabel12", "label", "GLForm2", {200, 28, 0}, 50, 50},
    {"GLButton3", "button", "GLForm2", {150, 65, 0}, 100, 21},
    {"GLButton4", "button", "GLForm2", {250, 65, 0}, 100, 21},
    {"pointhlg", "sphere", "", {0, 0, 0}},
    {"aimdummy", "dummy", "", {0, 0, 0}},
    {"freecam", "dummy", "", {0, 0, 0}},
    {"GLCamera3", "camera", "freecam", {0, 0, 2}},
    {"GLDummyCube2", "dummy", "freecam", {0, 0, 0}},
    {"FPSLabel", "hudtext", "", {0, 0, 0}},
    {"GLCamera2", "camera", "", {0, 0, 5}},
    {"GLCamera4", "camera", "", {0, 0, 5}},
};

// These are the unscaled design values. Starting at 1600 x 1200 multiplies those of GLHUDSprite1
// by 1.5625, which is where the width of 468.75 in AuditFaults comes from.
const std::vector<Row> kMenuScene = {
    {"GLDummyCube3", "dummy", "", {0, 0, 0}},
    {"GLCamera6", "camera", "GLDummyCube3", {0, 0, 5}},
    {"GLLightSource2", "light", "GLCamera6", {0, 0, 0}},
    {"GLDummyCube4", "dummy", "", {5, -2.5f, 0}},
    {"GLDummyCube5", "dummy", "", {-5, -2.5f, 0}},
    {"GLHUDSprite1", "sprite", "", {858, 694, 0}, 300, 115},
    {"GLHUDText1", "hudtext", "", {0, 0, 0}},
    {"GLHUDText2", "hudtext", "", {0, 0, 0}},
    {"GLGameMenu1", "menu", "", {500, 400, 0}},
    {"GLHUDText3", "hudtext", "", {0, 0, 0}},
    {"bmp", "sprite", "", {0, 0, 0}, 16, 16},
};

// Counts the descendants of o without o itself: each child adds one plus its own descendants. A
// root with one child that has two children gives 1 + 2 = 3.
int CountObjects(const TGLBaseSceneObject& o) {
  int n = 0;
  for (int i = 0; i < o.Count(); ++i) n += 1 + CountObjects(*o.Children(i));
  return n;
}

// Both checks are needed: the count cannot see one object swapped for another, and the lookup by
// name cannot see an extra one.
void CheckScene(TGLScene& scene, const std::vector<Row>& rows) {
  EXPECT_EQ(CountObjects(scene.Objects), static_cast<int>(rows.size())) << "objects beyond the design";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TGLBaseSceneObject* o = scene.Objects.FindChild(row.name);
    // The lines below use o, so a missing object has to stop here. ASSERT_NE returns from
    // CheckScene alone: the remaining rows are skipped, but the calling test goes on.
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(IsKind(o, row.kind)) << row.kind;
    // The lookup starts at the root and finds nested objects too, so an object under the wrong
    // parent would still be found; this line catches it.
    EXPECT_EQ(o->Parent()->Name, std::string(row.parent));
    EXPECT_EQ(o->Position, row.position);
    if (auto* c = dynamic_cast<TGLBaseControl*>(o)) {
      EXPECT_EQ(c->Width, row.width);
      EXPECT_EQ(c->Height, row.height);
    }
    if (auto* s = dynamic_cast<TGLHUDSprite*>(o)) {
      EXPECT_EQ(s->Width, row.width);
      EXPECT_EQ(s->Height, row.height);
    }
    if (auto* camera = dynamic_cast<TGLCamera*>(o)) {
      EXPECT_EQ(camera->DepthOfView, 100);
    }
  }
}

class Composition : public testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a test may click buttons or tick boxes
  // without disturbing the next one.
  TForm1 f;
};

TEST_F(Composition, BothScenesHoldEveryDesignObject) {
  CheckScene(f.GLScene1, kLevelScene);
  CheckScene(f.GLScene2, kMenuScene);
  // The form's members are the objects of the trees.
  EXPECT_EQ(f.GLScene1.Objects.FindChild("GLCheckBox7"), f.GLCheckBox7);
  EXPECT_EQ(f.GLScene1.Objects.FindChild("userworld"), f.Core.Level.userworld);
  EXPECT_EQ(f.GLScene2.Objects.FindChild("bmp"), f.bmp);
  EXPECT_EQ(f.GLScene2.Objects.FindChild("GLCamera6"), f.GLCamera6);
}

TEST_F(Composition, LevelSceneSettings) {
  EXPECT_FLOAT_EQ(f.GLCamera1->FocalLength, 80);
  EXPECT_FLOAT_EQ(f.GLCamera2->FocalLength, 50);
  EXPECT_FLOAT_EQ(f.GLCamera3->FocalLength, 50);
  EXPECT_FLOAT_EQ(f.GLCamera4->FocalLength, 50);
  EXPECT_FLOAT_EQ(f.GLCamera6->FocalLength, 52);
  // The camera and its target are both children of freecam, so moving freecam carries them
  // together.
  EXPECT_EQ(f.GLCamera3->TargetObject, f.GLDummyCube2);
  EXPECT_EQ(f.GLCamera1->TargetObject, nullptr);
  // The dome points along +Y with its up vector along -Z; the tolerance leaves room for rounding.
  EXPECT_NEAR(f.GLEarthSkyDome1->Direction().y, 1, 1e-6);
  EXPECT_NEAR(f.GLEarthSkyDome1->Up().z, -1, 1e-6);
  EXPECT_FLOAT_EQ(f.GLEarthSkyDome1->SunElevation, 75);
  EXPECT_EQ(f.GLLightSource1->LightStyle, TLightStyle::lsOmni);

  EXPECT_FALSE(f.grid->Visible);
  EXPECT_FLOAT_EQ(f.grid->XSamplingScale.Step, 0.4f);
  EXPECT_FLOAT_EQ(f.grid->YSamplingScale.Min, -1);
  EXPECT_FLOAT_EQ(f.grid->ZSamplingScale.Step, 0.1f);

  EXPECT_FLOAT_EQ(f.pointhlg->Radius, 0.125f);
  EXPECT_EQ(f.pointhlg->Material.LibMaterialName, "pointhlg");
  // The next line dereferences the behaviour, so its absence must end the test here.
  ASSERT_NE(f.pointhlg->GetBehaviour<TGLODEDynamic>(), nullptr);
  EXPECT_EQ(f.pointhlg->GetBehaviour<TGLODEDynamic>()->Manager(), nullptr);

  // The panel: material boxes grouped with wood chosen, the others each alone.
  const std::vector<std::pair<TGLCheckBox*, int>> groups = {
      {f.GLCheckBox1, 1}, {f.GLCheckBox2, 1}, {f.GLCheckBox3, 1}, {f.GLCheckBox4, 2},
      {f.GLCheckBox5, 3}, {f.GLCheckBox6, 4}, {f.GLCheckBox7, 5}};
  for (auto [box, group] : groups) {
    EXPECT_EQ(box->Group, group) << box->Name;
    // Comparing with GLCheckBox1 lets one loop check both that wood is chosen and that the other
    // six boxes are clear.
    EXPECT_EQ(box->Checked(), box == f.GLCheckBox1) << box->Name;
    EXPECT_EQ(box->CheckedLayoutName, group == 1 ? "checkbox_checked" : "checkbox_checked2") << box->Name;
    EXPECT_EQ(box->UncheckedLayoutName, "checkbox_unchecked");
    EXPECT_EQ(box->GuiLayout, &f.GLGuiLayout1);
  }
  for (TGLButton* b : {f.GLButton1, f.GLButton2, f.GLButton3, f.GLButton4}) {
    EXPECT_EQ(b->GuiLayoutName, "button_up");
    EXPECT_EQ(b->PressedLayoutName, "button_down");
    EXPECT_EQ(b->BitmapFont, &f.GLStoredBitmapFont1);
    EXPECT_EQ(b->DefaultColor, clr::Black);
  }
  for (TGLLabel* l : {f.GLLabel1, f.GLLabel2, f.GLLabel3, f.GLLabel4, f.GLLabel5, f.GLLabel6, f.GLLabel7,
                      f.GLLabel8, f.GLLabel9, f.GLLabel10, f.GLLabel11, f.GLLabel12, f.GLLabel13}) {
    EXPECT_EQ(l->BitmapFont, &f.GLWindowsBitmapFont1);
    EXPECT_EQ(l->TextLayout, TTextLayout::tlCenter);
    const bool centred = l == f.GLLabel11 || l == f.GLLabel12;
    EXPECT_EQ(l->Alignment, centred ? TAlignment::taCenter : TAlignment::taLeftJustify) << l->Name;
  }
  EXPECT_EQ(f.GLLabel1->DefaultColor, clr::Silver);
  EXPECT_EQ(f.GLLabel5->DefaultColor, clr::Silver);
  EXPECT_EQ(f.GLLabel3->DefaultColor, clr::Cream);

  EXPECT_EQ(f.GLForm1->GuiLayoutName, "form");
  EXPECT_EQ(f.GLForm1->TitleOffset, 3);
  EXPECT_TRUE(f.GLForm1->Visible);
  EXPECT_FALSE(f.GLForm2->Visible);
  EXPECT_EQ(f.GLForm2->DefaultColor, clr::Silver);
  EXPECT_EQ(f.GLForm2->TitleOffset, 2);
  EXPECT_EQ(f.GLForm2->FocusedControl, f.GLButton4);
  EXPECT_EQ(f.FPSLabel->BitmapFont, &f.GLWindowsBitmapFont1);
}

TEST_F(Composition, MenuSceneSettings) {
  EXPECT_EQ(f.GLDummyCube4->GetBehaviour<TGLBThorFX>()->Manager, &f.GLThorFXManager1);
  EXPECT_EQ(f.GLDummyCube5->GetBehaviour<TGLBThorFX>()->Manager, &f.GLThorFXManager1);
  EXPECT_EQ(f.GLHUDSprite1->Material.LibMaterialName, "kroll");
  EXPECT_EQ(f.GLHUDText1->BitmapFont, &f.GLStoredBitmapFont1);
  EXPECT_EQ(f.GLHUDText2->BitmapFont, &f.GLStoredBitmapFont2);
  EXPECT_EQ(f.GLHUDText2->Alignment, TAlignment::taCenter);
  EXPECT_EQ(f.GLHUDText2->ModulateColor, (TColor{0.85f, 0.85f, 0.1f, 1}));
  EXPECT_FALSE(f.GLHUDText3->Visible);
  EXPECT_EQ(f.GLHUDText3->ModulateColor, clr::Black);
  EXPECT_FALSE(f.bmp->Visible);
  EXPECT_EQ(f.bmp->Material.MaterialLibrary, &f.GLMaterialLibrary1);

  const TGLGameMenu& menu = *f.GLGameMenu1;
  EXPECT_EQ(menu.Font, &f.GLStoredBitmapFont2);
  EXPECT_EQ(menu.MaterialLibrary, &f.GLMaterialLibrary1);
  EXPECT_EQ(menu.TitleMaterialName, "logo");
  EXPECT_EQ(menu.TitleWidth, 300);
  EXPECT_EQ(menu.TitleHeight, 115);
  EXPECT_EQ(menu.Spacing, 8);
  EXPECT_EQ(menu.Selected(), 0);
  EXPECT_EQ(menu.ActiveColor, (TColor{1, 0.25f, 0, 1}));
}

TEST_F(Composition, NonVisualComponentsAndLauncher) {
  EXPECT_FALSE(f.GLCadencer1.Enabled());
  EXPECT_FALSE(f.GLCadencer2.Enabled());
  EXPECT_EQ(f.GLCadencer1.Scene, &f.GLScene1);
  // A step of 0.025 s makes 40 steps a simulated second. BarrelImpact derives its pushes from the
  // same number (force = mass * speed / step), so a change here would change the speed its barrels
  // leave with.
  EXPECT_DOUBLE_EQ(f.GLCadencer1.FixedDeltaTime, 0.025);
  EXPECT_EQ(f.GLCadencer2.Scene, &f.GLScene2);
  EXPECT_DOUBLE_EQ(f.GLCadencer2.MinDeltaTime, 0.01);
  EXPECT_DOUBLE_EQ(f.GLCadencer2.MaxDeltaTime, 0.1);
  EXPECT_FALSE(f.GLCadencer2.OnProgress);

  EXPECT_DOUBLE_EQ(f.Core.Level.GLODEManager1.Gravity()[1], -9.81);
  EXPECT_EQ(f.Core.Level.GLODEManager1.Iterations, 10);
  EXPECT_EQ(f.Core.Level.GLODEManager1.MaxContacts, 8);
  EXPECT_TRUE(f.Core.Level.GLODEJointList1.Joints.empty());
  // The effect runs on the menu scene's cadencer, and both dummy cubes checked in
  // MenuSceneSettings share this manager.
  EXPECT_EQ(f.GLThorFXManager1.Cadencer, &f.GLCadencer2);
  EXPECT_EQ(f.GLThorFXManager1.Target, (TGLCoordinates{0, 5, 0}));

  // File names are kept with backslashes as the game writes them; NamedDataExistsInTheGameFolder
  // passes them through GamePath before it opens them.
  EXPECT_EQ(f.GLWindowsBitmapFont1.FileName, "data\\font.gsf");
  EXPECT_EQ(f.GLStoredBitmapFont1.FileName, "data\\fontbold.gsf");
  EXPECT_EQ(f.GLStoredBitmapFont2.FileName, "data\\menufont.gsf");
  EXPECT_FALSE(f.GLStoredBitmapFont2.Loaded);  // nothing is read before start-up
  EXPECT_EQ(f.GLGuiLayout1.FileName, "data\\gui.layout");
  EXPECT_EQ(f.GLGuiLayout1.Material, "GUI");

  EXPECT_EQ(f.GLFullScreenViewer1.Width, 800);
  EXPECT_EQ(f.GLFullScreenViewer1.Height, 600);
  EXPECT_EQ(f.GLFullScreenViewer1.Camera, f.GLCamera1);
  EXPECT_FALSE(f.GLFullScreenViewer1.Active());
  EXPECT_EQ(f.AsyncTimer1.Interval, 1000);

  EXPECT_EQ(f.ComboBox1.Items.size(), 6u);
  // The literal is split because a hex escape takes every hex digit that follows: \xD7480 would be
  // read as one number too large for a char. Byte D7 is the multiplication sign in Windows-1250.
  EXPECT_EQ(f.ComboBox1.Items[0],
            "640\xD7"
            "480");
  // AuditFaults selects this entry as index 5, so reordering the list would change the resolution
  // that test starts at.
  EXPECT_EQ(f.ComboBox1.Items[5],
            "1600\xD7"
            "1200");
  EXPECT_EQ(f.ComboBox1.ItemIndex, 2);
  EXPECT_EQ(f.ComboBox2.Items, (std::vector<std::string>{"16 bpp", "32 bpp"}));
  EXPECT_EQ(f.ComboBox2.ItemIndex, 0);
  EXPECT_TRUE(f.SpeedButton1.Down);
  EXPECT_FALSE(f.SpeedButton2.Down);
  EXPECT_EQ(f.SpeedButton1.GlyphFile, "data\\flag_cz.bmp");
  // This click changes the form, so the starting state of both buttons has to be checked before
  // it.
  f.SpeedButton2.Click();  // one group
  EXPECT_FALSE(f.SpeedButton1.Down);
  EXPECT_EQ(f.Button1.Caption, ">>> Start <<<");
  EXPECT_TRUE(f.Button1.Bold && f.Button1.Default);
  EXPECT_TRUE(f.Button2.WordWrap);
  const std::vector<std::pair<TControl*, std::array<int, 4>>> places = {
      {&f.Image1, {0, 0, 300, 115}},         {&f.ComboBox1, {8, 128, 97, 21}},
      {&f.ComboBox2, {8, 156, 97, 21}},      {&f.SpeedButton1, {128, 128, 73, 49}},
      {&f.SpeedButton2, {216, 128, 73, 49}}, {&f.Button1, {128, 192, 161, 57}},
      {&f.Button2, {8, 192, 97, 57}}};
  for (auto [control, place] : places) {
    EXPECT_EQ((std::array<int, 4>{control->Left, control->Top, control->Width, control->Height}), place);
    // The farthest edges are those of Image1 on the right (0 + 300 = 300) and of the two buttons
    // at the bottom (192 + 57 = 249), so the client area has to be at least 300 by 249.
    EXPECT_LE(control->Left + control->Width, f.ClientWidth);
    EXPECT_LE(control->Top + control->Height, f.ClientHeight);
  }
}

TEST_F(Composition, MaterialLibraryInOrder) {
  const std::vector<std::string> names = {"GUI",     "walls",   "spacebg",    "pointhlg",  "statics",
                                          "mat1",    "mat2",    "mat3",       "con",       "unable",
                                          "barrel",  "aim",     "kroll",      "logo",      "menu_sta",
                                          "help_CZ", "help_EN", "credits_CZ", "credits_EN"};
  // The loop below indexes the library by positions in names, so a shorter library must end the
  // test here.
  ASSERT_EQ(f.GLMaterialLibrary1.Materials.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(f.GLMaterialLibrary1.Materials[i]->Name, names[i]);

  struct Look {
    const char* name;
    TColor diffuse;
    const char* texture;
    TBlendingMode blending;
    bool shader;
  };
  const TColor plain{0.8f, 0.8f, 0.8f, 1};
  // spacebg, help_EN and credits_CZ have no row here; the order check above still covers their
  // names.
  const Look looks[] = {
      {"GUI", plain, "data\\guiskin.bmp", TBlendingMode::bmOpaque, false},
      {"walls", {1, 0.102f, 0.278f, 1}, "", TBlendingMode::bmOpaque, true},
      {"pointhlg", {1, 1, 0, 0.5f}, "", TBlendingMode::bmTransparency, false},
      {"statics", {1, 0.969f, 1, 1}, "", TBlendingMode::bmOpaque, true},
      {"mat1", {0.588f, 0.231f, 0.055f, 1}, "", TBlendingMode::bmOpaque, true},
      {"mat2", {0.427f, 0.396f, 0.490f, 1}, "", TBlendingMode::bmOpaque, true},
      {"mat3", {0.8f, 0.8f, 1, 1}, "", TBlendingMode::bmOpaque, true},
      {"con", plain, "", TBlendingMode::bmOpaque, true},
      {"unable", {1, 0, 0, 1}, "", TBlendingMode::bmOpaque, false},
      {"barrel", plain, "data\\barrel.bmp", TBlendingMode::bmOpaque, true},
      {"aim", plain, "data\\aim.bmp", TBlendingMode::bmAdditive, false},
      {"kroll", plain, "data\\kroll.bmp", TBlendingMode::bmOpaque, false},
      {"logo", plain, "data\\logo.bmp", TBlendingMode::bmOpaque, false},
      {"menu_sta", {0.110f, 0.192f, 0.984f, 1}, "", TBlendingMode::bmOpaque, false},
      {"help_CZ", plain, "data\\help_cz.bmp", TBlendingMode::bmOpaque, false},
      {"credits_EN", plain, "data\\credits_en.bmp", TBlendingMode::bmOpaque, false},
  };
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    const TGLLibMaterial* m = f.GLMaterialLibrary1.LibMaterialByName(look.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Material.FrontProperties.Diffuse, look.diffuse);
    EXPECT_EQ(m->Material.Texture.ImageFileName, look.texture);
    EXPECT_EQ(m->Material.BlendingMode, look.blending);
    // Compared by address: a material marked for the shader must use the form's own GLCelShader1,
    // not another object of the same type.
    EXPECT_EQ(m->Shader, look.shader ? &f.GLCelShader1 : nullptr);
    EXPECT_EQ(m->Tag, 0);
  }
  EXPECT_EQ(f.GLMaterialLibrary1.LibMaterialByName("GUI")->Material.FrontProperties.Ambient,
            (TColor{0.2f, 0.843f, 0.2f, 1}));
  EXPECT_EQ(f.GLMaterialLibrary1.LibMaterialByName("aim")->Material.FrontProperties.Shininess, 128);
  const TGLTexture& walls = f.GLMaterialLibrary1.LibMaterialByName("walls")->Material.Texture;
  // The table above compares the texture's file name but not whether the texture is switched on,
  // so walls and spacebg are checked for that separately.
  EXPECT_FALSE(walls.Disabled);
  EXPECT_EQ(walls.MappingMode, TTextureMappingMode::tmmSphere);
  EXPECT_FLOAT_EQ(walls.TextureScale[0], 0.01f);
  EXPECT_FALSE(f.GLMaterialLibrary1.LibMaterialByName("spacebg")->Material.Texture.Disabled);
}

// The wiring reaches the form's own handlers.
TEST_F(Composition, EventsAreWired) {
  // A slot that holds a handler converts to true, so this proves presence but not which handler it
  // is. The calls further down check the effect of a few.
  for (auto* b : {f.GLButton1, f.GLButton2, f.GLButton3, f.GLButton4})
    EXPECT_TRUE(b->OnButtonClick) << b->Name;
  for (auto* c : {f.GLCheckBox1, f.GLCheckBox2, f.GLCheckBox3}) EXPECT_TRUE(c->OnAcceptMouseQuery) << c->Name;
  EXPECT_TRUE(f.Button1.OnClick && f.Button2.OnClick);
  EXPECT_TRUE(f.GLCadencer1.OnProgress);
  const TGLFullScreenViewer& v = f.GLFullScreenViewer1;
  EXPECT_TRUE(v.BeforeRender && v.PostRender && v.OnKeyDown && v.OnKeyUp && v.OnMouseDown && v.OnMouseUp &&
              v.OnMouseMove && v.OnMouseWheel);
  EXPECT_TRUE(f.AsyncTimer1.OnTimer);

  // The grid starts hidden, as LevelSceneSettings checks, so seeing it now means that setting the
  // box from code runs its handler.
  f.GLCheckBox5->SetChecked(true);  // shows the grid
  EXPECT_TRUE(f.grid->Visible);
  f.GLCheckBox6->SetChecked(true);  // fine grid step
  // The step was 0.4 before, so the fine grid halves it.
  EXPECT_FLOAT_EQ(f.grid->XSamplingScale.Step, 0.2f);
  // It starts as true so that a false afterwards can come only from the handler.
  bool accept = true;
  f.GLCheckBox1->OnAcceptMouseQuery(f.GLCheckBox1, {}, TGUIMouseAction::maDown, TMouseButton::mbLeft, 0, 0,
                                    accept);
  EXPECT_FALSE(accept);  // the chosen material ignores the mouse
}

// The skin layout and fonts the composition names exist in the built game folder, with every layout the
// controls use.
TEST_F(Composition, NamedDataExistsInTheGameFolder) {
  // DT_GAME_DIR has to be a string literal, since the compiler joins it to the slash, after which
  // relative paths can be appended directly.
  const std::string game = DT_GAME_DIR "/";
  f.GLGuiLayout1.LoadFromFile(game + os::GamePath(f.GLGuiLayout1.FileName));
  for (const char* layout : {"form", "panel", "button_up", "button_down", "checkbox_checked",
                             "checkbox_unchecked", "edit", "checkbox_checked2"})
    EXPECT_NE(f.GLGuiLayout1.Find(layout), nullptr) << layout;
  for (TGLBitmapFont* font : {&f.GLWindowsBitmapFont1, &f.GLStoredBitmapFont1, &f.GLStoredBitmapFont2}) {
    font->LoadFromFile(game + os::GamePath(font->FileName));
    // A width above zero shows that the file gave usable glyphs, not merely that it could be
    // opened.
    EXPECT_GT(font->TextWidth("Drumtopple"), 0) << font->FileName;
  }
  for (auto& m : f.GLMaterialLibrary1.Materials) {
    // Materials that name no image are skipped, since there is no file to look for.
    if (!m->Material.Texture.ImageFileName.empty()) {
      EXPECT_TRUE(os::FileExists(game + os::GamePath(m->Material.Texture.ImageFileName))) << m->Name;
    }
  }
  // NonVisualComponentsAndLauncher checks the first button's file name alone; here the files of
  // both must be present.
  for (const std::string& glyph : {f.SpeedButton1.GlyphFile, f.SpeedButton2.GlyphFile})
    EXPECT_TRUE(os::FileExists(game + os::GamePath(glyph))) << glyph;
}

}  // namespace
