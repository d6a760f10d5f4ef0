#pragma once

#include "plugin/ComponentState.h"
#include "plugin/UserPresetNames.h"
#include "plugin/Utf8.h"
#include "plugin/VstPresetFormat.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

// The files in the user's preset folder and whether each can be loaded, with the reasons the
// editor's preset box and `zelpad info` both show. File names are taken as the file system holds
// them, as bytes: one that is not UTF-8 is listed with that reason, never taken apart as text.
// Plain C++ and header-only, so that the plug-in and zelpad list the folder by the same rules.
namespace UserPresetFiles
{
// The class ID ZEL PAD's presets name: its VST3 component's, as 32 hex digits.
inline constexpr std::string_view classId = "ABCDEF019182FAEB566176615A706431";
// A preset of ours is some hundreds of bytes; anything this large is not one, and is not read.
inline constexpr std::uintmax_t maximumFileSize = 1 << 20;

// Why the bytes of a preset file cannot be loaded, as a list shows it after the preset's name
// ("empty", "not a VST3 preset file", "another plug-in's preset (…)", "damaged: …"); empty when
// they can, and `state` then holds the processor's state.
inline std::string whyNotLoadable (std::string_view bytes, std::string_view& state)
{
    if (bytes.empty())
        return "empty";

    VstPresetFormat::Chunk component;
    if (auto problem = VstPresetFormat::check (bytes, classId, component); ! problem.empty())
    {
        // The check's words for zelpad's messages, shortened to follow a name.
        const std::pair<std::string_view, std::string_view> shortened[] { { "it is a preset of another plug-in", "another plug-in's preset" },
                                                                          { "it is ", "" },
                                                                          { "the preset file is ", "" },
                                                                          { "the preset file ", "" } };
        for (const auto& [words, replacement] : shortened)
            if (problem.compare (0, words.size(), words) == 0)
                return std::string (replacement) + problem.substr (words.size());
        return problem;
    }

    const auto componentState = bytes.substr (component.offset, component.size);
    if (! ComponentState::isRestorable (componentState))
        return "damaged: its state cannot be read";
    ComponentState::processorState (componentState, state);
    return {};
}

// Why the file cannot be loaded, as whyNotLoadable says, or because it cannot be read whole;
// empty when it can, and `bytes` then hold the file and `state` the processor's state in them.
inline std::string whyNotLoadable (const std::filesystem::path& file, std::string& bytes, std::string_view& state)
{
    std::error_code error;
    const auto status = std::filesystem::status (file, error);
    if (! std::filesystem::exists (status))
        return std::filesystem::is_symlink (std::filesystem::symlink_status (file, error)) ? "a link to a file that does not exist" : "no such file";
    // A FIFO or a device would make the reader wait, or read for ever.
    if (! std::filesystem::is_regular_file (status))
        return "not a file";
    const auto size = std::filesystem::file_size (file, error);
    if (error)
        return "cannot be read";
    if (size > maximumFileSize)
        return "too large to be a preset";

    std::ifstream in (file, std::ios::binary);
    bytes.assign (std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>());
    if (! in.is_open() || in.bad())
        return "cannot be read";
    return whyNotLoadable (std::string_view (bytes), state);
}

struct Listed
{
    std::string name; // the file's name without the extension, bytes that are not UTF-8 shown as U+FFFD
    std::string problem; // why it cannot be loaded; empty when it can
};

// Every file in `folder` whose name ends in the extension, in the folder's own order; none when
// there is no folder. Each is read, so that one that cannot be loaded says why.
inline std::vector<Listed> list (const std::filesystem::path& folder)
{
    std::vector<Listed> listed;
    const auto extension = UserPresetNames::extension;
    std::error_code error;
    for (std::filesystem::directory_iterator entry (folder, error), end; ! error && entry != end; entry.increment (error))
    {
        const auto fileName = entry->path().filename().native();
        std::error_code ignored;
        if (fileName.size() <= extension.size() || fileName.compare (fileName.size() - extension.size(), extension.size(), extension) != 0
            || std::filesystem::is_directory (entry->path(), ignored))
            continue;

        const std::string_view name (fileName.data(), fileName.size() - extension.size());
        Listed item { Utf8::withReplacements (name), {} };
        std::string bytes;
        std::string_view state;
        item.problem = Utf8::isValid (name) ? whyNotLoadable (entry->path(), bytes, state) : "its file name is not valid UTF-8";
        listed.push_back (std::move (item));
    }
    return listed;
}
} // namespace UserPresetFiles
