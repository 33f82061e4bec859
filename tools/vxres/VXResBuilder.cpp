/*
 * Turns a text description into resource files, one block at a time. VXResBuild reads line by
 * line: with no block open, the first word picks a Block subclass or does a whole one-line job;
 * with one open, lines go to its Line until "end" calls Finish. The blocks for animations, masses,
 * zones, strings and skills gather their content in memory and write it only in Finish, so an
 * earlier error leaves their output unwritten. Errors travel as Failure exceptions to VXResBuild,
 * which adds the line number and returns false; files of blocks already ended stay on disk.
 */
#include "tools/vxres/VXResBuilder.h"
#include "tools/vxres/VXResAniBuilder.h"
#include "tools/vxres/VXEffectFolder.h"

#include "core/RecordTable.h"
#include "platform/Files.h"
#include "platform/Utf.h"
#include "resources/VXMapRecords.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceIO.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceObjectManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Thrown by helpers and blocks alike and caught only in VXResBuild, which puts the line number in
// front, so a message needs no position of its own.
struct Failure {
    std::string message;
};

// Text and paths are held as UTF-8 here, while the writers and record tables take UTF-16, so text
// crosses over at the call that needs it.
std::u16string Wide(const std::string& utf8) { return platform::FromUtf8(utf8); }

// Base 0 lets the prefix choose the notation: "0x11" is 17, "-30" is -30, and a leading zero means
// octal, so "010" is 8.
int64_t Number(const std::string& token) {
    // strtoll sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(token.c_str(), &end, 0);
    // An empty token leaves *end at the terminator, so it needs its own test; "12ab" stops at the
    // 'a'; a value beyond 64 bits shows only in errno.
    if (token.empty() || *end || errno)
        throw Failure{"not a number: " + token};
    return value;
}

// Takes signed and unsigned notation for one 32-bit word: negatives wrap, so "-30" gives
// 4294967266 and "-1" equals "4294967295", while 4294967296 is refused. Callers with a smaller
// range test the result themselves.
uint32_t U32(const std::string& token) {
    int64_t value = Number(token);
    if (value < INT32_MIN || value > int64_t(UINT32_MAX))
        throw Failure{"out of range: " + token};
    return static_cast<uint32_t>(value);
}

// Nothing wraps here, unlike in U32: 40000 is refused instead of turning into -25536.
int16_t I16(const std::string& token) {
    int64_t value = Number(token);
    if (value < INT16_MIN || value > INT16_MAX)
        throw Failure{"out of range: " + token};
    return static_cast<int16_t>(value);
}

// The count includes the keyword, so "extent <a> <b>" is 3. The blocks index words without further
// checks, so this has to come before the first use of w[1].
void Expect(const Words& words, size_t count, const char* usage) {
    if (words.size() != count)
        throw Failure{std::string("expected: ") + usage};
}

// A name starting with '/' is taken as absolute, any other as relative to the folder. The
// stream-buffer iterators copy every byte, where formatted reading would skip whitespace bytes. An
// empty file gives an empty vector, not a failure.
std::vector<uint8_t> ReadInput(const std::string& folder, const std::string& name) {
    std::string path = name.starts_with('/') ? name : folder + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure{"cannot read " + path};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Follows the same rule as ReadInput: with folder "/data", "a/b.s01" becomes "/data/a/b.s01",
// while "/tmp/b.s01" stays as it is.
std::string OutputPath(const std::string& folder, const std::string& name) {
    return name.starts_with('/') ? name : folder + "/" + name;
}

// The folder an output goes into is made when missing, as the other builders make theirs.
void MakeFolderOf(const std::string& path) {
    // A bare name has no folder to make and "/name" sits in the root, so both skip the call;
    // without the slash > 0 test the latter would ask for an empty path.
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !platform::MakeDirectories(path.substr(0, slash)))
        throw Failure{"cannot create the folder of " + path};
}

// Saving starts at root, which stays the caller's. The records are serialised into memory first,
// so a failure there leaves an existing output file as it was.
void Write(const std::string& path, const VXResourceObject* root) {
    MakeFolderOf(path);
    VXBufferFile buffer;
    if (root->SaveSubtree(&buffer, root->GetId()) != VX_OK)
        throw Failure{"cannot serialise " + path};
    std::u16string wide = Wide(path);
    if (VXWriteWholeFile(wide.c_str(), buffer.Data()) != VX_OK)
        throw Failure{"cannot write " + path};
}

// For bytes that are not a record tree, such as a zone's companion. An empty vector is passed on
// to the writer as well.
void WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
    MakeFolderOf(path);
    std::u16string wide = Wide(path);
    if (VXWriteWholeFile(wide.c_str(), bytes) != VX_OK)
        throw Failure{"cannot write " + path};
}

