#include "tools/vxres/VXResBuilder.h"

#include "core/RecordTable.h"
#include "platform/Utf.h"
#include "resources/VXMapRecords.h"
#include "resources/VXResourceAnimation.h"
#include "resources/VXResourceIO.h"
#include "resources/VXResourceMapMass.h"
#include "resources/VXResourceObjectManager.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using Words = std::vector<std::string>;

struct Failure {
    std::string message;
};

std::u16string Wide(const std::string& utf8) { return platform::FromUtf8(utf8); }

int64_t Number(const std::string& token) {
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(token.c_str(), &end, 0);
    if (token.empty() || *end || errno)
        throw Failure{"not a number: " + token};
    return value;
}

uint32_t U32(const std::string& token) {
    int64_t value = Number(token);
    if (value < INT32_MIN || value > int64_t(UINT32_MAX))
        throw Failure{"out of range: " + token};
    return static_cast<uint32_t>(value);
}

int16_t I16(const std::string& token) {
    int64_t value = Number(token);
    if (value < INT16_MIN || value > INT16_MAX)
        throw Failure{"out of range: " + token};
    return static_cast<int16_t>(value);
}

void Expect(const Words& words, size_t count, const char* usage) {
    if (words.size() != count)
        throw Failure{std::string("expected: ") + usage};
}

std::vector<uint8_t> ReadInput(const std::string& folder, const std::string& name) {
    std::string path = name.starts_with('/') ? name : folder + "/" + name;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Failure{"cannot read " + path};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string OutputPath(const std::string& folder, const std::string& name) {
    return name.starts_with('/') ? name : folder + "/" + name;
}

void Write(const std::string& path, const VXResourceObject* root) {
    VXBufferFile buffer;
    if (root->SaveSubtree(&buffer, root->GetId()) != VX_OK)
        throw Failure{"cannot serialise " + path};
    std::u16string wide = Wide(path);
    if (VXWriteWholeFile(wide.c_str(), buffer.Data()) != VX_OK)
        throw Failure{"cannot write " + path};
}

void WriteRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::u16string wide = Wide(path);
    if (VXWriteWholeFile(wide.c_str(), bytes) != VX_OK)
        throw Failure{"cannot write " + path};
}

// One block of the description under construction.
class Block {
public:
    virtual ~Block() = default;
    virtual void Line(const Words& words, const std::string& line) = 0;
    virtual void Finish() = 0;
};

class AnimationBlock : public Block {
public:
    AnimationBlock(std::string folder, std::string output) : folder_(std::move(folder)), output_(std::move(output)) {
        if (animation_.Init() != VX_OK || animation_.CreateNew() != VX_OK)
            throw Failure{"cannot create an animation"};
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
            header_->SetFrameCount(header_->GetFrameCount() + 1);
            header_->SetDuration(header_->GetDuration() + frame->GetDuration());
            usedChannel_ = true;
        } else if (op == "sounds") {
            Expect(w, 1, "sounds");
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

    void Finish() override { Write(OutputPath(folder_, output_), kinds_[0]); }

private:
    std::string folder_, output_;
    VXResourceAnimation animation_;
    VXAniType* kinds_[2] = {};
    VXScaHeader* header_ = nullptr;
    VXSoundInfo* info_ = nullptr;
    bool usedChannel_ = false;
    bool usedSounds_ = false;
};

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
            if (x >= VXMapMassInfo::kGridSize || y >= VXMapMassInfo::kGridSize)
                throw Failure{"cell outside the 32 x 32 grid"};
            mass_.GetMassInfo()->SetCell(x, y, I16(w[3]));
        } else if (op == "image") {
            Expect(w, 2, "image <picture>");
            std::vector<uint8_t> picture = ReadInput(folder_, w[1]);
            mass_.GetMassInfo()->SetImage(picture.data(), static_cast<uint32_t>(picture.size()));
        } else if (op == "covering") {
            Expect(w, 4, "covering <a> <b> <c>");
            a_.push_back(U32(w[1]));
            b_.push_back(U32(w[2]));
            c_.push_back(U32(w[3]));
        } else {
            throw Failure{"unknown mass line: " + op};
        }
    }

    void Finish() override {
        mass_.GetCoveringInfo()->SetEntries(a_, b_, c_);
        std::u16string path = Wide(OutputPath(folder_, output_));
        if (mass_.Save(path.c_str()) != VX_OK)
            throw Failure{"cannot write " + OutputPath(folder_, output_)};
    }

private:
    std::string folder_, output_;
    VXResourceMapMass mass_;
    std::vector<uint32_t> a_, b_, c_;
};

