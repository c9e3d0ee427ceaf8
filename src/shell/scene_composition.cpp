// The main form's design: the launcher controls, both scenes with every object and its settings, the
// non-visual components, the material library and the event wiring. Nothing here reads a file: fonts,
// pictures and the skin layout only get their names; start-up and level loading read them.
#include "shell/form1.h"
#include "shell/title_picture.h"

namespace {

// The parent creates the child and keeps it, so the returned pointer does not own the object. The
// destructor removes the objects through DeleteChildren on the scene roots.
template <class T>
T* AddNamed(TGLBaseSceneObject* parent, const char* name) {
  T* object = parent->AddNewChild<T>();
  object->Name = name;
  return object;
}

template <class T>
T* AddNamed(TGLScene& scene, const char* name) {
  return AddNamed<T>(&scene.Objects, name);
}

void Place(TControl& control, int left, int top, int width, int height) {
  control.Left = left;
  control.Top = top;
  control.Width = width;
  control.Height = height;
}

// The panel and dialog controls are given coordinates that assume their form stands at (0, 0),
// which is where both forms are placed during composition.
void Place(TGLBaseControl* control, float x, float y, float width, float height) {
  control->Position.SetPoint(x, y, 0);
  control->Width = width;
  control->Height = height;
}

// A larger focal length gives a narrower view, so GLCamera1 with 80 sees a smaller angle than the
// cameras made with 50. The position is relative to the parent, and moving the parent carries the
// camera along.
TGLCamera* AddCamera(TGLBaseSceneObject* parent, const char* name, TGLCoordinates position,
                     float focalLength) {
  auto* camera = AddNamed<TGLCamera>(parent, name);
  camera->Position = position;
  camera->FocalLength = focalLength;
  camera->DepthOfView = 100;
  return camera;
}

// A cut-off of 180 degrees means no cone, so the light shines in every direction. Both lights made
// with this are children of a camera and travel with it.
TGLLightSource* AddOmniLight(TGLBaseSceneObject* parent, const char* name) {
  auto* light = AddNamed<TGLLightSource>(parent, name);
  light->LightStyle = TLightStyle::lsOmni;
  light->ConstAttenuation = 1;
  light->SpotCutOff = 180;
  return light;
}

}  // namespace