// The enciphered form keeps UTF-16 text whole; the plain form has one byte a character, so a
// letter above U+00FF would be written as "?".
void CheckStorable(const std::u16string& text, uint32_t form) {
    if (form == kRecordTableEnciphered)
        return;
    // The test is per UTF-16 unit: U+00E9 passes, U+0142 does not, and a character above U+FFFF
    // fails on its surrogates, which start at U+D800.
    for (char16_t c : text)
        if (c > 0xFF)
            throw Failure{"the plain form stores one byte a character and cannot hold \"" +
                          platform::ToUtf8(text) + "\": write the table enciphered"};
}

// One block of the description under construction.
class Block {
public:
    // VXResBuild destroys blocks through a Block pointer, so the destructor has to be virtual.
    virtual ~Block() = default;
    // Both arguments are the same line: words is split at whitespace and never empty, so w[0] can
    // be read at once; line is the raw text for blocks where spacing or '=' matters.
    virtual void Line(const Words& words, const std::string& line) = 0;
    // Called at "end", just before the block is destroyed. A description that fails or lacks "end"
    // drops the block without this call.
    virtual void Finish() = 0;
};

// Works with two cursors, header_ for the next frame and info_ for the next sound. They move
// independently, so picture and sound lines may be mixed in any order.
class AnimationBlock : public Block {
public:
    AnimationBlock(std::string folder, std::string output) : folder_(std::move(folder)), output_(std::move(output)) {
        if (animation_.Init() != VX_OK || animation_.CreateNew() != VX_OK)
            throw Failure{"cannot create an animation"};
        // A new animation already holds two kind records, the root for picture channels and its
        // next sibling for sounds, with one header and one sound info. The cursors start on these,
        // so a description may begin with "frame" or "sound" directly.
        VXResourceObject* root = VXFindResource<VXResourceObject>(animation_.GetRootId());
        kinds_[0] = VXResourceCast<VXAniType>(root);
        kinds_[1] = VXFindResource<VXAniType>(root->GetNextSibling());
        header_ = animation_.GetHeader(0);
        info_ = VXFindResource<VXSoundInfo>(animation_.FindSoundChannel(0)->GetFirstChild());
    }

    void Line(const Words& w, const std::string&) override {
        const std::string& op = w[0];
        if (op == "channel") {
            Expect(w, 1, "channel");
            // The first "channel" line only claims the ready-made channel; another is made once
            // that one has been claimed or given a frame. "channel, frame, channel, frame" and
            // "frame, channel, frame" therefore both end with two channels.
            if (usedChannel_) {
                auto* channel = animation_.NewRecord<VXAniChannel>(animation_.GetFileId());
                header_ = animation_.NewRecord<VXScaHeader>(animation_.GetFileId());
                if (!channel || !header_)
                    throw Failure{"out of identifiers"};
                kinds_[0]->AddChild(channel);
                channel->AddChild(header_);
            }
            usedChannel_ = true;
        } else if (op == "extent") {
            Expect(w, 3, "extent <a> <b>");
            header_->SetExtent(U32(w[1]), U32(w[2]));
        } else if (op == "frame") {
            // Counting the keyword, 5 words leave out the second file and 6 include it.
            if (w.size() != 5 && w.size() != 6)
                throw Failure{"expected: frame <picture> <ms> <x> <y> [<second-file>]"};
            auto* frame = animation_.NewRecord<VXScaFrame>(animation_.GetFileId());
            if (!frame)
                throw Failure{"out of identifiers"};
            std::vector<uint8_t> picture = ReadInput(folder_, w[1]);
            frame->SetImage(picture.data(), static_cast<uint32_t>(picture.size()));
            frame->SetDuration(U32(w[2]));
            frame->SetAnchor(I16(w[3]), I16(w[4]));
            if (w.size() == 6) {
                std::vector<uint8_t> second = ReadInput(folder_, w[5]);
                frame->SetSecond(second.data(), static_cast<uint32_t>(second.size()));
            }
            header_->AddChild(frame);
            // The header's count and duration have to follow its frames, so each frame adds
            // itself: frames of 100 and 150 ms leave a count of 2 and a duration of 250. The
            // frame's own duration must be set before this point.
            header_->SetFrameCount(header_->GetFrameCount() + 1);
            header_->SetDuration(header_->GetDuration() + frame->GetDuration());
            usedChannel_ = true;
        } else if (op == "sounds") {
            Expect(w, 1, "sounds");
            // The same claiming rule as for "channel", with its own flag, so the ready-made sound
            // channel is used before another is added.
            if (usedSounds_) {
                auto* channel = animation_.NewRecord<VXSoundChannel>(animation_.GetFileId());
                info_ = animation_.NewRecord<VXSoundInfo>(animation_.GetFileId());
                if (!channel || !info_)
                    throw Failure{"out of identifiers"};
                kinds_[1]->AddChild(channel);
                channel->AddChild(info_);
            }
            usedSounds_ = true;
        } else if (op == "sound") {
            Expect(w, 3, "sound <sound-id> <delay-ms>");
            auto* unit = animation_.NewRecord<VXSoundUnit>(animation_.GetFileId());
            if (!unit)
                throw Failure{"out of identifiers"};
            unit->SetSoundId(U32(w[1]));
            unit->SetDelay(U32(w[2]));
            info_->AddChild(unit);
            info_->GetUnitCount();
            usedSounds_ = true;
        } else {
            throw Failure{"unknown animation line: " + op};
        }
    }

