// Builds resource files from a text description, with the resource layer's own writers.
//
// One block per output file; a line starting with '#' is a comment; file names are relative
// to the description's folder:
//
//   animation <file>                    an Sca animation (".s01", ".s15")
//     channel                           starts another animation channel (one exists at first)
//     extent <a> <b>                    the current channel's extent pair
//     frame <picture> <ms> <x> <y> [<second-file>]
//     sounds                            starts another sound channel (one exists at first)
//     sound <sound-id> <delay-ms>
//   end
//   mass <file>                         a map mass
//     cell <x> <y> <value>
//     image <picture>
//     covering <a> <b> <c>
//   end
//   zone <file>                         a map zone and its ".s14" companion beside it
//     info <w0> ... <w7>
//     pack <width> <height>
//     cell <x> <y> <d> <e> <f>
//     companion <file>
//   end
//   strings <file> [plain|enciphered]   a string table (enciphered unless told)
//     string <id> <text>                the text is the rest of the line (UTF-8)
//   end
//   skills <folder> [plain|enciphered]  a skill folder: "main.s07" and "%04d.s07" for each skill
//                                       with levels (enciphered unless told); made when missing
//     skill <id>                        a skill record; the fields below it are the skill's
//     level [<number>]                  the skill's next level record ("[n]" counts from 1
//                                       unless given); the fields below it are the level's
//     <key> = <value>                   a field of the record above, written as it stands
//     default                           the default skills (tools/vxres/VXResBuilder.cpp)
//   end
#pragma once

#include <string>

// Builds every file the description names. False with a message (and the line) on error.
bool VXResBuild(const std::string& description, const std::string& baseFolder, std::string* error);
