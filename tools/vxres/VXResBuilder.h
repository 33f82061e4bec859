// Builds resource files from a text description, with the resource layer's own writers.
//
// One block per output file; a line starting with '#' is a comment; file names are relative
// to the description's folder, whose missing folders are made:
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
//   strings <file> [plain|enciphered]   a string table (enciphered unless told); the enciphered
//                                       form keeps any text, the plain form letters up to
//                                       U+00FF only (one byte each): others are refused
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
//   s15 <file>                          a performer animation: eight direction blocks, each
//                                       one animation; a direction never named stays empty
//     direction <0-7>                   the lines below fill that direction's block
//     extent <x> <y>                    its extent pair (signed; the performer's draw offset)
//     frame <picture> <ms> <x> <y> [<mask>]   a frame from files; x, y its anchor
//     figure <w> <h> <rrggbb> <ms> [<x> <y>]  a frame drawn here (VXResAniBuilder.h);
//                                       anchor (w / 2, h) unless given
//     sound <sound-id> <time-ms>
//   end
//   s16 <file>                          composite records
//     record <action|*> <direction|*> <frame-channel> [<slot>:<base> ...]
//                                       the record of (action, direction), * for all; a pair
//                                       never named stays empty
//   end
//   aniset <folder> <id> <w> <h> <rrggbb> [frames=<n>] [ms=<d>] [actions=<a,b,...>]
//          [variant=<v>] [sound=<id>@<ms>]
//                                       one line, no end: "<folder>/%05d/%05d-%02d.s15" (with
//                                       "-%05d" for a variant) for each action (0-15 unless
//                                       given); every direction has its drawn frames (4 of
//                                       100 ms unless given), anchor (w / 2, h), extent (0, -h)
//   effects <folder>                    one line, no block: the effect folder
//                                       "<folder>/resource/effect/" that the builder draws
//                                       itself (tools/vxres/VXEffectFolder.h): animations 10-19
//                                       (bubble pieces) with bitmaps "00010.bmp"-"00019.bmp"
//                                       (their grey masks), 20-22 flakes, 23-25 drops, 26-28
//                                       splashes, 29 a 64 x 64 ring; digits 30-39 as "%05d-<style>.s01"
//                                       for styles 0-8 and whole files for style 9; markers
//                                       30003, 30005, 30006; hits 70024, 70025, whole and with
//                                       direction variants 0-7 (arrows, for missiles)
#pragma once

#include <string>

// Builds every file the description names. False with a message (and the line) on error.
bool VXResBuild(const std::string& description, const std::string& baseFolder, std::string* error);
