#include "cli/OptionTable.h"

#include <iostream>

namespace RipUtil {

namespace {

// The compatible form's usage, a fixed text: its layout groups and words
// the options as no table row does, and users' scripts read it as it stands.
const char* const usageLines[] = {
    "Extremely primitive Lego Island resource extractor",
    "Only supports sounds, videos, and certain 2D graphics. FLC and phoneme ripping",
    "is unfinished and should be left disabled due to freezing/crashing issues",
    "",
    "Usage: tarnex <infile> [parameters]",
    "infile is a Lego Island script (.si) file",
    "Parameters: ",
    "\t-o <outfile>\t\t\tSet output base directory/filename",
    "",
    "\t--nolog\t\t\t\tDisable logging",
    "\t--enable_report\t\t\tEnable chunk info logging",
    "",
    "\t--nosmacker\t\t\tDisable Smacker video ripping",
    "\t--nobmap\t\t\tDisable BMP ripping",
    "\t--nowave\t\t\tDisable RIFF WAVE ripping",
    "",
    "\t--smackeronly",
    "\t--bmaponly",
    "\t--waveonly\t\t\tEnable only one kind of ripping",
    "",
    "\t--enable_partial_flc\t\tEnable unfinished and broken FLC",
    "\t\t\t\t\tgraphic ripping",
    "\t--enable_partial_phoneme\tEnable unfinished and broken phoneme",
    "\t\t\t\t\t(face texture) ripping",
    "",
    "\t--force_wave_loop\t\tLoop all WAVEs beginning to end (only",
    "\t\t\t\t\tuseful for certain music tracks",
    "\t\t\t\t\tdesigned to loop this way)",
    "\t-loopfadelen <len>\t\tSet loop fade time (secs)",
    "\t-loopfadesil <len>\t\tSet post-fade silence (secs)",
};

} // namespace

void printUsage()
{
    for (const char* line : usageLines) {
        std::cout << line << std::endl;
    }
}

} // namespace RipUtil
