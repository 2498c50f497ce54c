/*
 * Draws the ImGui control panel and the corner overlay each frame. The panel holds the session's
 * controls, the looks bank and the plug-in's parameters from a PanelView, rebuilt when the
 * mirror's metadata generation moves. Every control acts only by running a command from the
 * controller's table, and most also report to MIDI learn when pressed. Each drawn item's screen
 * rectangle is recorded by name in places_, cleared at the start of each draw. The panel keeps its
 * place and size when the display resizes.
 */
#include "tools/live/interface_view.h"

#include "tools/live/overlay_text.h"

#include <imgui.h>

#include <algorithm>
#include <functional>
#include <cstdio>

namespace live {
namespace {

constexpr float kPanelWidth = 380.0f;

}  // namespace

// The panel is built once here; panelGeneration_ records which metadata it shows.
InterfaceView::InterfaceView(std::string pluginName, const ParameterMirror& host)
    : pluginName_(std::move(pluginName)),
      panel_(std::make_unique<PanelView>(buildPanel(host.records()))),
      panelGeneration_(host.metadataGeneration()) {}

// Cheap when nothing changed; a plug-in whose parameter metadata changes gets a new panel on the
// next call.
void InterfaceView::followMetadata(const ParameterMirror& host) {
    if (host.metadataGeneration() == panelGeneration_) return;
    panel_ = std::make_unique<PanelView>(buildPanel(host.records()));
    panelGeneration_ = host.metadataGeneration();
}

// places_ starts empty each frame so it holds only what this frame drew; the overlay's rectangle
// goes in even when the panel is hidden.
void InterfaceView::draw(const ParameterMirror& host, LiveController& controller, const OverlayFigures& figures) {
    places_.clear();
    if (controller.panelShown()) drawPanel(host, controller);
    drawOverlay(host, controller, figures);
}

void InterfaceView::drawPanel(const ParameterMirror& host, LiveController& controller) {
    const ImGuiIO& io = ImGui::GetIO();
    // FirstUseEver only sets the starting place, a full-height strip at the left; after that ImGui
    // keeps what the user set.
    ImGui::SetNextWindowPos(ImVec2(0, 0), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(kPanelWidth, io.DisplaySize.y), ImGuiCond_FirstUseEver);
    // On a display resize after the first frame, the remembered rectangle is refitted, with its
    // height from panelHeightFollowing and its place from panelPositionInside, and forced with
    // Always; the first frame only records the display size.
    if (io.DisplaySize.x != panelDisplay_.x || io.DisplaySize.y != panelDisplay_.y) {
        if (panelDisplay_.x > 0.0f) {
            const float height = panelHeightFollowing(panelSize_.y, panelDisplay_.y, io.DisplaySize.y);
            const PanelPoint at = panelPositionInside(panelAt_, {panelSize_.x, height},
                                                      {io.DisplaySize.x, io.DisplaySize.y});
            ImGui::SetNextWindowPos(ImVec2(at.x, at.y), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(panelSize_.x, height), ImGuiCond_Always);
        }
        panelDisplay_ = {io.DisplaySize.x, io.DisplaySize.y};
    }
    ImGui::SetNextWindowBgAlpha(0.85f);
    ImGui::Begin(pluginName_.c_str());
    // A negative width leaves 150 pixels beside each field for its label.
    ImGui::PushItemWidth(-150.0f);
    // Reads the last item's rectangle, so it must follow the item it names before any other item
    // is drawn.
    const auto place = [&](const char* name) {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        places_.push_back({name, static_cast<int>(min.x), static_cast<int>(min.y), static_cast<int>(max.x - min.x),
                           static_cast<int>(max.y - min.y)});
    };
    const CommandTable& commands = controller.commands();
    // The session's own controls are targets for MIDI learn too.
    const auto touched = [&](const char* command) {
        // IsItemActivated is true only on the frame a control becomes active, so one press offers
        // one learn target.
        if (ImGui::IsItemActivated()) controller.touchedOnPanel(command);
    };

    float bpm = static_cast<float>(controller.bpm());
    // EnterReturnsTrue runs the command once Enter confirms the value, not on every keystroke.
    if (ImGui::InputFloat("BPM", &bpm, 1.0f, 10.0f, "%.1f", ImGuiInputTextFlags_EnterReturnsTrue))
        commands.run("bpm", {bpm, std::nullopt});
    place("BPM");
    touched("bpm");
    ImGui::SameLine();
    if (ImGui::Button("Tap")) commands.run("tap");
    place("Tap");
    touched("tap");
    if (ImGui::Button(controller.recording() ? "Stop recording" : "Record")) commands.run("record");
    place("Record");
    touched("record");
    ImGui::SameLine();
    if (ImGui::Button("Snapshot")) commands.run("snapshot");
    place("Snapshot");
    touched("snapshot");
    ImGui::SameLine();
    bool source = controller.showingSource();
    if (ImGui::Checkbox("Source", &source)) commands.run("source", {source ? 1.0f : 0.0f, std::nullopt});
    place("Source");
    touched("source");

    // The path is copied into a 512-byte buffer, so snprintf cuts off longer paths; every edit
    // runs look/file with the whole text, and neither this field nor the MIDI learn box is offered
    // to learn.
    char look[512];
    std::snprintf(look, sizeof look, "%s", controller.lookPath().c_str());
    if (ImGui::InputText("Look file", look, sizeof look)) commands.run("look/file", {std::nullopt, std::string(look)});
    place("Look file");
    if (ImGui::Button("Save look")) commands.run("look/save");
    place("Save look");
    touched("look/save");
    ImGui::SameLine();
    if (ImGui::Button("Load look")) commands.run("look/load");
    place("Load look");
    touched("look/load");
    ImGui::SameLine();
    bool learning = controller.midiLearning();
    if (ImGui::Checkbox("MIDI learn", &learning)) commands.run("midi/learn", {learning ? 1.0f : 0.0f, std::nullopt});
    place("MIDI learn");
    ImGui::Separator();
    drawLooks(controller, place);
    ImGui::Separator();

    // Drawn after the session's controls and given places_, so the parameters' rectangles join the
    // same list.
    panel_->draw(host, controller, places_);
    ImGui::PopItemWidth();
    // The window's rectangle is kept for refitting on the next resize and recorded as "panel".
    const ImVec2 panelAt = ImGui::GetWindowPos(), panelSize = ImGui::GetWindowSize();
    panelAt_ = {panelAt.x, panelAt.y};
    panelSize_ = {panelSize.x, panelSize.y};
    places_.push_back({"panel", static_cast<int>(panelAt.x), static_cast<int>(panelAt.y),
                       static_cast<int>(panelSize.x), static_cast<int>(panelSize.y)});
    ImGui::End();
}

void InterfaceView::drawLooks(LiveController& controller, const std::function<void(const char*)>& place) {
    const CommandTable& commands = controller.commands();
    ImGui::TextUnformatted(controller.bank().empty() ? "Looks: none in the looks folder" : "Looks");
    float seconds = static_cast<float>(controller.fadeSeconds());
    if (ImGui::InputFloat("Fade seconds", &seconds, 0.5f, 2.0f, "%.2f", ImGuiInputTextFlags_EnterReturnsTrue))
        commands.run("fade/seconds", {seconds, std::nullopt});
    place("Fade seconds");
    // Shown in beats from the seconds: a 2 s fade at 120 BPM is 2 × 120 / 60 = 4 beats.
    float beats = static_cast<float>(controller.fadeSeconds() * controller.bpm() / 60.0);
    if (ImGui::InputFloat("Fade beats", &beats, 1.0f, 4.0f, "%.2f", ImGuiInputTextFlags_EnterReturnsTrue))
        commands.run("fade/beats", {beats, std::nullopt});
    place("Fade beats");
    char fadeLabel[64];
    // The label uses fadeLength when the fade is set in beats and seconds otherwise, e.g. "fade
    // 4.0 beats".
    std::snprintf(fadeLabel, sizeof fadeLabel, "fade %.1f %s", controller.fadeInBeats() ? controller.fadeLength()
                                                                                        : controller.fadeSeconds(),
                  controller.fadeInBeats() ? "beats" : "s");
    const std::vector<BankLook>& bank = controller.bank();
    for (size_t i = 0; i < bank.size(); ++i) {
        // The first kNumberedLooks looks are numbered from 1, the rest get a blank; the hidden
        // "##look" and index keep every row's ImGui ID distinct.
        const std::string number = i < kNumberedLooks ? std::to_string(i + 1) : " ";
        const std::string line = number + "  " + bank[i].name + "##look" + std::to_string(i);
        const std::string name = "look " + bank[i].name;
        // A row shows as selected when its name is the current look.
        if (ImGui::Selectable(line.c_str(), bank[i].name == controller.currentLook(), 0, ImVec2(200.0f, 0.0f)))
            commands.run("look/recall", {std::nullopt, bank[i].name});
        place(name.c_str());
        // A pad learnt here recalls this look by its name, wherever the folder's order puts it later.
        if (ImGui::IsItemActivated()) controller.touchedOnPanel("look/recall " + bank[i].name);
        ImGui::SameLine();
        // All fade buttons share one label, so the hidden index gives each its own ID.
        const std::string fade = std::string(fadeLabel) + "##fade" + std::to_string(i);
        if (ImGui::SmallButton(fade.c_str())) commands.run("look/fade", {std::nullopt, bank[i].name});
        place(("fade to " + name).c_str());
        if (ImGui::IsItemActivated()) controller.touchedOnPanel("look/fade " + bank[i].name);
    }
}

void InterfaceView::drawOverlay(const ParameterMirror&, LiveController& controller,
                                const OverlayFigures& figures) {
    // Nothing is drawn when the overlay is off and there is no warning, recording, take being
    // saved or source shown.
    const ImGuiIO& io = ImGui::GetIO();
    const std::deque<Notice>& notices = controller.notices();
    const bool overlay = controller.overlayShown();
    const bool warn = figures.frameFailed || !notices.empty();
    const std::string saving = savingLine(controller.takesFinishing());
    if (!overlay && !warn && !controller.recording() && saving.empty() && !controller.showingSource()) return;
    // The pivot (1, 0) pins the window's top right corner 10 pixels in from the display's top
    // right.
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 10, 10), ImGuiCond_Always, ImVec2(1, 0));
    ImGui::SetNextWindowBgAlpha(0.6f);
    // NoInputs lets clicks pass through the overlay to whatever lies under it.
    ImGui::Begin("##overlay", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
    if (overlay) {
        ImGui::Text("%.1f fps   plug-in %.1f fps, %.2f ms", figures.fps, figures.effectFps, figures.pluginMs);
        if (figures.countingCalls)
            ImGui::Text("GL calls/frame %.0f", figures.glCalls);
        else
            ImGui::TextUnformatted("GL calls/frame: n/a (plug-in file)");
        ImGui::Text("BPM %.1f   %dx%d", controller.bpm(), figures.width, figures.height);
        if (!figures.stateWarning.empty())
            ImGui::TextColored(ImVec4(1, 0.7f, 0.2f, 1), "GL state: %s", figures.stateWarning.c_str());
    }
    if (controller.recording())
        ImGui::TextColored(ImVec4(1, 0.2f, 0.2f, 1), "%s",
                           recordingLine(controller.recordingSeconds(), controller.recordingPath()).c_str());
    if (!saving.empty()) ImGui::TextColored(ImVec4(1, 0.5f, 0.5f, 1), "%s", saving.c_str());
    if (controller.showingSource()) ImGui::TextColored(ImVec4(1, 0.85f, 0.2f, 1), "%s", kSourceShownLine);
    if (figures.frameFailed) ImGui::TextColored(ImVec4(1, 0.3f, 0.3f, 1), "Plug-in frame failed: showing the input");
    for (const Notice& notice : notices) ImGui::TextUnformatted(notice.text.c_str());
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    // Recorded as "overlay", after any panel rectangles, in this frame's places_.
    places_.push_back({"overlay", static_cast<int>(at.x), static_cast<int>(at.y), static_cast<int>(size.x),
                       static_cast<int>(size.y)});
    ImGui::End();
}

}  // namespace live