// The order matters: the two Compose scene methods create the objects that the viewer's camera
// setting and WireEvents then use through member pointers. Wiring comes last, so the values set
// during composition call none of the form's handlers.
TForm1::TForm1() {
  Caption = "Drumtopple";
  ClientWidth = 300;
  ClientHeight = 257;

  // ---- Launcher controls ----
  Place(Image1, 0, 0, 300, 115);
  Place(ComboBox1, 8, 128, 97, 21);
  // Windows-1250 texts: 0xD7 is the multiplication sign.
  ComboBox1.Items = {
      "640\xD7"
      "480",
      "800\xD7"
      "600",
      "1024\xD7"
      "768",
      "1152\xD7"
      "864",
      "1280\xD7"
      "960",
      "1600\xD7"
      "1200"};
  // Indexes count from zero, so 2 preselects 1024 by 768. In the colour depth list below, 0
  // preselects 16 bpp, which agrees with the viewer's initial sd16bits.
  ComboBox1.ItemIndex = 2;
  Place(ComboBox2, 8, 156, 97, 21);
  ComboBox2.Items = {"16 bpp", "32 bpp"};
  ComboBox2.ItemIndex = 0;
  Place(SpeedButton1, 128, 128, 73, 49);
  // Both flag buttons share group 1, so pressing one releases the other. AllowAllUp also lets the
  // pressed one be released, so code that reads them must be ready for neither being down.
  SpeedButton1.GroupIndex = 1;
  SpeedButton1.AllowAllUp = true;
  SpeedButton1.Down = true;
  SpeedButton1.GlyphFile = "data\\flag_cz.bmp";
  Place(SpeedButton2, 216, 128, 73, 49);
  SpeedButton2.GroupIndex = 1;
  SpeedButton2.AllowAllUp = true;
  SpeedButton2.GlyphFile = "data\\flag_en.bmp";
  // The link is stored on both sides; a further button in the group has to be entered in the list
  // of every other member.
  SpeedButton1.Group = {&SpeedButton2};
  SpeedButton2.Group = {&SpeedButton1};
  Place(Button1, 128, 192, 161, 57);
  Button1.Caption = ">>> Start <<<";
  Button1.Bold = true;
  Button1.Default = true;
  Place(Button2, 8, 192, 97, 57);
  Button2.WordWrap = true;
  // Tab order: the choices first, then the two buttons.
  Controls = {&Image1, &ComboBox1, &ComboBox2, &SpeedButton1, &SpeedButton2, &Button2, &Button1};
  // The position in Controls becomes the tab order: Image1 gets 0, the combo boxes 1 and 2, the
  // flags 3 and 4, Button2 gets 5 and Button1 gets 6. Reordering the list is enough to change it.
  for (size_t i = 0; i < Controls.size(); ++i) Controls[i]->TabOrder = static_cast<int>(i);

  // ---- Non-visual components ----
  GLODEManager1.SetGravity(0, -9.81, 0);
  // This solver approximates the joint forces by repeated passes instead of solving them exactly.
  // More iterations make the construction stiffer and cost more time per step, so a change here
  // alters how designs behave in a run.
  GLODEManager1.Solver = TODESolverMethod::osmStepFast;
  GLODEManager1.Iterations = 10;
  GLODEManager1.MaxContacts = 8;
  GLODEManager1.Visible = false;
  GLODEManager1.VisibleAtRunTime = true;

  // One shader instance serves the walls, the statics, the three beam materials, "con" and the
  // barrel. Changing the outline here changes it on all of them.
  GLCelShader1.Outlines = true;
  GLCelShader1.Textured = true;
  GLCelShader1.OutlineColor = {0.004f, 0.004f, 0.004f, 1};
  GLCelShader1.OutlineWidth = 2;

  ComposeMaterials();

  // The layout cuts its elements from the skin picture of the material named "GUI", so that name
  // must match the one added in ComposeMaterials.
  GLGuiLayout1.MaterialLibrary = &GLMaterialLibrary1;
  GLGuiLayout1.Material = "GUI";
  GLGuiLayout1.FileName = "data\\gui.layout";

  // The first font serves the panel labels, the frame rate text and the restart warning, the
  // second the buttons, form titles and GLHUDText1, and the third the game menu and its progress
  // line.
  GLWindowsBitmapFont1.FileName = "data\\font.gsf";
  GLStoredBitmapFont1.FileName = "data\\fontbold.gsf";
  GLStoredBitmapFont2.FileName = "data\\menufont.gsf";

  GLCadencer1.Scene = &GLScene1;
  // The level runs in fixed steps of 0.025 s, 40 to a second of simulated time, so the physics
  // does not depend on the frame rate. The menu clock below takes variable steps bounded by 0.01
  // and 0.1 s instead.
  GLCadencer1.FixedDeltaTime = 0.025;
  GLCadencer1.SetEnabled(false);
  GLCadencer2.Scene = &GLScene2;
  GLCadencer2.MinDeltaTime = 0.01;
  GLCadencer2.MaxDeltaTime = 0.1;
  GLCadencer2.SetEnabled(false);

  GLThorFXManager1.Target = {0, 5, 0};
  // The lightning runs on the menu clock, so it stands still when RunSelectedMenuItem disables
  // GLCadencer2 for a level. Both lightning sources share this manager and therefore these
  // settings.
  GLThorFXManager1.Cadencer = &GLCadencer2;
  GLThorFXManager1.Maxpoints = 64;
  GLThorFXManager1.GlowSize = 0.2f;
  // The zero alpha lets the blue glow fade out to nothing at its edge.
  GLThorFXManager1.OuterColor = {0, 0, 1, 0};
  GLThorFXManager1.Core = true;
  GLThorFXManager1.Glow = true;
  GLThorFXManager1.Wildness = 0.8f;
  GLThorFXManager1.Disabled = false;

  // The interval is in milliseconds, so the timer ticks once a second after it is enabled.
  AsyncTimer1.Interval = 1000;
  AsyncTimer1.Enabled = false;

  ComposeLevelScene();
  ComposeMenuScene();

  GLFullScreenViewer1.Width = 800;
  GLFullScreenViewer1.Height = 600;
  GLFullScreenViewer1.ScreenDepth = TGLScreenDepth::sd16bits;
  // GLCamera1 exists only after ComposeLevelScene has run, so this line cannot move above that
  // call.
  GLFullScreenViewer1.Camera = GLCamera1;
  GLFullScreenViewer1.Buffer.BackgroundColor = clr::Black;
  GLFullScreenViewer1.RefreshRate = 0;

  WireEvents();
}

