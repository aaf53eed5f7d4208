// Inkrail: start-up, commands, the LCD message routing, the mode-query pulse and quitting.
#include "Inkrail.h"

#include <QApplication>
#include <QGuiApplication>
#include <QObject>
#include <QPixmap>
#include <QScreen>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "InkrailStyle.h"
#include "InkrailWindow.h"
#include "core/XLog.h"
#include "core/XMessage.h"
#include "core/XParam.h"
#include "core/XStringParam.h"
#include "core/XThreads.h"
#include "link/LcdTextTable.h"
#include "link/SurfaceLink.h"
#include "models/XColorTable.h"
#include "qt/views/XCommandQt.h"
#include "qt/views/XQDialog.h"
#include "qt/views/XQPopupWindow.h"
#include "qt/views/XResourceManager.h"
#include "qt/widgets/XLCDText.h"

namespace {

Inkrail* gInkrail = nullptr;
bool gMidiStopped = false;
IR_MIDIEngine* gEngine = nullptr;

constexpr int32 kMsgQuitAll = 10000035;

const XParamDesc* GuiRows() {
    static XParamDesc rows[3];
    static bool made = false;
    if (!made) {
        made = true;
        auto row = [](XParamDesc& r, int32 id, const char* name, double def) {
            r.id = id;
            std::snprintf(r.name, sizeof(r.name), "%s", name);
            r.unit = kXUnitOnOff;
            r.min = 0;
            r.max = 1;
            r.defaultValue = def;
            r.steps = 1;
            r.flags = kXParamPreference;
        };
        row(rows[0], 0, "LockWindow", 0);
        row(rows[1], 1, "IsTransparent", 1);
    }
    return rows;
}

// The device name of the surface: "USB Audio Device [6]" unless the environment names another
// (INKRAIL_MIDI_PORT), so a second surface or a test can be chosen without a rebuild.
XString SurfacePortName() {
    const char* chosen = std::getenv("INKRAIL_MIDI_PORT");
    if (chosen && *chosen) return XString(chosen);
    return XString(MidiPortName(kInkrailPortNumber));
}

// A rectangle from every screen's geometry, starting from the first screen.
QRect UnionOfScreens() {
    QRect all;
    for (QScreen* screen : QGuiApplication::screens())
        all = all.isNull() ? screen->geometry() : all.united(screen->geometry());
    return all;
}

}  // namespace

Inkrail* GetInkrail() {
    return gInkrail;
}

XStringParam* InkrailVersionParam() {
    static XStringParam* param = new XStringParam();
    return param;
}

// ---- SnapWindowCommand ------------------------------------------------------------------------

SnapWindowCommand::SnapWindowCommand(const char* label, int32 edge, InkrailWindow* window)
    : label_(label), edge_(edge), window_(window) {}

void SnapWindowCommand::Execute(XMessage*) {
    if (!window_) return;
    XRect frame = window_->Frame();
    const int32 w = frame.Width();
    const int32 h = frame.Height();
    // The union of the screens starts from the first screen, so a layout whose screens do not
    // touch the origin still snaps to its real edges.
    const QRect all = UnionOfScreens();
    switch (edge_) {
        case 0:
            frame.top = all.top();
            frame.bottom = frame.top + h;
            break;
        case 1: {
            // Flush with the screen's last pixel row: the frame's bottom is exclusive, the
            // screen geometry's bottom() is that row itself.
            QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
            if (screen) frame.bottom = screen->geometry().top() + screen->geometry().height();
            frame.top = frame.bottom - h;
            break;
        }
        case 2:
            frame.right = all.left() + all.width();
            frame.left = frame.right - w;
            break;
        case 3:
            frame.left = all.left();
            frame.right = frame.left + w;
            break;
        default: return;
    }
    window_->SetFrame(frame);
    if (XGuiApp* app = GetGuiApp()) app->SaveWindowPosition(window_);
}

// ---- Inkrail ----------------------------------------------------------------------------------

Inkrail::Inkrail(int& argc, char** argv) : XGuiApp(argc, argv, "Inkrail"), guiParams_("gui") {
    gInkrail = this;
}

Inkrail::~Inkrail() {
    StopMIDISystem();
    delete splash_;
    splash_ = nullptr;
    if (gInkrail == this) gInkrail = nullptr;
}

