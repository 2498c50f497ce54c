/*
 * Converts a plug-in's parameter values to and from the look text format. readCurrentValues reads
 * an instance's values, lookFromValues turns them into a Look with the style first, and writeLook
 * renders that as text that parseLook reads back. parseLook checks only the syntax and records
 * each value's line. lookSettings later resolves names and values against a ParameterTable and
 * puts the source and line in front of any error through located. loadLookFile and saveLookFile
 * add file access around the text functions, and each failure surfaces as a ToolError.
 */
#include "toolkit/look_file.h"

#include "toolkit/tool_error.h"
#include "toolkit/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace toolkit {

using toolkit::ToolError;

namespace {

std::string trimmed(const std::string& text) {
    // Strips spaces and tabs only, so a CR or other whitespace stays part of the text; an
    // all-blank input gives an empty string.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A parameter with no declared type counts as standard. Buffers, events and nameless parameters
// are left out of a look, since each look line is keyed by name.
bool holdsValue(const ffglhost::ParameterRecord& parameter) {
    const FFUInt32 type = parameter.type.value_or(ffgl::kTypeStandard);
    return type != ffgl::kTypeBuffer && type != ffgl::kTypeEvent && !parameter.name.empty();
}

// Escapes only quote, backslash and newline, the same three escapes unquoted undoes, so a text
// survives a write and read unchanged.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out + "\"";
}

// The inside of a quoted value, or nullopt when the quotes are not closed or something follows them.
std::optional<std::string> unquoted(const std::string& text) {
    std::string out;
    // Starts after the opening quote, which the caller has already seen at index 0. A backslash
    // takes the next character as is, except n for a newline. A backslash as the very last
    // character is kept, and the missing closing quote then gives nullopt.
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // A closing quote must end the text, so "a" b is refused rather than dropping b.
            if (i + 1 != text.size()) return std::nullopt;
            return out;
        }
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

std::optional<double> parseSeconds(const std::string& text) {
    const std::string value = trimmed(text);
    if (value.empty()) return std::nullopt;
    double seconds = 0.0;
    // from_chars takes no leading '+' and must consume the whole value: "inf" parses but fails
    // isfinite, "-1" fails the sign check, and "1e3" is accepted as 1000.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (error != std::errc() || end != value.data() + value.size() || !std::isfinite(seconds) || seconds < 0.0)
        return std::nullopt;
    return seconds;
}

std::string located(const std::string& source, int line, const std::string& message) {
    return "look '" + source + "'" + (line > 0 ? " line " + std::to_string(line) : std::string()) + ": " + message;
}

// Where `text` stops being text a person wrote: a NUL, a control character other than tab and line ends, or a
// byte that is not UTF-8. Messages quote a look's lines, so such bytes must never get that far: a picture or
// a binary given as a look would otherwise be echoed to the terminal.
struct NotText {
    // Byte index of the first offending byte; parseLook turns it into a line number.
    size_t offset = 0;
    // The message alone, without the source or line.
    std::string what;
};

// Walks the text one UTF-8 sequence at a time, so continuation bytes are checked as part of their
// lead byte and never on their own. CR is allowed because parseLook strips it from line ends.
std::optional<NotText> firstNonText(const std::string& text) {
    const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    for (size_t at = 0; at < text.size();) {
        const unsigned char first = byte(at);
        if (first == 0) return NotText{at, "holds a NUL byte; a look is a text file"};
        // DEL (0x7F) counts as a control byte even though it is above the 0x20 range.
        if ((first < 0x20 && first != '\t' && first != '\n' && first != '\r') || first == 0x7F) {
            char what[96];
            std::snprintf(what, sizeof what, "holds the control byte 0x%02X; a look is a text file", first);
            return NotText{at, what};
        }
        // A sequence's length from its first byte, and the least code point that needs that length.
        size_t length = first < 0x80 ? 1 : first >= 0xC2 && first <= 0xDF ? 2 : first >= 0xE0 && first <= 0xEF ? 3
                                                                           : first >= 0xF0 && first <= 0xF4 ? 4 : 0;
        const unsigned int lowest = length == 2 ? 0x80 : length == 3 ? 0x800 : length == 4 ? 0x10000 : 0;
        // The lead byte keeps its low bits under the mask 0x1F for two bytes, 0x0F for three and
        // 0x07 for four. For E2 82 AC, code goes 0x02, then 0x82, then 0x20AC, which is at least
        // 0x800 and passes.
        unsigned int code = length == 1 ? first : first & (0x7Fu >> length);
        for (size_t k = 1; length > 1 && k < length; ++k) {
            // A sequence cut off by the end of the text, or a follower that is not 10xxxxxx, makes
            // the whole sequence invalid; the message names the lead byte, not the bad follower.
            if (at + k >= text.size() || (byte(at + k) & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = (code << 6) | (byte(at + k) & 0x3Fu);
        }
        // Overlong forms, UTF-16 surrogates and code points past Unicode's are not UTF-8 either.
        if (length == 0 || (length > 1 && (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF))) {
            // E0 80 80 ends up here: it decodes to 0, below the 0x800 that three bytes need.
            char what[96];
            std::snprintf(what, sizeof what, "holds the byte 0x%02X, which is not UTF-8; a look is a UTF-8 text file",
                          first);
            return NotText{at, what};
        }
        at += length;
    }
    return std::nullopt;
}

}  // namespace

// to_chars without a precision gives the shortest form that reads back exactly, and 32 characters
// is enough for any float.
std::string formatFloat(float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// The same shortest form for doubles, so 6.5 is written 6.5 and parseSeconds reads back the same
// value.
std::string formatSeconds(double seconds) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, seconds);
    return std::string(text, result.ptr);
}

// Booleans switch at 0.5, so 0.49 writes off. An option writes the first named element whose
// value, or whose index when none is declared, equals the value exactly. With no match, or only
// unnamed matches, the number is written instead.
std::string formatValue(const ffglhost::ParameterRecord& parameter, const CurrentValue& value) {
    if (!holdsValue(parameter)) return {};
    const FFUInt32 type = parameter.type.value_or(ffgl::kTypeStandard);
    if (ffglhost::isTextType(type)) return quoted(value.text);
    if (type == ffgl::kTypeBoolean) return value.value >= 0.5f ? "on" : "off";
    if (type == ffgl::kTypeOption) {
        for (size_t element = 0; element < parameter.elements.size(); ++element) {
            const ffglhost::ParameterElement& choice = parameter.elements[element];
            if (!choice.name.empty() && choice.value.value_or(static_cast<float>(element)) == value.value)
                return choice.name;
        }
    }
    return formatFloat(value.value);
}

std::vector<CurrentValue> readCurrentValues(const ffglhost::PluginLibrary& plugin, FFInstanceID instance,
                                            const std::vector<ffglhost::ParameterRecord>& parameters) {
    // One entry per parameter, empty for those holdsValue leaves out, so entry i stays matched to
    // parameters[i]. When the plug-in gives nothing back, the declared default is used, then "" or
    // 0.
    std::vector<CurrentValue> values;
    values.reserve(parameters.size());
    for (const ffglhost::ParameterRecord& parameter : parameters) {
        CurrentValue value;
        if (!holdsValue(parameter)) {
            // Nothing to read: an event's value is consumed, a buffer's is thousands of bins.
        } else if (ffglhost::isTextType(parameter.type.value_or(ffgl::kTypeStandard))) {
            value.text = plugin.textParameter(instance, parameter.index).value_or(parameter.defaultText.value_or(""));
        } else {
            value.value = plugin.floatParameter(instance, parameter.index).value_or(parameter.defaultFloat.value_or(0));
        }
        values.push_back(std::move(value));
    }
    return values;
}

Look lookFromValues(const std::vector<ffglhost::ParameterRecord>& parameters,
                    const std::vector<CurrentValue>& values) {
    Look look;
    const auto add = [&](size_t i) {
        if (i >= values.size() || !holdsValue(parameters[i])) return;
        if (ffglhost::isTextType(parameters[i].type.value_or(ffgl::kTypeStandard)))
            look.values.push_back({parameters[i].name, values[i].text, true, 0});
        else
            look.values.push_back({parameters[i].name, formatValue(parameters[i], values[i]), false, 0});
    };
    // A style is a preset: applied after the other values it would replace them, so it leads.
    size_t style = parameters.size();
    // When several option parameters are named Style, the last one leads.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == "Style" && parameters[i].type == ffgl::kTypeOption) style = i;
    if (style < parameters.size()) add(style);
    for (size_t i = 0; i < parameters.size(); ++i)
        if (i != style) add(i);
    return look;
}

LookTrack parseTrack(const std::string& name, const std::string& text) {
    LookTrack track;
    track.name = name;
    std::string keys = trimmed(text);
    // Each word is checked in turn, case-insensitively and only with a space after it. "Smooth
    // 0:0, 1:1" is smooth, while "smooth0:1" keeps the word and then fails as a bad time.
    for (const auto& [word, interpolation] :
         {std::pair<const char*, Interpolation>{"smooth", Interpolation::Smooth}, {"linear", Interpolation::Linear}}) {
        const std::string prefix = std::string(word) + " ";
        if (lower(keys).rfind(prefix, 0) == 0) {
            track.interpolation = interpolation;
            keys = trimmed(keys.substr(prefix.size()));
        }
    }
    if (keys.empty()) throw ToolError("the keys for \"" + name + "\" are empty; give TIME:VALUE, ...");
    std::istringstream parts(keys);
    std::string part;
    // getline yields nothing for a final comma, so "0:1," reads as one key, while "0:1,,2" meets
    // an empty key and throws.
    while (std::getline(parts, part, ',')) {
        const size_t colon = part.find(':');
        // A part with no colon is a bare time: an event key whose value stays empty.
        const std::string timeText = colon == std::string::npos ? part : part.substr(0, colon);
        const std::optional<double> seconds = parseSeconds(timeText);
        if (!seconds)
            throw ToolError("key \"" + trimmed(part) + "\" for \"" + name +
                              "\" needs a time in seconds (0 or more) before ':'");
        // Times must strictly increase: "2, 2" throws, as does "4:1, 0:0".
        if (!track.keys.empty() && *seconds <= track.keys.back().seconds)
            throw ToolError("the keys for \"" + name + "\" must go forward in time (" + formatSeconds(*seconds) +
                              " s comes after " + formatSeconds(track.keys.back().seconds) + " s)");
        LookKeyframe key;
        key.seconds = *seconds;
        if (colon != std::string::npos) {
            key.value = trimmed(part.substr(colon + 1));
            if (key.value.empty()) throw ToolError("key \"" + trimmed(part) + "\" for \"" + name + "\" has no value");
        }
        track.keys.push_back(std::move(key));
    }
    return track;
}

std::string formatTrack(const LookTrack& track) {
    // Linear is what parseTrack assumes without a word, so only smooth is written. Event keys
    // print as bare times, and a smooth track with keys 0:0.2 and 4:1 gives smooth 0:0.2, 4:1.
    std::string text = track.interpolation == Interpolation::Smooth ? "smooth " : "";
    for (size_t i = 0; i < track.keys.size(); ++i) {
        if (i > 0) text += ", ";
        text += formatSeconds(track.keys[i].seconds);
        if (!track.keys[i].value.empty()) text += ":" + track.keys[i].value;
    }
    return text;
}

std::string writeLook(const Look& look, const std::string& heading) {
    std::string text;
    // No [values] heading is written because parseLook starts in that section; the [keys] heading,
    // after a blank line, appears only when there are tracks.
    if (!heading.empty()) text += "# " + heading + "\n";
    for (const LookValue& value : look.values)
        text += value.name + " = " + (value.quoted ? quoted(value.value) : value.value) + "\n";
    if (!look.tracks.empty()) {
        text += "\n[keys]\n";
        for (const LookTrack& track : look.tracks) text += track.name + " = " + formatTrack(track) + "\n";
    }
    return text;
}

Look parseLook(const std::string& text, const std::string& source) {
    Look look;
    bool inKeys = false;
    std::set<std::string> seenValues;
    std::set<std::string> seenTracks;
    // The whole text is checked before any line is read, so no message can quote binary bytes. The
    // line is one plus the newlines before the offending byte.
    if (const std::optional<NotText> notText = firstNonText(text)) {
        const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + notText->offset, '\n'));
        throw ToolError(located(source, line, notText->what));
    }
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    while (std::getline(lines, raw)) {
        ++number;
        // The file is read in binary, so a CRLF line still ends in CR at this point.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A byte-order mark from an editor is not part of the first name.
        if (number == 1 && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
        const std::string line = trimmed(raw);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Section names match case-insensitively but must be the whole trimmed line: [Keys]
            // switches, while [keys] # x is an unknown section.
            const std::string section = lower(line);
            if (section == "[keys]")
                inKeys = true;
            else if (section == "[values]")
                inKeys = false;
            else
                throw ToolError(located(source, number, "unknown section " + line + " (there are [values] and [keys])"));
            continue;
        }
        // Splits at the first '=', so a value may itself hold '='.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            throw ToolError(located(source, number, "\"" + line + "\" needs the form NAME = VALUE"));
        const std::string name = trimmed(line.substr(0, equals));
        std::string value = trimmed(line.substr(equals + 1));
        if (name.empty()) throw ToolError(located(source, number, "no parameter name before '='"));
        if (inKeys) {
            // Duplicates are found case-insensitively and separately for each section. A name may
            // have both a value and a track, but Flow and flow cannot both set a value.
            if (!seenTracks.insert(lower(name)).second)
                throw ToolError(located(source, number, "\"" + name + "\" has a second track"));
            try {
                LookTrack track = parseTrack(name, value);
                track.line = number;
                look.tracks.push_back(std::move(track));
            } catch (const ToolError& error) {
                // parseTrack's message has no place in it; it is thrown again with the source and
                // this line.
                throw ToolError(located(source, number, error.what()));
            }
            continue;
        }
        if (!seenValues.insert(lower(name)).second)
            throw ToolError(located(source, number, "\"" + name + "\" is set twice"));
        // Only a value that starts with a quote is unescaped; an unquoted value keeps any quotes
        // or backslashes inside it literally.
        const bool isQuoted = !value.empty() && value[0] == '"';
        if (isQuoted) {
            const std::optional<std::string> inside = unquoted(value);
            if (!inside)
                throw ToolError(located(source, number, "the quoted text for \"" + name + "\" is not closed"));
            value = *inside;
        }
        look.values.push_back({name, value, isQuoted, number});
    }
    return look;
}

