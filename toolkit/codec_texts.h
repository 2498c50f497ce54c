// The words the tools and the documentation use for the codec table: --help, the errors that name the
// accepted values, and the table as Markdown. All are made from codec_table.h, so they cannot drift from it.
#pragma once

#include "toolkit/codec_table.h"

#include <string>

namespace toolkit {

// --codec's help: the defaults by extension, then one line per codec with its containers.
std::string codecHelpText();
// "h264 prores ...": the names --codec takes, space-separated.
std::string codecNamesText();
// ".mov, .mkv": the containers a codec goes in.
std::string codecContainersText(Codec codec);
// ".mp4, .mov, .mkv, .webm": the extensions of the video files.
std::string videoExtensionsText();
// "mp4, mov, mkv, webm or nut": what --format takes.
std::string pipeFormatsText();
// --crf's help: which codecs take it, with their ranges and defaults.
std::string crfHelpText();
// The largest --crf any codec takes.
int highestCrf();
// The documentation's codec table, in GitHub Markdown, one line a row, each ending in a newline.
std::string codecTableMarkdown();

}  // namespace toolkit