class ZoneBlock : public Block {
public:
    ZoneBlock(std::string folder, std::string output) : folder_(std::move(folder)), output_(std::move(output)) {
        VXResourceObjectManager* registry = VXGetResourceRegistry();
        uint32_t fileId = registry ? registry->NewFileId() : 0;
        info_ = objects_.NewRecord<VXMapZoneInfo>(fileId);
        // The two records between the zone info and the pack belong to the world; they are
        // written empty here.
        auto* inner = objects_.NewRecord<VXInnerMassIndex>(fileId);
        auto* paths = objects_.NewRecord<VXPathMngr>(fileId);
        pack_ = objects_.NewRecord<VXPackMapMassInfo>(fileId);
        if (!info_ || !inner || !paths || !pack_)
            throw Failure{"cannot create a zone"};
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
            uint64_t n = uint64_t(width_) * height_;
            if (n > (1u << 24))
                throw Failure{"pack too large"};
            d_.assign(n, 0);
            e_.assign(n, 0);
            f_.assign(n, 0);
        } else if (op == "cell") {
            Expect(w, 6, "cell <x> <y> <d> <e> <f>");
            uint32_t x = U32(w[1]), y = U32(w[2]);
            if (x >= width_ || y >= height_)
                throw Failure{"cell outside the pack"};
            size_t i = size_t(y) * width_ + x;
            d_[i] = U32(w[3]);
            e_[i] = U32(w[4]);
            f_[i] = U32(w[5]);
        } else if (op == "companion") {
            Expect(w, 2, "companion <file>");
            companion_ = ReadInput(folder_, w[1]);
        } else {
            throw Failure{"unknown zone line: " + op};
        }
    }

    void Finish() override {
        if (pack_->SetCells(width_, height_, d_, e_, f_) != VX_OK)
            throw Failure{"bad pack"};
        std::string path = OutputPath(folder_, output_);
        if (path.size() < 4)
            throw Failure{"zone file name too short"};
        Write(path, info_);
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
        size_t start = line.find_first_not_of(" \t", at);
        std::string text = start == std::string::npos ? "" : line.substr(start);
        while (!text.empty() && (text.back() == '\r' || text.back() == ' '))
            text.pop_back();
        RecordTableRecord* record = table_.AddRecord(table_.RecordCount() + 1);
        std::u16string id = Wide(std::to_string(U32(w[1])));
        std::u16string content = Wide(text);
        if (!record || table_.SetValue(record, u"ID", id.c_str()) != VX_OK ||
            table_.SetValue(record, u"CONTENT", content.c_str()) != VX_OK)
            throw Failure{"cannot add a string"};
    }

    void Finish() override {
        std::u16string path = Wide(OutputPath(folder_, output_));
        if (table_.Save(path.c_str(), form_) != VX_OK)
            throw Failure{"cannot write " + OutputPath(folder_, output_)};
    }

private:
    std::string folder_, output_;
    uint32_t form_;
    RecordTable table_;
};

Words Split(const std::string& line) {
    Words words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

} // namespace

bool VXResBuild(const std::string& description, const std::string& baseFolder, std::string* error) {
    std::istringstream in(description);
    std::unique_ptr<Block> block;
    int number = 0;
    try {
        for (std::string line; std::getline(in, line);) {
            ++number;
            Words words = Split(line);
            if (words.empty() || words[0].starts_with('#'))
                continue;
            if (!block && words[0] == "strings") {
                if (words.size() != 2 && words.size() != 3)
                    throw Failure{"expected: strings <file> [plain|enciphered]"};
                std::string form = words.size() == 3 ? words[2] : "enciphered";
                if (form != "plain" && form != "enciphered")
                    throw Failure{"unknown form: " + form};
                block = std::make_unique<StringsBlock>(baseFolder, words[1],
                                                       form == "plain" ? kRecordTablePlain : kRecordTableEnciphered);
            } else if (!block) {
                Expect(words, 2, "animation|mass|zone|strings <file>");
                if (words[0] == "animation")
                    block = std::make_unique<AnimationBlock>(baseFolder, words[1]);
                else if (words[0] == "mass")
                    block = std::make_unique<MassBlock>(baseFolder, words[1]);
                else if (words[0] == "zone")
                    block = std::make_unique<ZoneBlock>(baseFolder, words[1]);
                else
                    throw Failure{"unknown block: " + words[0]};
            } else if (words[0] == "end") {
                block->Finish();
                block.reset();
            } else {
                block->Line(words, line);
            }
        }
        if (block)
            throw Failure{"missing end"};
    } catch (const Failure& failure) {
        if (error)
            *error = "line " + std::to_string(number) + ": " + failure.message;
        return false;
    }
    return true;
}