const char* Inkrail::VersionText() {
    static XString text;
    text.Format("v%d.%02d", 1, 1);
    return text.CStr();
}

void Inkrail::AppFolder(XString& out) {
    std::error_code error;
    const std::string current = std::filesystem::current_path(error).string();
    out = error ? "" : current.substr(0, 255).c_str();
}

QWidget* Inkrail::MainWidget() {
    return mainWindow_;
}

bool Inkrail::InitInstance() {
    slotHost_ = std::make_unique<QObject>();
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, slotHost_.get(), [this] { QuitSlot(); });

    XGuiApp::InitInstance();
    XResourceManager::Global().AddSkin("Skin1");

    if (QPixmap* about = XResourceManager::Global().ImageByName("about.png")) {
        splash_ = new XQSplashScreen(*about);
        splash_->messageColor = QColor(230, 230, 250);
        splash_->messageRect = QRect(QPoint(10, 155), QPoint(379, 174));
        splash_->ShowMessage(QStringLiteral("Version: ") + QString::fromUtf8(VersionText()));
        splash_->show();
        QApplication::processEvents();
        Snooze(500);
    }

    CreateGuiParams();

    XStringParam* version = InkrailVersionParam();
    version->SetString(VersionText(), false);
    if (!FindParam("global\\VersionStr")) version->Register("global\\VersionStr");

    BuildMainWindows();
    RegisterCommands();
    if (mainWindow_) mainWindow_->BuildMainMenu();
    LogPrintf("BuildMainWindows Complete.");

    guiParams_.LoadFromRegistry();

    for (int32 i = 0; i < kSurfaceUnitCount; ++i) {
        XMessage clear(kXMsgLCDClear);  // posting sends a flattened copy
        clear.AddInt32("surfaceIndex", i);
        if (PostMessage(&clear) != kXOk) LogPrintf("Inkrail: the clearing of LCD %d could not be posted", int(i));
    }

    InitMIDISystem();
    LogPrintf("InitMIDISystem Complete.");

    QApplication::setStyle(new InkrailStyle());

    if (splash_) {
        QApplication::processEvents();
        Snooze(1500);
        splash_->hide();
    }
    return true;
}

void Inkrail::CreateGuiParams() {
    if (guiParams_.CountParams() > 0) return;
    guiParams_.RegisterAll(GuiRows(), "gui");
    if (RegisterParamSet(&guiParams_, "gui") != kXOk) LogPrintf("Inkrail: the gui parameters could not be registered");
}

XResult Inkrail::SaveSystemPrefs() {
    // The "gui" set is registered, so the base saves it with the other sets; the window
    // positions are saved only when marked.
    SetPrefsChanged(true);
    return XGuiApp::SaveSystemPrefs();
}

XResult Inkrail::LoadGlobalColors() {
    XString path;
    path.Format("%s\\GlobalColors.dat", GetSystemFolder());
    XColorTable& table = GlobalColorTable();
    const int32 before = table.CountColors();
    const bool loaded = table.LoadFile(path.CStr(), nullptr) == kXOk;  // the skins lie on disk
    if (!loaded) {
        LogPrintf("Inkrail: the colour file \"%s\" cannot be read", path.CStr());
        table.SetColor("genButtonTextColor", XColor(205, 205, 205, 255));
        table.SetColor("genButtonTextLitColor", XColor(0, 0, 0, 255));
        table.SetColor("genPopupTextColor", XColor(172, 156, 87, 255));
        table.SetColor("genPopupTextLitColor", XColor(192, 176, 107, 255));
    } else if (table.CountColors() == before) {
        LogPrintf("Inkrail: the colour file \"%s\" holds no readable colour", path.CStr());
    }
    // The window and its LCDs need these; a file that lacks one (damaged, cut short or
    // missing) gets the default skin's colour, so the strips and their texts still show.
    static const struct {
        const char* name;
        XColor colour;
    } kWindowColours[] = {{"windowBack", XColor(12, 14, 18, 255)},
                          {"lcdBackColor", XColor(8, 22, 14, 255)},
                          {"lcdForeColor", XColor(70, 150, 90, 255)},
                          {"lcdForeColorLit", XColor(150, 255, 170, 255)}};
    for (const auto& entry : kWindowColours) {
        XColor colour;
        if (table.GetColor(entry.name, colour) == kXOk) continue;
        table.SetColor(entry.name, entry.colour);
        LogPrintf("Inkrail: \"%s\" has no colour %s; the built-in %d,%d,%d is used", path.CStr(), entry.name,
                  entry.colour.red, entry.colour.green, entry.colour.blue);
    }
    return loaded ? kXOk : kXErrFailed;
}

