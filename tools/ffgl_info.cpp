// ffgl-info PLUGIN_FILE: loads an FFGL plug-in as a host would and prints who it is and what parameters it has.
// Needs no GL context: only metadata calls are made.
#include "ffglhost/ffgl_info_report.h"

#include "toolkit/standard_options.h"

#include "ffglhost/parameter_records.h"
#include "ffglhost/plugin_crash.h"
#include "ffglhost/plugin_library.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Printed by answerStandardOptions for -h or --help; the usage and refusal statuses it lists are
// the ones main returns below: 2 for a wrong argument count and 1 for each load, identity or
// initialise failure.
const char kHelp[] =
    "Usage: ffgl-info PLUGIN_FILE\n"
    "Loads an FFGL plug-in file (.so on Linux, .dll on Windows) as a host does and prints its identity (ID,\n"
    "name, type, versions, description) and its parameter table: index, name, type, group, default and range\n"
    "of each parameter. Only metadata calls are made, so no GPU or display is needed. Use it to check that a\n"
    "host will be able to load a plug-in file.\n"
    "\n"
    "Exit status: 0 when the file is an FFGL plug-in that initialises, 1 when it is not (the reason is\n"
    "printed), 2 on wrong usage, 3 when the plug-in crashes (the file and the signal are printed).\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "Examples:\n"
    "  ffgl-info /usr/lib/ffgl/Morvanith.so\n";

}  // namespace

int main(int argc, char** argv) {
    // Standard options are answered before the argument count is checked, so --help works without
    // a plug-in file; a returned value becomes the exit status.
    if (const std::optional<int> answered = toolkit::answerStandardOptions(argc, argv, "ffgl-info", kHelp))
        return *answered;
    if (argc != 2) {
        std::fprintf(stderr, "usage: ffgl-info PLUGIN_FILE (ffgl-info --help tells more)\n");
        return 2;
    }
    // Called before the library is opened, so whatever it sets up is in place for every plug-in
    // call that follows.
    ffglhost::reportPluginCrashes("ffgl-info");
    const std::string path = argv[1];
    std::string error;
    std::unique_ptr<ffglhost::PluginLibrary> plugin = ffglhost::PluginLibrary::open(path, error);
    if (!plugin) {
        std::fprintf(stderr, "ffgl-info: %s\n", error.c_str());
        return 1;
    }
    const std::optional<ffglhost::PluginIdentity> identity = plugin->identity();
    if (!identity) {
        std::fprintf(stderr, "ffgl-info: '%s' gives no plug-in information (FF_GET_INFO)\n", path.c_str());
        return 1;
    }
    // Identity is asked for before initialisation; parameters are read only once initialise has
    // succeeded.
    if (plugin->initialise() != ffgl::kSuccess) {
        std::fprintf(stderr, "ffgl-info: '%s' refuses to initialise (FF_INITIALISE_V2)\n", path.c_str());
        return 1;
    }
    const std::vector<ffglhost::ParameterRecord> parameters = ffglhost::readParameters(*plugin);
    // The records are held by value in the vector, so the plug-in can be deinitialised before
    // anything is printed.
    plugin->deinitialise();

    // The identity block is given the parameter count, then a blank line separates it from the
    // table.
    std::fputs(ffglhost::formatIdentity(path, *identity, parameters.size()).c_str(), stdout);
    std::fputs("\n", stdout);
    std::fputs(ffglhost::formatParameterTable(parameters).c_str(), stdout);
    return 0;
}