    // Saving starts from the root kind record, whichever channel is current by then.
    void Finish() override { Write(OutputPath(folder_, output_), kinds_[0]); }

private:
    std::string folder_, output_;
    VXResourceAnimation animation_;
    // [0] is the parent of the picture channels and [1] that of the sound channels; both point at
    // records of animation_, which has to outlive them.
    VXAniType* kinds_[2] = {};
    // Header of the current channel: "extent" and "frame" act on it, and a "channel" line that
    // adds a channel moves it.
    VXScaHeader* header_ = nullptr;
    VXSoundInfo* info_ = nullptr;
    // True once the current channel has been claimed by a "channel" line or has a frame;
    // usedSounds_ does the same for sounds.
    bool usedChannel_ = false;
    bool usedSounds_ = false;
};

// Cells and the picture go straight into the mass, while coverings are collected until Finish
// because SetEntries takes the complete lists at once.
class MassBlock : public Block {
public:
    MassBlock(std::string folder, std::string output) : folder_(std::move(folder)), output_(std::move(output)) {
        if (mass_.CreateNew() != VX_OK)
            throw Failure{"cannot create a map mass"};
    }

    void Line(const Words& w, const std::string&) override {
        const std::string& op = w[0];
        if (op == "cell") {
            Expect(w, 4, "cell <x> <y> <value>");
            uint32_t x = U32(w[1]), y = U32(w[2]);
            // U32 turns "-1" into 4294967295, so the upper bound alone also refuses negative
            // coordinates.
            if (x >= VXMapMassInfo::kGridSize || y >= VXMapMassInfo::kGridSize)
                throw Failure{"cell outside the 32 x 32 grid"};
            mass_.GetMassInfo()->SetCell(x, y, I16(w[3]));
        } else if (op == "image") {
            Expect(w, 2, "image <picture>");
            std::vector<uint8_t> picture = ReadInput(folder_, w[1]);
            mass_.GetMassInfo()->SetImage(picture.data(), static_cast<uint32_t>(picture.size()));
        } else if (op == "covering") {
            Expect(w, 4, "covering <a> <b> <c>");
            // Each line adds one element to each list, so the three stay equally long and covering
            // n is a_[n], b_[n], c_[n].
            a_.push_back(U32(w[1]));
            b_.push_back(U32(w[2]));
            c_.push_back(U32(w[3]));
        } else {
            throw Failure{"unknown mass line: " + op};
        }
    }

    void Finish() override {
        mass_.GetCoveringInfo()->SetEntries(a_, b_, c_);
        // The mass is saved through its own Save and not through Write, so the folder has to be
        // made here first.
        MakeFolderOf(OutputPath(folder_, output_));
        std::u16string path = Wide(OutputPath(folder_, output_));
        if (mass_.Save(path.c_str()) != VX_OK)
            throw Failure{"cannot write " + OutputPath(folder_, output_)};
    }

private:
    std::string folder_, output_;
    VXResourceMapMass mass_;
    std::vector<uint32_t> a_, b_, c_;
};

// Builds four records linked as siblings. The pack's cells wait in three parallel grids until
// Finish, and the companion's bytes go to a file of their own.
class ZoneBlock : public Block {
public:
    ZoneBlock(std::string folder, std::string output) : folder_(std::move(folder)), output_(std::move(output)) {
        VXResourceObjectManager* registry = VXGetResourceRegistry();
        // Without a registry the file id is 0 and the records are still requested; the null test
        // below decides whether the zone can be built.
        uint32_t fileId = registry ? registry->NewFileId() : 0;
        info_ = objects_.NewRecord<VXMapZoneInfo>(fileId);
        // The two records between the zone info and the pack belong to the world; they are
        // written empty here.
        auto* inner = objects_.NewRecord<VXInnerMassIndex>(fileId);
        auto* paths = objects_.NewRecord<VXPathMngr>(fileId);
        pack_ = objects_.NewRecord<VXPackMapMassInfo>(fileId);
        if (!info_ || !inner || !paths || !pack_)
            throw Failure{"cannot create a zone"};
        // The chain runs info, inner, paths, pack. Finish hands only info_ to Write, so the other
        // three are tied to it by these links alone.
        info_->SetNextSibling(inner->GetId());
        inner->SetNextSibling(paths->GetId());
        paths->SetNextSibling(pack_->GetId());
    }

