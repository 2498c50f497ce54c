/*
 * Builds a RenderPlan from the options, the plug-in's parameters and an optional look, and turns a
 * plan back into the text that -v prints. planRender fills in settings and tracks first, then adds
 * the first value of each Hold track as one more setting. It then plans the input, lists the
 * outputs, and checks the outputs against that input. describePlan only reads the plan, writing
 * one line each for input, render format, sound and output, one per setting formatted through the
 * parameter table, and one per track giving its key count.
 */
#include "render_plan.h"

#include "file_checks.h"

namespace render {

RenderPlan planRender(const RenderOptions& options, const LoadedPlugin& plugin,
                      const std::optional<toolkit::Look>& look) {
    RenderPlan plan;
    plan.settings = planSettings(options, plugin.parameters, look);
    plan.tracks = planTracks(options, plugin.parameters, look);
    // A choice that changes over time starts at its first key's value, applied like any choice before the
    // first frame so that the plug-in sees it as a pick from its menu.
    for (const toolkit::ParameterTrack& track : plan.tracks)
        if (track.kind == toolkit::ParameterTrack::Kind::Hold) {
            ParameterSetting setting;
            setting.index = track.index;
            setting.name = track.name;
            setting.value = toolkit::trackValue(track, 0.0);
            setting.isMenuChoice = track.isMenuChoice;
            plan.settings.push_back(setting);
        }
    plan.input = planInput(options);
    // An output of "-" is not put in the list of outputs.
    if (options.output != "-") plan.outputs.push_back(options.output);
    if (!options.contactSheet.empty()) plan.outputs.push_back(options.contactSheet);
    // Run last, because clashes are judged against the input that planInput has just made.
    checkOutputs(options, plan.input);
    return plan;
}

std::string describePlan(const RenderOptions& options, const RenderPlan& plan, const ParameterTable& table) {
    const InputPlan& input = plan.input;
    std::string text = "morvanith-render: input: ";
    // The test scene has no path to show; every other input kind prints its quoted path.
    text += input.kind == InputPlan::Kind::Scene ? "the test scene" : quoted(input.path);
    if (!input.shape.empty()) text += " (" + input.shape + ")";
    text += "\nmorvanith-render: render: " + std::to_string(input.format.width) + "x" +
            std::to_string(input.format.height) + " at " + std::to_string(input.format.frameRate.numerator) + "/" +
            std::to_string(input.format.frameRate.denominator) + " fps, " +
            (input.framesLimited || input.kind != InputPlan::Kind::Video ? std::to_string(input.frames)
                                                                        : "about " + std::to_string(input.frames)) +
            " frames";
    // A start time is shown only when it is above zero.
    if (input.format.start > 0.0) text += " from " + secondsText(input.format.start);
    if (!input.format.fitFilter.empty()) text += " (" + input.format.fitFilter + ")";
    text += "\nmorvanith-render: sound: " + (input.soundPath.empty() ? std::string("none") : quoted(input.soundPath));
    text += "\nmorvanith-render: output: " + quoted(options.output);
    // Only a video output names its codec.
    if (options.outputKind == OutputKind::Video)
        text += " (" + std::string(codecInfo(videoCodecOf(options)).description) + ")";
    if (!options.contactSheet.empty()) text += " and " + quoted(options.contactSheet);
    for (const ParameterSetting& setting : plan.settings)
        text += "\nmorvanith-render: set \"" + setting.name + "\" = " +
                toolkit::formatValue(table.find(setting.name), {setting.value, setting.text});
    for (const toolkit::ParameterTrack& track : plan.tracks)
        text += "\nmorvanith-render: keys for \"" + track.name + "\": " + std::to_string(track.keys.size());
    // The final newline ends the last line as well.
    return text + "\n";
}

}  // namespace render