Look loadLookFile(const std::string& path) {
    // A folder opens as a stream that reads as empty, which would pass for a look of defaults.
    struct stat status {};
    // If stat fails, the code goes on to the open, whose errno then gives the reason.
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        throw ToolError("cannot read look '" + path + "': it is a folder");
    std::ifstream file(path, std::ios::binary);
    if (!file) throw ToolError("cannot read look '" + path + "': " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    // Only a read error counts here; an empty file parses as a look with no values.
    if (file.bad()) throw ToolError("cannot read look '" + path + "'");
    return parseLook(text.str(), path);
}

void saveLookFile(const std::string& path, const Look& look, const std::string& heading) {
    // writeLook's text is built before the file is touched, and any ToolError from writing is
    // thrown again with the path in front.
    try {
        replaceFileWhole(path, writeLook(look, heading));
    } catch (const ToolError& error) {
        throw ToolError("cannot write look '" + path + "': " + error.what());
    }
}

std::vector<toolkit::ParameterSetting> lookSettings(const Look& look, const toolkit::ParameterTable& table,
                                                   const std::string& source) {
    std::vector<toolkit::ParameterSetting> settings;
    // Stops at the first value the table refuses, adding the source and the value's line, or no
    // line for a value made in memory. Tracks are not resolved here.
    for (const LookValue& value : look.values) {
        try {
            settings.push_back(table.resolve(value.name, value.value));
        } catch (const ToolError& error) {
            throw ToolError(located(source, value.line, error.what()));
        }
    }
    return settings;
}

}  // namespace toolkit