// Objects are deleted in the body, while the managers, fonts and material library they point to
// are still alive as members. Members then go in reverse order of declaration, so the place of
// GLODEManager1 in the class decides when the physics world is destroyed.
TForm1::~TForm1() {
  // Game lists only refer to scene objects; drop them before the objects go.
  DraggedBeam = nullptr;
  AimCube = nullptr;
  Highlighted.clear();
  ConstructionBodies.clear();
  Points.clear();
  Barrels.clear();
  BeamEnds.clear();
  // The joints refer to bodies and live in the world, the bodies and geometries to the world and space:
  // joints first, then the scenes with their behaviours, and the physics world last (as the last member to
  // go).
  GLODEJointList1.Clear();
  GLScene2.Objects.DeleteChildren();
  GLScene1.Objects.DeleteChildren();
}

// Objects and other methods find these materials by name, so a name is a contract. LoadPicture,
// for example, silently does nothing when "walls" or "spacebg" is not found, so a renamed material
// would lose its level picture without an error.
void TForm1::ComposeMaterials() {
  // Each returned reference is finished with before the next add, so the method does not rely on
  // earlier references surviving growth of the library. Keep it that way when adding a material.
  auto add = [this](const char* name) -> TGLLibMaterial& {
    TGLLibMaterial& m = GLMaterialLibrary1.Add(name);
    m.Tag = 0;
    return m;
  };
  // A null file switches the texture on without giving it a picture; a later LoadImage on the same
  // material has to supply one.
  auto texture = [](TGLLibMaterial& m, const char* file) {
    m.Material.Texture.Disabled = false;
    if (file) m.Material.Texture.LoadImage(file);
  };

  TGLLibMaterial& gui = add("GUI");
  gui.Material.FrontProperties.Ambient = {0.2f, 0.843f, 0.2f, 1};
  texture(gui, "data\\guiskin.bmp");
  gui.Material.BlendingMode = TBlendingMode::bmOpaque;

  TGLLibMaterial& walls = add("walls");
  walls.Material.FrontProperties.Diffuse = {1, 0.102f, 0.278f, 1};
  texture(walls, nullptr);  // the picture comes with each level
  // Sphere mapping derives the texture coordinates from the surface normal and the view direction,
  // so wall pieces need no coordinates of their own and the pattern shifts as the camera moves.
  walls.Material.Texture.MappingMode = TTextureMappingMode::tmmSphere;
  walls.Material.Texture.TextureScale[0] = walls.Material.Texture.TextureScale[1] =
      walls.Material.Texture.TextureScale[2] = 0.01f;
  walls.Shader = &GLCelShader1;

  texture(add("spacebg"), nullptr);  // the picture comes with each level

  TGLLibMaterial& pointhlgMaterial = add("pointhlg");
  // The alpha of 0.5 takes effect only together with the transparency blending set below; the
  // marker then lets the construction show through.
  pointhlgMaterial.Material.FrontProperties.Diffuse = {1, 1, 0, 0.5f};
  pointhlgMaterial.Material.BlendingMode = TBlendingMode::bmTransparency;

  TGLLibMaterial& statics = add("statics");
  statics.Material.FrontProperties.Diffuse = {1, 0.969f, 1, 1};
  statics.Shader = &GLCelShader1;

  // Colours and names are paired by index: entry 0 is the brown of "mat1". A further material
  // needs an entry in both arrays and a higher loop limit.
  const TColor beamColours[3] = {
      {0.588f, 0.231f, 0.055f, 1}, {0.427f, 0.396f, 0.490f, 1}, {0.8f, 0.8f, 1, 1}};
  const char* beamNames[3] = {"mat1", "mat2", "mat3"};
  for (int i = 0; i < 3; ++i) {
    TGLLibMaterial& beam = add(beamNames[i]);
    beam.Material.FrontProperties.Diffuse = beamColours[i];
    beam.Shader = &GLCelShader1;
  }

  add("con").Shader = &GLCelShader1;

  add(UnableMaterial).Material.FrontProperties.Diffuse = {1, 0, 0, 1};

  TGLLibMaterial& barrel = add("barrel");
  texture(barrel, "data\\barrel.bmp");
  barrel.Shader = &GLCelShader1;

  TGLLibMaterial& aim = add("aim");
  // 128 is the highest shininess OpenGL accepts and gives the smallest, sharpest highlight.
  aim.Material.FrontProperties.Shininess = 128;
  // Additive blending adds the picture to what lies behind it, so its black parts vanish and its
  // bright parts glow.
  aim.Material.BlendingMode = TBlendingMode::bmAdditive;
  texture(aim, "data\\aim.bmp");

  texture(add("kroll"), "data\\kroll.bmp");
  texture(add("logo"), "data\\logo.bmp");

  TGLLibMaterial& menuSta = add("menu_sta");
  menuSta.Material.FrontProperties.Diffuse = {0.110f, 0.192f, 0.984f, 1};
  menuSta.Material.FrontProperties.Shininess = 128;

  texture(add("help_CZ"), "data\\help_cz.bmp");
  texture(add("help_EN"), "data\\help_en.bmp");
  texture(add("credits_CZ"), "data\\credits_cz.bmp");
  texture(add("credits_EN"), "data\\credits_en.bmp");
}