    void Line(const Words& w, const std::string&) override {
        const std::string& op = w[0];
        if (op == "info") {
            Expect(w, 9, "info <w0> ... <w7>");
            for (uint32_t i = 0; i < 8; ++i)
                info_->SetPayloadWord(i, U32(w[i + 1]));
        } else if (op == "pack") {
            Expect(w, 3, "pack <width> <height>");
            width_ = U32(w[1]);
            height_ = U32(w[2]);
            // The product is widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits
            // and pass the limit. The limit is 16777216 cells, for example 4096 x 4096.
            uint64_t n = uint64_t(width_) * height_;
            if (n > (1u << 24))
                throw Failure{"pack too large"};
            // Cells never named stay 0. A second "pack" line starts over and drops the cells set
            // before it.
            d_.assign(n, 0);
            e_.assign(n, 0);
            f_.assign(n, 0);
        } else if (op == "cell") {
            Expect(w, 6, "cell <x> <y> <d> <e> <f>");
            uint32_t x = U32(w[1]), y = U32(w[2]);
            // Before any "pack" line both sizes are 0, so every cell is refused and the empty
            // grids are never indexed.
            if (x >= width_ || y >= height_)
                throw Failure{"cell outside the pack"};
            // Cells lie row by row: in a pack 10 wide, cell (3, 2) is at 2 * 10 + 3 = 23.
            size_t i = size_t(y) * width_ + x;
            d_[i] = U32(w[3]);
            e_[i] = U32(w[4]);
            f_[i] = U32(w[5]);
        } else if (op == "companion") {
            Expect(w, 2, "companion <file>");
            // The bytes are kept unread until Finish; a later "companion" line replaces them.
            companion_ = ReadInput(folder_, w[1]);
        } else {
            throw Failure{"unknown zone line: " + op};
        }
    }

    void Finish() override {
        // With no "pack" line this passes a 0 x 0 size and empty grids, and SetCells decides
        // whether to accept them.
        if (pack_->SetCells(width_, height_, d_, e_, f_) != VX_OK)
            throw Failure{"bad pack"};
        std::string path = OutputPath(folder_, output_);
        // Keeps path.size() - 4 below from wrapping around. It stands before the first write, so a
        // refused name produces neither file.
        if (path.size() < 4)
            throw Failure{"zone file name too short"};
        Write(path, info_);
        // The last four characters are replaced whatever they are: "town.abc" gets "town.s14"
        // beside it. Without a "companion" line the file is still written, with no bytes.
        WriteRaw(path.substr(0, path.size() - 4) + ".s14", companion_);
    }

private:
    std::string folder_, output_;
    VXLocalResourceObjectManager objects_;
    VXMapZoneInfo* info_ = nullptr;
    VXPackMapMassInfo* pack_ = nullptr;
    uint32_t width_ = 0, height_ = 0;
    std::vector<uint32_t> d_, e_, f_;
    std::vector<uint8_t> companion_;
};

// Needs the raw line as well as the words, because splitting would lose the spacing inside a text.
class StringsBlock : public Block {
public:
    StringsBlock(std::string folder, std::string output, uint32_t form)
        : folder_(std::move(folder)), output_(std::move(output)), form_(form) {
        table_.Init();
    }

    void Line(const Words& w, const std::string& line) override {
        if (w[0] != "string" || w.size() < 2)
            throw Failure{"expected: string <id> <text>"};
        // The text is the rest of the line after the id, as written.
        size_t at = line.find(w[1], line.find("string") + 6) + w[1].size();
        // The id was searched for after the keyword, so "string 7 7 apples" matches the first 7
        // and the text is "7 apples". When nothing follows the id, start is npos and the text is
        // empty, which is still stored.
        size_t start = line.find_first_not_of(" \t", at);
        std::string text = start == std::string::npos ? "" : line.substr(start);
        // Drops the '\r' of a CRLF line and trailing spaces; trailing tabs stay part of the text.
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        // Record numbers run 1, 2, 3 in the order of the lines, apart from the string's id, which
        // goes into the ID field.
        RecordTableRecord* record = table_.AddRecord(table_.RecordCount() + 1);
        // Passing through U32 checks the id and brings it to plain decimal, so "0x10" is stored as
        // "16".
        std::u16string id = Wide(std::to_string(U32(w[1])));
        std::u16string content = Wide(text);
        CheckStorable(content, form_);
        if (!record || table_.SetValue(record, u"ID", id.c_str()) != VX_OK ||
            table_.SetValue(record, u"CONTENT", content.c_str()) != VX_OK)
            throw Failure{"cannot add a string"};
    }