void Inkrail::BuildMainWindows() {
    if (mainWindow_) return;
    mainWindow_ = new InkrailWindow();
    mainWindow_->SetName("ZR-5150 Lumiscreen");
    mainWindow_->Open();
    mainWindow_->Show();
    mainWindow_->show();
}

void Inkrail::RegisterCommands() {
    AddCommand(new QuitCommand(), "QuitCmd", nullptr);
    if (!mainWindow_) return;
    AddCommand(new SnapWindowCommand("Snap To Top", 0, mainWindow_), "SnapToTopCmd", nullptr);
    AddCommand(new SnapWindowCommand("Snap To Bottom", 1, mainWindow_), "SnapToBottomCmd", nullptr);
    AddCommand(new SnapWindowCommand("Snap To Left", 3, mainWindow_), "SnapToLeftCmd", nullptr);
    AddCommand(new SnapWindowCommand("Snap To Right", 2, mainWindow_), "SnapToRightCmd", nullptr);
}

void Inkrail::InitMIDISystem() {
    SurfaceTable* table = SurfaceTable::Instance();
    // One name for both halves of the link.
    const XString port = SurfacePortName();
    table->OpenOutputPort(port.CStr());
    if (!gEngine) {
        gEngine = new IR_MIDIEngine(port.CStr());
        (void)gEngine->OpenInputPort();  // reports a missing port itself
    }
    for (int32 i = 0; i < kSurfaceUnitCount; ++i) {
        if (!table->UnitAt(i)) (void)table->AddItem(new SurfaceUnit(i), true);  // not listed yet: taken
    }
    table->SendModeQuery();
    AddPulse(this, kInkrailModePulse, kInkrailModePeriodMs);
}

void Inkrail::StopMIDISystem() {
    if (gMidiStopped) return;
    gMidiStopped = true;
    if (gEngine) gEngine->Quit();
    Snooze(100);
    SurfaceTable::Instance()->CloseOutputPort();
}

void Inkrail::HandlePulse(int32 code) {
    if (code == kInkrailModePulse) {
        if (surfaceLost_) ReconnectSurface();
        SurfaceTable* table = SurfaceTable::Instance();
        table->SendModeQuery();
        // An output that failed while sending is closed: the surface went away.
        if (!surfaceLost_ && table->Output() && !table->Output()->IsOpen())
            SurfaceGone(gEngine ? gEngine->PortName() : "");
        return;
    }
    if (code == kInkrailLookPulse) {
        if (!surfaceLost_) return;
        ReconnectSurface();
        if (surfaceLost_ && !gMidiStopped) AddPulse(this, kInkrailLookPulse, kInkrailLookPeriodMs, true);
        return;
    }
    XGuiApp::HandlePulse(code);
}

void Inkrail::SurfaceGone(const char* port) {
    if (surfaceLost_ || gMidiStopped) return;
    surfaceLost_ = true;
    LogPrintf("Inkrail: the surface on \"%s\" went away; its strips are cleared until it is back", port);
    // The input is closed first, so no MIDI thread uses the decoders any more; they are made
    // anew once the surface answers the mode query again, and the grids go back to 56 columns.
    if (gEngine) gEngine->Quit();
    SurfaceTable::Instance()->SetMode(0);
    // After the column counts, through the same table.
    for (int32 i = 0; i < kSurfaceUnitCount; ++i) LcdTextTable::Instance().PutClear(i);
    AddPulse(this, kInkrailLookPulse, kInkrailLookPeriodMs, true);
}