// The objects are kept in member pointers that handlers such as GLFullScreenViewer1KeyDown use
// without a null check, so an object dropped here would crash them. The level's own content is
// added later by LoadLevel.
void TForm1::ComposeLevelScene() {
  GLEarthSkyDome1 = AddNamed<TGLEarthSkyDome>(GLScene1, "GLEarthSkyDome1");
  GLEarthSkyDome1->SetPitchAngle(90);  // looks up (0, 1, 0) with its up along (0, 0, -1)
  GLEarthSkyDome1->SunElevation = 75;
  GLEarthSkyDome1->Turbidity = 15;
  GLEarthSkyDome1->Twinkle = true;
  GLEarthSkyDome1->Slices = 48;
  GLEarthSkyDome1->Stacks = 24;

  GLDummyCube1 = AddNamed<TGLDummyCube>(GLScene1, "GLDummyCube1");
  GLCamera1 = AddCamera(GLDummyCube1, "GLCamera1", {0, 0, 5}, 80);
  // As a child of GLCamera1 the light follows that camera. It stays there while F2, F3 or F4 shows
  // the scene through another camera.
  GLLightSource1 = AddOmniLight(GLCamera1, "GLLightSource1");

  world = AddNamed<TGLDummyCube>(GLScene1, "world");
  userworld = AddNamed<TGLDummyCube>(GLScene1, "userworld");

  grid = AddNamed<TGLXYZGrid>(GLScene1, "grid");
  grid->Visible = false;
  grid->AntiAliased = true;
  grid->LineColor = {0, 0, 0, 0.5f};
  // These bounds are placeholders: FitBuildingGrid replaces Min and Max on both axes at each level
  // load. It reads the X step as it stands, so the step chosen here does matter to the building
  // area.
  grid->XSamplingScale = {-1, 1, 0.4f};
  grid->YSamplingScale = {-1, 1, 0.4f};
  grid->ZSamplingScale.Step = 0.1f;
  grid->LinesStyle = TGLXYZGridLinesStyle::glsLine;

  GUI = AddNamed<TGLDummyCube>(GLScene1, "GUI");

  auto button = [this](TGLBaseSceneObject* form, const char* name, float x, float y, float w, float h) {
    auto* b = AddNamed<TGLButton>(form, name);
    Place(b, x, y, w, h);
    b->GuiLayout = &GLGuiLayout1;
    b->GuiLayoutName = "button_up";
    b->PressedLayoutName = "button_down";
    b->BitmapFont = &GLStoredBitmapFont1;
    b->DefaultColor = clr::Black;
    return b;
  };
  // Boxes with the same group number exclude one another. The three material boxes share group 1,
  // while boxes 4 to 7 have groups 2 to 5 to themselves and so switch independently. The layout
  // name starts as unchecked to match the initial state.
  auto checkBox = [this](TGLBaseSceneObject* form, const char* name, float x, float y, int group,
                         const char* checkedLayout) {
    auto* c = AddNamed<TGLCheckBox>(form, name);
    Place(c, x, y, 14, 14);
    c->GuiLayout = &GLGuiLayout1;
    c->Group = group;
    c->CheckedLayoutName = checkedLayout;
    c->UncheckedLayoutName = "checkbox_unchecked";
    c->GuiLayoutName = "checkbox_unchecked";
    return c;
  };
  auto label = [this](TGLBaseSceneObject* form, const char* name, float x, float y, float w, float h,
                      TColor colour = clr::White) {
    auto* l = AddNamed<TGLLabel>(form, name);
    Place(l, x, y, w, h);
    l->BitmapFont = &GLWindowsBitmapFont1;
    l->TextLayout = TTextLayout::tlCenter;
    l->Alignment = TAlignment::taLeftJustify;
    l->DefaultColor = colour;
    return l;
  };

  // The building panel; its design place is the top left corner, Start moves it to the top right.
  GLForm1 = AddNamed<TGLForm>(GUI, "GLForm1");
  Place(GLForm1, 0, 0, 128, 296);
  GLForm1->GuiLayout = &GLGuiLayout1;
  GLForm1->GuiLayoutName = "form";
  GLForm1->BitmapFont = &GLStoredBitmapFont1;
  GLForm1->DefaultColor = clr::White;
  GLForm1->TitleColor = clr::White;
  GLForm1->TitleOffset = 3;

  GLButton1 = button(GLForm1, "GLButton1", 25, 35, 80, 25);
  GLLabel1 = label(GLForm1, "GLLabel1", 12, 64, 50, 14, clr::Silver);
  GLCheckBox1 = checkBox(GLForm1, "GLCheckBox1", 12, 80, 1, "checkbox_checked");
  GLCheckBox2 = checkBox(GLForm1, "GLCheckBox2", 12, 96, 1, "checkbox_checked");
  GLCheckBox3 = checkBox(GLForm1, "GLCheckBox3", 12, 112, 1, "checkbox_checked");
  // The text is centred vertically, so the tall box lines it up with its check box: 62 + 25 = 87
  // here, and GLCheckBox1 has its middle at 80 + 7 = 87. The next two rows repeat this 16 pixels
  // lower each time.
  GLLabel2 = label(GLForm1, "GLLabel2", 32, 62, 50, 50, clr::Cream);
  GLLabel3 = label(GLForm1, "GLLabel3", 32, 78, 50, 50, clr::Cream);
  GLLabel4 = label(GLForm1, "GLLabel4", 32, 94, 50, 50, clr::Cream);
  GLCheckBox4 = checkBox(GLForm1, "GLCheckBox4", 12, 128, 2, "checkbox_checked2");
  GLLabel5 = label(GLForm1, "GLLabel5", 32, 128, 50, 14, clr::Silver);
  GLCheckBox5 = checkBox(GLForm1, "GLCheckBox5", 12, 150, 3, "checkbox_checked2");
  GLLabel6 = label(GLForm1, "GLLabel6", 32, 150, 50, 14);
  GLCheckBox6 = checkBox(GLForm1, "GLCheckBox6", 12, 166, 4, "checkbox_checked2");
  GLLabel8 = label(GLForm1, "GLLabel8", 32, 166, 50, 14);
  GLCheckBox7 = checkBox(GLForm1, "GLCheckBox7", 12, 182, 5, "checkbox_checked2");
  GLLabel10 = label(GLForm1, "GLLabel10", 32, 182, 50, 14);
  GLLabel7 = label(GLForm1, "GLLabel7", 12, 208, 50, 14);
  GLLabel9 = label(GLForm1, "GLLabel9", 12, 220, 50, 14);
  // The run's status line is placed 14 pixels below this label with the same height: 234 + 14 =
  // 248, ending at 262, exactly where GLButton2 begins. Moving either control closes or opens that
  // row.
  GLLabel13 = label(GLForm1, "GLLabel13", 12, 234, 50, 14);
  GLButton2 = button(GLForm1, "GLButton2", 16, 262, 93, 21);
  GLCheckBox1->SetChecked(true);  // wood is chosen at start (before any handler is wired)

  // The yes/no dialog, hidden until asked.
  GLForm2 = AddNamed<TGLForm>(GUI, "GLForm2");
  // The corner position is provisional; WinLevel calls CentreDialog before it makes the form
  // visible.
  Place(GLForm2, 0, 0, 350, 100);
  GLForm2->Visible = false;
  GLForm2->GuiLayout = &GLGuiLayout1;
  GLForm2->GuiLayoutName = "form";
  GLForm2->BitmapFont = &GLStoredBitmapFont1;
  GLForm2->DefaultColor = clr::Silver;
  GLForm2->TitleColor = clr::White;
  GLForm2->TitleOffset = 2;
  GLLabel11 = label(GLForm2, "GLLabel11", 200, 14, 50, 50);
  // Overrides the left alignment set by the label helper. Both text lines are 50 wide from x 200,
  // so they share the centre line x = 225.
  GLLabel11->Alignment = TAlignment::taCenter;
  GLLabel12 = label(GLForm2, "GLLabel12", 200, 28, 50, 50);
  GLLabel12->Alignment = TAlignment::taCenter;
  GLButton3 = button(GLForm2, "GLButton3", 150, 65, 100, 21);
  GLButton4 = button(GLForm2, "GLButton4", 250, 65, 100, 21);
  GLForm2->FocusedControl = GLButton4;

  pointhlg = AddNamed<TGLSphere>(GLScene1, "pointhlg");
  pointhlg->Radius = 0.125f;
  pointhlg->Material.MaterialLibrary = &GLMaterialLibrary1;
  pointhlg->Material.LibMaterialName = "pointhlg";
  pointhlg->AddNewBehaviour<TGLODEDynamic>();  // never given a manager: no body, no physics

  aimdummy = AddNamed<TGLDummyCube>(GLScene1, "aimdummy");

  freecam = AddNamed<TGLDummyCube>(GLScene1, "freecam");
  // The camera and its target are both children of freecam, and the target sits at freecam's
  // origin. Turning freecam therefore swings the camera around that point at a distance of 2, and
  // moving it carries both along.
  GLCamera3 = AddCamera(freecam, "GLCamera3", {0, 0, 2}, 50);
  GLDummyCube2 = AddNamed<TGLDummyCube>(freecam, "GLDummyCube2");
  GLCamera3->TargetObject = GLDummyCube2;

  FPSLabel = AddNamed<TGLHUDText>(GLScene1, "FPSLabel");
  FPSLabel->BitmapFont = &GLWindowsBitmapFont1;
  FPSLabel->Alignment = TAlignment::taLeftJustify;
  FPSLabel->Layout = TTextLayout::tlTop;

  // These two hang directly under the scene root because AimCameras gives them positions in scene
  // coordinates. The place set here lasts only until a level is loaded, which also sets their
  // targets.
  GLCamera2 = AddCamera(&GLScene1.Objects, "GLCamera2", {0, 0, 5}, 50);
  GLCamera4 = AddCamera(&GLScene1.Objects, "GLCamera4", {0, 0, 5}, 50);
}