    void Finish() override {
        MakeFolderOf(OutputPath(folder_, output_));
        std::u16string path = Wide(OutputPath(folder_, output_));
        if (table_.Save(path.c_str(), form_) != VX_OK)
            throw Failure{"cannot write " + OutputPath(folder_, output_)};
    }

private:
    std::string folder_, output_;
    uint32_t form_;
    RecordTable table_;
};

// The default skill folder: one skill for each thing the skill code tells apart. Identifiers:
// 1-9 MagicAim 0-8; 10 charge, 11 knock-back; 12-14 shield, absorb and reflect states
// (StateControl 1), 15 a state operation (2), 16 a blocking state (3); 17 passive; 18-21
// weapon types; 22-25 buffs at positions 0-3; 26-27 relative costs; 28 Effect1-5 with
// EffectEight; 29 ten levels. The sample's quick bar holds 1-8, so each of them is named for the
// targets its aim takes: aims 0, 2, 4, 5 and 7 friends (0 only the caster), the rest foes.
// An area search takes the first AttackNub performers it meets, friend or foe, before the side
// is checked: Quake and Meteor Rain search 64, more than stand around anyone in the sample's
// world, so a friend or a gatherable nearby never uses up a strike meant for a monster.
const char kDefaultSkills[] = R"(
skill 1
  ScreenName = Self Mend
  MagicShow = Heals yourself.
  MagicAim = 0
  GoodBad = 1
  MagicAttributeType01 = 3007
  ItemIconId = 1
level
  ConsumeMP = 10
  MagicAct = 3
  Assault = 6
  Cooldown = 1500
  MagicAttributeValue01 = 40
  Effect1 = 1101
level
  ConsumeMP = 14
  Assault = 6
  Cooldown = 1500
  MagicAttributeValue01 = 70
  Effect1 = 1101
skill 2
  ScreenName = Firebolt
  MagicAim = 1
  MagicAttributeType01 = 3007
  ItemIconId = 2
level
  ConsumeMP = 8
  Assault = 8
  Cooldown = 1000
  MagicAttributeValue01 = -30
  MagicAttackScale = 1024
  MagicAct = 3
  Effect3 = 1201
  Effect5 = 1202
skill 3
  ScreenName = Healing Circle
  MagicShow = Heals a friend you target and the friends around them.
  MagicAim = 2
  MagicAttributeType01 = 3007
level
  ConsumeMP = 20
  Assault = 8
  Cooldown = 4000
  Bound = 3
  AttackNub = 5
  MagicAttributeValue01 = 30
  Effect3 = 1301
skill 4
  ScreenName = Quake
  MagicAim = 3
  MagicAttributeType01 = 3007
level
  ConsumeMP = 25
  Assault = 4
  Cooldown = 6000
  Bound = 4
  AttackNub = 64
  MagicAttributeValue01 = -20
  Effect2 = 1401
skill 5
  ScreenName = Blessing
  MagicShow = Strengthens a friend you target, or yourself.
  MagicAim = 4
  GoodBad = 1
  MagicAttributeType01 = 3027
level
  ConsumeMP = 12
  Assault = 6
  Cooldown = 2000
  Continuance = 60000
  MagicAttributeValue01 = 10
skill 6
  ScreenName = Cleanse
  MagicShow = Frees a friend you target, or yourself, of stuns.
  MagicAim = 5
  GoodBad = 1
  StateRemove = 0x11
level
  ConsumeMP = 6
  Assault = 6
  Cooldown = 3000
skill 7
  ScreenName = Meteor Rain
  MagicAim = 6
  MagicAttributeType01 = 3007
level
  ConsumeMP = 40
  Assault = 10
  Cooldown = 8000
  Bound = 5
  AttackNub = 64
  MagicAttributeValue01 = -35
  Effect3 = 1701
skill 8
  ScreenName = Ward
  MagicShow = Wards a friend you target.
  MagicAim = 7
  GoodBad = 1
level
  ConsumeMP = 5
  Assault = 5
  Cooldown = 5000
skill 9
  ScreenName = Chain Lightning
  MagicAim = 8
  StateContent = 0x2000
  MagicAttributeType01 = 3007
level
  ConsumeMP = 30
  Cooldown = 5000
  Bound = 3
  AttackNub = 4
  MagicAttributeValue01 = -15
  Effect4 = 1901
skill 10
  ScreenName = Charge
  MagicAim = 1
  SpecialSkill = 1