void Inkrail::ReconnectSurface() {
    if (!gEngine || gMidiStopped) return;
    // The surface may stay away for months: the first try writes its lines, the others are
    // counted and told once it is back, so the log does not grow while nothing changes.
    if (!gEngine->ReopenInputPort(failedReconnects_ == 0)) {
        ++failedReconnects_;
        return;
    }
    if (!SurfaceTable::Instance()->ReopenOutputPort()) {
        // Both or neither: the input waits for the output to be back as well.
        gEngine->Quit();
        ++failedReconnects_;
        return;
    }
    surfaceLost_ = false;
    if (failedReconnects_ > 1)
        LogPrintf(
            "Inkrail: %d more tries to open \"%s\" failed while the surface was away; their lines were not written",
            int(failedReconnects_ - 1), gEngine->PortName());
    failedReconnects_ = 0;
    LogPrintf("Inkrail: the surface on \"%s\" is back", gEngine->PortName());
    // Its texts show once it has told its mode again.
    SurfaceTable::Instance()->SendModeQuery();
}

void Inkrail::ForwardPendingLcd() {
    for (const LcdEntry& entry : LcdTextTable::Instance().TakePending()) {
        XMessage message;
        entry.ToMessage(message);
        ForwardToGrid(&message);
    }
}

void Inkrail::ForwardToGrid(XMessage* message) {
    const int32 index = message->GetInt32("surfaceIndex");
    XLCDView* grid = mainWindow_ ? mainWindow_->LcdView(index) : nullptr;
    if (!grid) return;
    // Posting copies the message into the grid's looper (or hands it over at once).
    if (grid->PostMessage(message) != kXOk) LogPrintf("Inkrail: an LCD message could not reach LCD %d", int(index));
    if (message->What() != kXMsgLCDCols) return;
    const int32 columns = message->GetInt32("numLCDCols");
    if (columns <= 0) return;
    const XRect bounds = grid->Bounds(false);
    const int32 width = std::abs(bounds.right - bounds.left);
    XMessage textWidth(kXMsgLCDTextWidth);
    textWidth.AddInt32("textWidth", static_cast<int32>(std::floor(double(width) / columns)));
    if (grid->PostMessage(&textWidth) != kXOk) LogPrintf("Inkrail: the text width could not reach LCD %d", int(index));
}

void Inkrail::MessageReceived(XMessage* message) {
    if (!message) return;
    switch (message->What()) {
        case kXMsgLCDChar:
        case kXMsgLCDRowText:
        case kXMsgLCDText:
        case kXMsgLCDClear:
        case kXMsgLCDCols: ForwardToGrid(message); return;
        case kMsgLcdPending: ForwardPendingLcd(); return;
        case kXMsgQuit:
        case kMsgQuitAll:
            HideAllWindows();
            if (QuitRequested()) Quit();
            return;
        case kMsgSurfaceGone: SurfaceGone(message->GetString("portStr")); return;
        case kMsgPort:
            if (portBoxShown_) return;
            portBoxShown_ = true;
            ShowPortError(message->GetString("portStr"));
            if (QuitRequested()) Quit();
            return;
        default: XGuiApp::MessageReceived(message);
    }
}

XString Inkrail::PortErrorText(const char* port) {
    const char* name = (port && *port) ? port : "[MIDI Port]";
    XString text(
        "Unable to connect to the ZR-5150...\r\n\r\nEnsure the ZR-5150 is connected and running, and no "
        "other applications are using: \"");
    text += name;
    text += ".\"";
    return text;
}

void Inkrail::ShowPortError(const char* port) {
    const XString text = PortErrorText(port);
    const QString caption = QStringLiteral("Can't Connect...");
    XQMessageDialog box(caption, QString::fromUtf8(text.CStr()), mainWindow_, nullptr, 0, QStringLiteral("OK"));
    box.setWindowTitle(caption);
    box.Exec(mainWindow_);
}

void Inkrail::HideAllWindows() {
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->hide();
}

void Inkrail::Quit() {
    if (quitting_) return;
    quitting_ = true;
    LogPrintf("Top of Inkrail::Quit");
    SaveAllWindowPositions();
    // The shutdown pauses on this thread: nothing may stay on screen looking hung meanwhile.
    HideAllWindows();
    StopMIDISystem();
    try {
        XGuiApp::Quit();
        LogPrintf("XGuiApp::Quit Success");
    } catch (...) {
        LogPrintf("Exception in XGuiApp::Quit !!!");
    }
    QApplication::quit();
}