// The menu has its own scene, camera, light and clock, so it can be stopped while a level runs and
// the reverse.
void TForm1::ComposeMenuScene() {
  GLDummyCube3 = AddNamed<TGLDummyCube>(GLScene2, "GLDummyCube3");
  GLCamera6 = AddCamera(GLDummyCube3, "GLCamera6", {0, 0, 5}, 52);
  GLLightSource2 = AddOmniLight(GLCamera6, "GLLightSource2");

  // The two lightning sources, right and left.
  GLDummyCube4 = AddNamed<TGLDummyCube>(GLScene2, "GLDummyCube4");
  GLDummyCube4->Position = {5, -2.5f, 0};
  GLDummyCube4->AddNewBehaviour<TGLBThorFX>()->Manager = &GLThorFXManager1;
  GLDummyCube5 = AddNamed<TGLDummyCube>(GLScene2, "GLDummyCube5");
  GLDummyCube5->Position = {-5, -2.5f, 0};
  GLDummyCube5->AddNewBehaviour<TGLBThorFX>()->Manager = &GLThorFXManager1;

  GLHUDSprite1 = AddNamed<TGLHUDSprite>(GLScene2, "GLHUDSprite1");
  GLHUDSprite1->Width = TitlePictureDesign::Width;
  GLHUDSprite1->Height = TitlePictureDesign::Height;
  GLHUDSprite1->Position = {TitlePictureDesign::X, TitlePictureDesign::Y, 0};
  GLHUDSprite1->Material.MaterialLibrary = &GLMaterialLibrary1;
  GLHUDSprite1->Material.LibMaterialName = "kroll";

  GLHUDText1 = AddNamed<TGLHUDText>(GLScene2, "GLHUDText1");
  GLHUDText1->BitmapFont = &GLStoredBitmapFont1;
  GLHUDText1->Alignment = TAlignment::taLeftJustify;
  GLHUDText1->Layout = TTextLayout::tlTop;
  GLHUDText1->ModulateColor = {0.502f, 0.502f, 0.502f, 1};

  GLHUDText2 = AddNamed<TGLHUDText>(GLScene2, "GLHUDText2");
  GLHUDText2->BitmapFont = &GLStoredBitmapFont2;
  GLHUDText2->Alignment = TAlignment::taCenter;
  GLHUDText2->Layout = TTextLayout::tlCenter;
  GLHUDText2->ModulateColor = {0.85f, 0.85f, 0.1f, 1};

  GLGameMenu1 = AddNamed<TGLGameMenu>(GLScene2, "GLGameMenu1");
  // RunSelectedMenuItem reads this position to place the restart warning when no unfinished level
  // is left, so moving the menu moves that text as well.
  GLGameMenu1->Position = {500, 400, 0};
  GLGameMenu1->MaterialLibrary = &GLMaterialLibrary1;
  GLGameMenu1->MenuScale = TGLGameMenuScale::gms1024x768;
  GLGameMenu1->Spacing = 8;
  GLGameMenu1->Font = &GLStoredBitmapFont2;
  GLGameMenu1->TitleMaterialName = "logo";
  GLGameMenu1->TitleWidth = 300;
  GLGameMenu1->TitleHeight = 115;
  GLGameMenu1->BackColor = {0.9f, 0.9f, 0.9f, 1};
  GLGameMenu1->InactiveColor = {0, 0, 0, 1};
  GLGameMenu1->ActiveColor = {1, 0.25f, 0, 1};
  // The menu has no rows yet; BuildMainList adds them and selects the start item.
  GLGameMenu1->SetSelected(0);

  GLHUDText3 = AddNamed<TGLHUDText>(GLScene2, "GLHUDText3");
  // Stays hidden until ShowRestartWarning gives it a text and a place; AnswerConfirmation hides it
  // again.
  GLHUDText3->Visible = false;
  GLHUDText3->BitmapFont = &GLWindowsBitmapFont1;
  GLHUDText3->Alignment = TAlignment::taCenter;
  GLHUDText3->Layout = TTextLayout::tlTop;
  GLHUDText3->ModulateColor = {0, 0, 0, 1};

  bmp = AddNamed<TGLHUDSprite>(GLScene2, "bmp");
  bmp->Width = 16;
  bmp->Height = 16;
  bmp->Visible = false;
  // No material name is set here, so one must be chosen from the library before the sprite is
  // shown.
  bmp->Material.MaterialLibrary = &GLMaterialLibrary1;
}