level
  ConsumeMP = 10
  Assault = 6
  Cooldown = 8000
  Effect1 = 2001
  Effect2 = 2002
  Effect4 = 2004
  Effect5 = 2005
skill 11
  ScreenName = Shield Bash
  MagicAim = 1
  SpecialSkill = 2
level
  ConsumeMP = 10
  Assault = 2
  Cooldown = 6000
  SpecialSkillParam = 3
  Effect4 = 2104
skill 12
  ScreenName = Mana Shield
  MagicAim = 0
  GoodBad = 1
  StateControl = 1
  StateContent = 0x400
  StateType = 12
  BufferEffectId = 3001
  BufferEffectMode = 0
level
  ConsumeMP = 20
  Cooldown = 10000
  Continuance = 30000
  StateValue01 = 3
  StateValue02 = 200
skill 13
  ScreenName = Absorb
  MagicAim = 0
  GoodBad = 1
  StateControl = 1
  StateContent = 0x80
  StateType = 13
level
  ConsumeMP = 20
  Cooldown = 10000
  Continuance = 20000
  StateValue01 = 3
  StateValue02 = 512
skill 14
  ScreenName = Reflect
  MagicAim = 0
  GoodBad = 1
  StateControl = 1
  StateContent = 0x800
  StateType = 14
level
  ConsumeMP = 20
  Cooldown = 10000
  Continuance = 20000
  StateValue01 = 3
  StateValue02 = 256
skill 15
  ScreenName = Stun
  MagicAim = 1
  StateControl = 2
  StateReason = 1
  StateContent = 0x11
  StateType = 15
level
  ConsumeMP = 15
  Assault = 4
  Cooldown = 12000
  Continuance = 3000
skill 16
  ScreenName = Silence
  MagicAim = 1
  StateControl = 3
  StateContent = 0x400
  StateType = 16
level
  ConsumeMP = 15
  Assault = 6
  Cooldown = 15000
  Continuance = 5000
skill 17
  ScreenName = Toughness
  MagicType = 1
  MagicAim = 0
level
  MagicAttributeValue01 = 5
skill 18
  ScreenName = Cleave
  MagicAim = 1
  WeaponType = 0x3
level
  Assault = 1
  Cooldown = 3000
skill 19
  ScreenName = Piercing Shot
  MagicAim = 1
  WeaponType = 0x30
level
  Assault = 9
  Cooldown = 3000
skill 20
  ScreenName = Empty Hands
  MagicAim = 1
  WeaponType = 1024
level
  Assault = 1
  Cooldown = 2000
skill 21
  ScreenName = Arrow Storm
  MagicAim = 1
  WeaponType = 512
level
  Assault = 9
  Cooldown = 2000
skill 22
  ScreenName = Aura Below
  MagicAim = 4
  GoodBad = 1
  BufferEffectId = 3101
  BufferEffectMode = 0
  BufferEffectPostion = 0
level
  Continuance = 30000
skill 23
  ScreenName = Aura Body
  MagicAim = 4
  GoodBad = 1
  BufferEffectId = 3102
  BufferEffectMode = 0
  BufferEffectPostion = 1
level
  Continuance = 30000
skill 24
  ScreenName = Aura Above
  MagicAim = 4
  GoodBad = 1
  BufferEffectId = 3103
  BufferEffectMode = 0
  BufferEffectPostion = 2
level
  Continuance = 30000
skill 25
  ScreenName = Aura Front
  MagicAim = 4
  GoodBad = 1
  BufferEffectId = 3104
  BufferEffectMode = 0
  BufferEffectPostion = 3
level
  Continuance = 30000
skill 26
  ScreenName = Soul Drain
  MagicAim = 1
level
  ConsumeMP = 10512
  Assault = 6
  Cooldown = 5000
skill 27
  ScreenName = Overflow
  MagicAim = 1
level
  ConsumeMP = -10256
  Assault = 6
  Cooldown = 5000
skill 28
  ScreenName = Starfall
  MagicAim = 1
level
  ConsumeMP = 10
  Assault = 8
  Cooldown = 2000
  Effect1 = 2801
  Effect2 = 2802
  Effect3 = 2803
  Effect4 = 2804
  Effect5 = 2805
  EffectEight = 0x5
skill 29
  ScreenName = Sword Mastery
  MagicAim = 1
)";

// The ten levels of skill 29, rising step by step.
std::string TenLevels() {
    // All values are linear in the level: level 1 has ConsumeMP 6, Cooldown 2900, damage 10 to 15
    // and LearnLevel 5; level 10 has 15, 2000, 100 to 150 and 50. The text names no skill, so it
    // attaches to the last one in kDefaultSkills, which therefore has to remain skill 29.
    std::string text;
    for (int level = 1; level <= 10; ++level) {
        text += "level\n";
        text += "  ConsumeMP = " + std::to_string(5 + level) + "\n";
        text += "  Assault = 2\n";
        text += "  Cooldown = " + std::to_string(3000 - 100 * level) + "\n";
        text += "  DamageMin = " + std::to_string(10 * level) + "\n";
        text += "  DamageMax = " + std::to_string(15 * level) + "\n";
        text += "  LearnLevel = " + std::to_string(5 * level) + "\n";
    }
    return text;
}

// Declared ahead because SkillsBlock::Line splits the default text with it.
Words Split(const std::string& line);

// A skill folder: "main.s07" with one record a skill, and "%04d.s07" with the levels of each
// skill that has any.
class SkillsBlock : public Block {
public:
    SkillsBlock(std::string folder, std::string output, uint32_t form)
        : folder_(std::move(folder)), output_(std::move(output)), form_(form) {
        main_.Init();
    }

    void Line(const Words& w, const std::string& line) override {
        // Tested before the keywords, so a line with '=' is a field whatever its first word. The
        // cut is at the first '=', so "a = b=c" gives the key "a" and the value "b=c".
        size_t equals = line.find('=');
        if (equals != std::string::npos) {
            Field(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
        } else if (w[0] == "skill") {
            Expect(w, 2, "skill <id>");
            skillId_ = U32(w[1]);
            // From here until the next "skill" or "level" line, fields go to this record of the
            // main table. current_ and currentTable_ have to change together, since Field uses
            // them as a pair.
            current_ = main_.AddRecord(skillId_);
            currentTable_ = &main_;
            if (!current_)
                throw Failure{"cannot add a skill"};
            hasSkill_ = true;
        } else if (w[0] == "level") {
            if (w.size() > 2)
                throw Failure{"expected: level [<number>]"};
            if (!hasSkill_)
                throw Failure{"level before any skill"};
            // The entry appears with the skill's first level, so a skill without levels gets no
            // file of its own. Naming the same skill again later continues its table.
            auto& table = levels_[skillId_];
            if (!table) {
                table = std::make_unique<RecordTable>();
                table->Init();
            }
            // The automatic number is the record count plus one, not the last number plus one:
            // after a lone "level 5", a plain "level" becomes 2.
            uint32_t number = w.size() == 2 ? U32(w[1]) : table->RecordCount() + 1;
            current_ = table->AddRecord(number);
            // The table sits behind a unique_ptr, so this pointer stays valid while the map grows.
            currentTable_ = table.get();
            if (!current_)
                throw Failure{"cannot add a level"};
        } else if (w[0] == "default") {
            Expect(w, 1, "default");
            // The default text passes through this same method and obeys the same rules.
            // Afterwards the current record is level 10 of skill 29, so fields that follow
            // "default" land there until another "skill" or "level" line.
            std::istringstream in(std::string(kDefaultSkills) + TenLevels());
            for (std::string text; std::getline(in, text);) {
                Words words = Split(text);
                // Line reads w[0] without a test, so blank lines, such as the first of
                // kDefaultSkills, have to be skipped here.
                if (!words.empty())
                    Line(words, text);
            }
        } else {
            throw Failure{"expected: skill <id>, level [<number>], default or <key> = <value>"};
        }
    }

    void Finish() override {
        std::string folder = OutputPath(folder_, output_);
        if (!platform::MakeDirectories(folder))
            throw Failure{"cannot create " + folder};
        // The folder has to exist by now, since Save does not make it. The main table is written
        // first, then the level tables in rising order of skill id.
        Save(main_, folder + "/main.s07");
        for (const auto& [id, table] : levels_) {
            char name[32];
            // Pads to at least four digits: 7 gives "/0007.s07" and 12345 gives "/12345.s07". The
            // longest 32-bit id has ten digits, so the name fits the buffer.
            std::snprintf(name, sizeof name, "/%04u.s07", id);
            Save(*table, folder + name);
        }
    }

private:
    static std::string Trim(const std::string& text) {
        size_t begin = text.find_first_not_of(" \t\r");
        if (begin == std::string::npos)
            return "";
        // In "  a b " the first kept character is at 2 and the last at 4, so 4 - 2 + 1 = 3
        // characters remain, "a b". An all-blank text has returned above, where these positions
        // would be npos.
        return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
    }

    // Values are stored as text with no number conversion, so "0x11" stays "0x11". An empty value
    // is accepted, an empty key is not.
    void Field(const std::string& key, const std::string& value) {
        if (!current_)
            throw Failure{"a field before any skill or level"};
        if (key.empty())
            throw Failure{"a field without a key"};
        std::u16string k = Wide(key), v = Wide(value);
        CheckStorable(k, form_);
        CheckStorable(v, form_);
        if (currentTable_->SetValue(current_, k.c_str(), v.c_str()) != VX_OK)
            throw Failure{"cannot set " + key};
    }

    void Save(const RecordTable& table, const std::string& path) {
        std::u16string wide = Wide(path);
        if (table.Save(wide.c_str(), form_) != VX_OK)
            throw Failure{"cannot write " + path};
    }

    std::string folder_, output_;
    uint32_t form_;
    RecordTable main_;
    // Level tables by skill id.
    std::map<uint32_t, std::unique_ptr<RecordTable>> levels_;
    // The table that holds current_; either main_ or one of levels_.
    RecordTable* currentTable_ = nullptr;
    RecordTableRecord* current_ = nullptr;
    uint32_t skillId_ = 0;
    // A separate flag, because 0 is an accepted skill id and skillId_ alone could not show that
    // none was named.
    bool hasSkill_ = false;
};

// The performer animation blocks (tools/vxres/VXResAniBuilder.cpp) under this reader.
class AniBlock : public Block {
public:
    // Takes over the inner block, which lives as long as this one.
    explicit AniBlock(std::unique_ptr<VXResAniBlock> block) : block_(std::move(block)) {}
    // The inner block reports errors as returned strings; Check turns a non-empty one into a
    // Failure so that it gets its line number like the others.
    void Line(const Words& words, const std::string&) override { Check(block_->Line(words)); }
    void Finish() override { Check(block_->Finish()); }
    // Static so that VXResBuild can also check a start that produced no block.
    static void Check(const std::string& error) {
        if (!error.empty())
            throw Failure{error};
    }

private:
    std::unique_ptr<VXResAniBlock> block_;
};

// Whitespace here includes '\r', so CRLF endings vanish and a blank line gives no words.
Words Split(const std::string& line) {
    Words words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

// error may be null and is left untouched on success. The first failure stops the build, so later
// blocks are not attempted.
bool VXResBuild(const std::string& description, const std::string& baseFolder, std::string* error) {
    std::istringstream in(description);
    std::unique_ptr<Block> block;
    int number = 0;
    try {
        for (std::string line; std::getline(in, line);) {
            // Counted before blank and comment lines are skipped, so reported numbers match the
            // description's own lines. A failure inside "default" is reported at the "default"
            // line.
            ++number;
            Words words = Split(line);
            // Applies inside blocks too, so a line starting with '#' is never taken as content.
            if (words.empty() || words[0].starts_with('#'))
                continue;
            // Opening words count only while no block is open; inside a block the same words go to
            // its Line.
            if (!block && words[0] == "effects") {
                Expect(words, 2, "effects <folder>");
                std::string message;
                if (!VXBuildEffectFolder(OutputPath(baseFolder, words[1]), &message))
                    throw Failure{message};
            } else if (!block && (words[0] == "strings" || words[0] == "skills")) {
                if (words.size() != 2 && words.size() != 3)
                    throw Failure{"expected: " + words[0] + " <file> [plain|enciphered]"};
                std::string form = words.size() == 3 ? words[2] : "enciphered";
                if (form != "plain" && form != "enciphered")
                    throw Failure{"unknown form: " + form};
                uint32_t code = form == "plain" ? kRecordTablePlain : kRecordTableEnciphered;
                if (words[0] == "strings")
                    block = std::make_unique<StringsBlock>(baseFolder, words[1], code);
                else
                    block = std::make_unique<SkillsBlock>(baseFolder, words[1], code);
            } else if (!block && VXResIsAniKeyword(words[0])) {
                std::string message;
                // A null result with an empty message means the line did all its work: no block
                // opens and no "end" is expected. Check then throws if a message came back.
                if (auto ani = VXResStartAni(words, baseFolder, &message))
                    block = std::make_unique<AniBlock>(std::move(ani));
                AniBlock::Check(message);
            } else if (!block) {
                // A stray "end" with no block open also arrives here and fails on the word count.
                Expect(words, 2, "animation|mass|zone|strings|skills <file>");
                if (words[0] == "animation")
                    block = std::make_unique<AnimationBlock>(baseFolder, words[1]);
                else if (words[0] == "mass")
                    block = std::make_unique<MassBlock>(baseFolder, words[1]);
                else if (words[0] == "zone")
                    block = std::make_unique<ZoneBlock>(baseFolder, words[1]);
                else
                    throw Failure{"unknown block: " + words[0]};
            } else if (words[0] == "end") {
                // The output is written before the block is dropped; the next line may then open
                // another block.
                block->Finish();
                block.reset();
            } else {
                block->Line(words, line);
            }
        }
        // number is by now that of the last line, so the message points at the end of the
        // description and not at the line that opened the block.
        if (block)
            throw Failure{"missing end"};
    } catch (const Failure& failure) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + failure.message;
        return false;
    }
    return true;
}