// The handlers capture this, so the form must keep its address and outlive every event. The scene
// controls are reached through pointers, so both scenes must be composed first.
void TForm1::WireEvents() {
  Button1.OnClick = [this](TButton* sender) { Button1Click(sender); };
  Button2.OnClick = [this](TButton* sender) { Button2Click(sender); };

  GLButton1->OnButtonClick = [this](TGLButton* sender) { GLButton1ButtonClick(sender); };
  GLButton2->OnButtonClick = [this](TGLButton* sender) { GLButton2ButtonClick(sender); };
  GLButton3->OnButtonClick = [this](TGLButton* sender) { GLButton3ButtonClick(sender); };
  GLButton4->OnButtonClick = [this](TGLButton* sender) { GLButton4ButtonClick(sender); };

  // The three material boxes share one handler, which can tell them apart by sender. It receives
  // accept by reference and so can refuse a click.
  for (TGLCheckBox* materialBox : {GLCheckBox1, GLCheckBox2, GLCheckBox3})
    materialBox->OnAcceptMouseQuery = [this](TGLCheckBox* sender, TShiftState shift, TGUIMouseAction action,
                                             TMouseButton button, int x, int y, bool& accept) {
      GLCheckBox1AcceptMouseQuery(sender, shift, action, button, x, y, accept);
    };
  GLCheckBox5->OnChange = [this](TGLCheckBox* sender) { GLCheckBox5Change(sender); };
  GLCheckBox6->OnChange = [this](TGLCheckBox* sender) { GLCheckBox6Change(sender); };

  // The form hooks only the level clock here; GLCadencer2 gets no handler in this method.
  GLCadencer1.OnProgress = [this](double deltaTime, double newTime) {
    GLCadencer1Progress(deltaTime, newTime);
  };

  GLFullScreenViewer1.BeforeRender = [this] { GLFullScreenViewer1BeforeRender(); };
  GLFullScreenViewer1.PostRender = [this](TGLCanvas& canvas) { GLFullScreenViewer1PostRender(canvas); };
  // The key is passed on by reference, so a change made by the handler reaches the viewer. The
  // same holds for handled in the mouse wheel event.
  GLFullScreenViewer1.OnKeyDown = [this](uint16_t& key, TShiftState shift) {
    GLFullScreenViewer1KeyDown(key, shift);
  };
  GLFullScreenViewer1.OnKeyUp = [this](uint16_t& key, TShiftState shift) {
    GLFullScreenViewer1KeyUp(key, shift);
  };
  GLFullScreenViewer1.OnMouseDown = [this](TMouseButton button, TShiftState shift, int x, int y) {
    GLFullScreenViewer1MouseDown(button, shift, x, y);
  };
  GLFullScreenViewer1.OnMouseUp = [this](TMouseButton button, TShiftState shift, int x, int y) {
    GLFullScreenViewer1MouseUp(button, shift, x, y);
  };
  GLFullScreenViewer1.OnMouseMove = [this](TShiftState shift, int x, int y) {
    GLFullScreenViewer1MouseMove(shift, x, y);
  };
  GLFullScreenViewer1.OnMouseWheel = [this](TShiftState shift, int wheelDelta, int x, int y, bool& handled) {
    GLFullScreenViewer1MouseWheel(shift, wheelDelta, x, y, handled);
  };

  AsyncTimer1.OnTimer = [this] { AsyncTimer1Timer(); };
}
